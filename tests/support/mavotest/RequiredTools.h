#pragma once
// Outside tools and devices some tests need: the system Python, OpenEXR's exrheader, an OpenCL CPU device,
// multisampling, OpenGL, /dev/full. A developer's run without one skips such a test; a run with
// MAVO_REQUIRE_TOOLS=1 in the environment (scripts/test.sh sets it, and so CI) fails it instead, naming what
// is missing, so a machine where the install script left one out cannot pass the suite.
// Skips that depend on the processor (vector widths) or on the sanitizer build stay plain skips.
#include <gtest/gtest.h>

#include <string>

namespace mavotest {

/// True when MAVO_REQUIRE_TOOLS is 1: every outside tool and device is required.
bool toolsRequired();

/// The full path of program `name` on PATH, or "" when PATH holds none.
std::string findOnPath(const std::string& name);

}  // namespace mavotest

/// Unless `condition` holds, skips the test (or its fixture's SetUp) or, when tools are required, fails it.
/// `what` names what is missing and may stream more: MAVO_REQUIRE_TOOL(ok, "no OpenCL CPU device: " << log).
#define MAVO_REQUIRE_TOOL(condition, what)                                             \
    do {                                                                               \
        if (!(condition)) {                                                            \
            if (::mavotest::toolsRequired())                                           \
                GTEST_FAIL() << "missing: " << what                                    \
                             << " (MAVO_REQUIRE_TOOLS=1 requires every outside tool)"; \
            GTEST_SKIP() << "missing: " << what;                                       \
        }                                                                              \
    } while (0)

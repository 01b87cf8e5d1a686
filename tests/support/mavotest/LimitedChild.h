#pragma once
// Death-test children under an address-space limit, for the tests that show a bound refusing what the
// limit leaves no room for.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define MAVOTEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAVOTEST_UNDER_ASAN 1
#endif
#endif
// The sanitizer's allocator maps its own regions and dies instead of failing an allocation when a limit
// refuses one of them: a test that sets a limit is left out of the sanitizer build (#ifndef
// MAVOTEST_UNDER_ASAN) and runs in the optimised one.

namespace mavotest {

/// Runs `child(c)` for each case in a child of its own, each expected to exit with 0 (the child says why
/// it did not on standard error and exits with another code), each traced by its `margin`. The children
/// start afresh ("threadsafe" death tests), so the limit a child sets is its own and its threads are those
/// it starts.
template <typename Case, std::size_t N, typename Child>
void expectEachChildExitsCleanly(const Case (&cases)[N], const Child& child) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        EXPECT_EXIT(child(c), testing::ExitedWithCode(0), "");
    }
}

}  // namespace mavotest

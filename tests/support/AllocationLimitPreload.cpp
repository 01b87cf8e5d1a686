// The allocation limit for a program that does not link it, such as the Python interpreter: loaded
// first through LD_PRELOAD, this library's global allocation functions (AllocationLimit.cpp) serve
// the whole process, and MAVO_LARGEST_ALLOCATION (a count of bytes, read once at load) is the
// largest allocation they grant for the process's whole run. Unset or not a number: no limit.
#include "mavotest/AllocationLimit.h"

#include <cstdlib>

namespace {

std::size_t largestFromEnvironment() {
    const char* text = std::getenv("MAVO_LARGEST_ALLOCATION");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    return *end ? 0 : static_cast<std::size_t>(n);
}

const mavotest::AllocationLimit g_limit(largestFromEnvironment());

}  // namespace

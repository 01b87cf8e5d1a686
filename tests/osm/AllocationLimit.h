#pragma once
// Makes this test program's allocations larger than a limit fail while an AllocationLimit lives,
// as they do in a process that has run out of memory: the program replaces the global
// allocation functions (AllocationLimit.cpp), which OpenEXR's C++ parts use too.
#include <cstddef>

namespace osmtest {

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace osmtest

#pragma once
// Makes this test program's allocations larger than a limit fail while an AllocationLimit lives,
// as they do in a process that has run out of memory: a program that links mavoAllocationLimit
// replaces the global allocation functions (AllocationLimit.cpp), which every library it loads
// uses too.
#include <cstddef>

namespace mavotest {

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace mavotest

#pragma once
// Makes this test program's allocations larger than a limit fail while an AllocationLimit lives,
// as they do in a process that has run out of memory, and counts them while an AllocationCount
// lives: a program that links mavoAllocationLimit replaces the global allocation functions
// (AllocationLimit.cpp), which every library it loads uses too.
#include <cstddef>

namespace mavotest {

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

/// Makes every allocation made on a thread of an active OpenMP team fail while it lives (those
/// outside a team go through), as the scratch a team's threads allocate may when memory runs out
/// while the team works (in a program that links OpenMP).
class TeamAllocationFailure {
public:
    TeamAllocationFailure();
    ~TeamAllocationFailure();
    TeamAllocationFailure(const TeamAllocationFailure&) = delete;
    TeamAllocationFailure& operator=(const TeamAllocationFailure&) = delete;
};

/// Counts this test program's allocations (every form of new) while it lives, so that a test can
/// show that a loop allocates nothing per pass. Counts do not nest.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    /// Allocations since construction.
    std::size_t count() const;
};

}  // namespace mavotest

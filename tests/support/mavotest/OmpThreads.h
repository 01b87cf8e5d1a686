#pragma once
// The OpenMP thread count of a test section, for checks that results do not depend on it.
// Header-only: only tests that link OpenMP include it.

#include <omp.h>

namespace mavotest {

/// Sets the OpenMP thread count while it lives and restores the previous one.
class OmpThreads {
public:
    explicit OmpThreads(int count) : m_saved(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~OmpThreads() { omp_set_num_threads(m_saved); }
    OmpThreads(const OmpThreads&) = delete;
    OmpThreads& operator=(const OmpThreads&) = delete;

private:
    int m_saved;
};

}  // namespace mavotest

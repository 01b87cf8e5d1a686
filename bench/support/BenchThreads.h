#pragma once
// The OpenMP thread count of one benchmark run.

#include <omp.h>

#include <cstdint>

namespace mavobench {

/// Sets the OpenMP thread count (left as it is for 0 or less) and restores it afterwards.
class Threads {
public:
    explicit Threads(std::int64_t n) : m_saved(omp_get_max_threads()) {
        if (n > 0) omp_set_num_threads(int(n));
    }
    ~Threads() { omp_set_num_threads(m_saved); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int m_saved;
};

}  // namespace mavobench

#pragma once
// The spread of a benchmark's repetitions beside their median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "BenchStats.h"

namespace mavobench {

/// Adds the least and largest value of the repetitions and their spread, (largest - least) /
/// median, to the aggregates of every time and counter of `b`.
inline void WithSpread(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max",
                         [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    b->ComputeStatistics(
        "spread",
        [](const std::vector<double>& v) {
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            const double m = Median(v);
            return m > 0.0 ? (*hi - *lo) / m : 0.0;
        },
        benchmark::kPercentage);
}

}  // namespace mavobench

// Hulls of 40 braids of 3 strands, 5,000 samples each at ring size 256, with every smoothing pass
// the strands ask for, beside the memory floor: writing the same hull vertices (both sets) once
// with the same thread count. The argument is the OpenMP thread count.
//
// The braids share one set of working strands (a braid's hull sets are 125 MB), each braid's
// strands are laid out afresh, untimed, before its hulls are generated: hull generation scales
// the free rings it finds in place.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <vector>

#include "BenchThreads.h"
#include "core/HullGenerator.h"
#include "core/Strand.h"
#include "mavotest/WoundStrands.h"

using namespace orvo::trelix;

namespace {

constexpr int kBraids = 40;
constexpr int kStrands = 3;
constexpr std::uint32_t kSamples = 5000;
constexpr std::uint32_t kRing = 256;

// The strands wind 12 turns over a length of 50; `braid` varies the winding a little from braid
// to braid.
void LayOut(std::vector<Strand>& strands, int braid) {
    mavotest::LayWoundStrands(strands, kSamples, kRing, 12.0 + 0.05 * braid, 50.0);
}

void BM_HullGeneration(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    for (auto _ : state)
        for (int b = 0; b < kBraids; ++b) {
            state.PauseTiming();
            LayOut(strands, b);
            state.ResumeTiming();
            generator.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
            benchmark::DoNotOptimize(strands[0].hullData.data());
        }
    state.counters["MB"] = double(kBraids) * kStrands * kSamples * kRing * 4 * sizeof(double) / 1e6;
}

void BM_MemoryFloor(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    // One braid's hull sets, written once per braid: as large as the working strands above, so
    // they do not stay in cache from one braid to the next either.
    const std::size_t doubles = std::size_t(kStrands) * kSamples * kRing * 4;
    std::vector<double> buffer(doubles, 1.0);
    const long long n = static_cast<long long>(doubles);
    double value = 0.0;
    for (auto _ : state)
        for (int b = 0; b < kBraids; ++b) {
            value += 1.0;
#pragma omp parallel for schedule(static)
            for (long long i = 0; i < n; ++i) buffer[std::size_t(i)] = value;
            benchmark::DoNotOptimize(buffer.data());
        }
    state.counters["MB"] = double(kBraids) * double(doubles) * sizeof(double) / 1e6;
}

}  // namespace

BENCHMARK(BM_HullGeneration)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

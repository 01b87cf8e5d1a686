// Fibers of 8 braids of 5 strands, 32 samples each, 1M fibers in all (positions, tangents and
// widths: 940 MB), generated through the braid set, beside the memory floor: writing the same
// bytes once with the same thread count. The argument is the OpenMP thread count.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchThreads.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

using namespace orvo::trelix;

namespace {

constexpr int kBraids = 8;
constexpr int kFibersPerBraid = 131072;

BraidSet& Set() {
    static BraidSet* set = [] {
        auto* s = new BraidSet();
        for (int i = 0; i < kBraids; ++i) {
            InputBraidData* d = s->editBraidData(i);
            // 7.75 long at 4 samples per unit: 32 samples.
            d->curve.cvs = {3.0 * i, 0, 0, 1, 3.0 * i + 0.3, 0, 2.5, 1, 3.0 * i - 0.3, 0.2, 5.0, 1, 3.0 * i, 0, 7.75, 1};
            d->curve.knots = {0, 0, 0, 1, 1, 1};
            d->layoutParameters.NumStrands = 5;
            d->fiberProperties.NumFibers = kFibersPerBraid;
        }
        s->updateAllEmptyBraidStrands(false, false);
        return s;
    }();
    return *set;
}

void BM_FiberGeneration(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    FibersGenerator generator;
    std::vector<std::unique_ptr<FiberBundle>> bundles;
    // The first update sizes the buffers (fresh pages, mapped by its zero fill): timed alone as
    // first_ms, once per run.
    const auto t0 = std::chrono::steady_clock::now();
    Set().computeAllBraidFibers(bundles, generator, 0);
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::size_t vertices = 0, fibers = 0;
    for (const auto& b : bundles) {
        vertices += b->numVertices;
        for (std::size_t f : b->fibersPerStrand) fibers += f;
    }
    // Regeneration into the same bundles, as the viewport and the procedurals do.
    for (auto _ : state)
        for (int i = 0; i < kBraids; ++i) Set().computeBraidFibers(*bundles[i], generator, i, 0);
    state.counters["first_ms"] = firstMs;
    state.counters["fibers"] = static_cast<double>(fibers);
    state.counters["MB"] = static_cast<double>(vertices) * 7 * sizeof(float) / 1e6;
}

void BM_MemoryFloor(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    const std::size_t floats = std::size_t(kBraids) * kFibersPerBraid * 32 * 7;
    std::vector<float> buffer(floats, 1.0f);
    const long long n = static_cast<long long>(floats);
    float value = 0.0f;
    for (auto _ : state) {
        value += 1.0f;
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i) buffer[i] = value;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MB"] = static_cast<double>(floats) * sizeof(float) / 1e6;
}

}  // namespace

BENCHMARK(BM_FiberGeneration)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

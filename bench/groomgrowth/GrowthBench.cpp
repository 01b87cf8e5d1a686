// Growth of 1M strands (fresh, and adding the second half to a groomed first half), interpolation
// of 1M strands from 10k groomed guides, and re-rooting 1M strands on a moving surface, each on
// 1 and on 16 OpenMP threads (the argument).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchThreads.h"
#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoFurInterpolation.h"
#include "YMavoFurReroot.h"
#include "YMavoSubd.h"

namespace {

constexpr std::size_t kStrands = 1000000;
constexpr std::size_t kGuides = 10000;
constexpr unsigned kSheetX = 40, kSheetZ = 30;

// The thread count is each benchmark's first argument.
struct Threads : mavobench::Threads {
    explicit Threads(const benchmark::State& state) : mavobench::Threads(state.range(0)) {}
};

std::unique_ptr<YMavoFur> sheetFur() {
    auto fur = std::make_unique<YMavoFur>(nullptr, 12);
    growthtest::setSheet(*fur, kSheetX, kSheetZ, 0.4f);
    return fur;
}

// Times growth to kStrands on furs that `prepare` sets up (not timed) at the given thread count.
template <class Prepare>
void timeGrowth(benchmark::State& state, const Prepare& prepare, std::size_t grown) {
    Threads threads(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<YMavoFur> fur = sheetFur();
        prepare(*fur);
        fur->density() = (static_cast<float>(kStrands) + 0.5f) / fur->calculateTotalArea();
        state.ResumeTiming();
        YMavoFurGrowth::grow(*fur, nullptr);
        benchmark::DoNotOptimize(fur->numStrands());
        state.PauseTiming();
        fur.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(grown));
}

void BM_GrowFresh(benchmark::State& state) {
    timeGrowth(
        state, [](YMavoFur&) {}, kStrands);
}

// The second half added to a groomed first half: roots sampled, then shaped by interpolation.
void BM_GrowAddingHalf(benchmark::State& state) {
    timeGrowth(
        state,
        [](YMavoFur& fur) {
            fur.growthJitter() = 0.05f;
            fur.density() = (static_cast<float>(kStrands / 2) + 0.5f) / fur.calculateTotalArea();
            YMavoFurGrowth::grow(fur, nullptr);
            growthtest::groom(fur);
        },
        kStrands / 2);
}

// 10k groomed guides and 1M straight targets; the targets are never sources, so every run blends
// the same inputs.
void BM_Interpolate(benchmark::State& state) {
    Threads threads(state);
    std::unique_ptr<YMavoFur> fur = sheetFur();
    growthtest::addStraight(*fur, kGuides);
    growthtest::groom(*fur);
    fur->growthJitter() = state.range(1) ? 0.1f : 0.0f;
    std::vector<YMavoStrand*> targets;
    fur->startUpdatingStrands();
    fur->addRandomStraightStrands(kStrands, &targets);
    fur->stopUpdatingStrands(0x3);
    for (auto _ : state) {
        std::vector<YMavoStrand*> list = targets;
        benchmark::DoNotOptimize(YMavoFurInterpolation::interpolateStrands(*fur, list, 2));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kStrands));
}

// Each frame moves the surface's vertices to the next pose (not timed) and re-roots every strand.
void BM_Reroot(benchmark::State& state) {
    Threads threads(state);
    std::unique_ptr<YMavoFur> fur = sheetFur();
    growthtest::addStraight(*fur, kStrands);
    growthtest::groom(*fur);
    const bool fromSnapshot = state.range(1) != 0;
    if (fromSnapshot) fur->captureStrandsToSnapshot();
    std::vector<std::vector<float>> poses;
    for (int f = 0; f < 8; ++f)
        poses.push_back(growthtest::sheetPoints(kSheetX, kSheetZ, 0.4f + 0.05f * float(f), 0.02f * float(f),
                                                Yvec3<float>(0.1f * float(f), 0.0f, 0.0f)));
    std::size_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<float>& p = poses[frame++ % poses.size()];
        fur->subd().updateVertices(p.data(), 3, static_cast<const float*>(nullptr));
        fur->subd().updateLimitVertices();
        fur->setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DontRebuildF1DataList);
        state.ResumeTiming();
        YMavoFurReroot::rerootStrands(*fur, nullptr, 1.0f, false, fromSnapshot, false);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kStrands));
}

// 1 and 16 threads, each without and with the benchmark's option (jitter, snapshot).
void threadsAndOption(benchmark::internal::Benchmark* b) {
    for (int option : {0, 1})
        for (int threads : {1, 16}) b->Args({threads, option});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_GrowFresh)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GrowAddingHalf)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Interpolate)->Apply(threadsAndOption);
BENCHMARK(BM_Reroot)->Apply(threadsAndOption);

BENCHMARK_MAIN();

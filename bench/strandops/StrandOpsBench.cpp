// The strand data commands' hot loops on grooms of 12-vertex strands grown on a 100 x 100 quad
// surface: 83,334 strands (a million vertices) for the deformation and the length, 100,000 for the
// transfer (into another groom of 100,000), the saliencies and the local densities.
//
// BM_StochasticDeform: the deformation of every strand with 4 octaves, at 1 to 16 OpenMP threads (its
// scaling is the ratio of the 1-thread time to the 16-thread time; the positions are put back between
// timings, untimed). BM_DeformFloor times that putting back, one pass over the vertices, as a floor. BM_StrandLength, BM_Transfer, BM_Saliency and BM_LocalDensities give the
// times of the length property, of a transfer between two such grooms, of the saliencies (radius 0.05,
// about 25 neighbours) and of the local densities (radius 0.05).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGrooms.h"
#include "BenchThreads.h"
#include "YMavoFur.h"
#include "YMavoStochasticDeform.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandProperties.h"

namespace {

constexpr std::size_t kStrands = 83334;

YMavoFur& groom(int which) {
    static std::unique_ptr<YMavoFur> furs[2];
    return strandopsbench::groomIn(furs[which], which ? kStrands / 2 : kStrands, which + 1);
}

constexpr std::size_t kLargeStrands = 100000;

// Grooms of 100,000 strands, seeds 3 and 4.
YMavoFur& largeGroom(int which) {
    static std::unique_ptr<YMavoFur> furs[2];
    return strandopsbench::groomIn(furs[which], kLargeStrands, which + 3);
}

void BM_StochasticDeform(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    YMavoFur& fur = groom(0);
    const std::vector<Yvec3<float>> saved(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    YMavoStochasticDeform::Parameters p;
    p.numOctaves = 4;
    for (auto _ : state) {
        // The groom is put back untimed: the figure is the deformation's alone.
        state.PauseTiming();
        std::copy(saved.begin(), saved.end(), fur.vertexBuffer().positions.begin());
        state.ResumeTiming();
        YMavoStochasticDeform::Record r = YMavoStochasticDeform::apply(fur, p, 1.0, 0);
        benchmark::DoNotOptimize(r.positions.data());
    }
    std::copy(saved.begin(), saved.end(), fur.vertexBuffer().positions.begin());
    state.counters["vertices"] = double(saved.size());
}
BENCHMARK(BM_StochasticDeform)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeformFloor(benchmark::State& state) {
    YMavoFur& fur = groom(0);
    const std::vector<Yvec3<float>> saved(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    for (auto _ : state) {
        std::copy(saved.begin(), saved.end(), fur.vertexBuffer().positions.begin());
        std::vector<Yvec3<float>> record(saved.begin(), saved.end());
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_DeformFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrandLength(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    YMavoFur& fur = groom(0);
    for (auto _ : state) benchmark::DoNotOptimize(YMavoStrandProperties::computeLength(fur));
}
BENCHMARK(BM_StrandLength)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transfer(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    YMavoFur& a = largeGroom(0);
    YMavoFur& b = largeGroom(1);
    if (!a.attributes().findAttribute("T")) {
        auto* t = a.attributes().createAttribute<float>("T", 1, 0.0f);
        t->updateNumStrands(a.numStrands());
        for (std::size_t s = 0; s < a.numStrands(); ++s) t->value(s) = float(s % 17);
    }
    for (auto _ : state) {
        b.attributes().deleteAttribute("T");
        benchmark::DoNotOptimize(YMavoStrandProperties::transfer({&a, &b}, {"T"}));
    }
}
BENCHMARK(BM_Transfer)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Saliency(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    YMavoFur& fur = largeGroom(0);
    for (auto _ : state) YMavoStrandProperties::computeSaliencies({&fur}, 0.05f);
}
BENCHMARK(BM_Saliency)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocalDensities(benchmark::State& state) {
    YMavoFur& fur = largeGroom(0);
    for (auto _ : state) YMavoStrandProperties::computeLocalDensities(fur, 0.05f);
}
BENCHMARK(BM_LocalDensities)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

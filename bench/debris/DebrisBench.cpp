// Re-placing a million debris instances after a strand edit: 250,000 strands of 12 vertices on a
// 100 x 100 quad surface, four instances each, rigid (one transform per instance) or flexible
// (a one-quad prototype bent along the strand, nine level-1 points), on 1 and 16 threads.
//
// Each iteration moves every strand up by a small step (untimed) and times the fur's
// stopUpdatingStrands(0x2), which re-places every instance. Counter: ns/instance.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGrid.h"
#include "BenchThreads.h"
#include "YMavoDebris.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"

namespace {

constexpr std::size_t Strands = 250000;
constexpr int PerStrand = 4;

YMavoDebrisSubdKit* quadKit() {
    auto* kit = new YMavoDebrisSubdKit("quad");
    const std::uint32_t counts[] = {4}, indices[] = {0, 1, 3, 2};
    const float points[] = {-0.1f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f, -0.1f, 0.3f, 0.0f, 0.1f, 0.3f, 0.0f};
    kit->surface.rebuildTopology(counts, indices, 1);
    kit->surface.updateVertices(points, 3, static_cast<const float*>(nullptr));
    kit->surface.updateLimitVertices();
    kit->boundingBoxMin = Yvec3<float>(-0.1f, 0.0f, 0.0f);
    kit->boundingBoxMax = Yvec3<float>(0.1f, 0.3f, 0.0f);
    return kit;
}

// One groom per style, built once: its million instances take a while to make.
struct Groom {
    YMavoFur fur{nullptr, 12};
    YMavoDebris* debris = nullptr;

    explicit Groom(YMavoDebrisDeformationStyle style) {
        mavobench::makeGrid(fur.subd(), 100);
        fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        fur.startUpdatingStrands();
        fur.addRandomStraightStrands(Strands, nullptr);
        fur.stopUpdatingStrands(0x3);
        debris = fur.createDebris();
        debris->seed() = 2024;
        debris->deformationStyle() = style;
        debris->xRotationLimits(-30.0f, 30.0f);
        debris->yRotationLimits(0.0f, 360.0f);
        debris->scaleLimits(0.5f, 1.5f);
        debris->editPrototypeSubdKits().push_back(quadKit());
        for (std::size_t s = 0; s < fur.numStrands(); ++s)
            for (int k = 0; k < PerStrand; ++k)
                debris->addDebrisInstanceToStrand(int(s), *fur.strand(s), false, nullptr);
    }

    void shiftStrands(float dy) {
        fur.startUpdatingStrands();
        for (std::size_t s = 0; s < fur.numStrands(); ++s) {
            YMavoStrand& strand = *fur.strand(s);
            for (std::size_t i = 1; i < strand.numVertices(); ++i) strand.vertices()[i].y += dy * float(i);
        }
    }
};

Groom& groom(YMavoDebrisDeformationStyle style) {
    static std::unique_ptr<Groom> grooms[2];
    if (!grooms[style]) grooms[style] = std::make_unique<Groom>(style);
    return *grooms[style];
}

void replace(benchmark::State& state, YMavoDebrisDeformationStyle style) {
    Groom& g = groom(style);
    const mavobench::Threads threads(state.range(0));
    float dy = 0.001f;
    for (auto _ : state) {
        state.PauseTiming();
        g.shiftStrands(dy);
        dy = -dy;
        state.ResumeTiming();
        g.fur.stopUpdatingStrands(0x2);
    }
    const double instances = double(g.debris->numDebrisInstancesOnAllStrands());
    state.counters["instances"] = instances;
    state.counters["ns/instance"] = benchmark::Counter(
        instances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReplaceRigid(benchmark::State& state) {
    replace(state, YMavoDebrisRigid);
}
void BM_ReplaceFlexible(benchmark::State& state) {
    replace(state, YMavoDebrisFlexible);
}

}  // namespace

BENCHMARK(BM_ReplaceRigid)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceFlexible)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

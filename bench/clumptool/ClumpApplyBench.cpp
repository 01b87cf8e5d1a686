// Clump application: 100,000 strands of 12 vertices in 1,000 clumps (stochastic noise, volume and
// waves off, length fixing on), on 1 and 16 threads, beside its floor: a plain loop that blends every
// vertex towards precomputed curve samples with the same weights, split over as many threads. The
// strands are written into a groom as the data manager writes them. Variants: stochastic noise on;
// noise and volume on; noise, volume and the eccentric wave on; one clump holding half the strands.
// Argument: the thread count. MAVO_BENCH_STRANDS sets another strand count (one clump per 100
// strands), e.g. a small groom for an instruction count.

#include <benchmark/benchmark.h>

#include <vector>

#include "ClumpBenchScene.h"

namespace {

using namespace clumpbench;

void run(benchmark::State& state, Effects effects, bool half) {
    Scene& s = scene(half);
    const YMavoClumpAttrData attr = parameters(effects);
    const A::Tables tables = A::makeTables(attr, kVertices);
    const A::StrandWriter write = yClumpGroomWriter(&s.groom);
    const A::StrandWaver wave = yClumpGroomWaver(&s.groom, attr.effect, attr.adjustStrandLength);
    // The clumps' shapes are computed by the first application and reused after, as between edits.
    A::applyClumps(attr, tables, s.jobs, Yhmat3<double>(), true, write, unsigned(state.range(0)), wave);
    for (auto _ : state) {
        A::applyClumps(attr, tables, s.jobs, Yhmat3<double>(), true, write, unsigned(state.range(0)), wave);
        benchmark::DoNotOptimize(s.groom.strand(0)->vertices());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(s.strands.size()));
}

void BM_ClumpApply(benchmark::State& state) { run(state, Effects::None, false); }
void BM_ClumpApplyNoise(benchmark::State& state) { run(state, Effects::Noise, false); }
void BM_ClumpApplyNoiseAndVolume(benchmark::State& state) { run(state, Effects::NoiseAndVolume, false); }
void BM_ClumpApplyNoiseVolumeAndWaves(benchmark::State& state) { run(state, Effects::NoiseVolumeAndWaves, false); }
void BM_ClumpApplyHalfInOneClump(benchmark::State& state) { run(state, Effects::None, true); }

// The floor: every vertex blended towards its clump's precomputed sample with the same weights.
void BM_Floor(benchmark::State& state) {
    Scene& s = scene(false);
    const A::Tables tables = A::makeTables(parameters(Effects::None), kVertices);
    std::vector<std::vector<Yvec3<float>>> samples(s.clumps.size());
    for (std::size_t c = 0; c < s.clumps.size(); ++c)
        for (const V3& p : s.curves[c].points) samples[c].push_back(Yvec3<float>(p));
    std::vector<Yvec3<float>> out(s.strands.size() * kVertices);
    for (auto _ : state) {
        A::runShares(s.clumps.size(), unsigned(state.range(0)), [&](std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c)
                for (const auto* m : s.clumps[c]->members) {
                    const YMavoClumpedStrand& r = *m->second;
                    Yvec3<float>* o = &out[m->first * kVertices];
                    for (std::size_t i = 1; i < kVertices; ++i) {
                        const Yvec3<float> offset = r.originalShape[i] - samples[c][i];
                        o[i] = (samples[c][i] + offset * tables.weight1[i]) * tables.spline[i] +
                               r.originalShape[i] * (1.0f - tables.spline[i]);
                    }
                }
        });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(s.strands.size()));
}

}  // namespace

BENCHMARK(BM_Floor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClumpApply)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClumpApplyNoise)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClumpApplyNoiseAndVolume)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClumpApplyNoiseVolumeAndWaves)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClumpApplyHalfInOneClump)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

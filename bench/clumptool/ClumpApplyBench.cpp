// Clump application: 100,000 strands of 12 vertices in 1,000 clumps (stochastic noise, volume and
// waves off, length fixing on), on 1 and 16 threads, beside its floor: a plain loop that blends every
// vertex towards precomputed curve samples with the same weights, split over as many threads. The
// strands are written into a groom as the data manager writes them. Variants: stochastic noise on;
// noise and volume on; noise, volume and the eccentric wave on; one clump holding half the strands.
// Argument: the thread count. MAVO_BENCH_STRANDS sets another strand count (one clump per 100
// strands), e.g. a small groom for an instruction count.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoFur.h"
#include "YMavoSingleClump.h"
#include "YMavoVertex.h"
#include "YmMavoClumpDataManager.h"

namespace {

namespace A = YMavoClumpApply;
using V3 = Yvec3<double>;
constexpr std::size_t kVertices = 12;

struct Scene {
    YMavoFur groom{nullptr, kVertices};
    YMavoClumpStrandMap strands;
    std::vector<std::unique_ptr<YMavoSingleClump>> clumps;
    std::vector<YMavoClumpCurveSamples> curves;
    std::vector<A::Job> jobs;

    // `strandCount` strands over `clumpCount` clumps; with `half`, clump 0 holds half of them.
    Scene(std::size_t strandCount, std::size_t clumpCount, bool half) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-0.5, 0.5);
        for (std::size_t c = 0; c < clumpCount; ++c) {
            const V3 start(2.0 * double(c % 40), 0, 2.0 * double(c / 40));
            YMavoClumpCurveSamples curve;
            curve.valid = true;
            curve.startPoint = start;
            for (std::size_t i = 0; i < kVertices; ++i) {
                const double a = 0.5 * double(i) / double(kVertices - 1);
                curve.points.push_back(start + V3(std::sin(a), 3.0 * double(i) / double(kVertices - 1), 0));
                curve.tangents.emplace_back(std::cos(a), 3, 0);
            }
            curves.push_back(curve);
            auto clump = std::make_unique<YMavoSingleClump>(nullptr);
            clump->clumpId = c;
            clump->rootPoint = MPoint(start.x, start.y, start.z);
            clump->packingLength = -1;
            clumps.push_back(std::move(clump));
        }
        groom.startUpdatingStrands();
        groom.reserveStrands(strandCount);
        std::vector<YMavoVertex> vertices(kVertices);
        for (std::size_t s = 0; s < strandCount; ++s) {
            const std::size_t c = half && s % 2 == 0 ? 0 : s % clumpCount;
            auto r = std::make_shared<YMavoClumpedStrand>(s);
            const V3 root = curves[c].startPoint + V3(d(rng), 0, d(rng));
            for (std::size_t i = 0; i < kVertices; ++i) {
                r->originalShape.push_back(Yvec3<float>(root + V3(0.02 * d(rng), 0.3 * double(i), 0)));
                vertices[i].position = r->originalShape.back();
                vertices[i].distanceFromRoot = static_cast<unsigned char>(255 * i / (kVertices - 1));
                vertices[i].packedDirection = YMavoVertex::ZeroDirection;
            }
            groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
            r->currentShape = r->originalShape;
            r->originalLength = r->length();
            auto [it, added] = strands.emplace(s, r);
            clumps[c]->members.push_back(&*it);
        }
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        for (std::size_t c = 0; c < clumpCount; ++c)
            jobs.push_back({clumps[c].get(), &curves[c], std::vector<bool>(clumps[c]->members.size(), true)});
    }
};

enum class Effects { None, Noise, NoiseAndVolume, NoiseVolumeAndWaves };

YMavoClumpAttrData parameters(Effects effects) {
    YMavoClumpAttrData a;
    a.clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.2f, YsplineAttr::Linear}}};
    if (effects == Effects::None) return a;
    a.deformedStrandsRatio = 0.5f;
    a.angularMagnitude = 0.2f;
    a.radialMagnitude = 0.1f;
    a.tangentialMagnitude = 0.1f;
    if (effects != Effects::Noise) a.volStretchMagnitude = 0.3f, a.volTwistMagnitude = 0.3f;
    if (effects == Effects::NoiseVolumeAndWaves) {
        a.useEccentricity = a.randomizeWaveLength = a.randomizeAmplitude = a.mirror = true;
        a.waveLengthMin = 0.5;
        a.waveLengthMax = 1.5;
        a.amplitudeMin = 0.02;
        a.amplitudeMax = 0.05;
        a.EccentricityOpacity = {{0.0f, {0.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}};
    }
    return a;
}

// 100,000 strands unless MAVO_BENCH_STRANDS says otherwise; always 100 strands a clump.
std::size_t sceneStrands() {
    const char* text = std::getenv("MAVO_BENCH_STRANDS");
    const long n = text ? std::atol(text) : 0;
    return n >= 100 ? std::size_t(n) : std::size_t(100000);
}

Scene& scene(bool half) {
    if (half) {
        static Scene skewed(sceneStrands(), sceneStrands() / 100, true);
        return skewed;
    }
    static Scene even(sceneStrands(), sceneStrands() / 100, false);
    return even;
}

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

// Emitting a million strands of 12 vertices with 3 motion samples into an Arnold curves node,
// as the groom procedural does, against copying the same point bytes into the curves arrays.
//
// Counters: time/sample (one thread, seconds with their unit), and peakMB (the process's high-water resident size).

#include <ai.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BenchGrid.h"
#include "MavoArnold.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

namespace {

constexpr std::size_t kStrands = 1000000;
constexpr std::size_t kVertices = 12;
constexpr int kSamples = 3;

double peakResidentMB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024.0;
}

// A render fur holding the groom pose of a million strands, three motion samples in the groom
// phase (every sample keeps the groom pose), linear curves at CV step 1.
MavoArnold& renderFur() {
    static std::unique_ptr<MavoArnold> fur;
    if (fur) return *fur;
    fur = std::make_unique<MavoArnold>(nullptr, "bench");
    YMavoFur& f = fur->fur();
    f.numVerticesPerStrand(kVertices);
    mavobench::makeGrid(f.subd(), 100);
    f.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    f.reserveStrands(kStrands);
    f.startUpdatingStrands();
    std::vector<YMavoVertex> v(kVertices);
    for (std::size_t k = 0; k < kStrands; ++k) {
        for (std::size_t i = 0; i < kVertices; ++i) {
            v[i].position = Yvec3<float>(float(k % 100) + 0.5f, 0.1f * float(i), float(k / 10000) + 0.5f);
            v[i].distanceFromRoot = 0;
            v[i].packedDirection = YMavoVertex::ZeroDirection;
            v[i].r = v[i].g = v[i].b = 128;
        }
        f.addStrand(v, YSubdF1Index(static_cast<std::uint32_t>(k % 10000), 0), Yvec2<double>(0.5, 0.5),
                    Yvec2<float>(0.5f, 0.5f), 0x1B, 1.0f, 1.0f);
    }
    f.stopUpdatingStrands(0x3);
    f.width(0.01f);
    fur->setMotionModeToUseSamples();
    fur->furPhase = 0;
    fur->numMotionSamples = kSamples;
    fur->timeList = {1.0f, 2.0f, 3.0f};
    fur->furRiCurveInterpolation = "RI_LINEAR";
    fur->furCVStep = 1;
    fur->currentPoseTime(YxMavoFur::kTime_Groom);
    fur->strandRenderModes().assign(kStrands, YxMavoFur::kRendered);
    return *fur;
}

// Times `emit` into a fresh curves node per iteration; the universe holding it is destroyed
// outside the timing.
template <typename Emit>
void timeEmission(benchmark::State& state, Emit emit) {
    AtUniverse* u = AiUniverse();
    for (auto _ : state) {
        AtNode* curves = AiNode(u, AtString("curves"), AtString("bench/curves"));
        emit(curves);
        benchmark::DoNotOptimize(AiNodeGetArray(curves, AtString("points")));
        state.PauseTiming();
        AiUniverseDestroy(u);
        u = AiUniverse();
        state.ResumeTiming();
    }
    AiUniverseDestroy(u);
    state.counters["time/sample"] = benchmark::Counter(
        double(kSamples), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peakMB"] = peakResidentMB();
}

void BM_EmitCurves(benchmark::State& state) {
    MavoArnold& fur = renderFur();
    timeEmission(state, [&](AtNode* curves) { fur.drawStep1_strands(1000000.0f, curves); });
}

// The floor: the strands' point bytes copied into a points array of three keys, plus the CV
// counts and one radius per point.
void BM_CopyPointBytes(benchmark::State& state) {
    MavoArnold& fur = renderFur();
    const YMavoVertexBuffer& buffer = fur.fur().vertexBuffer();
    const std::size_t points = kStrands * kVertices;
    timeEmission(state, [&](AtNode* curves) {
        AtArray* p = AiArrayAllocate(static_cast<uint32_t>(points), kSamples, AI_TYPE_VECTOR);
        for (int j = 0; j < kSamples; ++j) AiArraySetKey(p, static_cast<uint8_t>(j), buffer.positions.data());
        std::vector<unsigned> counts(kStrands, kVertices);
        std::vector<float> radii(points, 0.005f);
        AiNodeSetArray(curves, AtString("points"), p);
        AiNodeSetArray(curves, AtString("num_points"), AiArrayConvert(kStrands, 1, AI_TYPE_UINT, counts.data()));
        AiNodeSetArray(curves, AtString("radius"), AiArrayConvert(uint32_t(points), 1, AI_TYPE_FLOAT, radii.data()));
    });
}

}  // namespace

BENCHMARK(BM_CopyPointBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmitCurves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

// The MtoA extension's interactive export of a million strands of 12 vertices into a plain curves
// node (points with both ends repeated, counts, one radius per vertex), against the floor of that
// work: copying the same point bytes into the curves arrays.
//
// Counters: ns/strand. Peak memory is the process's high-water mark (VmHWM) after the runs.

#include <ai.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchGrid.h"
#include "Mavo2ArnoldCurves.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"

namespace {

constexpr std::size_t VerticesPerStrand = 12;
constexpr std::size_t Strands = 1000000;

YMavoFur& fur() {
    static std::unique_ptr<YMavoFur> f;
    if (f) return *f;
    f = std::make_unique<YMavoFur>(nullptr, VerticesPerStrand);
    mavobench::makeGrid(f->subd(), 100);
    f->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    f->reserveStrands(Strands);
    f->startUpdatingStrands();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<YMavoVertex> vertices(VerticesPerStrand);
    for (std::size_t k = 0; k < Strands; ++k) {
        for (std::size_t i = 0; i < VerticesPerStrand; ++i) {
            YMavoVertex& v = vertices[i];
            v.position = Yvec3<float>(float(k % 100), 0.1f * float(i), float(k / 10000));
            v.distanceFromRoot = 0;
            v.packedDirection = YMavoVertex::ZeroDirection;
            v.r = v.g = v.b = 128;
        }
        f->addStrand(vertices, YSubdF1Index(static_cast<std::uint32_t>(rng() % 10000), rng() % 4),
                     Yvec2<double>(unit(rng), unit(rng)), Yvec2<float>(0.5f, 0.5f), 0x1B, 1.0f, 1.0f);
    }
    f->stopUpdatingStrands(0x3);
    f->width(0.01f);
    f->tipScale(0.2f);
    return *f;
}

// Each run writes into a universe of its own, made outside the timing.
void freshUniverse(AtUniverse*& universe) {
    AiUniverseDestroy(universe);
    universe = AiUniverse();
}

void finish(benchmark::State& state, AtUniverse* universe) {
    AiUniverseDestroy(universe);
    state.counters["ns/strand"] = benchmark::Counter(
        double(Strands), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_InteractiveExport(benchmark::State& state) {
    YMavoFur& f = fur();
    f.enabledStrands();
    AtUniverse* universe = AiUniverse();
    for (auto _ : state) {
        AtNode* node = AiNode(universe, AtString("curves"), AtString("furShape@mavo"));
        mavo2arnold::writeCurves(node, f, false);
        benchmark::DoNotOptimize(AiNodeGetArray(node, AtString("points")));
        state.PauseTiming();
        freshUniverse(universe);
        state.ResumeTiming();
    }
    finish(state, universe);
}
BENCHMARK(BM_InteractiveExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the same point bytes copied strand by strand into a points array of N + 2 per strand.
void BM_CopyAnchor(benchmark::State& state) {
    YMavoFur& f = fur();
    const std::vector<YMavoStrand*>& strands = f.enabledStrands();
    AtUniverse* universe = AiUniverse();
    const std::size_t n = VerticesPerStrand;
    for (auto _ : state) {
        AtNode* node = AiNode(universe, AtString("curves"), AtString("furShape@mavo"));
        AtArray* points = AiArrayAllocate(static_cast<uint32_t>(strands.size() * (n + 2)), 1, AI_TYPE_VECTOR);
        auto* out = static_cast<AtVector*>(AiArrayMap(points));
        for (const YMavoStrand* s : strands) {
            std::memcpy(out, s->vertices(), sizeof(AtVector));
            std::memcpy(out + 1, s->vertices(), n * sizeof(AtVector));
            std::memcpy(out + n + 1, s->vertices() + n - 1, sizeof(AtVector));
            out += n + 2;
        }
        AiArrayUnmap(points);
        AiNodeSetArray(node, AtString("points"), points);
        benchmark::DoNotOptimize(AiNodeGetArray(node, AtString("points")));
        state.PauseTiming();
        freshUniverse(universe);
        state.ResumeTiming();
    }
    finish(state, universe);
}
BENCHMARK(BM_CopyAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) std::printf("peak memory %s\n", line.c_str() + 6);
    benchmark::Shutdown();
    return 0;
}

// A fur-node prim of 1,048,576 strands x 12 vertices on a 64 x 64 quad growth mesh whose points
// move at every frame, exported over 10 frames with per-vertex widths and two primitive variables
// (id, base_st) into a stage of its own. BM_Export reports the export's time per frame.
// BM_Anchor times the floor on the same node: per frame the procedural's update and the getters
// the export calls (counts, points, widths, ids, root UVs) alone, with its output arrays kept;
// BM_AnchorFreshArrays the same with new point arrays at every frame, kept alive as the export's
// layer keeps them. BM_SparseCompare times the
// comparison the sparse write makes per frame: one equality test of point arrays of the export's
// size. Each reports milliseconds per frame as a counter.
#include <benchmark/benchmark.h>
#include <commands/MavoUsdCmd.h>
#include <procedural/MavoPrimvars.h>
#include <procedural/MavoProcedural.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

#include "BenchFurNodePrim.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kGrid = 64;
constexpr int kPerSubFace = 64;
constexpr int kVertices = 12;
constexpr int kFrames = 10;

struct Fixture {
    UsdStageRefPtr stage;
    UsdPrim fur;

    Fixture() {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        fur = mavobench::defineFurNodePrim(stage, kGrid, kPerSubFace, kVertices);
        UsdAttribute pointsAttr = jentra::MavoUsdFurGeo(stage->GetPrimAtPath(SdfPath("/Geo"))).CreatePointsAttr();
        for (int f = 1; f <= kFrames; ++f) pointsAttr.Set(mavobench::furGeoPoints(kGrid, f), double(f));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Export(benchmark::State& state) {
    Fixture& f = fixture();
    double total = 0;
    for (auto _ : state) {
        UsdStageRefPtr target = UsdStage::CreateInMemory();
        MavoUsdCmd::ExportParams p;
        p.stage = target;
        p.exportWidths = true;
        p.primvars = "id,base_st";
        std::vector<UsdPrim> out;
        const auto t0 = std::chrono::steady_clock::now();
        const int code = MavoUsdCmd::Export(&out, f.fur, p);
        const double ms = msSince(t0);
        if (code != 0) state.SkipWithError("export failed");
        total += ms / kFrames;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms_per_frame"] = total / double(state.iterations());
}

// With `fresh` the output arrays are new at every frame, as the export's must be: the layer keeps
// each frame's arrays, so they cannot be refilled.
void Anchor(benchmark::State& state, bool fresh) {
    Fixture& f = fixture();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        MavoProcedural procedural(jentra::MavoUsdFurNode(f.fur), MavoPrimvars::GetPrimvarsFromString("id,base_st"));
        procedural.updateTimeVaryingProperties();
        VtArray<int> counts, ids;
        VtArray<GfVec3f> points;
        VtArray<float> widths;
        VtArray<GfVec2f> uvs;
        std::vector<VtArray<GfVec3f>> kept;
        for (int t = 1; t <= kFrames; ++t) {
            if (fresh) {
                kept.push_back(points);
                points = VtArray<GfVec3f>();
                widths = VtArray<float>();
            }
            procedural.update(double(t));
            procedural.getCurveVertexCounts(counts);
            procedural.getVertexPositions(points);
            procedural.getVertexWidths(widths);
            procedural.getUniformStrandIds(ids);
            procedural.getUniformSurfaceUVs(uvs);
            benchmark::DoNotOptimize(points.cdata());
        }
        const double ms = msSince(t0);
        total += ms / kFrames;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms_per_frame"] = total / double(state.iterations());
}

void BM_Anchor(benchmark::State& state) { Anchor(state, false); }
void BM_AnchorFreshArrays(benchmark::State& state) { Anchor(state, true); }

void BM_SparseCompare(benchmark::State& state) {
    const std::size_t n = std::size_t(kGrid) * kGrid * 4 * kPerSubFace * (kVertices + 2);
    VtArray<GfVec3f> a(n, GfVec3f(1.0f)), b(n, GfVec3f(1.0f));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool same = a == b;
        benchmark::DoNotOptimize(same);
        const double ms = msSince(t0);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms_per_frame"] = total / double(state.iterations());
}

BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_AnchorFreshArrays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_SparseCompare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();

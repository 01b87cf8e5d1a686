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

VtArray<GfVec3f> gridPoints(int frame) {
    VtArray<GfVec3f> p;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const float x = float(i) / kGrid, y = float(j) / kGrid;
            p.push_back(GfVec3f(x, y, 0.05f * std::sin(6.0f * x + 0.3f * float(frame)) * std::cos(4.0f * y)));
        }
    return p;
}

struct Fixture {
    UsdStageRefPtr stage;
    UsdPrim fur;

    Fixture() {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        jentra::MavoUsdFurGeo geo = jentra::MavoUsdFurGeo::Define(stage, SdfPath("/Geo"));
        VtArray<int> counts, indices;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const int a = j * (kGrid + 1) + i;
                counts.push_back(4);
                for (int k : {a, a + 1, a + kGrid + 2, a + kGrid + 1}) indices.push_back(k);
            }
        geo.CreateFaceVertexCountsAttr(VtValue(counts));
        geo.CreateFaceVertexIndicesAttr(VtValue(indices));
        UsdAttribute pointsAttr = geo.CreatePointsAttr();
        for (int f = 1; f <= kFrames; ++f) pointsAttr.Set(gridPoints(f), double(f));
        jentra::MavoUsdFurNode node = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
        node.CreateFurGeoRel().AddTarget(SdfPath("/Geo"));
        node.CreateWidthAttr(VtValue(0.01f));
        node.CreateTipScaleAttr(VtValue(0.2f));
        node.CreateTipScaleOffsetAttr(VtValue(0.3f));
        const std::size_t n = std::size_t(kGrid) * kGrid * 4 * kPerSubFace;
        VtArray<unsigned char> flags(n, 0x13);
        VtArray<unsigned int> roots(n);
        VtArray<GfVec2f> params(n), uvs(n);
        VtArray<GfVec3f> pose(n * kVertices);
        std::size_t s = 0;
        for (int face = 0; face < kGrid * kGrid; ++face) {
            const float fx = float(face % kGrid) / kGrid, fy = float(face / kGrid) / kGrid;
            for (int sub = 0; sub < 4; ++sub)
                for (int k = 0; k < kPerSubFace; ++k, ++s) {
                    roots[s] = unsigned(face << 4 | sub);
                    params[s] = GfVec2f((k % 8 + 0.5f) / 8.0f, (k / 8 + 0.5f) / 8.0f);
                    uvs[s] = GfVec2f(fx, fy);
                    for (int v = 0; v < kVertices; ++v)
                        pose[s * kVertices + v] = GfVec3f(fx + 0.5f / kGrid, fy + 0.5f / kGrid, 0.01f * float(v));
                }
        }
        fur = node.GetPrim();
        auto set = [&](const char* name, const SdfValueTypeName& type, const VtValue& v) {
            fur.CreateAttribute(TfToken(std::string("mavoFur:groomPose:") + name), type).Set(v);
        };
        set("points", SdfValueTypeNames->Point3fArray, VtValue(pose));
        set("Flags", SdfValueTypeNames->UCharArray, VtValue(flags));
        set("RootSubdF1Index", SdfValueTypeNames->UIntArray, VtValue(roots));
        set("RootSubdF1Params", SdfValueTypeNames->Float2Array, VtValue(params));
        set("RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray, VtValue(uvs));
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

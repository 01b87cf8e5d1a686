// The render's memory estimate against the peak it measures: a groom file of a few strands rendered
// at a density of a million strands of 8 vertices through the groom procedural's own draw, for 1, 3
// and 5 motion keys of linear curves and 5 of cubic ones. Each row renders in a child process of its
// own, so that the high-water mark is that render's alone.
//
// Counters: peakMB (the child's resident high-water mark less its size before the render),
// estimateMB (YMavoFurGrowth::renderStrandBytes for the archive's curves) and estimate/peak, which
// the bound keeps within 1.0 to 1.5.

#include <ai.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchChild.h"
#include "BenchGrid.h"
#include "MavoArnold.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"

namespace {

constexpr std::size_t kVertices = 8;
constexpr double kStrands = 1.0e6;

// A groom of 16 straight strands on a 10 x 10 grid, written once; its area in `area`.
std::string groomFile(float& area) {
    static std::string path;
    static float groomArea = 0.0f;
    if (path.empty()) {
        char folder[] = "/tmp/mavo-renderpeak-XXXXXX";
        if (!mkdtemp(folder)) return {};
        path = std::string(folder) + "/g.mv";
        YMavoFur fur(nullptr, kVertices);
        mavobench::makeGrid(fur.subd(), 10);
        fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        std::vector<YMavoVertex> v(kVertices);
        fur.startUpdatingStrands();
        for (std::size_t k = 0; k < 16; ++k) {
            for (std::size_t i = 0; i < kVertices; ++i) {
                v[i].position =
                    Yvec3<float>(0.5f + float(k % 4) * 2.0f, 0.1f * float(i), 0.5f + float(k / 4) * 2.0f);
                v[i].distanceFromRoot = 0;
                v[i].packedDirection = YMavoVertex::ZeroDirection;
                v[i].r = v[i].g = v[i].b = 128;
            }
            fur.addStrand(v, YSubdF1Index(static_cast<std::uint32_t>((k % 4) * 2 + (k / 4) * 20), 0),
                          Yvec2<double>(0.5, 0.5), Yvec2<float>(0.5f, 0.5f), 0x1B, 1.0f, 1.0f);
        }
        fur.stopUpdatingStrands(0x3);
        fur.width(0.01f);
        groomArea = fur.calculateTotalArea();
        if (YMavoGroomFileIO::write(fur, path, 6, 0) != 0) path.clear();
    }
    area = groomArea;
    return path;
}

std::string archive(const std::string& groom, float density, int keys, bool cubic) {
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    a.furPhase = keys > 1 ? 1 : 0;
    a.numMotionSamples = keys;
    for (int j = 0; j < keys; ++j) {
        a.timeList.push_back(1.0f + float(j));
        a.shutterTimeList.push_back(float(j));
        a.furVH0List.push_back("");
        a.furShapeResizingScaleList.push_back(1.0f);
        a.furWidthResizingScaleList.push_back(1.0f);
    }
    a.furName = "bench";
    a.furDagPath = "|bench";
    a.furGroomFilePath = groom;
    a.furRenderDensity = density;
    a.furRenderWidth = 0.01f;
    a.furRiCurveInterpolation = cubic ? "RI_CUBIC" : "RI_LINEAR";
    a.furCVStep = 1;
    a.furStrandVerticesAction = 0;
    YNameValueMap map;
    a.serialize(map);
    return map.flatString();
}

struct Row {
    double peakMB = 0.0, estimateMB = 0.0, points = 0.0;
};

// Renders the archive in this process and says what it took.
Row render(const std::string& args) {
    Row row;
    const double before = mavobench::StatusMB("VmRSS:");
    AtUniverse* u = AiUniverse();
    {
        MavoArnold fur(u, "bench");
        fur.construct(args, "");
        row.estimateMB =
            double(YMavoFurGrowth::renderStrandBytes(fur.fur(), fur.fur().numStrands(), fur.renderCurves())) /
            (1024.0 * 1024.0);
        AtNode* curves = AiNode(u, AtString("curves"), AtString("bench/curves"));
        fur.drawStep1_strands(1000000.0f, curves);
        if (const AtArray* p = AiNodeGetArray(curves, AtString("points")))
            row.points = double(AiArrayGetNumElements(p)) * double(AiArrayGetNumKeys(p));
        row.peakMB = mavobench::StatusMB("VmHWM:") - before;
    }
    AiUniverseDestroy(u);
    return row;
}

void BM_RenderPeak(benchmark::State& state) {
    const int keys = int(state.range(0));
    const bool cubic = state.range(1) != 0;
    float area = 0.0f;
    const std::string groom = groomFile(area);
    if (groom.empty() || area <= 0.0f) {
        state.SkipWithError("the groom file could not be written");
        return;
    }
    const std::string args = archive(groom, float(kStrands / double(area)), keys, cubic);
    Row row;
    for (auto _ : state) {
        const bool done = mavobench::InChild(row, [&](Row& r) {
            r = render(args);
            return true;
        });
        if (!done || row.points == 0.0) {
            state.SkipWithError("the render failed");
            return;
        }
    }
    state.counters["peakMB"] = row.peakMB;
    state.counters["estimateMB"] = row.estimateMB;
    state.counters["estimate/peak"] = row.estimateMB / row.peakMB;
}

}  // namespace

BENCHMARK(BM_RenderPeak)
    ->ArgNames({"keys", "cubic"})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();

// A fur-node prim of 1,048,576 strands x 12 vertices on a 64 x 64 quad growth mesh whose points
// move at every time code. BM_ProceduralSample times one sample: MavoProcedural::update at a new
// time code and the point and width getters. BM_CoreSample times the floor on the same groom: the
// surface's vertex update with the same points, the core re-rooting, and one copy of as many output
// bytes. BM_Paired runs one of each per iteration, order swapped each time, and reports the median
// ratio (load that comes and goes weighs on both halves of a pair alike); BM_PairedFreshArrays the
// same with new output arrays at every sample.
#include <BenchThreads.h>
#include <YMavoFur.h>
#include <YMavoSubd.h>
#include <benchmark/benchmark.h>
#include <procedural/MavoAnimPrimvarCache.h>
#include <procedural/MavoProcedural.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdRender/settings.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

#include <sys/resource.h>

#include "BenchFurNodePrim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kGrid = 64;
constexpr int kPerSubFace = 64;  // strands per level-1 face: 64 x 64 x 4 x 64 = 1,048,576
constexpr int kVertices = 12;
constexpr int kFrames = 64;

struct Fixture {
    UsdStageRefPtr stage;
    std::unique_ptr<MavoProcedural> procedural;
    std::vector<VtArray<GfVec3f>> frames;
    int frame = 0;
    std::vector<char> sink;
    VtArray<GfVec3f> points;
    VtArray<float> widths;

    Fixture() {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        const jentra::MavoUsdFurNode fur(mavobench::defineFurNodePrim(stage, kGrid, kPerSubFace, kVertices));
        const std::size_t n = std::size_t(kGrid) * kGrid * 4 * kPerSubFace;
        UsdAttribute pointsAttr = jentra::MavoUsdFurGeo(stage->GetPrimAtPath(SdfPath("/Geo"))).CreatePointsAttr();
        for (int f = 0; f < kFrames; ++f) {
            frames.push_back(mavobench::furGeoPoints(kGrid, f));
            pointsAttr.Set(frames.back(), double(f));
        }
        // A render camera whose shutter spans half a frame around each frame.
        UsdGeomCamera camera = UsdGeomCamera::Define(stage, SdfPath("/Cam"));
        camera.CreateShutterOpenAttr(VtValue(-0.25));
        camera.CreateShutterCloseAttr(VtValue(0.25));
        UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"))
            .CreateCameraRel()
            .AddTarget(SdfPath("/Cam"));
        procedural.reset(new MavoProcedural(fur, 0));
        procedural->updateTimeVaryingProperties();
        procedural->update(double(frame));
        sink.resize(n * (kVertices + 2) * (sizeof(GfVec3f) + sizeof(float)));
    }

    double next() { return double(frame = (frame + 1) % kFrames); }

    // With `fresh` the caller hands in new output arrays at every sample (releasing the last
    // sample's), as a render delegate that keeps no buffers does; otherwise it keeps its output
    // buffers from sample to sample, as the floor keeps its copy's.
    double proceduralSample(bool fresh = false) {
        const auto t0 = std::chrono::steady_clock::now();
        procedural->update(next());
        if (fresh) {
            points = VtArray<GfVec3f>();
            widths = VtArray<float>();
        }
        procedural->getVertexPositions(points);
        procedural->getVertexWidths(widths);
        benchmark::DoNotOptimize(points.cdata());
        benchmark::DoNotOptimize(widths.cdata());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    // One frame of the animated cache: the shutter's open and close and the frame itself.
    double shutterSample(MavoAnimPrimvarCache& cache) {
        const double t = double(1 + (frame = (frame + 1) % (kFrames - 2)));
        const auto t0 = std::chrono::steady_clock::now();
        cache.updateCacheWithProcedural(*procedural, t, SdfPath("/Cam"));
        benchmark::DoNotOptimize(cache.points.data());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    double coreSample() {
        const VtArray<GfVec3f>& pts = frames[std::size_t(next())];
        YMavoFur& fur = *procedural->fur;
        const auto t0 = std::chrono::steady_clock::now();
        fur.subd().updateVertices(reinterpret_cast<const float*>(pts.cdata()), 3,
                                  static_cast<const float*>(nullptr));
        fur.rerootStrands(1.0f, true, true, false);
        std::memcpy(sink.data(), fur.vertexBuffer().positions.data(),
                    std::min(sink.size(), fur.vertexBuffer().positions.size() * sizeof(GfVec3f)));
        benchmark::DoNotOptimize(sink.data());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void peakMemory(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MiB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_ProceduralSample(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    Fixture& f = fixture();
    for (auto _ : state) state.SetIterationTime(f.proceduralSample() / 1000.0);
    peakMemory(state);
}

void BM_CoreSample(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    Fixture& f = fixture();
    for (auto _ : state) state.SetIterationTime(f.coreSample() / 1000.0);
    peakMemory(state);
}

void BM_ShutterThreeSamples(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    Fixture& f = fixture();
    MavoAnimPrimvarCache cache;
    for (auto _ : state) state.SetIterationTime(f.shutterSample(cache) / 1000.0);
    state.counters["samples"] = double(cache.sampleTimes.size());
    peakMemory(state);
}

void Paired(benchmark::State& state, bool fresh) {
    mavobench::Threads threads(state.range(0));
    Fixture& f = fixture();
    std::vector<double> ratios, procedural, core;
    bool swap = false;
    for (auto _ : state) {
        double p = 0, c = 0;
        if (swap) {
            c = f.coreSample();
            p = f.proceduralSample(fresh);
        } else {
            p = f.proceduralSample(fresh);
            c = f.coreSample();
        }
        swap = !swap;
        procedural.push_back(p);
        core.push_back(c);
        ratios.push_back(p / c);
        state.SetIterationTime((p + c) / 1000.0);
    }
    state.counters["procedural_ms"] = median(procedural);
    state.counters["core_ms"] = median(core);
    state.counters["ratio"] = median(ratios);
    peakMemory(state);
}

void BM_Paired(benchmark::State& state) { Paired(state, false); }
void BM_PairedFreshArrays(benchmark::State& state) { Paired(state, true); }

}  // namespace

BENCHMARK(BM_ProceduralSample)
    ->Arg(1)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_CoreSample)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ShutterThreeSamples)
    ->Arg(1)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_Paired)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PairedFreshArrays)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();

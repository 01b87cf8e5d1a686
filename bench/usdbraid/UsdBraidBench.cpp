// A braid-curves prim of 100 braids x 500 fibers whose control points move at every time code.
// BM_Paired runs, per iteration and in alternating order, one procedural sample (update at a new
// time code and updateOutputFibersAndDebris) and the floor: the braid library alone rebuilding
// every braid's strands from the same curves and generating its fibers into one reused bundle.
// It reports the medians of both halves and of the ratio within each pair (load that comes and
// goes weighs on both halves of a pair alike).
#include <BenchStats.h>
#include <benchmark/benchmark.h>
#include <core/FiberBundle.h>
#include <core/FibersGenerator.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/BraidTokens.h>
#include <usd/BraidProcedural.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kBraids = 100;
constexpr int kCVs = 8;
constexpr int kFrames = 64;

struct Fixture {
    UsdStageRefPtr stage;
    std::unique_ptr<orvo::trelix::usd::BraidProcedural> procedural;
    int frame = 1;

    Fixture() {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        auto curves = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/Braids"));
        VtArray<int> counts(kBraids, kCVs), orders(kBraids, 4);
        VtArray<double> knots;
        for (int b = 0; b < kBraids; ++b) {
            for (int i = 0; i < 4; ++i) knots.push_back(0);
            for (int i = 1; i < kCVs - 3; ++i) knots.push_back(i);
            for (int i = 0; i < 4; ++i) knots.push_back(kCVs - 3);
        }
        curves.CreateCurveVertexCountsAttr(VtValue(counts));
        curves.CreateOrderAttr(VtValue(orders));
        curves.CreateKnotsAttr(VtValue(knots));
        UsdAttribute points = curves.CreatePointsAttr();
        for (int f = 0; f < kFrames; ++f) {
            VtArray<GfVec3f> p;
            for (int b = 0; b < kBraids; ++b)
                for (int j = 0; j < kCVs; ++j)
                    p.push_back(GfVec3f(float(b % 10) * 3.0f + 0.3f * std::sin(0.2f * float(f) + float(j)),
                                        float(j) * 2.0f, float(b / 10) * 3.0f));
            points.Set(p, double(f));
        }
        curves.GetPrim()
            .CreateAttribute(jentra::trelix::usd::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int)
            .Set(500);
        procedural = std::make_unique<orvo::trelix::usd::BraidProcedural>(curves, 2, 0);
        procedural->updateTimeVaryingProperties();
        procedural->update(UsdTimeCode(0.0));
        procedural->updateOutputFibersAndDebris(true);
    }

    double proceduralSample() {
        const auto t0 = std::chrono::steady_clock::now();
        procedural->update(UsdTimeCode(double(frame)));
        procedural->updateOutputFibersAndDebris(true);
        benchmark::DoNotOptimize(procedural->points.data());
        frame = frame % (kFrames - 1) + 1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    double librarySample() {
        orvo::trelix::BraidSet& set = procedural->braidSet;
        const auto t0 = std::chrono::steady_clock::now();
        set.updateAllEmptyBraidStrands(true, false);
        orvo::trelix::FibersGenerator generator;
        orvo::trelix::FiberBundle bundle;
        for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
            set.computeBraidFibers(bundle, generator, i, 0);
            benchmark::DoNotOptimize(bundle.attributeStorage.data());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ProceduralSample(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) state.SetIterationTime(f.proceduralSample());
}
BENCHMARK(BM_ProceduralSample)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LibrarySample(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) state.SetIterationTime(f.librarySample());
}
BENCHMARK(BM_LibrarySample)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Paired(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<double> a, b, r;
    bool swap = false;
    for (auto _ : state) {
        double p, l;
        if (swap) {
            l = f.librarySample();
            p = f.proceduralSample();
        } else {
            p = f.proceduralSample();
            l = f.librarySample();
        }
        swap = !swap;
        a.push_back(p);
        b.push_back(l);
        r.push_back(p / l);
        state.SetIterationTime(p + l);
    }
    state.counters["procedural_ms"] = 1e3 * mavobench::Median(a);
    state.counters["library_ms"] = 1e3 * mavobench::Median(b);
    state.counters["ratio"] = mavobench::Median(r);
}
BENCHMARK(BM_Paired)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

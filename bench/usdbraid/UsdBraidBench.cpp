// A braid-curves prim of 100 braids x 500 fibers whose control points move at every time code.
// BM_Paired runs, per iteration and in alternating order, one procedural sample (update at a new
// time code and updateOutputFibersAndDebris) and the floor: the braid library alone rebuilding
// every braid's strands from the same curves and generating its fibers into one reused bundle.
// It reports the medians of both halves and of the ratio within each pair (load that comes and
// goes weighs on both halves of a pair alike).
//
// Two smaller figures on 10 braids x 500 fibers of the same curves:
// - BM_FiberOutputAllocations counts every allocation (a replaced operator new) of the procedural's
//   fiber output and of the braid library's fiber generation of the same braids, and reports the
//   difference per braid: the output's array growth and its two per-braid scratch lists. The claim
//   that each array is reallocated at most once per braid bounds it by 5 (points, widths, vertex
//   counts, and the bundle's curve and run lists).
// - BM_PointsOnlyAgainstRebuild: with valid reference curves the topology is locked and a new time
//   code is a points-only update (arrays refilled in place); without them the same step rebuilds
//   the topology. Paired as BM_Paired is.
#include <BenchStats.h>
#include <benchmark/benchmark.h>
#include <core/FiberBundle.h>
#include <core/FibersGenerator.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/BraidTokens.h>
#include <usd/BraidProcedural.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
}  // namespace

// Counts allocations while g_counting is set; every unaligned form is replaced, so that nothing a
// sanitizer's operator new hands out reaches std::free here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
    void* p = operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kBraids = 100;
constexpr int kCVs = 8;
constexpr int kFrames = 64;

struct Fixture {
    UsdStageRefPtr stage;
    std::unique_ptr<orvo::trelix::usd::BraidProcedural> procedural;
    int frame = 1;

    /// `braids` braids of 500 fibers; with `refCurves` the frame-0 curves are also the reference
    /// curves, which lock the topology.
    explicit Fixture(int braids = kBraids, bool refCurves = false) {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        auto curves = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/Braids"));
        VtArray<int> counts(braids, kCVs), orders(braids, 4);
        VtArray<double> knots;
        for (int b = 0; b < braids; ++b) {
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
            for (int b = 0; b < braids; ++b)
                for (int j = 0; j < kCVs; ++j)
                    p.push_back(GfVec3f(float(b % 10) * 3.0f + 0.3f * std::sin(0.2f * float(f) + float(j)),
                                        float(j) * 2.0f, float(b / 10) * 3.0f));
            points.Set(p, double(f));
        }
        curves.GetPrim()
            .CreateAttribute(jentra::trelix::usd::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int)
            .Set(500);
        if (refCurves) {
            const jentra::trelix::usd::TokensType& tk = *jentra::trelix::usd::Tokens;
            VtArray<GfVec3f> cvs;
            points.Get(&cvs, 0.0);
            VtArray<double> refKnots;
            for (int b = 0; b < braids; ++b)
                for (int k = 0; k < kCVs + 2; ++k) refKnots.push_back(double(k));
            UsdPrim prim = curves.GetPrim();
            prim.CreateAttribute(tk.refCurveCVs, SdfValueTypeNames->Point3fArray).Set(cvs);
            prim.CreateAttribute(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray).Set(counts);
            prim.CreateAttribute(tk.refCurveKnots, SdfValueTypeNames->DoubleArray).Set(refKnots);
        }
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

constexpr int kSmallBraids = 10;

void BM_FiberOutputAllocations(benchmark::State& state) {
    static Fixture f(kSmallBraids);
    std::vector<double> perBraid;
    for (auto _ : state) {
        f.procedural->update(UsdTimeCode(double(f.frame)));
        f.frame = f.frame % (kFrames - 1) + 1;
        g_allocations = 0;
        g_counting = true;
        f.procedural->updateOutputFibersAndDebris(true);
        g_counting = false;
        const long long output = g_allocations.exchange(0);
        orvo::trelix::BraidSet& set = f.procedural->braidSet;
        g_counting = true;
        {
            orvo::trelix::FibersGenerator generator;
            orvo::trelix::FiberBundle bundle;
            for (std::size_t i = 0; i < set.getNumBraids(); ++i) set.computeBraidFibers(bundle, generator, i, 0);
        }
        g_counting = false;
        const long long library = g_allocations.exchange(0);
        perBraid.push_back(double(output - library) / double(set.getNumBraids()));
        state.counters["output_allocs"] = double(output);
        state.counters["library_allocs"] = double(library);
    }
    state.counters["extra_allocs_per_braid"] = mavobench::Median(perBraid);
    state.counters["bound_per_braid"] = 5;
}
BENCHMARK(BM_FiberOutputAllocations)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PointsOnlyAgainstRebuild(benchmark::State& state) {
    static Fixture locked(kSmallBraids, true);
    static Fixture rebuilt(kSmallBraids, false);
    std::vector<double> a, b, r;
    bool swap = false;
    for (auto _ : state) {
        double p, q;
        if (swap) {
            q = rebuilt.proceduralSample();
            p = locked.proceduralSample();
        } else {
            p = locked.proceduralSample();
            q = rebuilt.proceduralSample();
        }
        swap = !swap;
        a.push_back(p);
        b.push_back(q);
        r.push_back(p / q);
        state.SetIterationTime(p + q);
    }
    state.counters["locked"] = locked.procedural->braidSet.lockTopology ? 1 : 0;
    state.counters["points_only_ms"] = 1e3 * mavobench::Median(a);
    state.counters["rebuild_ms"] = 1e3 * mavobench::Median(b);
    state.counters["ratio"] = mavobench::Median(r);
}
BENCHMARK(BM_PointsOnlyAgainstRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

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

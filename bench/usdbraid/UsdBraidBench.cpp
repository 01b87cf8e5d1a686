// A braid-curves prim of 100 braids x 500 fibers whose control points move at every time code.
// BM_Paired runs, per iteration and in alternating order, one procedural sample (update at a new
// time code and updateOutputFibersAndDebris) and the floor: the braid library alone rebuilding
// every braid's strands from the same curves and generating its fibers into one reused bundle.
// It reports the medians of both halves and of the ratio within each pair (load that comes and
// goes weighs on both halves of a pair alike).
//
// Two smaller figures on 10 braids x 500 fibers of the same curves:
// - BM_FiberOutputAllocations counts every allocation (a replaced operator new) of the procedural's
//   fiber output and of the braid library's fiber generation of the same braids with the bundle's
//   own cut into curves, and reports the difference per braid: the output's array growth and its
//   run list. The claim that each array is reallocated at most once per braid bounds it by 4
//   (points, widths and vertex counts, which a topology pass grows from empty, and the run list).
// - BM_PointsOnlyAgainstRebuild: with valid reference curves the topology is locked and a new time
//   code is a points-only update (arrays refilled in place); against the same braids whose
//   topology is marked changed before each update, which rebuilds them and their arrays. Paired as
//   BM_Paired is.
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
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
}  // namespace

// Counts allocations while g_counting is set; every unaligned form is replaced, so that nothing a
// sanitizer's operator new hands out reaches std::free here.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new(std::size_t size) {
    void* p = operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
            // The braid library's knots: each curve's USD knots without the first and the last.
            VtArray<double> refKnots;
            for (int b = 0; b < braids; ++b)
                for (int k = 1; k + 1 < kCVs + 4; ++k) refKnots.push_back(knots[std::size_t(b * (kCVs + 4) + k)]);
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

    double lastUpdate = 0, lastOutput = 0;

    double proceduralSample() {
        const auto t0 = std::chrono::steady_clock::now();
        procedural->update(UsdTimeCode(double(frame)));
        const auto t1 = std::chrono::steady_clock::now();
        procedural->updateOutputFibersAndDebris(true);
        lastUpdate = std::chrono::duration<double>(t1 - t0).count();
        lastOutput = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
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

// Run at two braid counts: the difference of their extra allocations over the difference of their
// braid counts is the growth per braid, free of what the output allocates once per pass.
void BM_FiberOutputAllocations(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& slot = fixtures[int(state.range(0))];
    if (!slot) slot = std::make_unique<Fixture>(int(state.range(0)));
    Fixture& f = *slot;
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
            std::vector<orvo::trelix::FiberBundle::Curve> curves;
            for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
                set.computeBraidFibers(bundle, generator, i, 0);
                // The bundle's own cut into curves, which the output makes per braid too.
                std::vector<orvo::trelix::FiberBundle::Curve>().swap(curves);
                bundle.getAllCurves(curves, 4, false);
            }
        }
        g_counting = false;
        const long long library = g_allocations.exchange(0);
        perBraid.push_back(double(output - library));
        state.counters["output_allocs"] = double(output);
        state.counters["library_allocs"] = double(library);
    }
    state.counters["extra_allocs"] = mavobench::Median(perBraid);
    state.counters["bound_per_braid"] = 4;
}
BENCHMARK(BM_FiberOutputAllocations)->Arg(kSmallBraids)->Arg(2 * kSmallBraids)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PointsOnlyAgainstRebuild(benchmark::State& state) {
    // Both lock the topology with the same reference curves; the second marks its topology as
    // changed before every update, so it rebuilds the same fibers from scratch.
    static Fixture locked(kSmallBraids, true);
    static Fixture rebuilt(kSmallBraids, true);
    std::vector<double> a, b, r, au, ao, bu, bo;
    bool swap = false;
    for (auto _ : state) {
        double p, q;
        rebuilt.procedural->dirtyFlags |= orvo::trelix::usd::InputCurvesTopology;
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
        au.push_back(locked.lastUpdate);
        ao.push_back(locked.lastOutput);
        bu.push_back(rebuilt.lastUpdate);
        bo.push_back(rebuilt.lastOutput);
        state.SetIterationTime(p + q);
    }
    state.counters["points_only_update_ms"] = 1e3 * mavobench::Median(au);
    state.counters["points_only_output_ms"] = 1e3 * mavobench::Median(ao);
    state.counters["rebuild_update_ms"] = 1e3 * mavobench::Median(bu);
    state.counters["rebuild_output_ms"] = 1e3 * mavobench::Median(bo);
    state.counters["locked"] = locked.procedural->braidSet.lockTopology ? 1 : 0;
    state.counters["points_only_vertices"] = double(locked.procedural->points.size());
    state.counters["rebuild_vertices"] = double(rebuilt.procedural->points.size());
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
    std::vector<double> a, b, r, u, o;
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
        u.push_back(f.lastUpdate);
        o.push_back(f.lastOutput);
        state.SetIterationTime(p + l);
    }
    state.counters["procedural_ms"] = 1e3 * mavobench::Median(a);
    state.counters["update_ms"] = 1e3 * mavobench::Median(u);
    state.counters["output_ms"] = 1e3 * mavobench::Median(o);
    state.counters["library_ms"] = 1e3 * mavobench::Median(b);
    state.counters["ratio"] = mavobench::Median(r);
    state.counters["fiber_vertices"] = double(f.procedural->points.size());
}
// Ten pairs per repetition, so that each order of the pair runs five times.
BENCHMARK(BM_Paired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

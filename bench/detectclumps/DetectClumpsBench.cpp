// Glove clump fitting on large grooms: the neighbour gathering at every tip (one radius query of the
// glove's point tree) against nanoflann's radius search over the same samples, in the same run and on
// one thread; the whole fit on 1 and 16 threads (every stage of it, the tree build too), on 20,000 and
// on 1M strands; and the count pipeline's seeding and refinement on 100,000 and on 1M strands. Grooms
// are tufts of 12-vertex strands with 10 sub-samples per span.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoDetectClumpsCmd_gloveTask.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "detail/YMavoRand48.h"

namespace {

using V3 = Yvec3<float>;
using namespace YmMavoDetectClumps;

// Tufts centred in a square of side `side`: with side growing as the square root of the tuft count the
// density of tufts, and so the work per strand, stays the same.
std::unique_ptr<YMavoFur> Groom(std::size_t count, std::size_t tufts, unsigned seed, float side = 100.0f) {
    auto fur = std::make_unique<YMavoFur>(nullptr, 12);
    fur->resetNumStrands(count);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<V3> centres(tufts);
    for (V3& c : centres) c = V3(side * unit(rng), 0.0f, side * unit(rng));
    const float spread = 0.3f * side / float(std::sqrt(double(tufts)));
    V3* positions = fur->vertexBuffer().positions.data();
    for (std::size_t k = 0; k < count; ++k) {
        const V3 root = centres[rng() % tufts] + spread * V3(g(rng), 0.0f, g(rng));
        const V3 step(0.1f * g(rng), 0.5f, 0.1f * g(rng));
        for (std::size_t v = 0; v < 12; ++v) positions[k * 12 + v] = root + float(v) * step;
        fur->attributes().flagsAttr()->value(k) = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    }
    return fur;
}

struct Setup {
    std::unique_ptr<YMavoFur> fur;
    std::vector<int> good;
    Context context;
    std::unique_ptr<GloveTask> task;
};

Setup& Samples() {
    static Setup* s = [] {
        auto* setup = new Setup;
        setup->fur = Groom(100000, 2000, 1);
        setup->context.gloveRadius() = 0.3f;
        setup->context.gloveNumSubSamples() = 10;
        setup->good = GoodStrands(*setup->fur, setup->context);
        setup->task = std::make_unique<GloveTask>(setup->context, 12, *setup->fur, setup->good);
        return setup;
    }();
    return *s;
}

struct Cloud {
    const GloveTask::SampleArray* pts;
    float kdtree_get_pt(size_t i, size_t d) const { return (*pts)[i][int(d)]; }
    size_t kdtree_get_point_count() const { return pts->size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, std::uint32_t>;

// Every 10th tip, so that one iteration stays short.
void BM_NanoflannRadiusSearch(benchmark::State& state) {
    Setup& s = Samples();
    Cloud cloud{&s.task->samples()};
    static Tree* tree = [&] {
        auto* t = new Tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(16));
        t->buildIndex();
        return t;
    }();
    std::vector<std::pair<std::uint32_t, float>> hits;
    std::size_t found = 0;
    const float r2 = s.context.gloveRadius() * s.context.gloveRadius();
    for (auto _ : state) {
        for (std::size_t p = 0; p < s.good.size(); p += 10) {
            const V3 tip = s.fur->strands()[std::size_t(s.good[p])]->vertices()[11];
            const float q[3] = {tip.x, tip.y, tip.z};
            found += tree->radiusSearch(q, r2, hits, nanoflann::SearchParams(32, 0, false));
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["samples"] = double(s.task->samples().size());
}
BENCHMARK(BM_NanoflannRadiusSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same queries; on several threads each takes an equal consecutive share of them, and the
// queries answered per second on 16 threads against one thread give the search's own scaling.
void BM_GloveNeighbours(benchmark::State& state) {
    Setup& s = Samples();
    std::vector<std::uint32_t> near;
    std::size_t found = 0;
    const std::size_t queries = (s.good.size() + 9) / 10;
    const std::size_t threads = std::size_t(state.threads()), t = std::size_t(state.thread_index());
    const std::size_t first = queries * t / threads, last = queries * (t + 1) / threads;
    for (auto _ : state) {
        for (std::size_t q = first; q < last; ++q) {
            s.task->neighbours(s.fur->strands()[std::size_t(s.good[10 * q])]->vertices()[11], near);
            found += near.size();
        }
    }
    benchmark::DoNotOptimize(found);
    // Summed over the threads: the queries answered per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(last - first));
}
BENCHMARK(BM_GloveNeighbours)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole fit (samples, tree, glove test, interior strands): 20,000 strands in 400 tufts, or 1M strands
// in 20,000 tufts over a square of 50 times the area (the same density of strands and tufts).
void GloveFit(benchmark::State& state, const YMavoFur& fur) {
    Context c;
    c.gloveRadius() = 0.3f;
    c.gloveNumSubSamples() = 10;
    const std::vector<int> good = GoodStrands(fur, c);
    for (auto _ : state) {
        std::vector<YKMeanDomain> domains;
        BuildAllKMeansByGloveFit(good, fur, c, domains, std::size_t(state.range(0)));
        benchmark::DoNotOptimize(domains);
    }
    state.counters["strands"] = double(good.size());
}

void BM_GloveFit(benchmark::State& state) {
    static std::unique_ptr<YMavoFur> fur = Groom(20000, 400, 2);
    GloveFit(state, *fur);
}
BENCHMARK(BM_GloveFit)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

YMavoFur& MillionStrands() {
    static std::unique_ptr<YMavoFur> fur = Groom(1000000, 20000, 3, 100.0f * float(std::sqrt(50.0)));
    return *fur;
}

void BM_GloveFitMillion(benchmark::State& state) { GloveFit(state, MillionStrands()); }
BENCHMARK(BM_GloveFitMillion)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Seeding and refinement of the count operation: 1,000 clumps over 100,000 strands, or 10,000 over 1M.
void CountPipeline(benchmark::State& state, const YMavoFur& fur, const std::vector<int>& good, int clumps) {
    Context c;
    c.process() = 1;
    c.desiredStrandCount(clumps);
    for (auto _ : state) {
        std::vector<YKMeanDomain> domains;
        YMavoRand48 random;
        BuildInitialKMeansByProbability(good, fur, {}, {}, c, domains, random);
        RefineDomain(domains[0], fur, {}, c);
        SortDomains(domains);
        benchmark::DoNotOptimize(domains);
    }
}

void BM_CountPipeline(benchmark::State& state) {
    Setup& s = Samples();
    CountPipeline(state, *s.fur, s.good, 1000);
}
BENCHMARK(BM_CountPipeline)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_CountPipelineMillion(benchmark::State& state) {
    static const std::vector<int> good = GoodStrands(MillionStrands(), Context());
    CountPipeline(state, MillionStrands(), good, 10000);
}
BENCHMARK(BM_CountPipelineMillion)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// Root search tree queries against nanoflann's k-d tree over the same roots, tree builds, and the
// vertex tree's local densities over thread counts.
//
// Query arguments: strand count (then k or a radius); each iteration runs 10,000 queries on one
// thread, half near roots and half anywhere in the groom's cube. Both trees hold the same roots
// and answer the same queries with the same k or radius; k-nearest lists come sorted by distance
// from both, radius lists unsorted from both. The root tree also maps each hit to its strand.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandRootBVH.h"
#include "YMavoStrandVertexBVH.h"

namespace {

using V3 = Yvec3<float>;
constexpr std::size_t QueryCount = 10000;
constexpr std::size_t VerticesPerStrand = 12;

// Roots in blobs of different densities inside a 100-unit cube, as roots grown on a surface are;
// each strand rises from its root in unit steps.
std::unique_ptr<YMavoFur> MakeFur(std::size_t count) {
    auto fur = std::make_unique<YMavoFur>(nullptr, VerticesPerStrand);
    fur->resetNumStrands(count);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> unit(0.0f, 100.0f);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    std::vector<V3> centres(64);
    std::vector<float> sizes(64);
    for (std::size_t b = 0; b < centres.size(); ++b) {
        centres[b] = V3(unit(rng), unit(rng), unit(rng));
        sizes[b] = 0.5f + unit(rng) * 0.1f;
    }
    V3* positions = fur->vertexBuffer().positions.data();
    std::vector<unsigned char>& flags = fur->attributes().flagsAttr()->values();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t b = rng() % centres.size();
        const V3 root = centres[b] + sizes[b] * V3(spread(rng), spread(rng), spread(rng));
        for (std::size_t v = 0; v < VerticesPerStrand; ++v)
            positions[k * VerticesPerStrand + v] = root + V3(0, 0.1f * float(v), 0);
        flags[k] = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    }
    return fur;
}

// One fur per strand count, kept for the whole run.
const YMavoFur& Fur(std::size_t count) {
    static std::vector<std::pair<std::size_t, std::unique_ptr<YMavoFur>>> furs;
    for (const auto& f : furs) {
        if (f.first == count) return *f.second;
    }
    furs.emplace_back(count, MakeFur(count));
    return *furs.back().second;
}

std::vector<V3> MakeQueries(const YMavoFur& fur) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> unit(0.0f, 100.0f);
    std::normal_distribution<float> spread(0.0f, 0.3f);
    std::vector<V3> q(QueryCount);
    for (std::size_t i = 0; i < QueryCount; ++i) {
        q[i] = i % 2 ? V3(unit(rng), unit(rng), unit(rng))
                     : fur.strand(rng() % fur.numStrands())->vertices()[0] +
                           V3(spread(rng), spread(rng), spread(rng));
    }
    return q;
}

struct Roots {
    std::vector<V3> points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Roots>, Roots, 3, std::uint32_t>;

Roots RootsOf(const YMavoFur& fur) {
    Roots roots;
    for (const YMavoStrand* s : fur.strands()) roots.points.push_back(s->vertices()[0]);
    return roots;
}

// A k-d tree over the fur's roots, built.
struct KdRoots {
    Roots roots;
    KdTree kd;

    explicit KdRoots(const YMavoFur& fur)
        : roots(RootsOf(fur)), kd(3, roots, nanoflann::KDTreeSingleIndexAdaptorParams(10)) {
        kd.buildIndex();
    }
};

using mavobench::Threads;

void BM_RootTreeBuild(benchmark::State& state) {
    const YMavoFur& fur = Fur(std::size_t(state.range(0)));
    Threads threads(state.range(1));
    YMavoStrandRootBVH tree;
    for (auto _ : state) {
        tree.build(fur.strands(), false);
        benchmark::DoNotOptimize(tree.roots().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NanoflannBuild(benchmark::State& state) {
    const YMavoFur& fur = Fur(std::size_t(state.range(0)));
    for (auto _ : state) {
        // Gathering the roots is part of the work, as it is for the root tree.
        const KdRoots tree(fur);
        benchmark::DoNotOptimize(&tree.kd);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Runs query(q) on every query point in each iteration, on one thread.
template <class Query>
void RunQueries(benchmark::State& state, const std::vector<V3>& queries, const Query& query) {
    for (auto _ : state) {
        for (const V3& q : queries) query(q);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(queries.size()));
}

// The fur of the first argument, its queries and its root tree.
struct RootTreeCase {
    const YMavoFur& fur;
    std::vector<V3> queries;
    YMavoStrandRootBVH tree;

    explicit RootTreeCase(const benchmark::State& state)
        : fur(Fur(std::size_t(state.range(0)))), queries(MakeQueries(fur)) {
        tree.build(fur.strands(), false);
    }
};

// The same with nanoflann's tree.
struct NanoflannCase {
    const YMavoFur& fur;
    std::vector<V3> queries;
    KdRoots tree;

    explicit NanoflannCase(const benchmark::State& state)
        : fur(Fur(std::size_t(state.range(0)))), queries(MakeQueries(fur)), tree(fur) {}
};

void BM_NearestRoot(benchmark::State& state) {
    const RootTreeCase c(state);
    YMavoStrandSearchResult found;
    RunQueries(state, c.queries, [&](const V3& q) {
        c.tree.nearestStrand(found, q, -1.0f);
        benchmark::DoNotOptimize(found);
    });
}

void BM_NearestRootNanoflann(benchmark::State& state) {
    const NanoflannCase c(state);
    std::uint32_t id;
    float d;
    RunQueries(state, c.queries, [&](const V3& q) {
        c.tree.kd.knnSearch(q.data(), 1, &id, &d);
        benchmark::DoNotOptimize(id);
    });
}

void BM_KNearestRoots(benchmark::State& state) {
    const RootTreeCase c(state);
    const int k = int(state.range(1));
    std::vector<YMavoStrandSearchResult> found;
    RunQueries(state, c.queries, [&](const V3& q) {
        found.clear();
        c.tree.nearestStrands(found, q, 0.0f, k, true, -1.0f);
        benchmark::DoNotOptimize(found.data());
    });
}

void BM_KNearestRootsNanoflann(benchmark::State& state) {
    const NanoflannCase c(state);
    const std::size_t k = std::size_t(state.range(1));
    std::vector<std::uint32_t> ids(k);
    std::vector<float> d(k);
    RunQueries(state, c.queries, [&](const V3& q) {
        c.tree.kd.knnSearch(q.data(), k, ids.data(), d.data());
        benchmark::DoNotOptimize(ids.data());
    });
}

// Radius in hundredths of a unit.
void BM_RadiusRoots(benchmark::State& state) {
    const RootTreeCase c(state);
    const float radius = float(state.range(1)) / 100.0f;
    std::vector<YMavoStrandSearchResult> found;
    RunQueries(state, c.queries, [&](const V3& q) {
        found.clear();
        c.tree.nearestStrands(found, q, radius, -1, false, -1.0f);
        benchmark::DoNotOptimize(found.data());
    });
}

void BM_RadiusRootsNanoflann(benchmark::State& state) {
    const NanoflannCase c(state);
    const float radius = float(state.range(1)) / 100.0f;
    std::vector<std::pair<std::uint32_t, float>> found;
    nanoflann::SearchParams params;
    params.sorted = false;
    RunQueries(state, c.queries, [&](const V3& q) {
        c.tree.kd.radiusSearch(q.data(), radius * radius, found, params);
        benchmark::DoNotOptimize(found.data());
    });
}

// Runs query(q) on 16 times the query points in each iteration, from every thread at once, as
// callers' parallel loops make them; the second argument is the thread count.
template <class Query>
void RunQueriesOnThreads(benchmark::State& state, const std::vector<V3>& queries, const Query& query) {
    Threads threads(state.range(1));
    const std::int64_t total = 16 * std::int64_t(queries.size());
    for (auto _ : state) {
        std::int64_t found = 0;
#pragma omp parallel for schedule(static) reduction(+ : found)
        for (std::int64_t i = 0; i < total; ++i) found += query(queries[std::size_t(i) % queries.size()]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_NearestRootThreads(benchmark::State& state) {
    const RootTreeCase c(state);
    RunQueriesOnThreads(state, c.queries, [&](const V3& q) {
        YMavoStrandSearchResult r;
        return std::int64_t(c.tree.nearestStrand(r, q, -1.0f));
    });
}

void BM_NearestRootThreadsNanoflann(benchmark::State& state) {
    const NanoflannCase c(state);
    RunQueriesOnThreads(state, c.queries, [&](const V3& q) {
        std::uint32_t id;
        float d;
        return std::int64_t(c.tree.kd.knnSearch(q.data(), 1, &id, &d));
    });
}

// Local densities at every vertex of the groom; arguments: strand count, threads (0 = default).
void BM_LocalDensities(benchmark::State& state) {
    const YMavoFur& fur = Fur(std::size_t(state.range(0)));
    Threads threads(state.range(1));
    YMavoStrandVertexBVH tree;
    tree.build(fur.strands(), true, -1.0f);
    std::vector<float> densities;
    std::vector<V3> gradients;
    for (auto _ : state) {
        tree.computeLocalDensities(densities, gradients, 0.3f, true, nullptr);
        benchmark::DoNotOptimize(densities.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(tree.numPoints()));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) b->Args({n, 1});
}
void BuildArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) {
        for (std::int64_t threads : {1, 16}) b->Args({n, threads});
    }
}
void KArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) {
        for (std::int64_t k : {8, 32}) b->Args({n, k});
    }
}
void RadiusArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) {
        for (std::int64_t r : {10, 50}) b->Args({n, r});
    }
}
void ThreadArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t threads : {1, 4, 16}) b->Args({1000000, threads});
}
void DensityArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t threads : {1, 4, 16}) b->Args({100000, threads});
}

BENCHMARK(BM_RootTreeBuild)->Apply(BuildArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NanoflannBuild)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestRoot)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestRootNanoflann)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KNearestRoots)->Apply(KArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KNearestRootsNanoflann)->Apply(KArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadiusRoots)->Apply(RadiusArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadiusRootsNanoflann)->Apply(RadiusArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestRootThreads)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NearestRootThreadsNanoflann)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalDensities)->Apply(DensityArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

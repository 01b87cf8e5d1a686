// Point hierarchy builds and k-nearest searches against nanoflann's k-d tree on the same points.
//
// Build arguments: point count, then threads for the hierarchy (0 = the OpenMP default; nanoflann
// always builds on one thread). Search arguments: point count, k; each iteration runs 10,000
// queries on one thread.
//
// The leaf-order build over 111M samples of 1M strands (as the glove clump fit makes them) runs on 1
// and 16 threads next to its floor on the same thread count: one parallel copy of the samples into
// fresh storage, as the build's leaf-order copy must at least make.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "YMavoBVH.h"

namespace {

constexpr std::size_t QueryCount = 10000;

// Blobs of points of different densities inside a 100-unit cube, as strand roots on a surface are.
std::vector<float> MakePoints(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 100.0f);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    std::vector<float> centres(3 * 64), sizes(64);
    for (float& c : centres) c = unit(rng);
    for (float& s : sizes) s = 0.5f + unit(rng) * 0.1f;
    std::vector<float> xyz(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t b = rng() % 64;
        for (int a = 0; a < 3; ++a) xyz[3 * i + a] = centres[3 * b + a] + spread(rng) * sizes[b];
    }
    return xyz;
}

std::vector<float> MakeQueries(unsigned seed) {
    // Half near the points (where work is), half anywhere in the cube.
    const std::vector<float> near = MakePoints(QueryCount / 2, seed);
    std::mt19937 rng(seed + 1);
    std::uniform_real_distribution<float> unit(0.0f, 100.0f);
    std::vector<float> q(near);
    for (std::size_t i = 0; i < 3 * (QueryCount - QueryCount / 2); ++i) q.push_back(unit(rng));
    return q;
}

struct Cloud {
    const std::vector<float>& xyz;
    std::size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return xyz[3 * i + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, std::uint32_t>;

YMavoBVH::PointsPartition MakePartition(const std::vector<float>& xyz) {
    YMavoBVH::PointsPartition part;
    part.points.reserve(xyz.size() / 3);
    for (std::uint32_t i = 0; i < xyz.size() / 3; ++i) {
        part.points.push_back({Yvec3<float>(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), i});
    }
    return part;
}

using mavobench::Threads;

// Strands of 111 samples each (10 per span of 11 straight 0.5-unit spans, and the tip) in 20,000
// tufts over a square of side 707, in strand order.
const YMavoBVH::BVHArray<float>& StrandSamples() {
    static const YMavoBVH::BVHArray<float> xyz = [] {
        constexpr std::size_t Strands = 1000000, Tufts = 20000, Samples = 111;
        const float side = 707.0f;
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::normal_distribution<float> g(0.0f, 1.0f);
        std::vector<float> centres(2 * Tufts);
        for (float& c : centres) c = side * unit(rng);
        const float spread = 0.3f * side / float(std::sqrt(double(Tufts)));
        std::vector<float> strands(4 * Strands);  // root x, z and step x, z
        for (std::size_t k = 0; k < Strands; ++k) {
            const std::size_t t = rng() % Tufts;
            strands[4 * k] = centres[2 * t] + spread * g(rng);
            strands[4 * k + 1] = centres[2 * t + 1] + spread * g(rng);
            strands[4 * k + 2] = 0.1f * g(rng);
            strands[4 * k + 3] = 0.1f * g(rng);
        }
        YMavoBVH::BVHArray<float> out(3 * Strands * Samples);
#pragma omp parallel for schedule(static)
        for (std::int64_t k = 0; k < std::int64_t(Strands); ++k) {
            const float* s = &strands[4 * std::size_t(k)];
            float* o = &out[3 * Samples * std::size_t(k)];
            for (std::size_t j = 0; j < Samples; ++j) {
                const float u = float(j) / 10.0f;
                o[3 * j] = s[0] + u * s[2];
                o[3 * j + 1] = 0.5f * u;
                o[3 * j + 2] = s[1] + u * s[3];
            }
        }
        return out;
    }();
    return xyz;
}

// Each iteration builds into fresh storage, as a fit does: a new hierarchy and a new copy.
void BM_BuildLeafOrderSamples(benchmark::State& state) {
    const YMavoBVH::BVHArray<float>& xyz = StrandSamples();
    const std::size_t n = xyz.size() / 3;
    Threads threads(state.range(0));
    for (auto _ : state) {
        YMavoBVH::BVHArray<float> sorted(3 * n);
        YMavoBVH::BVH bvh;
        YMavoBVH::BuildFromPointsInLeafOrder(bvh, xyz.data(), 3, n, 16, sorted.data(), 3);
        benchmark::DoNotOptimize(sorted.data());
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
    state.counters["points"] = double(n);
}

void BM_CopySamplesFloor(benchmark::State& state) {
    const YMavoBVH::BVHArray<float>& xyz = StrandSamples();
    const std::int64_t values = std::int64_t(xyz.size());
    Threads threads(state.range(0));
    for (auto _ : state) {
        YMavoBVH::BVHArray<float> copy(xyz.size());
        float* out = copy.data();
        const float* in = xyz.data();
#pragma omp parallel for schedule(static)
        for (std::int64_t i = 0; i < values; ++i) out[i] = in[i];
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_BuildBVH(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    Threads threads(state.range(1));
    YMavoBVH::BVH bvh;
    for (auto _ : state) {
        YMavoBVH::BuildFromPoints(bvh, xyz.data(), 3, xyz.size() / 3, 16);
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildPointsPartition(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    Threads threads(state.range(1));
    YMavoBVH::PointsPartition part = MakePartition(xyz);
    for (auto _ : state) {
        part.build(16);
        benchmark::DoNotOptimize(part.points.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildNanoflann(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    const Cloud cloud{xyz};
    for (auto _ : state) {
        KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        kd.buildIndex();
        benchmark::DoNotOptimize(&kd);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KNearestBVH(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    const std::vector<float> queries = MakeQueries(2);
    YMavoBVH::PointsPartition part = MakePartition(xyz);
    part.build(16);
    const std::int32_t k = std::int32_t(state.range(1));
    std::vector<YMavoBVH::SearchRecord> found;
    for (auto _ : state) {
        for (std::size_t q = 0; q < QueryCount; ++q) {
            YMavoBVH::FindNearest(found, part, part.bvh, &queries[3 * q], 0.0f, k, true);
            benchmark::DoNotOptimize(found.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(QueryCount));
}

void BM_KNearestNanoflann(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    const std::vector<float> queries = MakeQueries(2);
    const Cloud cloud{xyz};
    KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();
    const std::size_t k = std::size_t(state.range(1));
    std::vector<std::uint32_t> ids(k);
    std::vector<float> dists(k);
    for (auto _ : state) {
        for (std::size_t q = 0; q < QueryCount; ++q) {
            kd.knnSearch(&queries[3 * q], k, ids.data(), dists.data());
            benchmark::DoNotOptimize(ids.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(QueryCount));
}

void BM_NearestBVH(benchmark::State& state) {
    const std::vector<float> xyz = MakePoints(std::size_t(state.range(0)), 1);
    const std::vector<float> queries = MakeQueries(2);
    YMavoBVH::PointsPartition part = MakePartition(xyz);
    part.build(16);
    YMavoBVH::SearchRecord found;
    for (auto _ : state) {
        for (std::size_t q = 0; q < QueryCount; ++q) {
            YMavoBVH::FindNearest(found, part, part.bvh, &queries[3 * q]);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(QueryCount));
}

void BM_NearestNanoflann(benchmark::State& state) {
    state.SetLabel("k = 1");
    BM_KNearestNanoflann(state);
}

void BuildArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {10000, 100000, 1000000}) {
        for (std::int64_t threads : {1, 8, 0}) b->Args({n, threads});
    }
}
void SearchArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) {
        for (std::int64_t k : {8, 16, 32}) b->Args({n, k});
    }
}
// One build a repetition on 1 and 16 threads, medians of 5.
void SamplesArgs(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
    b->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}
void NearestArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {100000, 1000000}) b->Args({n, 1});
}

BENCHMARK(BM_BuildBVH)->Apply(BuildArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildPointsPartition)->Apply(BuildArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildLeafOrderSamples)->Apply(SamplesArgs);
BENCHMARK(BM_CopySamplesFloor)->Apply(SamplesArgs);
BENCHMARK(BM_BuildNanoflann)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KNearestBVH)->Apply(SearchArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KNearestNanoflann)->Apply(SearchArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestBVH)->Apply(NearestArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestNanoflann)->Apply(NearestArgs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

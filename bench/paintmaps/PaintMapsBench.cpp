// The maps between strand roots and paint-mesh vertices: nearest-point searches of the point hierarchy
// (build included) against nanoflann's k-d tree (build included), both searching on the same threads.
//
// Arguments: direction (0 strand-to-vertex: the tree over 200k vertices, 1M root queries; 1 vertex-to-
// strand: the tree over 1M roots, 200k vertex queries), then threads.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>
#include <omp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "YmMavoPaintUtils.h"

namespace {

constexpr std::size_t kRoots = 1000000;
constexpr std::size_t kVertices = 200000;

// Roots scattered over a bumpy sheet, as a groom's roots lie on its surface, and mesh vertices on it.
const std::vector<Yvec3<float>>& Sheet(std::size_t count, unsigned seed) {
    static std::vector<Yvec3<float>> sheets[2];
    std::vector<Yvec3<float>>& points = sheets[count == kRoots ? 0 : 1];
    if (points.size() != count) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(-10.0f, 10.0f);
        points.resize(count);
        for (auto& p : points) {
            const float x = unit(rng), z = unit(rng);
            p = Yvec3<float>(x, 0.5f * std::sin(x) * std::cos(0.7f * z), z);
        }
    }
    return points;
}

struct Cloud {
    const std::vector<Yvec3<float>>& points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const {
        return dim == 0 ? points[i].x : dim == 1 ? points[i].y : points[i].z;
    }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, std::uint32_t>;

void Setup(benchmark::State& state, const std::vector<Yvec3<float>>*& tree, const std::vector<Yvec3<float>>*& queries) {
    const auto& roots = Sheet(kRoots, 11);
    const auto& vertices = Sheet(kVertices, 12);
    tree = state.range(0) == 0 ? &vertices : &roots;
    queries = state.range(0) == 0 ? &roots : &vertices;
    omp_set_num_threads(int(state.range(1)));
}

void BM_PaintMapBVH(benchmark::State& state) {
    const std::vector<Yvec3<float>>* tree;
    const std::vector<Yvec3<float>>* queries;
    Setup(state, tree, queries);
    std::vector<unsigned> nearest;
    for (auto _ : state) {
        YmMavoPaintUtils::NearestIndices(*tree, *queries, nearest);
        benchmark::DoNotOptimize(nearest.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * queries->size()));
}

void BM_PaintMapNanoflann(benchmark::State& state) {
    const std::vector<Yvec3<float>>* tree;
    const std::vector<Yvec3<float>>* queries;
    Setup(state, tree, queries);
    std::vector<unsigned> nearest(queries->size());
    const Cloud cloud{*tree};
    for (auto _ : state) {
        KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        kd.buildIndex();
        const long count = long(queries->size());
#pragma omp parallel for schedule(static)
        for (long k = 0; k < count; ++k) {
            const Yvec3<float>& q = (*queries)[std::size_t(k)];
            const float query[3] = {q.x, q.y, q.z};
            std::uint32_t index = 0;
            float distance = 0.0f;
            kd.knnSearch(query, 1, &index, &distance);
            nearest[std::size_t(k)] = index;
        }
        benchmark::DoNotOptimize(nearest.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * queries->size()));
}

}  // namespace

BENCHMARK(BM_PaintMapBVH)->ArgsProduct({{0, 1}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintMapNanoflann)->ArgsProduct({{0, 1}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

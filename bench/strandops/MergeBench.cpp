// The merge of a 100k-strand groom of 12 vertices into another of 100k (k = 8, inverse-distance and
// shape weights, no density transfer) at 1 and 16 threads; and the root neighbour search alone, 100k
// queries of the 8 nearest enabled source roots, beside nanoflann's k-d tree over the same roots
// answering the same queries.

#include <benchmark/benchmark.h>

#include <memory>
#include <nanoflann.hpp>
#include <vector>

#include "BenchGrooms.h"
#include "BenchThreads.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandMerge.h"

namespace {

constexpr std::size_t kStrands = 100000;

YMavoFur& groom(int which) {
    static std::unique_ptr<YMavoFur> furs[2];
    return strandopsbench::groomIn(furs[which], kStrands, which + 1);
}

void BM_Merge(benchmark::State& state) {
    mavobench::Threads threads(state.range(1));
    YMavoFur& destination = groom(0);
    YMavoFur& source = groom(1);
    const std::vector<Yvec3<float>> saved(destination.vertexBuffer().positions.begin(),
                                          destination.vertexBuffer().positions.end());
    YMavoStrandMerge::Settings settings;
    settings.algorithm = state.range(0) ? YMavoStrandMerge::Shape : YMavoStrandMerge::Distance;
    settings.maxNeighbours = 8;
    settings.radius = 1.0f;
    settings.density = YMavoStrandMerge::NoDensity;
    for (auto _ : state) {
        std::copy(saved.begin(), saved.end(), destination.vertexBuffer().positions.begin());
        benchmark::DoNotOptimize(YMavoStrandMerge::merge(destination, {&source}, settings));
    }
    std::copy(saved.begin(), saved.end(), destination.vertexBuffer().positions.begin());
}
BENCHMARK(BM_Merge)->Args({0, 1})->Args({0, 16})->Args({1, 1})->Args({1, 16})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MergeNeighbours(benchmark::State& state) {
    YMavoFur& destination = groom(0);
    YMavoFur& source = groom(1);
    source.updateEnabledStrandRootBVH();
    const std::vector<YMavoFur*> sources{&source};
    // One list for the stream of queries, as the merge keeps one per thread.
    std::vector<YMavoStrandSearchResult> list;
    for (auto _ : state) {
        std::size_t found = 0;
        for (const YMavoStrand* d : destination.strands()) {
            YMavoStrandMerge::neighbours(sources, d->vertices()[0], 1.0f, 8, YMavoSelectEnabledStrands, list);
            found += list.size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MergeNeighbours)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Roots {
    std::vector<Yvec3<float>> points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Roots>, Roots, 3, std::uint32_t>;

void BM_NanoflannNeighbours(benchmark::State& state) {
    YMavoFur& destination = groom(0);
    YMavoFur& source = groom(1);
    Roots roots;
    for (const YMavoStrand* s : source.strands())
        if (s->isEnabled()) roots.points.push_back(s->vertices()[0]);
    KdTree kd(3, roots, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();
    std::uint32_t ids[8];
    float d2[8];
    for (auto _ : state) {
        std::size_t found = 0;
        for (const YMavoStrand* d : destination.strands()) found += kd.knnSearch(&d->vertices()[0].x, 8, ids, d2);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NanoflannNeighbours)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

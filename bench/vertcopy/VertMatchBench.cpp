// Position matching of the vertex-copy node (records, bounds, the hashed passes) over two shapes of
// 100k vertices, one a slightly moved and reordered copy of the other, against the neighbour-search
// floor: a nanoflann k-d tree built over one shape and one nearest query per vertex of the other.
// Both are timed in every iteration; the counter x_nanoflann is the median ratio.
//
// Argument: vertex count.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "vertcopy/YmVertMatch.h"

namespace {

struct Shapes {
    std::vector<Yvec3<double>> a, b;
};

// Points on a unit sphere (the shape's vertices) and a copy moved by about a hundredth of their
// spacing, in another order.
const Shapes& shapes(size_t n) {
    static Shapes s;
    if (s.a.size() != n) {
        std::mt19937_64 rng(11);
        std::normal_distribution<double> g(0.0, 1.0);
        const double jitter = 0.01 / std::sqrt(double(n));
        s.a.resize(n);
        for (auto& p : s.a) {
            const double x = g(rng), y = g(rng), z = g(rng), r = std::sqrt(x * x + y * y + z * z);
            p = Yvec3<double>(x / r, y / r, z / r);
        }
        s.b.clear();
        for (const auto& p : s.a) s.b.push_back(Yvec3<double>(p.x + jitter * g(rng), p.y + jitter * g(rng), p.z + jitter * g(rng)));
        std::shuffle(s.b.begin(), s.b.end(), rng);
    }
    return s;
}

struct Cloud {
    const std::vector<Yvec3<double>>* pts;
    double kdtree_get_pt(size_t i, size_t d) const { return (*pts)[i][int(d)]; }
    size_t kdtree_get_point_count() const { return pts->size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3, uint32_t>;

size_t matchShapes(const Shapes& s) {
    std::vector<ymVertCopy::vert_t> A = ymVertCopy::makeRecords(s.a.data(), int(s.a.size()), nullptr);
    std::vector<ymVertCopy::vert_t> B = ymVertCopy::makeRecords(s.b.data(), int(s.b.size()), nullptr);
    return ymVertCopy::matchByPosition(A, false, B, ymVertCopy::matchingBox(A, B), -1).size();
}

size_t nearestQueries(const Shapes& s) {
    Cloud cloud{&s.b};
    Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    size_t sum = 0;
    for (const auto& p : s.a) {
        uint32_t index;
        double d2;
        const double q[3] = {p.x, p.y, p.z};
        tree.knnSearch(q, 1, &index, &d2);
        sum += index;
    }
    return sum;
}

void BM_MatchAgainstNanoflann(benchmark::State& state) {
    const Shapes& s = shapes(size_t(state.range(0)));
    std::vector<double> ratios;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(matchShapes(s));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(nearestQueries(s));
        const auto t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_nanoflann"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK(BM_MatchAgainstNanoflann)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

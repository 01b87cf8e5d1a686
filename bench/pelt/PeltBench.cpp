// The pelt's repulsion against the neighbour-search floor. A cube-sphere of radius 50 with 20,184
// faces carries 100k points placed at random; one iteration of the repulsion (hash rebuild, the
// neighbours within reach of every point, the moves back onto the surface) is timed as the
// difference of PointRepel with one iteration and with none (both end with the same tree and
// face ties), and compared with a nanoflann k-d tree built over the same points and queried once
// per point at the repulsion radius. Both are timed in every iteration; x_nanoflann is the median
// ratio. BM_WholeBuild times Build with 100 iterations once.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

#include "PeltFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Setup {
    Ypelt pelt;
    std::vector<YpeltPoint> start;
    Setup(int points) {
        pelttest::load(pelt, pelttest::sphere(58, 50.0));
        pelt.SetN(points);
        pelt.SetIter(0);
        pelt.SetSeed(3);
        pelt.PrepareInputMesh();
        pelt.PickRandomPoints();
        start = pelt.points;
    }
};

Setup& setup() {
    static Setup s(100000);
    return s;
}

struct Cloud {
    const std::vector<YpeltPoint>* pts;
    float kdtree_get_pt(size_t i, size_t d) const { return (*pts)[i].position[int(d)]; }
    size_t kdtree_get_point_count() const { return pts->size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, uint32_t>;

size_t radiusQueries(const std::vector<YpeltPoint>& pts, float radius) {
    Cloud cloud{&pts};
    Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    std::vector<std::pair<uint32_t, float>> found;
    nanoflann::SearchParams params(32, 0.0f, false);
    size_t sum = 0;
    for (const YpeltPoint& p : pts) {
        const float q[3] = {p.position.x, p.position.y, p.position.z};
        sum += tree.radiusSearch(q, radius * radius, found, params);
    }
    return sum;
}

double repel(Setup& s, int iter) {
    s.pelt.points = s.start;
    s.pelt.SetIter(iter);
    const auto t0 = Clock::now();
    s.pelt.PointRepel();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_RepelIterationAgainstNanoflann(benchmark::State& state) {
    Setup& s = setup();
    std::vector<double> ratios;
    for (auto _ : state) {
        const double none = repel(s, 0);
        const double one = repel(s, 1);
        const double iteration = std::max(one - none, 1e-9);
        // Every point's reach at constant density: (0.5 / kden + 0.5) of the base radius.
        const float reach = (0.5f / s.pelt.GetKden() + 0.5f) * s.pelt.repelRadius;
        s.pelt.points = s.start;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(radiusQueries(s.pelt.points, reach));
        const double floor = std::chrono::duration<double>(Clock::now() - t0).count();
        ratios.push_back(iteration / floor);
        state.SetIterationTime(iteration);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_nanoflann"] = ratios[ratios.size() / 2];
}

void BM_WholeBuild(benchmark::State& state) {
    for (auto _ : state) {
        Ypelt pelt;
        pelttest::load(pelt, pelttest::sphere(58, 50.0));
        pelt.SetN(int(state.range(0)));
        pelt.SetIter(int(state.range(1)));
        pelt.SetSeed(3);
        benchmark::DoNotOptimize(pelt.Build());
    }
}

}  // namespace

BENCHMARK(BM_RepelIterationAgainstNanoflann)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(false);
BENCHMARK(BM_WholeBuild)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

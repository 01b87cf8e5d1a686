// One scalp update (sites from crossings, the power diagram of the sites, fitted spheres,
// colliders and patch strands) of 4 and of 40 braids on a 100k-triangle hemisphere, on 1 and on
// 16 threads, beside CGAL's AABB tree build over the same triangles on one thread.
// Arguments: braids, threads.
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <random>
#include <vector>

#include "ScalpFixture.h"
#include "core/BraidInput.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"

using namespace orvo::trelix;

namespace {

const Mesh& Head() {
    // Built once, at the first call, which both benchmarks make before their timed loop.
    static const Mesh m = scalpfixture::hemisphere(224, 224);  // 100,352 triangles
    return m;
}

void BM_ScalpUpdate(benchmark::State& state) {
    const int braids = static_cast<int>(state.range(0));
    omp_set_num_threads(static_cast<int>(state.range(1)));
    // The fixed seed makes the four braids of the small case the first four of the large one, and
    // gives both thread counts the same input.
    std::mt19937 rng(2);
    std::normal_distribution<double> g;
    std::vector<std::unique_ptr<scalpfixture::Braid>> made;
    std::vector<Strand*> roots;
    std::vector<Strand* const*> children;
    std::vector<std::uint64_t> counts;
    for (int b = 0; b < braids; ++b) {
        double d[3] = {g(rng), g(rng), std::fabs(g(rng)) + 0.8};
        // The second argument cycles from 3 to 10: b = 7 gives 10 and b = 8 gives 3 again. Each
        // braid has its own heap allocation, so the addresses collected below stay valid while the
        // vector grows.
        made.emplace_back(new scalpfixture::Braid(d, 3 + b % 8, 200, 0.01, 0.1, 12));
        roots.push_back(&made.back()->root);
        children.push_back(made.back()->childPointers.data());
        counts.push_back(made.back()->children.size());
    }
    const double I[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Scalp scalp;
    // The mesh is copied in once, outside the timing; the iterations then update the same scalp.
    scalp.editScalpMesh() = Head();
    for (auto _ : state) {
        scalp.updateScalpStrands(roots.data(), children.data(), counts.data(), nullptr, roots.size(), I,
                                 nullptr, nullptr);
        benchmark::DoNotOptimize(scalp.internals().diagram.loopPoints);
    }
    state.counters["sites"] = static_cast<double>(scalp.internals().siteOffsets.back());
    // The thread count is global to the process, so it is put back for whatever runs next.
    omp_set_num_threads(omp_get_num_procs());
}

void BM_CgalAabbTreeBuild(benchmark::State& state) {
    using K = CGAL::Simple_cartesian<double>;
    using Tri = K::Triangle_3;
    using Tree =
        CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>>>;
    const Mesh& m = Head();
    std::vector<Tri> tris;
    for (std::size_t t = 0; t < m.numTriangles(); ++t) {
        auto p = [&](int k) {
            const double* v = &m.vertices[3 * std::size_t(m.triangles[3 * t + k])];
            return K::Point_3(v[0], v[1], v[2]);
        };
        tris.emplace_back(p(0), p(1), p(2));
    }
    for (auto _ : state) {
        // The primitives refer to the triangles through iterators, so tris must not be resized
        // while a tree exists.
        Tree tree(tris.begin(), tris.end());
        // CGAL otherwise puts off the build until the first query, and the loop would time little
        // more than the insertion.
        tree.build();
        benchmark::DoNotOptimize(tree.size());
    }
}

}  // namespace

// Wall time is used because the default CPU time covers the calling thread and misses the OpenMP
// workers.
BENCHMARK(BM_ScalpUpdate)
    ->Args({4, 1})
    ->Args({4, 16})
    ->Args({40, 1})
    ->Args({40, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CgalAabbTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

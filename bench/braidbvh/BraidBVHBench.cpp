// Braid BVH builds over 1M points and a 1M-triangle mesh beside nanoflann's k-d tree build and
// CGAL's AABB tree build, and closest-point queries beside CGAL's, all on one thread unless an
// argument says otherwise. Build arguments: threads for the braid BVH (the others run on one).
#include <benchmark/benchmark.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <cmath>
#include <cstdint>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"

using namespace orvo::trelix;

namespace {

using K = CGAL::Simple_cartesian<double>;
using Tri = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// Made once on first use, with a fixed seed, so the braid BVH and nanoflann build over identical
// points. Callers fetch it before their timed loop, which keeps the generation out of the results.
const std::vector<double>& Points() {
    static const std::vector<double> pts = [] {
        std::mt19937 rng(1);
        std::normal_distribution<double> g(0.0, 1.0);
        std::vector<double> p(3 * 1000000);
        for (double& x : p) x = g(rng);
        return p;
    }();
    return pts;
}

/// A UV sphere of 1,000,000 triangles (500 rings of 1,000).
const Mesh& Sphere() {
    static const Mesh m = [] {
        Mesh s;
        const int R = 500, S = 1000;
        // There are 501 rows of 1000 vertices, one more than the rings of triangles between them.
        // The first and last rows repeat a pole 1000 times, which keeps the index arithmetic the
        // same for every ring.
        for (int i = 0; i <= R; ++i)
            for (int j = 0; j < S; ++j) {
                const double th = M_PI * i / R, ph = 2 * M_PI * j / S;
                s.vertices.insert(s.vertices.end(), {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
            }
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < S; ++j) {
                // The modulo closes the ring: for i = 0 and j = 999 the corners are a = 999, b =
                // 0, c = 1999 and d = 1000.
                const std::uint32_t a = i * S + j, b = i * S + (j + 1) % S, c = a + S, d = b + S;
                s.triangles.insert(s.triangles.end(), {a, c, d, a, d, b});
            }
        return s;
    }();
    return m;
}

// Copies the indexed mesh into separate triangles for CGAL. The tree's primitives refer to
// elements of this vector through iterators, so it has to outlive the tree and must not be resized
// meanwhile.
std::vector<Tri> CgalTriangles(const Mesh& m) {
    std::vector<Tri> tris;
    tris.reserve(m.numTriangles());
    for (std::size_t t = 0; t < m.numTriangles(); ++t) {
        auto P = [&](int c) {
            const double* v = &m.vertices[3 * m.triangles[3 * t + c]];
            return K::Point_3(v[0], v[1], v[2]);
        };
        tris.emplace_back(P(0), P(1), P(2));
    }
    return tris;
}

// Lets nanoflann read the flat coordinates in place; the member names are those its adaptor
// interface requires. Only a reference is held, so the vector must outlive the cloud.
struct Cloud {
    const std::vector<double>& xyz;
    std::size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // False tells nanoflann to compute the bounding box itself.
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3, std::uint32_t>;

void BM_BraidBVHPoints(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    const auto& p = Points();
    // Declared outside the loop, so each iteration rebuilds into the same object and its
    // destruction is not timed.
    BVH bvh;
    for (auto _ : state) {
        // The flat array is viewed as triples, so the count passed is the number of points, not of
        // doubles.
        BVHBuildFromPoints(bvh, reinterpret_cast<const double(*)[3]>(p.data()), p.size() / 3, 16);
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
}
BENCHMARK(BM_BraidBVHPoints)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

/// `n` boxes of side 0.01 to 0.05 about centres drawn in the unit cube.
std::vector<double> Boxes(std::size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> centre(0.0, 1.0), side(0.01, 0.05);
    std::vector<double> b(6 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            // Six doubles per box, the three minima before the three maxima, as the `[2][3]` view
            // in BM_BraidBVHBoxes expects. A centre of 0.5 with side 0.04 gives 0.48 and 0.52 on
            // that axis.
            const double c = centre(rng), h = 0.5 * side(rng);
            b[6 * i + k] = c - h;
            b[6 * i + 3 + k] = c + h;
        }
    return b;
}

// A fitted build over boxes, the sizes the braid passes give it (a braid's sections, a strand's
// segments, a whole groom's strands): arguments are the count and the threads.
void BM_BraidBVHBoxes(benchmark::State& state) {
    // The thread count is the second argument here, because the first is the number of boxes.
    mavobench::Threads threads(state.range(1));
    const std::vector<double> b = Boxes(std::size_t(state.range(0)));
    BVH bvh;
    for (auto _ : state) {
        BVHBuildFromBBoxes(bvh, reinterpret_cast<const double(*)[2][3]>(b.data()), b.size() / 6, 4, true);
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
}
// The product of eight sizes and two thread counts gives 16 runs.
BENCHMARK(BM_BraidBVHBoxes)
    ->ArgsProduct({{1000, 4000, 15000, 30000, 60000, 120000, 250000, 1000000}, {1, 16}})
    ->Unit(benchmark::kMicrosecond);

void BM_NanoflannKdTreePoints(benchmark::State& state) {
    const auto& p = Points();
    Cloud cloud{p};
    for (auto _ : state) {
        // The 16 is nanoflann's maximum leaf size. The tree lives inside the loop, so freeing it
        // is timed too, unlike in the braid benchmarks.
        KdTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(16));
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_NanoflannKdTreePoints)->Unit(benchmark::kMillisecond);

void BM_BraidBVHMesh(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    const Mesh& m = Sphere();
    BVH bvh;
    for (auto _ : state) {
        BVHBuildFromMesh(bvh, m, 16);
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
}
BENCHMARK(BM_BraidBVHMesh)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_CgalAabbTreeMesh(benchmark::State& state) {
    // Converting the mesh is kept out of the timed loop; only the tree work is measured.
    auto tris = CgalTriangles(Sphere());
    for (auto _ : state) {
        Tree tree(tris.begin(), tris.end());
        // CGAL otherwise puts off building until a query needs the tree, and no query follows
        // here, so the build is requested explicitly.
        tree.build();
        // Prepares the extra search structure for distance queries, so its cost is part of this
        // build time.
        tree.accelerate_distance_queries();
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_CgalAabbTreeMesh)->Unit(benchmark::kMillisecond);

std::vector<double> Queries() {
    std::mt19937 rng(3);
    // The cube reaches 1.5 on each side of the unit sphere's centre, so queries fall both inside
    // and outside the surface. The fixed seed gives both query benchmarks the same points.
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    std::vector<double> q(3 * 10000);
    for (double& x : q) x = u(rng);
    return q;
}

void BM_BraidClosestPoints(benchmark::State& state) {
    mavobench::Threads threads(1);
    const Mesh& m = Sphere();
    BVH bvh;
    // Built before the loop, so only the queries are timed.
    BVHBuildFromMesh(bvh, m, 16);
    const auto q = Queries();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < q.size(); i += 3) {
            double dir[3];
            // Adding up the distances makes every result count towards a value that is used, so
            // the compiler cannot drop the calls.
            sum += PointToMeshDistance(dir, &q[i], m, bvh, nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    // The 10000 is the number of points Queries() returns and has to change with it.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BraidClosestPoints)->Unit(benchmark::kMillisecond);

void BM_CgalClosestPoints(benchmark::State& state) {
    auto tris = CgalTriangles(Sphere());
    Tree tree(tris.begin(), tris.end());
    // Done before the loop to keep this preparation out of the query times.
    tree.accelerate_distance_queries();
    const auto q = Queries();
    for (auto _ : state) {
        double sum = 0;
        // Sums x coordinates of the closest points, whereas the braid benchmark sums distances, so
        // the two totals are not meant to agree.
        for (std::size_t i = 0; i < q.size(); i += 3) sum += tree.closest_point(K::Point_3(q[i], q[i + 1], q[i + 2])).x();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CgalClosestPoints)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

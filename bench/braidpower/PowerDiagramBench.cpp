// Ten relaxation iterations of the restricted power diagram (cells, centroids, then loops and
// spheres) over a 20k-triangle hemisphere, beside ten Lloyd iterations of as many sites in the
// unit square on CGAL's Delaunay triangulation (cells clipped to the square by their neighbours'
// bisectors). Argument: the number of sites.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ClippedVoronoi.h"
#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/RestrictedPowerDiagram.h"

using namespace orvo::trelix;

namespace {

using clippedvoronoi::clippedCell;
using clippedvoronoi::Delaunay;
using clippedvoronoi::K;

/// A hemisphere of radius 1 as 100 rings of 100 quads (20,000 triangles).
Mesh Hemisphere() {
    Mesh s;
    const int R = 100, S = 100;
    for (int i = 0; i <= R; ++i)
        for (int j = 0; j < S; ++j) {
            // The polar angle starts at 0.9 degrees and ends at 90. The small hole left at the
            // pole avoids a ring of 100 coincident vertices and the zero-area triangles they would
            // make.
            const double th = 0.5 * M_PI * (0.01 + 0.99 * i / R), ph = 2 * M_PI * j / S;
            s.vertices.insert(s.vertices.end(),
                              {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < S; ++j) {
            // The modulo joins the last quad of a ring to its first vertex, so no seam vertices
            // are repeated. The winding a, c, d makes the normals point outward.
            const std::uint32_t a = i * S + j, b = i * S + (j + 1) % S, c = a + S, d = b + S;
            s.triangles.insert(s.triangles.end(), {a, c, d, a, d, b});
        }
    return s;
}

void BM_RestrictedPowerDiagram(benchmark::State& state) {
    Mesh mesh = Hemisphere();
    mesh.computeEdgeData();
    BVH bvh;
    BVHBuildFromMesh(bvh, mesh, 16);
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(1);
    std::normal_distribution<double> g;
    std::vector<double> seeds;
    std::vector<std::uint64_t> seedTriangles;
    for (std::size_t i = 0; i < n; ++i) {
        // The third component is at least 0.3 before scaling, which keeps the directions above the
        // rim plane. Braced initialisers are evaluated left to right, so the fixed seed gives the
        // same points in each run.
        double p[3] = {g(rng), g(rng), std::fabs(g(rng)) + 0.3}, dir[3];
        const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (double& x : p) x /= l;
        std::uint32_t t = 0;
        const double d = PointToMeshDistance(dir, p, mesh, bvh, &t);
        // Stepping back by the distance along the returned direction puts the seed on the flat
        // triangle instead of the sphere. The triangle index is stored at the same position as its
        // seed.
        for (int k = 0; k < 3; ++k) seeds.push_back(p[k] - d * dir[k]);
        seedTriangles.push_back(t);
    }
    RPDBuilder* builder = RPDBuilderMake();
    for (auto _ : state) {
        // The diagram takes writable pointers, so each iteration hands it new copies and starts
        // from the same seeds. The copies must live as long as d uses them.
        std::vector<double> sites = seeds;
        std::vector<std::uint64_t> tris = seedTriangles;
        RestrictedPowerDiagram d;
        d.sites = sites.data();
        d.siteTriangles = tris.data();
        d.numSites = n;
        RPDBuilderUpdate(d, builder, mesh);
        benchmark::DoNotOptimize(d.loopPoints);
    }
    RPDBuilderDelete(builder);
}

void BM_CgalPlanarLloyd(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.05, 0.95);
    std::vector<K::Point_2> seeds;
    for (std::size_t i = 0; i < n; ++i) seeds.emplace_back(u(rng), u(rng));
    for (auto _ : state) {
        std::vector<K::Point_2> sites = seeds;
        for (int it = 0; it < 10; ++it) {
            // All sites may have moved, so the triangulation is rebuilt. Inserting a duplicate
            // point returns the existing vertex, which keeps handles[i] paired with sites[i].
            Delaunay dt;
            std::vector<Delaunay::Vertex_handle> handles;
            for (const auto& p : sites) handles.push_back(dt.insert(p));
            for (std::size_t i = 0; i < n; ++i) {
                const auto c = clippedCell(dt, handles[i]);
                // A site whose cell has no positive first value stays put. Writing into sites at
                // once is harmless to later cells, because they are computed from the points held
                // by dt.
                if (c[0] > 0) sites[i] = K::Point_2(c[1], c[2]);
            }
        }
        benchmark::DoNotOptimize(sites.data());
    }
}

}  // namespace

BENCHMARK(BM_RestrictedPowerDiagram)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalPlanarLloyd)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

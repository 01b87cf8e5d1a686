// Edge data of a closed million-triangle mesh against CGAL's polygon-soup-to-halfedge-mesh on the
// same triangles (both find, for every edge, the triangles on its two sides); triangulation and
// clipping of a million-quad grid by a linear mask.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include "core/Mesh.h"

namespace {

/// A closed torus grid of n x n quads, each split into two triangles.
struct Torus {
    std::vector<double> xyz;
    std::vector<std::uint32_t> tris;
    explicit Torus(std::uint32_t n) {
        // The numbering here, vertex i * n + j for grid point (i, j), is the one the index lambda
        // below relies on.
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = 0; j < n; ++j) xyz.insert(xyz.end(), {double(i), double(j), double(i ^ j)});
        // Wrapping both indices closes the surface without duplicate seam vertices: for n = 708
        // the far corner (708, 708) of the last quad is vertex 0. Every edge then has two
        // triangles, 1,503,792 edges in all.
        auto at = [n](std::uint32_t i, std::uint32_t j) { return (i % n) * n + (j % n); };
        // The two triangles of a quad run along their diagonal in opposite directions. Reversing
        // one of them would break the consistent orientation a halfedge mesh needs.
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = 0; j < n; ++j)
                tris.insert(tris.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                         at(i, j + 1)});
    }
};

/// An open grid of n x n quads with a mask rising along x, half of it above one half.
struct Grid {
    std::vector<double> xyz, clip;
    std::vector<std::uint32_t> counts, idx;
    explicit Grid(std::uint32_t n) {
        for (std::uint32_t j = 0; j <= n; ++j)
            for (std::uint32_t i = 0; i <= n; ++i) {
                xyz.insert(xyz.end(), {double(i), double(j), 0.0});
                // The mask goes from 0 at the first vertex to 1.37 at the last. Its slant moves
                // the crossings from row to row: with n = 1000 the value 0.5 is met at i = 500 for
                // j = 0, but at i = 130 for j = 1000.
                clip.push_back((i + 0.37 * j) / n);
            }
        for (std::uint32_t j = 0; j < n; ++j)
            for (std::uint32_t i = 0; i < n; ++i) {
                // A row holds n + 1 vertices, so a + n + 1 lies straight above a, and the corners
                // run counter-clockwise seen from +z.
                const std::uint32_t a = j * (n + 1) + i;
                counts.push_back(4);
                idx.insert(idx.end(), {a, a + 1, a + n + 2, a + n + 1});
            }
    }
};

// 2 * 708 * 708 triangles; 707 would stay just below a million.
constexpr std::uint32_t kTorus = 708;  // 1,002,528 triangles
constexpr std::uint32_t kGrid = 1000;  // 1,000,000 quads

void BM_EdgeData(benchmark::State& state) {
    const Torus t(kTorus);
    orvo::trelix::Mesh m;
    m.vertices = t.xyz;
    m.triangles = t.tris;
    for (auto _ : state) {
        m.computeEdgeData();
        benchmark::DoNotOptimize(m.edges.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.numTriangles()));
}
BENCHMARK(BM_EdgeData)->Unit(benchmark::kMillisecond);

void BM_CgalSoupToSurfaceMesh(benchmark::State& state) {
    using Kernel = CGAL::Simple_cartesian<double>;
    const Torus t(kTorus);
    std::vector<Kernel::Point_3> points;
    for (std::size_t i = 0; i < t.xyz.size(); i += 3) points.emplace_back(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2]);
    std::vector<std::array<std::size_t, 3>> faces;
    for (std::size_t i = 0; i < t.tris.size(); i += 3) faces.push_back({t.tris[i], t.tris[i + 1], t.tris[i + 2]});
    for (auto _ : state) {
        // A fresh mesh per iteration keeps results from piling up; its destruction falls inside
        // the timed loop too.
        CGAL::Surface_mesh<Kernel::Point_3> mesh;
        CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, faces, mesh);
        benchmark::DoNotOptimize(mesh.number_of_edges());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(faces.size()));
}
BENCHMARK(BM_CgalSoupToSurfaceMesh)->Unit(benchmark::kMillisecond);

void BM_TriangulateQuads(benchmark::State& state) {
    const Grid g(kGrid);
    orvo::trelix::Mesh m;
    for (auto _ : state) {
        // Connectivity alone goes in here, no positions. Items are counted in quads, as in the
        // clipping run, so those two rates compare directly.
        m.buildTrianglesFromBuffers(g.counts.data(), g.idx.data(), g.counts.size(), false);
        benchmark::DoNotOptimize(m.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(g.counts.size()));
}
BENCHMARK(BM_TriangulateQuads)->Unit(benchmark::kMillisecond);

void BM_ClipQuads(benchmark::State& state) {
    const Grid g(kGrid);
    orvo::trelix::Mesh m;
    for (auto _ : state) {
        // The mask has one value per vertex, so its size also serves as the vertex count.
        m.buildFromBuffers(g.counts.data(), g.idx.data(), g.counts.size(), g.clip.data(), g.clip.size(),
                           g.xyz.data(), g.clip.size(), 3, false);
        benchmark::DoNotOptimize(m.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(g.counts.size()));
}
BENCHMARK(BM_ClipQuads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

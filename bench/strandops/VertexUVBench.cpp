// Vertex-UV projection of a groom of 100k strands x 12 vertices, grown on the 100 x 100 bumpy grid,
// onto 20 meshes: the same grid cut into 5 x 4 tiles of 20 x 25 quads, each its own surface with UVs
// of its own. BM_VertexUVs projects at 1 and 16 OpenMP threads (the partition built once, outside the
// timing). For scale, BM_CgalClosestPoints answers the closest-point query of every one of those
// vertices with CGAL's AABB tree over the meshes' level-2 triangulation (the limit points of two
// Catmull-Clark refinements, each quad cut in two), on one thread: a coarser surface than the limit
// patches the projection evaluates, and no UVs.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchGrid.h"
#include "BenchGrooms.h"
#include "BenchThreads.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoSubdPaintMesh.h"
#include "YMavoVertexUVs.h"

namespace {

constexpr std::size_t kStrands = 100000;
constexpr unsigned kTilesX = 5, kTilesZ = 4, kQuadsX = 20, kQuadsZ = 25;

// Tile (tx, tz) of the bumpy grid: its quads at their places in the whole grid, UVs over the tile.
void makeTile(YMavoSubd& s, unsigned tx, unsigned tz) {
    mavobench::makeGrid(s, kQuadsX, kQuadsZ, tx * kQuadsX, tz * kQuadsZ);
}

struct Scene {
    std::unique_ptr<YMavoFur> fur;
    std::vector<YMavoSubd> surfaces;
    std::unique_ptr<YMavoMeshesPartition> partition;
};

Scene& scene() {
    static Scene s;
    if (!s.fur) {
        strandopsbench::groomIn(s.fur, kStrands, 1);
        s.surfaces.resize(kTilesX * kTilesZ);
        for (unsigned t = 0; t < kTilesX * kTilesZ; ++t) makeTile(s.surfaces[t], t % kTilesX, t / kTilesX);
        s.partition = std::make_unique<YMavoMeshesPartition>(s.surfaces);
        s.partition->initialize();
        YMavoVertexUVs::createAttribute(*s.fur, "VertexUV");
    }
    return s;
}

void BM_VertexUVs(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    Scene& s = scene();
    for (auto _ : state) {
        const YMavoVertexUVs::Result r =
            YMavoVertexUVs::project(*s.fur, "VertexUV", s.surfaces, *s.partition);
        if (r != YMavoVertexUVs::Result::Done) state.SkipWithError("projection refused");
    }
    state.counters["vertices"] = double(s.fur->numStrands() * s.fur->numVerticesPerStrand());
}
BENCHMARK(BM_VertexUVs)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

using K = CGAL::Simple_cartesian<double>;
using Triangle = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Triangle>::iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

void BM_CgalClosestPoints(benchmark::State& state) {
    Scene& s = scene();
    static std::vector<Triangle> triangles;
    if (triangles.empty()) {
        for (unsigned t = 0; t < kTilesX * kTilesZ; ++t) {
            YMavoSubd tile;
            makeTile(tile, t % kTilesX, t / kTilesX);
            YMavoSubdPaintMesh mesh;
            if (!mesh.build(tile, 2)) {
                state.SkipWithError("no level-2 mesh");
                return;
            }
            const auto point = [&](std::uint32_t i) {
                const Yvec3<float>& p = mesh.points[i];
                return K::Point_3(p.x, p.y, p.z);
            };
            std::size_t at = 0;
            for (std::uint32_t c : mesh.counts) {
                for (std::uint32_t k = 1; k + 1 < c; ++k)
                    triangles.emplace_back(point(mesh.indices[at]), point(mesh.indices[at + k]),
                                           point(mesh.indices[at + k + 1]));
                at += c;
            }
        }
    }
    Tree tree(triangles.begin(), triangles.end());
    tree.accelerate_distance_queries();
    std::vector<K::Point_3> queries;
    for (const YMavoStrand* strand : s.fur->strands())
        for (std::size_t k = 0; k < strand->numVertices(); ++k) {
            const Yvec3<float>& p = strand->vertices()[k];
            queries.emplace_back(p.x, p.y, p.z);
        }
    for (auto _ : state) {
        double sum = 0.0;
        for (const K::Point_3& q : queries) sum += tree.closest_point(q).y();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["triangles"] = double(triangles.size());
    state.counters["vertices"] = double(queries.size());
}
BENCHMARK(BM_CgalClosestPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

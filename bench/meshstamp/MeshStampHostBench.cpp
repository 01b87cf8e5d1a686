// The mesh stamp of a host mesh, as the fur node takes it on every evaluation, against the same point
// fetch hashed by Boost.CRC's table-driven CRC-32C.
//
// Argument: vertex count (a strip of quads two vertices wide).

#include <benchmark/benchmark.h>

#include <boost/crc.hpp>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cstdint>
#include <memory>

#include "YmMavoHelpers.h"

namespace {

struct Scene {
    std::unique_ptr<mayasim::Session> session;
    MObject shape;  ///< the mesh data of the shape's world-space output
    std::int64_t vertices = 0;
};

// One scene at a time: a new count replaces the old mesh (and its memory).
const Scene& MeshOf(std::int64_t vertices) {
    static Scene scene;
    if (scene.vertices == vertices) return scene;
    scene.shape = MObject();
    scene.session.reset();
    scene.session = std::make_unique<mayasim::Session>();
    const int rows = int(vertices / 2);
    MPointArray points(unsigned(2 * rows));
    for (int r = 0; r < rows; ++r) {
        points[unsigned(2 * r)] = MPoint(0.0, 0.001 * r, 0.5 * r);
        points[unsigned(2 * r + 1)] = MPoint(1.0, 0.002 * r, 0.5 * r);
    }
    MIntArray counts(unsigned(rows - 1), 4), connects(unsigned(4 * (rows - 1)));
    for (int r = 0; r + 1 < rows; ++r) {
        const int v = 2 * r;
        connects[unsigned(4 * r)] = v;
        connects[unsigned(4 * r + 1)] = v + 2;
        connects[unsigned(4 * r + 2)] = v + 3;
        connects[unsigned(4 * r + 3)] = v + 1;
    }
    MFnMesh fn;
    MStatus status;
    const MObject transform =
        fn.create(points.length(), counts.length(), points, counts, connects, MObject::kNullObj, &status);
    if (!status) status.perror("MFnMesh::create");
    MDagPath path;
    MDagPath::getAPathTo(transform, path);
    path.extendToShape();
    // The stamp is taken of the mesh data the fur node receives from the shape's world-space output.
    MPlug world = MFnDependencyNode(path.node()).findPlug("worldMesh", true).elementByLogicalIndex(0);
    scene.shape = world.asMObject();
    scene.vertices = vertices;
    return scene;
}

void BM_MeshStamp(benchmark::State& state) {
    const Scene& scene = MeshOf(state.range(0));
    if (MFnMesh(scene.shape).numVertices() != scene.vertices) {
        state.SkipWithError("the host did not make the mesh");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(YmMavoHelpers::meshStamp(scene.shape));
    state.SetBytesProcessed(state.iterations() * scene.vertices * 32);
}

void BM_MeshStampBoost(benchmark::State& state) {
    const Scene& scene = MeshOf(state.range(0));
    MFnMesh fn(scene.shape);
    for (auto _ : state) {
        const std::int32_t counts[3] = {fn.numVertices(), fn.numEdges(), fn.numPolygons()};
        MPointArray points;
        fn.getPoints(points, MSpace::kWorld);
        boost::crc_optimal<32, 0x1EDC6F41, 0xFFFFFFFF, 0xFFFFFFFF, true, true> crc;
        crc.process_bytes(counts, sizeof counts);
        for (unsigned i = 0; i < points.length(); ++i) {
            const double p[4] = {points[i].x, points[i].y, points[i].z, points[i].w};
            crc.process_bytes(p, sizeof p);
        }
        benchmark::DoNotOptimize(crc.checksum());
    }
    state.SetBytesProcessed(state.iterations() * scene.vertices * 32);
}

}  // namespace

BENCHMARK(BM_MeshStamp)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshStampBoost)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

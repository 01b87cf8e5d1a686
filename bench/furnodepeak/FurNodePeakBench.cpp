// The fur node's growth estimate against the peak it measures: a fur node on a grid of 64 x 64 quads
// grown from a few strands to about 8 million vertices, at 4, 12 and 48 vertices a strand, then every
// derived strand output pulled and the node drawn once in the viewport, the order of a session that
// bakes or exports after the edit. Each row runs in a child process of its own, so that the high-water
// mark is that evaluation's alone.
//
// Counters: peakMB (the child's resident high-water mark from the edit on, less its size before it),
// estimateMB (YMavoFurGrowth::nodeStrandBytes with the node's strandOutputBytes, the figure its growth
// weighs) and estimate/peak, which the bound keeps within 1.0 to 1.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BenchChild.h"
#include "FurNodeStandInData.h"
#include "YMavoFurGrowth.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeDraw.h"

namespace {

constexpr int kGrid = 64;
constexpr double kVertices = 8.0e6;

// Starts the resident high-water mark again from what the process holds now.
bool resetHighWaterMark() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool done = write(fd, "5", 1) == 1;
    close(fd);
    return done;
}

struct Row {
    double peakMB = 0.0, estimateMB = 0.0, vertices = 0.0;
};

// A fur node on the unit grid at a small density, `cvs` vertices a strand, drawn once; then the edit to
// the density of `kVertices` vertices, and everything pulled after it.
bool evaluate(int cvs, Row& row) {
    mayasim::Session session;
    if (!furnodetest::registerFurNodeType()) return false;
    std::string error;
    if (!mayasim::makeGLContextCurrent(16, 16, &error)) return false;
    if (!MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            "drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride", ymFurNodeDrawOverride::creator))
        return false;
    char pattern[] = "/tmp/mavobench.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    MFileIO::setCurrentFile(MString((folder / "scene.ma").c_str()));
    MIntArray counts, connects;
    MPointArray points;
    MFloatArray u, v;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            points.append(MPoint(double(i) / kGrid, double(j) / kGrid, 0.0));
            u.append(float(i) / kGrid);
            v.append(float(j) / kGrid);
        }
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const int a = j * (kGrid + 1) + i;
            counts.append(4);
            for (int k : {a, a + 1, a + kGrid + 2, a + kGrid + 1}) connects.append(k);
        }
    MFnMesh mesh;
    const MObject transform = mesh.create(points.length(), counts.length(), points, counts, connects, u, v);
    mesh.assignUVs(counts, connects);
    MDagPath meshPath;
    MDagPath::getAPathTo(transform, meshPath);
    meshPath.extendToShape();
    const MObject node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
    YmMavoFurNode* fur = dynamic_cast<YmMavoFurNode*>(MFnDependencyNode(node).userNode());
    MFnDependencyNode fn(node);
    MDGModifier mod;
    mod.connect(MFnDependencyNode(meshPath.node()).findPlug("worldMesh", true).elementByLogicalIndex(0),
                fn.findPlug("inputMesh", true));
    mod.doIt();
    fn.findPlug("cvsPerStrand", true).setValue(cvs);
    fn.findPlug("masterDensity", true).setValue(10.0);
    YMavoFur* groom = fur->fur(true);
    MDagPath camera;
    M3dView::active3dView().getCamera(camera);
    mayasim::FrameOptions options;
    mayasim::Image image;
    mayasim::renderFrame(camera, options, image);
    const double area = double(groom->calculateTotalArea());
    const double scale = fn.findPlug("groomDensityScale", true).asDouble();
    if (area <= 0.0 || scale <= 0.0) return false;

    const double before = mavobench::StatusMB("VmRSS:");
    if (!resetHighWaterMark()) return false;
    fn.findPlug("masterDensity", true).setValue(kVertices / double(cvs) / area / scale);
    groom = fur->fur(true);
    for (const char* output : {"enabledStrandVertices", "enabledStrandIndices", "enabledStrandRootFrames",
                               "interleavedStrandBakeData"})
        fn.findPlug(output, true).asMObject();
    mayasim::renderFrame(camera, options, image);
    row.peakMB = mavobench::StatusMB("VmHWM:") - before;
    const std::size_t strands = groom->numStrands();
    row.vertices = double(strands) * double(cvs);
    row.estimateMB = double(YMavoFurGrowth::nodeStrandBytes(std::size_t(cvs), strands) +
                            fur->strandOutputBytes(std::size_t(cvs), strands)) /
                     (1024.0 * 1024.0);
    MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/ymFurNode",
                                                            "ymFurNodeDrawOverride");
    std::filesystem::remove_all(folder);
    return true;
}

void BM_FurNodePeak(benchmark::State& state) {
    const int cvs = int(state.range(0));
    Row row;
    for (auto _ : state) {
        if (!mavobench::InChild(row, [&](Row& r) { return evaluate(cvs, r); }) || row.vertices == 0.0) {
            state.SkipWithError("the evaluation failed");
            return;
        }
    }
    state.counters["vertices"] = row.vertices;
    state.counters["peakMB"] = row.peakMB;
    state.counters["estimateMB"] = row.estimateMB;
    state.counters["estimate/peak"] = row.estimateMB / row.peakMB;
}

}  // namespace

BENCHMARK(BM_FurNodePeak)
    ->ArgName("cvs")
    ->Arg(4)
    ->Arg(12)
    ->Arg(48)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();

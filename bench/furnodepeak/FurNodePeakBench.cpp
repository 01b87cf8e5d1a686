// The fur node's memory estimates against the peaks they weigh: a fur node on a grid of 64 x 64 quads
// grown from a few strands to a vertex count at a vertex count a strand (from short strands to strands of
// 100,000 vertices), drawn once in the viewport, the growth's own evaluation; then, where the row asks,
// each derived strand output pulled in turn, the order of a session that bakes after the edit. Each row
// runs in a child process of its own, so that the high-water marks are that evaluation's alone.
//
// Modes: 0 grown and drawn, 1 every output pulled after, 2 the vertex count set on strands grown short.
//
// Counters, in MiB above the child's resident size before the edit: growPeakMB, the growth and draw, and
// growEstimateMB (YMavoFurGrowth::nodeStrandBytes with the node's strandOutputBytes, the figure its
// growth weighs, nothing being connected); bakePeakMB, the bake records' pull above what the process held
// before it, and bakeEstimateMB, the peak its own check weighs (outputBytes); allPeakMB, the session's
// peak through every pull, and allEstimateMB, the most that what is held and the next step's estimate
// come to at any step. Each estimate/peak ratio is kept within 1.0 to 1.5.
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

#include <algorithm>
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

// Starts the resident high-water mark again from what the process holds now.
bool resetHighWaterMark() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool done = write(fd, "5", 1) == 1;
    close(fd);
    return done;
}

struct Row {
    double vertices = 0.0, growPeakMB = 0.0, growEstimateMB = 0.0, bakePeakMB = 0.0, bakeEstimateMB = 0.0,
           allPeakMB = 0.0, allEstimateMB = 0.0;
};

constexpr double kMB = 1024.0 * 1024.0;

// A fur node on the unit grid at a small density, `cvs` vertices a strand, drawn once; then the edit to
// the density of `vertices` vertices and a draw, and with `pull` every derived output after it. With
// `resample` the node is grown at that density at 4 vertices a strand and drawn first, and the edit is
// the vertex count, which resamples the strands.
bool evaluate(int cvs, double vertices, bool pull, bool resample, Row& row) {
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

    const double density = vertices / double(cvs) / area / scale;
    if (resample) {
        fn.findPlug("cvsPerStrand", true).setValue(4);
        fn.findPlug("masterDensity", true).setValue(density);
        fur->fur(true);
        mayasim::renderFrame(camera, options, image);
    }
    const double before = mavobench::StatusMB("VmRSS:");
    if (!resetHighWaterMark()) return false;
    fn.findPlug(resample ? "cvsPerStrand" : "masterDensity", true).setValue(resample ? double(cvs) : density);
    groom = fur->fur(true);
    mayasim::renderFrame(camera, options, image);
    row.growPeakMB = mavobench::StatusMB("VmHWM:") - before;
    const std::size_t strands = groom->numStrands();
    const std::uint64_t grown = std::uint64_t(strands) * std::uint64_t(cvs);
    row.vertices = double(grown);
    const double nodeBytes = double(YMavoFurGrowth::nodeStrandBytes(std::size_t(cvs), strands) +
                                    fur->strandOutputBytes(std::size_t(cvs), strands));
    row.growEstimateMB = nodeBytes / kMB;
    row.allPeakMB = row.growPeakMB;
    row.allEstimateMB = row.growEstimateMB;
    if (pull) {
        // The bake first, as a session that bakes after the edit pulls it; then the others.
        double kept = 0.0;
        for (const MObject* output :
             {&YmMavoFurNode::oa_interleavedStrandBakeData, &YmMavoFurNode::oa_enabledStrandVertices,
              &YmMavoFurNode::oa_enabledStrandIndices, &YmMavoFurNode::oa_enabledStrandRootFrames}) {
            const YmMavoFurNode::OutputBytes bytes = YmMavoFurNode::outputBytes(*output, grown, strands);
            const double held = mavobench::StatusMB("VmRSS:");
            if (!resetHighWaterMark()) return false;
            MPlug(node, *output).asMObject();
            const double peak = mavobench::StatusMB("VmHWM:");
            if (output == &YmMavoFurNode::oa_interleavedStrandBakeData) {
                row.bakePeakMB = peak - held;
                row.bakeEstimateMB = double(bytes.peak) / kMB;
            }
            row.allPeakMB = std::max(row.allPeakMB, peak - before);
            row.allEstimateMB = std::max(row.allEstimateMB, (nodeBytes + kept + double(bytes.peak)) / kMB);
            kept += double(bytes.kept);
        }
    }
    MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/ymFurNode",
                                                            "ymFurNodeDrawOverride");
    std::filesystem::remove_all(folder);
    return true;
}

void BM_FurNodePeak(benchmark::State& state) {
    const int cvs = int(state.range(0));
    const double vertices = double(state.range(1)) * 1.0e5;
    const bool pull = state.range(2) == 1, resample = state.range(2) == 2;
    Row row;
    for (auto _ : state) {
        if (!mavobench::InChild(row, [&](Row& r) { return evaluate(cvs, vertices, pull, resample, r); }) ||
            row.vertices == 0.0) {
            state.SkipWithError("the evaluation failed");
            return;
        }
    }
    state.counters["vertices"] = row.vertices;
    state.counters["growPeakMB"] = row.growPeakMB;
    state.counters["growEstimate/peak"] = row.growEstimateMB / row.growPeakMB;
    if (!pull) return;
    state.counters["bakePeakMB"] = row.bakePeakMB;
    state.counters["bakeEstimate/peak"] = row.bakeEstimateMB / row.bakePeakMB;
    state.counters["allPeakMB"] = row.allPeakMB;
    state.counters["allEstimate/peak"] = row.allEstimateMB / row.allPeakMB;
}

}  // namespace

BENCHMARK(BM_FurNodePeak)
    ->ArgNames({"cvs", "vertices/1e5", "mode"})
    // Short strands to long ones at 8 million vertices, every output pulled after the growth.
    ->Args({4, 80, 1})
    ->Args({12, 80, 1})
    ->Args({48, 80, 1})
    ->Args({1000, 80, 1})
    ->Args({100000, 80, 1})
    // 486 strands of 100,000 vertices, grown and drawn (a session that pulls nothing more), and the same
    // strands grown at 4 vertices and given 100,000 by their vertex count.
    ->Args({100000, 486, 0})
    ->Args({100000, 486, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();

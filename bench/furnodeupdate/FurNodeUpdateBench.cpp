// A fur node with 1M strands x 12 vertices in the play phase: the mesh under it deforms and the node's
// update re-roots the strands (surface rebuild, decisions, messages, bounding box included). The core
// re-rooting of the same groom on the same surface change is timed beside it.
#include <benchmark/benchmark.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "FurNodeStandInData.h"
#include "YMavoSubd.h"
#include "YmMavoFurNode.h"

namespace {

constexpr int kGrid = 64;
constexpr double kStrands = 1.0e6;

// The grid's points for a frame: a travelling wave in z.
MPointArray gridPoints(int frame) {
    MPointArray points;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const double x = double(i) / kGrid, y = double(j) / kGrid;
            points.append(MPoint(x, y, 0.05 * std::sin(6.0 * x + 0.3 * frame) * std::cos(4.0 * y)));
        }
    return points;
}

struct Scene {
    std::unique_ptr<mayasim::Session> session;
    std::filesystem::path folder;
    MDagPath mesh;
    MObject node;
    YmMavoFurNode* fur = nullptr;
    // The wave's phase: every frame of either benchmark (and every repetition) moves the mesh again.
    int frame = 0;

    Scene() {
        session = std::make_unique<mayasim::Session>();
        furnodetest::registerFurNodeType();
        char pattern[] = "/tmp/mavobench.XXXXXX";
        folder = mkdtemp(pattern);
        MFileIO::setCurrentFile(MString((folder / "scene.ma").c_str()));

        MIntArray counts, connects;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const int a = j * (kGrid + 1) + i;
                counts.append(4);
                for (int k : {a, a + 1, a + kGrid + 2, a + kGrid + 1}) connects.append(k);
            }
        MFloatArray u, v;
        const MPointArray points = gridPoints(0);
        for (unsigned k = 0; k < points.length(); ++k) {
            u.append(float(points[k].x));
            v.append(float(points[k].y));
        }
        MFnMesh fn;
        const MObject transform = fn.create(points.length(), counts.length(), points, counts, connects, u, v);
        fn.assignUVs(counts, connects);
        MDagPath::getAPathTo(transform, mesh);
        mesh.extendToShape();

        node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        fur = dynamic_cast<YmMavoFurNode*>(MFnDependencyNode(node).userNode());
        MFnDependencyNode furFn(node);
        MDGModifier mod;
        mod.connect(MFnDependencyNode(mesh.node()).findPlug("worldMesh", true).elementByLogicalIndex(0),
                    furFn.findPlug("inputMesh", true));
        mod.doIt();
        // Grooming: a million strands at the density that gives them on the unit grid.
        furFn.findPlug("masterDensity", true).setValue(kStrands);
        fur->fur(true);
        MString path("groom.mv");
        fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1);
        furFn.findPlug("groomFilePath", true).setValue(path);
        // Playing, with the groom positions kept in memory: each frame re-roots from them.
        furFn.findPlug("storeGroomPositionsInMemory", true).setValue(true);
        furFn.findPlug("phase", true).setValue(short(1));
        fur->fur(true);
        // The first frame after the mesh moves in play reads the groom file back once to keep its
        // positions in memory; the frames timed below are the ones after it.
        MPointArray moved = gridPoints(++frame);
        MFnMesh(mesh).setPoints(moved);
        fur->fur(true);
    }
    ~Scene() {
        session.reset();
        std::filesystem::remove_all(folder);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The grid's points for a frame as the core takes them: x, y, z floats one point after the other.
std::vector<float> rawGridPoints(int frame) {
    const MPointArray points = gridPoints(frame);
    std::vector<float> raw(3 * points.length());
    for (unsigned k = 0; k < points.length(); ++k)
        for (int c = 0; c < 3; ++c) raw[3 * k + c] = float(points[k][c]);
    return raw;
}

// The core's part of the node's update: the surface takes the moved points, the strand faces are rebuilt
// and the strands re-rooted from the positions kept in memory.
void coreReroot(YMavoFur& fur, const std::vector<float>& raw) {
    fur.subd().updateVertices(raw.data(), 3, nullptr);
    fur.setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.rerootStrands(1.0f, true, true, false);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void BM_NodeUpdateAfterMeshDeforms(benchmark::State& state) {
    Scene& s = scene();
    MFnMesh mesh(s.mesh);
    for (auto _ : state) {
        state.PauseTiming();
        MPointArray points = gridPoints(++s.frame);
        mesh.setPoints(points);
        state.ResumeTiming();
        s.fur->fur(true);
    }
    state.counters["strands"] = double(s.fur->fur(false)->numStrands());
}

void BM_CoreRerootAlone(benchmark::State& state) {
    Scene& s = scene();
    YMavoFur& fur = *s.fur->fur(false);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<float> raw = rawGridPoints(++s.frame);
        state.ResumeTiming();
        coreReroot(fur, raw);
    }
    state.counters["strands"] = double(fur.numStrands());
}

// A node frame and a core frame back to back in every iteration, their order swapped from one iteration to
// the next: other work on the machine then weighs on both alike. The counters are the medians of the node
// frames, of the core frames and of the ratio within each pair.
void BM_NodeAgainstCorePaired(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Scene& s = scene();
    MFnMesh mesh(s.mesh);
    YMavoFur& fur = *s.fur->fur(false);
    std::vector<double> node, core, ratio;
    bool nodeFirst = true;
    for (auto _ : state) {
        double nodeMs = 0.0, coreMs = 0.0;
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == nodeFirst) {
                MPointArray points = gridPoints(++s.frame);
                mesh.setPoints(points);
                const Clock::time_point start = Clock::now();
                s.fur->fur(true);
                nodeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            } else {
                const std::vector<float> raw = rawGridPoints(++s.frame);
                const Clock::time_point start = Clock::now();
                coreReroot(fur, raw);
                coreMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        nodeFirst = !nodeFirst;
        node.push_back(nodeMs);
        core.push_back(coreMs);
        ratio.push_back(nodeMs / coreMs);
        state.SetIterationTime((nodeMs + coreMs) / 1000.0);
    }
    state.counters["node_ms"] = median(node);
    state.counters["core_ms"] = median(core);
    state.counters["ratio"] = median(ratio);
}

// Each benchmark runs as several repetitions of 10 frames; on a shared machine the repetitions' median is
// the figure to read (--benchmark_repetitions sets their number).
BENCHMARK(BM_NodeUpdateAfterMeshDeforms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CoreRerootAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_NodeAgainstCorePaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

// A debris node's refresh against the core re-placement it runs, side by side in one run: 250,000 strands
// of 12 vertices on a 100 x 100 quad surface in a fur node, and a debris node in the mode All Strands with
// three stored additions per strand, a million rigid instances of a one-quad OBJ prototype in all.
//
// `BM_NodeAgainstCore` times, in every iteration, the core debris object's updateDebrisInstancesOnAllStrands
// and then one evaluation of the node after its time moved (which asks for exactly that re-placement), and
// reports the medians and the median of the node's time over the core's.
#include <benchmark/benchmark.h>

#include "BenchGrid.h"
#include "BenchStats.h"
#include "BenchThreads.h"
#include "YMavoDebris.h"
#include "YMavoFur.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPxData.h>
#include <maya/MTime.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kStrands = 250000;
// The GL update runs on 100,000 instances: 25,000 strands of four instances each.
constexpr std::size_t kGLStrands = 25000;

class ClumpData : public MPxData {
public:
    static void* creator() { return new ClumpData; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return YmMavoFurNode::clumpAttributeDataId; }
    MString name() const override { return "ymMavoClumpAttribute"; }
};

struct Scene {
    std::unique_ptr<mayasim::Session> session;
    MObject debrisNode;
    YmMavoDebrisNode* debris = nullptr;
    MPlug time;
    double frame = 1.0;
    bool ready = false;
    std::string folder;

    // `strands` strands with four instances each, of `style` (0 rigid, 1 flexible), of a quad or a cube.
    explicit Scene(std::size_t strands = kStrands, short style = 0, bool cube = false) {
        folder = (std::filesystem::temp_directory_path() /
                  ("mavo-bench-debris-" + std::to_string(getpid()) + "-" + std::to_string(strands) + "-" +
                   std::to_string(style)))
                     .string();
        std::filesystem::create_directories(folder);
        if (FILE* f = std::fopen((folder + "/prototype.obj").c_str(), "wb")) {
            std::fputs(cube ? "v -0.05 0 -0.05\nv 0.05 0 -0.05\nv 0.05 0.1 -0.05\nv -0.05 0.1 -0.05\n"
                              "v -0.05 0 0.05\nv 0.05 0 0.05\nv 0.05 0.1 0.05\nv -0.05 0.1 0.05\n"
                              "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"
                            : "v -0.1 0 0\nv 0.1 0 0\nv 0.1 0.3 0\nv -0.1 0.3 0\nf 1 2 3 4\n",
                       f);
            std::fclose(f);
        }
        session = std::make_unique<mayasim::Session>();
        if (!mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id, YmMavoDeformerData::creator) ||
            !mayasim::registerData("ymMavoClumpAttribute", YmMavoFurNode::clumpAttributeDataId, ClumpData::creator) ||
            !mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                   YmMavoFurNode::initialize, MPxNode::kLocatorNode) ||
            !mayasim::registerNode(YmMavoDebrisNode::typeName, YmMavoDebrisNode::id, YmMavoDebrisNode::creator,
                                   YmMavoDebrisNode::initialize, MPxNode::kLocatorNode))
            return;
        YMavoFur groom(nullptr, 12);
        mavobench::makeGrid(groom.subd(), 100);
        groom.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        groom.startUpdatingStrands();
        groom.addRandomStraightStrands(strands, nullptr);
        groom.stopUpdatingStrands(0x3);
        MObject fur = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        if (!YmMavoFurNode::CopyFurObjectToMayaNode(fur, groom)) return;
        debrisNode = mayasim::createNode(YmMavoDebrisNode::typeName, "debrisShape");
        const MFnDependencyNode fn(debrisNode);
        fn.findPlug("objDirectoryPath", true).setValue(MString(folder.c_str()));
        fn.findPlug("mode", true).setValue(short(2));
        fn.findPlug("deformationStyle", true).setValue(style);
        fn.findPlug("seed", true).setValue(2024);
        fn.findPlug("yRotationHigh", true).setValue(180.0);
        fn.findPlug("scaleLow", true).setValue(0.5);
        fn.findPlug("scaleHigh", true).setValue(1.5);
        MIntArray additions;
        for (std::size_t s = 0; s < strands; ++s)
            for (int k = 0; k < 3; ++k) additions.append(int(s));
        MFnIntArrayData data;
        fn.findPlug("addTweaks", true).setValue(data.create(additions));
        MDGModifier link;
        link.connect(fn.findPlug("toFurNode", true),
                     MFnDependencyNode(fur).findPlug("fromDebrisNodes", true).elementByLogicalIndex(0));
        link.doIt();
        fn.findPlug("update", true).asBool();
        debris = dynamic_cast<YmMavoDebrisNode*>(fn.userNode());
        time = fn.findPlug("time", true);
        // The link's new placement, then the first comparison, settle before anything is timed.
        fn.findPlug("update", true).asBool();
        ready = debris != nullptr && debris->debris() != nullptr &&
                debris->numDebrisInstancesOnAllStrands() == 4 * strands;
        if (!ready)
            std::fprintf(stderr, "debris node bench: %zu instances placed\n",
                         debris ? debris->numDebrisInstancesOnAllStrands() : std::size_t(0));
    }
    ~Scene() { std::filesystem::remove_all(folder); }

    void nodeRefresh() {
        frame += 1.0;
        time.setValue(MTime(frame, MTime::kFilm));
        MFnDependencyNode(debrisNode).findPlug("update", true).asBool();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

using mavobench::Median;

void BM_NodeAgainstCore(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ready) return state.SkipWithError("scene not set up");
    const mavobench::Threads threads(state.range(0));
    using Clock = std::chrono::steady_clock;
    const auto timed = [](const auto& run) {
        const Clock::time_point start = Clock::now();
        run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> core, node, ratio;
    const std::uint64_t refreshes = s.debris->refreshCount();
    for (auto _ : state) {
        const double c = timed([&] { s.debris->debris()->updateDebrisInstancesOnAllStrands(); });
        const double n = timed([&] { s.nodeRefresh(); });
        state.SetIterationTime((c + n) / 1000.0);
        core.push_back(c);
        node.push_back(n);
        ratio.push_back(n / c);
    }
    if (s.debris->refreshCount() - refreshes != std::uint64_t(state.iterations())) state.SkipWithError("the node did not refresh");
    state.counters["core_ms"] = Median(core);
    state.counters["node_ms"] = Median(node);
    state.counters["nodeOverCore"] = Median(ratio);
    state.counters["instances"] = double(s.debris->numDebrisInstancesOnAllStrands());
}

BENCHMARK(BM_NodeAgainstCore)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The debris node's GL buffer update for 100,000 cube instances (rigid: instance records and one
// prototype; flexible: every instance's bent points, normals and indices), against its floor in the same
// run: the same bytes handed to GL from memory already laid out, with one glBufferData per buffer.
void BM_GLUpdateAgainstUpload(benchmark::State& state) {
    std::string error;
    if (!mayasim::makeGLContextCurrent(64, 64, &error)) return state.SkipWithError(error.c_str());
    // One session at a time: the scene of the other style goes first.
    static std::unique_ptr<Scene> scene;
    static long sceneStyle = -1;
    if (sceneStyle != state.range(0)) {
        scene.reset();
        scene = std::make_unique<Scene>(kGLStrands, short(state.range(0)), true);
        sceneStyle = state.range(0);
    }
    Scene& s = *scene;
    if (!s.ready) return state.SkipWithError("scene not set up");
    s.debris->updateGLBuffers();
    const bool isRigid = state.range(0) == 0;
    const std::size_t arrayBytes = isRigid ? s.debris->rigid_arrayBuffer_size(YmMavoDebrisNode::kBytes, 0)
                                           : s.debris->flexible_arrayBuffer_size(YmMavoDebrisNode::kBytes);
    const std::size_t elementBytes = isRigid
                                         ? s.debris->rigid_triangleElementBuffer_size(YmMavoDebrisNode::kBytes, 0)
                                         : s.debris->flexible_triangleElementBuffer_size(YmMavoDebrisNode::kBytes);
    std::vector<unsigned char> arrayData(arrayBytes, 1), elementData(elementBytes, 2);
    GLuint floor[2] = {0, 0};
    glGenBuffers(2, floor);
    using Clock = std::chrono::steady_clock;
    std::vector<double> node, upload, ratio;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        s.debris->updateGLBuffers();
        glFinish();
        const double n = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        start = Clock::now();
        glBindBuffer(GL_ARRAY_BUFFER, floor[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrayBytes), arrayData.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, floor[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(elementBytes), elementData.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
        const double u = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime((n + u) / 1000.0);
        node.push_back(n);
        upload.push_back(u);
        ratio.push_back(n / u);
    }
    glDeleteBuffers(2, floor);
    state.counters["update_ms"] = Median(node);
    state.counters["upload_ms"] = Median(upload);
    state.counters["updateOverUpload"] = Median(ratio);
    state.counters["instances"] = double(s.debris->numDebrisInstancesOnAllStrands());
    state.counters["MB"] = double(arrayBytes + elementBytes) / 1e6;
    state.SetLabel(isRigid ? "rigid" : "flexible");
}

BENCHMARK(BM_GLUpdateAgainstUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

BENCHMARK_MAIN();

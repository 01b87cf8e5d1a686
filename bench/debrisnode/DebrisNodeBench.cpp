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

    Scene() {
        folder = (std::filesystem::temp_directory_path() / ("mavo-bench-debris-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        if (FILE* f = std::fopen((folder + "/quad.obj").c_str(), "wb")) {
            std::fputs("v -0.1 0 0\nv 0.1 0 0\nv 0.1 0.3 0\nv -0.1 0.3 0\nf 1 2 3 4\n", f);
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
        groom.addRandomStraightStrands(kStrands, nullptr);
        groom.stopUpdatingStrands(0x3);
        MObject fur = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        if (!YmMavoFurNode::CopyFurObjectToMayaNode(fur, groom)) return;
        debrisNode = mayasim::createNode(YmMavoDebrisNode::typeName, "debrisShape");
        const MFnDependencyNode fn(debrisNode);
        fn.findPlug("objDirectoryPath", true).setValue(MString(folder.c_str()));
        fn.findPlug("mode", true).setValue(short(2));
        fn.findPlug("seed", true).setValue(2024);
        fn.findPlug("yRotationHigh", true).setValue(180.0);
        fn.findPlug("scaleLow", true).setValue(0.5);
        fn.findPlug("scaleHigh", true).setValue(1.5);
        MIntArray additions;
        for (std::size_t s = 0; s < kStrands; ++s)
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
                debris->numDebrisInstancesOnAllStrands() == 4 * kStrands;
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
    if (s.debris->refreshCount() - refreshes != state.iterations()) state.SkipWithError("the node did not refresh");
    state.counters["core_ms"] = Median(core);
    state.counters["node_ms"] = Median(node);
    state.counters["nodeOverCore"] = Median(ratio);
    state.counters["instances"] = double(s.debris->numDebrisInstancesOnAllStrands());
}

BENCHMARK(BM_NodeAgainstCore)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

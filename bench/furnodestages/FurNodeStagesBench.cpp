// One playback frame of a fur node of 1,002,528 strands x 12 vertices driven by a GC deformer node on
// 1,000 guide curves (bound through the fur node) and a fur skinning node on two surface meshes (its bindings restored from the scene's words, as a
// reopened scene has them), through the node's staged update; the same deformer and
// controller run directly on the core libraries; and the core calls the whole frame makes (the
// playback re-rooting that feeds the deformers, the deformer, the controller and the strand box).
// 1 and 16 threads each, and all three taken in turn within each iteration of one run, whose
// medians and per-iteration ratios are the figures to quote: on a shared machine, runs minutes
// apart differ by more than the node's overhead.
#include <benchmark/benchmark.h>

#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MTime.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cstdio>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchStats.h"
#include "BenchThreads.h"
#include "SkinningScene.h"
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurSkinningNode.h"
#include "YmMavoGCDeformerNode.h"

namespace {

constexpr unsigned kPerSide = 708;  // two clumps of 708 x 708 strands
constexpr unsigned kCVs = 12;

class ClumpData : public MPxData {
public:
    static void* creator() { return new ClumpData; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return YmMavoFurNode::clumpAttributeDataId; }
    MString name() const override { return "ymMavoClumpAttribute"; }
};

// A mesh shape of one of the controller's surfaces at the given packed points.
MObject makeSurfaceMesh(const YMavoSkinning::ControllerInterface& ctrl, std::size_t surface, const float* points) {
    std::size_t count = 0;
    ctrl.getCurrentControlCVs(surface, &count);
    std::vector<std::uint32_t> faceSizes;
    const std::uint32_t* indices = ctrl.getFaceIndices(surface, &faceSizes);
    MPointArray p;
    for (std::size_t j = 0; j < count; ++j) p.append(MPoint(points[3 * j], points[3 * j + 1], points[3 * j + 2]));
    MIntArray counts, connects;
    std::size_t corners = 0;
    for (std::uint32_t n : faceSizes) {
        counts.append(int(n));
        corners += n;
    }
    for (std::size_t k = 0; k < corners; ++k) connects.append(int(indices[k]));
    MFnMesh fn;
    fn.create(int(count), int(counts.length()), p, counts, connects, MObject::kNullObj);
    return fn.object();
}

Yvec3<float> curvePoint(float x, float z, unsigned j, float bend) {
    const float h = float(j) / float(kCVs - 1);
    return Yvec3<float>(x + bend * h * h, 3.0f * h, z);
}

struct Frame {
    skintest::Scene scene{skintest::Kind::Surface, kPerSide};
    std::shared_ptr<YMavoGuideCurveDeformer> deformer;  ///< the GC deformer node's own
    YmMavoSkinningNodeSettings settings;
    std::unique_ptr<mayasim::Session> session;
    MObject node;
    MPlug gcTime;
    double frameTime = 1.0;
    YmMavoFurNode* furNode = nullptr;
    bool ready = false;

    static void failed(const char* step) {
        std::fprintf(stderr, "benchmark scene: %s failed\n", step);
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error))
            std::fprintf(stderr, "  %s\n", e.c_str());
    }

    Frame() {
        if (!scene.bind()) return;
        // As a groom is once it is on its surface: which strands stand on which faces.
        scene.fur->rebuildStrandFaces(false);
        const std::vector<float> bent = scene.bentPoints(0.4f);
        scene.ctrl->updateAllControlCVs(bent.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));

        session = std::make_unique<mayasim::Session>();
        const MString classification("drawdb/geometry/ymFurNode");
        if (!mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id, YmMavoDeformerData::creator) ||
            !mayasim::registerData("ymMavoClumpAttribute", YmMavoFurNode::clumpAttributeDataId, ClumpData::creator) ||
            !mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                   YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification) ||
            !mayasim::registerNode(YmMavoGCDeformerNode::typeName, YmMavoGCDeformerNode::id,
                                   YmMavoGCDeformerNode::creator, YmMavoGCDeformerNode::initialize,
                                   MPxNode::kLocatorNode) ||
            !mayasim::registerNode(YmMavoFurSkinningNode::typeName, YmMavoFurSkinningNode::id,
                                   YmMavoFurSkinningNode::creator, YmMavoFurSkinningNode::initialize,
                                   MPxNode::kLocatorNode))
            return;
        node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        furNode = YmMavoFurNode::furNode(node);
        if (!furNode || !YmMavoFurNode::CopyFurObjectToMayaNode(node, *scene.fur)) return;

        // The GC deformer node: 1,000 guide curves, 500 over each clump on a 25 x 20 grid, each strand
        // bound to the curve of its grid cell through the fur node's clump records.
        const MObject gc = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcShape");
        const MFnDependencyNode gcFn(gc);
        const float centres[2] = {2.5f, 5.5f};
        constexpr int kAcross = 25, kDeep = 20, kPerClump = kAcross * kDeep;
        std::vector<MObject> curves;
        MDGModifier wiring;
        for (int k = 0; k < 2 * kPerClump; ++k) {
            const int c = k / kPerClump, i = k % kAcross, j = (k % kPerClump) / kAcross;
            const float x = centres[c] - 1.0f + (float(i) + 0.5f) * (2.0f / kAcross);
            const float z = 3.0f + (float(j) + 0.5f) * (2.0f / kDeep);
            MPointArray cvs;
            MDoubleArray knots;
            for (unsigned v = 0; v < kCVs; ++v) {
                const Yvec3<float> p = curvePoint(x, z, v, 0.0f);
                cvs.append(MPoint(p.x, p.y, p.z));
                knots.append(double(v));
            }
            MFnNurbsCurve curve;
            curve.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
            curves.push_back(curve.object());
            wiring.connect(MFnDependencyNode(curve.object()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                           gcFn.findPlug("currentPoseNurbs", true).elementByLogicalIndex(unsigned(k)));
        }
        std::vector<std::vector<int>> members(2 * kPerClump);
        for (std::size_t s = 0; s < scene.fur->numStrands(); ++s) {
            const Yvec3<float> root = scene.fur->strand(s)->vertices()[0];
            const int c = int(scene.clumpIds[s]);
            const int i = std::clamp(int((root.x - (centres[c] - 1.0f)) * (kAcross / 2.0f)), 0, kAcross - 1);
            const int j = std::clamp(int((root.z - 3.0f) * (kDeep / 2.0f)), 0, kDeep - 1);
            members[std::size_t(c * kPerClump + j * kAcross + i)].push_back(int(s));
        }
        MIntArray records;
        for (const auto& m : members) {
            records.append(int(m.size()));
            for (int s : m) records.append(s);
        }
        const MFnDependencyNode furFn(node);
        MFnIntArrayData recordsFn;
        furFn.findPlug("clumpIndex", true).setValue(recordsFn.create(records));
        wiring.connect(gcFn.findPlug("deformer", true), furFn.findPlug("deformers", true).elementByLogicalIndex(0));
        if (!wiring.doIt()) { failed("wiring the GC deformer node"); return; }
        // Binding writes the bind file the node names; it is not needed once bound.
        const std::string bindFile =
            (std::filesystem::temp_directory_path() / ("mavo-bench-" + std::to_string(getpid()) + ".gcd")).string();
        gcFn.findPlug("bindFileName", true).setValue(MString(bindFile.c_str()));
        furFn.findPlug("deformerIndex", true).setValue(0);
        const bool bound = furFn.findPlug("bindDeformer", true).asInt() == 1;
        std::filesystem::remove(bindFile);
        if (!bound) { failed("binding the GC deformer node"); return; }
        gcFn.findPlug("isBound", true).setValue(true);
        for (const MObject& shape : curves) {
            MFnNurbsCurve curve(shape);
            MPointArray cvs;
            curve.getCVs(cvs);
            for (unsigned v = 0; v < cvs.length(); ++v) {
                const float h = float(v) / float(kCVs - 1);
                cvs[v].x += 0.5 * h * h;
            }
            curve.setCVs(cvs);
            curve.updateCurve();
        }
        deformer = YmMavoGCDeformerNode::gcDeformerNode(gc)->deformer();
        gcTime = gcFn.findPlug("time", true);
        // The skinning node: the surfaces as meshes at the bent pose on its inputs, and the bindings the
        // core controller made as the words a scene gives it.
        const MObject skin = mayasim::createNode(YmMavoFurSkinningNode::typeName, "skinShape");
        const MFnDependencyNode skinFn(skin);
        skinFn.findPlug("skinningMode", true).setValue(short(1));
        MDGModifier modifier;
        std::size_t at = 0;
        for (std::size_t i = 0; i < scene.ctrl->getNumGuidePrims(); ++i) {
            std::size_t count = 0;
            scene.ctrl->getCurrentControlCVs(i, &count);
            const MObject mesh = makeSurfaceMesh(*scene.ctrl, i, bent.data() + 3 * at);
            at += count;
            modifier.connect(MFnDependencyNode(mesh).findPlug("worldMesh", true).elementByLogicalIndex(0),
                             skinFn.findPlug("currentPoseMeshes", true).elementByLogicalIndex(unsigned(i)));
        }
        std::vector<std::uint32_t> words(scene.ctrl->serializedBindingsBufferSize());
        std::uint32_t* cursor = words.data();
        scene.ctrl->serializeBindings(cursor);
        MIntArray stored;
        for (std::uint32_t w : words) stored.append(int(w));
        MFnIntArrayData storedFn;
        skinFn.findPlug("serializedBindings", true).setValue(storedFn.create(stored));
        const MPlug address = skinFn.findPlug("skinningNode", true);
        modifier.connect(address, furFn.findPlug("skinningNodes", true).elementByLogicalIndex(0));
        if (!modifier.doIt()) { failed("wiring the skinning node"); return; }
        furFn.findPlug("phase", true).setValue(static_cast<short>(1));
        // The first frame restores the bindings; the core side then skins with the node's settings.
        furNode->fur(true);
        const YmMavoFurSkinningNode* skinning = YmMavoFurSkinningNode::furSkinningNode(skin);
        if (!skinning || !skinning->controller() || !skinning->controller()->isBound())
            { failed("restoring the skinning node's bindings"); return; }
        settings.envelope = skinning->params().envelope;
        settings.deformationProfile = skinning->params().deformationProfile;
        ready = true;
    }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void Label(benchmark::State& state, const YMavoFur& fur) {
    state.SetLabel(std::to_string(fur.numStrands()) + " strands x 12");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fur.numStrands()));
}

// The deformer and the controller on the core groom, as their owners call them.
bool CoreDeformAndSkin(Frame& f) {
    YMavoFur& fur = *f.scene.fur;
    auto& ctrl = *f.scene.ctrl;
    fur.startUpdatingStrands();
    f.deformer->fur(fur);
    bool ok = f.deformer->deform();
    ctrl.setEnvelope(f.settings.envelope);
    ctrl.setDeformationProfile(f.settings.deformationProfile);
    ctrl.setRadialCompressionParams(f.settings.clingPower, f.settings.wetnessBias);
    ctrl.setGuidesRerootRatio(f.settings.guidesRerootRatio);
    ok = ctrl.updateBones(fur, 1.0f) && ok;
    ok = ctrl.applySkinning(fur) && ok;
    fur.stopUpdatingStrands(0x2);
    return ok;
}

// Every core call of the node's playback frame: re-rooting as the play stage asks for it (no
// snapshot, all strands, a copy for the deformers), the deformer and the controller, and the box
// the bounding-box stage reads.
bool CoreFrame(Frame& f) {
    YMavoFur& fur = *f.scene.fur;
    fur.rerootStrands(1.0f, false, false, true);
    const bool ok = CoreDeformAndSkin(f);
    benchmark::DoNotOptimize(fur.boundingBox());
    return ok;
}

// A new frame: the time moves, so the GC deformer node reads its 1,000 curves again, and the fur node
// evaluates.
void NodeFrame(Frame& f, MPlug& changed) {
    f.frameTime += 1.0;
    f.gcTime.setValue(MTime(f.frameTime, MTime::kFilm));
    changed.setValue(!changed.asBool());
    f.furNode->fur(true);
}

// The core calls of `run` on the core groom, once an iteration.
template <bool (*run)(Frame&)>
void BM_Core(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ready) return state.SkipWithError("scene not set up");
    mavobench::Threads threads(state.range(0));
    for (auto _ : state) {
        if (!run(f)) state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    Label(state, *f.scene.fur);
}

void BM_CoreDeformAndSkin(benchmark::State& state) {
    BM_Core<CoreDeformAndSkin>(state);
}

void BM_CoreFrame(benchmark::State& state) {
    BM_Core<CoreFrame>(state);
}

void BM_FurNodeFrame(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ready) return state.SkipWithError("scene not set up");
    mavobench::Threads threads(state.range(0));
    MPlug changed = MFnDependencyNode(f.node).findPlug("internalFurDataHasChanged", true);
    for (auto _ : state) {
        NodeFrame(f, changed);
        benchmark::ClobberMemory();
    }
    Label(state, *f.furNode->fur(false));
}

using mavobench::Median;

// The three in turn, each iteration timing one of each back to back, so that all three see the same
// load on the machine. Counters: the medians in milliseconds, and the medians of the node's time over
// each core time of the same iteration.
void BM_NodeAgainstCore(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ready) return state.SkipWithError("scene not set up");
    mavobench::Threads threads(state.range(0));
    MPlug changed = MFnDependencyNode(f.node).findPlug("internalFurDataHasChanged", true);
    using Clock = std::chrono::steady_clock;
    const auto timed = [](const auto& run) {
        const Clock::time_point start = Clock::now();
        run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> node, core, frame, overCore, overFrame;
    bool ok = true;
    for (auto _ : state) {
        const double c = timed([&] { ok = CoreDeformAndSkin(f) && ok; });
        const double w = timed([&] { ok = CoreFrame(f) && ok; });
        const double n = timed([&] { NodeFrame(f, changed); });
        state.SetIterationTime((c + w + n) / 1000.0);
        core.push_back(c);
        frame.push_back(w);
        node.push_back(n);
        overCore.push_back(n / c);
        overFrame.push_back(n / w);
    }
    if (!ok) state.SkipWithError("refused");
    state.counters["node_ms"] = Median(node);
    state.counters["deformSkin_ms"] = Median(core);
    state.counters["coreFrame_ms"] = Median(frame);
    state.counters["nodeOverDeformSkin"] = Median(overCore);
    state.counters["nodeOverCoreFrame"] = Median(overFrame);
    Label(state, *f.scene.fur);
}

BENCHMARK(BM_CoreDeformAndSkin)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoreFrame)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FurNodeFrame)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NodeAgainstCore)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

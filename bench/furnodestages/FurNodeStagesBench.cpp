// One playback frame of a fur node of 1,002,528 strands x 12 vertices driven by a guide-curve deformer
// and a surface skinning controller, through the node's staged update; and the same deformer and
// controller run directly on the core libraries, the floor the node's overhead is measured against.
// 1 and 16 threads.
#include <benchmark/benchmark.h>

#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <memory>
#include <vector>

#include "BenchThreads.h"
#include "SkinningScene.h"
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"
#include "YmMavoSkinningNodeRecord.h"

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

class DeformerSource : public MPxNode {
public:
    static void* creator() { return new DeformerSource; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        addAttribute(typed.create("deformer", "dfm", YmMavoDeformerData::id));
        return MStatus::kSuccess;
    }
};

class SkinningSource : public MPxNode {
public:
    static void* creator() { return new SkinningSource; }
    static MStatus initialize() {
        MFnNumericAttribute num;
        addAttribute(num.createAddr("skinningNode", "sn"));
        return MStatus::kSuccess;
    }
};

Yvec3<float> curvePoint(float x, float z, unsigned j, float bend) {
    const float h = float(j) / float(kCVs - 1);
    return Yvec3<float>(x + bend * h * h, 3.0f * h, z);
}

struct Frame {
    skintest::Scene scene{skintest::Kind::Surface, kPerSide};
    std::shared_ptr<YMavoGuideCurveDeformer> deformer = std::make_shared<YMavoGuideCurveDeformer>();
    YmMavoSkinningNodeSettings settings;
    YmMavoSkinningNodeRecord record;
    std::unique_ptr<mayasim::Session> session;
    MObject node;
    YmMavoFurNode* furNode = nullptr;
    bool ready = false;

    Frame() {
        // The guide curves rise from the two clump centres; every strand follows its clump's curve.
        const float centres[2][2] = {{2.5f, 4.0f}, {5.5f, 4.0f}};
        deformer->name() = "bench";
        deformer->fur(*scene.fur);
        deformer->smoothingRadius() = 0.0f;
        auto setCurves = [&](float bend) {
            for (int c = 0; c < 2; ++c) {
                YMavoGCDCurve& curve = deformer->gcdCurvesEdit()[c];
                curve.index() = c;
                curve.numCVs(kCVs);
                for (unsigned j = 0; j < kCVs; ++j)
                    curve.cv(YMavoGCD::kPose_Current, j) = curvePoint(centres[c][0], centres[c][1], j, bend);
            }
            deformer->currentPoseCurvesInFurSpace() = false;
        };
        setCurves(0.0f);
        if (!deformer->snapshot()) return;
        const std::vector<int> clumps(scene.clumpIds.begin(), scene.clumpIds.end());
        if (!deformer->clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, clumps)) return;
        deformer->discardUnboundGCDStrands();
        setCurves(0.5f);
        if (!scene.bind()) return;
        const std::vector<float> bent = scene.bentPoints(0.4f);
        scene.ctrl->updateAllControlCVs(bent.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
        record.controller = scene.ctrl.get();
        record.settings = &settings;

        session = std::make_unique<mayasim::Session>();
        const MString classification("drawdb/geometry/ymFurNode");
        if (!mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id, YmMavoDeformerData::creator) ||
            !mayasim::registerData("ymMavoClumpAttribute", YmMavoFurNode::clumpAttributeDataId, ClumpData::creator) ||
            !mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                   YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification) ||
            !mayasim::registerNode("benchDeformer", MTypeId(0x0007F201), DeformerSource::creator,
                                   DeformerSource::initialize) ||
            !mayasim::registerNode("benchSkinning", MTypeId(0x0007F202), SkinningSource::creator,
                                   SkinningSource::initialize))
            return;
        node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        furNode = YmMavoFurNode::furNode(node);
        if (!furNode || !YmMavoFurNode::CopyFurObjectToMayaNode(node, *scene.fur)) return;

        MObject gc = mayasim::createNode("benchDeformer");
        MFnPluginData fn;
        MObject data = fn.create(YmMavoDeformerData::id);
        auto* value = dynamic_cast<YmMavoDeformerData*>(fn.data());
        if (!value) return;
        value->deformer = deformer;
        value->isBound = true;
        value->mayaLive = true;
        MFnDependencyNode(gc).findPlug("deformer", true).setValue(data);
        MObject skin = mayasim::createNode("benchSkinning");
        MPlug address = MFnDependencyNode(skin).findPlug("skinningNode", true);
        MDataHandle handle = address.asMDataHandle();
        handle.setAddr(&record);
        address.setMDataHandle(handle);
        address.destructHandle(handle);
        const MFnDependencyNode fur(node);
        MDGModifier modifier;
        modifier.connect(MFnDependencyNode(gc).findPlug("deformer", true),
                         fur.findPlug("deformers", true).elementByLogicalIndex(0));
        modifier.connect(address, fur.findPlug("skinningNodes", true).elementByLogicalIndex(0));
        if (!modifier.doIt()) return;
        fur.findPlug("phase", true).setValue(static_cast<short>(1));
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

void BM_CoreDeformAndSkin(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ready) return state.SkipWithError("scene not set up");
    mavobench::Threads threads(state.range(0));
    YMavoFur& fur = *f.scene.fur;
    auto& ctrl = *f.scene.ctrl;
    for (auto _ : state) {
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
        if (!ok) state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    Label(state, fur);
}

void BM_FurNodeFrame(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.ready) return state.SkipWithError("scene not set up");
    mavobench::Threads threads(state.range(0));
    MPlug changed = MFnDependencyNode(f.node).findPlug("internalFurDataHasChanged", true);
    for (auto _ : state) {
        changed.setValue(!changed.asBool());
        f.furNode->fur(true);
        benchmark::ClobberMemory();
    }
    Label(state, *f.furNode->fur(false));
}

BENCHMARK(BM_CoreDeformAndSkin)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FurNodeFrame)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

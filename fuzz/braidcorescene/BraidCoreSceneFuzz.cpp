// Outside edits to a braid core node's scene as a Maya ASCII file holds it: curves connected to the
// node at their slots, with their braid properties, debris, deformer and wind-motion sets and the
// reference pose the locked topology reads back. The scene is built once through the braid commands
// and saved; each input edits its lines (numbers, array indices, whole lines), and the edited file is
// opened and every output of the node pulled. No edit may crash, hang or allocate without bound, and the
// node keeps a braid only for a slot its curve input holds.
//
// Input: records of two bytes naming the line (one of the scene's own attribute, node and connection
// lines), an edit byte, a byte picking the number or index on the line, and the edit's value: a number of the
// line replaced by a double or a 32-bit integer, an index in brackets replaced by a 32-bit value, the line
// dropped, doubled or cut short.
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ConnectBraidCurveCmd.h"
#include "ConnectBraidDebrisCmd.h"
#include "ConnectBraidDeformerCmd.h"
#include "ConnectBraidWindMotionNodeCmd.h"
#include "FuzzBraidScene.h"
#include "FuzzQuiet.h"
#include "FuzzSceneLines.h"
#include "FuzzSeeds.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidDebrisNode.h"
#include "MayaBraidDeformerNode.h"
#include "MayaBraidWindMotionNode.h"
#include "MayaMeshUtils.h"
#include "SerializeBraidAttrCmd.h"
#include "SetRefPoseCmd.h"
#include "core/BraidSet.h"

namespace {

// A step of the scene's making that fails is named before the target stops: the target would
// otherwise test a scene other than the one it describes.
void require(bool condition, const std::string& step) {
    if (condition) return;
    std::fprintf(stderr, "braid core scene: %s failed\n", step.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
}

void run(const std::string& mel) {
    require(bool(mayasim::executeMel(mel)), mel);
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

MPlug plugOf(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, true);
}

std::string scenePath() {
    return "/tmp/braidcorescene-fuzz." + std::to_string(getpid()) + ".ma";
}

using fuzzbraidscene::makeCurve;

// A grid of quads under the curves, fed to the scalp input with a mask that keeps every vertex.
void connectScalp(const MObject& core, int n) {
    MObject shape = fuzzbraidscene::makeScalp(n);
    const unsigned vertices = static_cast<unsigned>((n + 1) * (n + 1));
    MPlug mask;
    require(GetVertexClipMaskPlug(mask, shape), "the scalp mask");
    mask.setValue(MFnDoubleArrayData().create(MDoubleArray(vertices, 1.0)));
    MDGModifier mod;
    mod.connect(plugOf(shape, "worldMesh").elementByLogicalIndex(0), plugOf(core, "inScalpMesh"));
    mod.connect(mask, plugOf(core, "inScalpMeshClipMask"));
    mod.doIt();
}

struct NodeRow {
    const char* name;
    MTypeId (*id)();
    MCreatorFunction creator;
    MInitializeFunction initialize;
    const MString* classification;
};

struct CommandRow {
    const char* name;
    MCreatorFunction creator;
    MCreateSyntaxFunction syntax;
};

// The node types and commands the scene is made with (the connect commands serialise attributes).
const NodeRow kNodes[] = {
    {"ymBraidCore", MayaBraidCoreNode::getTypeId, MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
     &MayaBraidCoreNode::drawClassification},
    {"ymBraidDebris", MayaBraidDebrisNode::getTypeId, MayaBraidDebrisNode::creator,
     MayaBraidDebrisNode::initialize, nullptr},
    {"ymBraidDeformer", MayaBraidDeformerNode::getTypeId, MayaBraidDeformerNode::creator,
     MayaBraidDeformerNode::initialize, nullptr},
    {"ymBraidWindMotion", MayaBraidWindMotionNode::getTypeId, MayaBraidWindMotionNode::creator,
     MayaBraidWindMotionNode::initialize, nullptr},
};
const CommandRow kCommands[] = {
    {"ymMavoConnectCurveToBraid", ConnectBraidCurveCmd::Creator, ConnectBraidCurveCmd::GetSyntax},
    {"ymMavoConnectBraidDebrisToCurve", ConnectBraidDebrisCmd::Creator, ConnectBraidDebrisCmd::GetSyntax},
    {"ymMavoConnectBraidDeformer", ConnectBraidDeformerCmd::Creator, ConnectBraidDeformerCmd::GetSyntax},
    {"ymMavoConnectBraidWindMotionNode", ConnectBraidWindMotionNodeCmd::Creator,
     ConnectBraidWindMotionNodeCmd::GetSyntax},
    {"ymMavoSerializeBraidAttr", SerializeBraidAttrCmd::Creator, SerializeBraidAttrCmd::GetSyntax},
    {"ymMavoDeserializeBraidAttr", DeserializeBraidAttrCmd::Creator, DeserializeBraidAttrCmd::GetSyntax},
    {"ymMavoSetBraidRefPose", SetRefPoseCommand::Creator, SetRefPoseCommand::GetSyntax},
};

// The scene through the groomer's commands: three braids at slots 0 to 2, wind on two, debris on all,
// the reference pose taken and the topology locked, then a deformer on one; its text.
std::vector<std::string> buildScene() {
    for (const NodeRow& row : kNodes)
        require(mayasim::registerNode(row.name, row.id(), row.creator, row.initialize, MPxNode::kLocatorNode,
                                      row.classification),
                std::string("registering ") + row.name);
    for (const CommandRow& row : kCommands)
        require(mayasim::registerCommand(row.name, row.creator, row.syntax),
                std::string("registering ") + row.name);

    const MObject core = mayasim::createNode(MayaBraidCoreNode::typeName, "braidShape");
    require(!core.isNull(), "createNode ymBraidCore");
    connectScalp(core, 8);
    makeCurve("a", 6, 1.0, 0.4, 0.0);
    makeCurve("b", 6, 0.9, 0.3, 0.8);
    makeCurve("c", 5, 0.8, 0.2, -0.8);
    makeCurve("guide", 4, 1.6, 0.2, 0.0);
    auto* node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    fuzzbraidscene::wireBraids(run, [node] { node->checkAndUpdateBraids(); });

    const std::string path = scenePath();
    require(MFileIO::exportAll(MString(path.c_str()), "mayaAscii"), "saving the scene");
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    std::remove(path.c_str());
    return lines;
}

const fuzzscenelines::SceneLines& scene() {
    static const fuzzscenelines::SceneLines s = [] {
        fuzzscenelines::SceneLines out;
        out.lines = buildScene();
        // The scene's own nodes and connections, not the default nodes' values.
        check(fuzzscenelines::findEditable(out));
        return out;
    }();
    return s;
}

// The logical indices an array plug holds.
std::set<unsigned> heldIndices(MPlug array) {
    MIntArray indices;
    array.getExistingArrayAttributeIndices(indices);
    return std::set<unsigned>(indices.begin(), indices.end());
}

// True when the core node holds at least one braid after every output was pulled.
bool opensAndPulls(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return false;
    fuzzquiet::once();
    static mayasim::Session* session = [] {
        // One thread: the braids are small, and idle workers spinning between the steps would take
        // most of the run.
        omp_set_num_threads(1);
        return new mayasim::Session();
    }();
    (void)scene();
    static const bool cleanup = [] {
        // The scene goes before the host's own statics do, so the nodes' destructors still find a host.
        std::atexit([] { session->resetScene(); });
        return true;
    }();
    (void)cleanup;
    const std::vector<std::string> lines = fuzzscenelines::edited(scene(), data, size);
    const std::string path = scenePath();
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
    }
    MFileIO::newFile(true);
    // A line the host cannot run fails the open but leaves what the other lines made, as Maya
    // does: the node is pulled whenever it is there.
    MFileIO::open(MString(path.c_str()), nullptr, true);
    std::remove(path.c_str());
    bool braids = false;
    const MObject core = mayasim::findNode("braidShape");
    if (!core.isNull() && MFnDependencyNode(core).typeName() == MayaBraidCoreNode::typeName) {
        const MPlug inCurve = plugOf(core, "inCurve");
        auto* node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        // As a viewport's frame does: the scalp (with the locked topology read back), debris,
        // deformer and wind steps.
        node->checkAndUpdateBraids();
        const std::set<unsigned> slots = heldIndices(inCurve);
        for (unsigned b : slots) {
            plugOf(core, "outBraidCurves")
                .elementByLogicalIndex(b)
                .child(0)
                .elementByLogicalIndex(0)
                .asMObject();
            plugOf(core, "outBraidMeshes").elementByLogicalIndex(b).asMObject();
            plugOf(core, "outBoundingHulls").elementByLogicalIndex(b).asMObject();
            plugOf(core, "outBakedDebris")
                .elementByLogicalIndex(b)
                .child(0)
                .elementByLogicalIndex(0)
                .asMObject();
            plugOf(core, "outBraidFlyAwayGuides")
                .elementByLogicalIndex(b)
                .child(0)
                .elementByLogicalIndex(0)
                .asMObject();
        }
        const orvo::trelix::BraidSet& set = node->getAllBraids();
        for (unsigned b = 0; b < set.getNumBraids(); ++b)
            if (set.getBraid(b) != nullptr) {
                // A braid record only where the curve input holds an element.
                check(slots.count(b) == 1);
                braids = true;
            }
    }
    mayasim::clearMessages();
    return braids;
}

}  // namespace

MAVO_FUZZ_READER(opensAndPulls)

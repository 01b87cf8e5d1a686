// Outside words as a fur skinning node's stored bindings: the first byte picks the skinning mode, the rest
// are the 32-bit words a scene gives `serializedBindings`. Evaluating the node must restore them or refuse
// them with a message, never crash or read past them, and the node must still publish its record.
#include "YmMavoFurSkinningNode.h"
#include "FuzzSeeds.h"

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

void connectInto(const MObject& shape, const char* output, const MObject& skin, const char* input, unsigned index) {
    MDGModifier modifier;
    modifier.connect(plugOf(shape, output).elementByLogicalIndex(0), plugOf(skin, input).elementByLogicalIndex(index));
    modifier.doIt();
}

// A node with two guide curves (6 and 7 CVs) and one cube cage, as the seeds' headers describe them.
MObject makeNode() {
    MObject skin = mayasim::createNode(YmMavoFurSkinningNode::typeName, "skinShape");
    for (unsigned c = 0; c < 2; ++c) {
        MPointArray cvs;
        MDoubleArray knots;
        for (unsigned k = 0; k < 6 + c; ++k) {
            cvs.append(MPoint(double(c), double(k), 0.5 * k));
            knots.append(double(k));
        }
        MFnNurbsCurve fn;
        fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
        connectInto(fn.object(), "worldSpace", skin, "currentPoseNurbs", c);
    }
    MPointArray points;
    for (int i = 0; i < 8; ++i) points.append(MPoint(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    MIntArray counts, connects;
    for (const auto& f : faces) {
        counts.append(4);
        for (int v : f) connects.append(v);
    }
    MFnMesh mesh;
    mesh.create(8, 6, points, counts, connects, MObject::kNullObj);
    connectInto(mesh.object(), "worldMesh", skin, "currentPoseMeshes", 0);
    return skin;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 256 * 1024) return false;
    static mayasim::Session* session = [] {
        auto* s = new mayasim::Session();
        mayasim::registerNode(YmMavoFurSkinningNode::typeName, YmMavoFurSkinningNode::id,
                              YmMavoFurSkinningNode::creator, YmMavoFurSkinningNode::initialize, MPxNode::kLocatorNode);
        return s;
    }();
    const MObject skin = makeNode();
    plugOf(skin, "skinningMode").setValue(short(data[0] % 3));
    MIntArray words;
    for (std::size_t at = 1; at + 4 <= size; at += 4) {
        std::int32_t w;
        std::memcpy(&w, data + at, 4);
        words.append(w);
    }
    MFnIntArrayData fn;
    plugOf(skin, "serializedBindings").setValue(fn.create(words));
    MDataHandle handle = plugOf(skin, "skinningNode").asMDataHandle();
    if (YmMavoSkinningNodeRecord::liveRecord(handle.asAddr()) == nullptr) __builtin_trap();
    plugOf(skin, "skinningNode").destructHandle(handle);
    // Saving reads the bindings back from whatever the controller now holds.
    plugOf(skin, "serializedBindings").asMObject();
    plugOf(skin, "arch_controlCVs").asMObject();
    // Bindings the node refused it says so.
    const bool restored = mayasim::messageTexts(mayasim::MessageKind::Error).empty() &&
                          mayasim::messageTexts(mayasim::MessageKind::Warning).empty();
    session->resetScene();
    mayasim::clearMessages();
    return restored;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)

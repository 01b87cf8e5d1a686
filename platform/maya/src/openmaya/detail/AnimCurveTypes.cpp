// An animation curve keeps its keys in the element array keyTimeValue (a time and a value per key)
// with the tangent types of each key in keyTanInType and keyTanOutType at the same logical index,
// ordered by time. A time-input curve whose input is not connected reads the scene's time, as
// Maya's animation curves do; one whose input is connected reads its input.
//
// Evaluation: before the first key the first key's value, after the last the last's (constant
// infinity, the default); between two keys the earlier key's value where its out-tangent is
// stepped, otherwise the straight line between the two. The function set refuses the other
// tangent types, which this host does not evaluate.
#include "detail/AnimCurveTypes.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MTime.h>

#include <algorithm>
#include <vector>

#include "detail/BuiltinAttributes.h"
#include "detail/Graph.h"
#include "detail/HostPlugs.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

namespace {

using namespace builtin;
using N = MFnNumericData;

// MFnAnimCurve::kTangentStep.
constexpr short kStepTangent = 5;

struct Key {
    double seconds;
    double value;
    short out;
};

std::vector<Key> keysOf(const MObject& object) {
    MFnDependencyNode fn(object);
    MPlug ktv = fn.findPlug("keyTimeValue", false);
    MPlug outTypes = fn.findPlug("keyTanOutType", false);
    MIntArray indices;
    ktv.getExistingArrayAttributeIndices(indices);
    std::vector<Key> keys;
    for (unsigned int k = 0; k < indices.length(); ++k) {
        const MPlug element = ktv.elementByLogicalIndex(unsigned(indices[k]));
        keys.push_back({element.child(0).asMTime().as(MTime::kSeconds), element.child(1).asDouble(),
                        outTypes.elementByLogicalIndex(unsigned(indices[k])).asShort()});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.seconds < b.seconds; });
    return keys;
}

double evaluateAt(const std::vector<Key>& keys, double seconds) {
    if (keys.empty()) return 0.0;
    if (seconds <= keys.front().seconds) return keys.front().value;
    if (seconds >= keys.back().seconds) return keys.back().value;
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].seconds <= seconds) ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (a.out == kStepTangent || b.seconds == a.seconds) return a.value;
    const double u = (seconds - a.seconds) / (b.seconds - a.seconds);
    return a.value + u * (b.value - a.value);
}

MStatus animCurveCompute(NodeImpl& node, const MPlug& plug, MDataBlock&) {
    const PlugPath output = attrPath(node, "output");
    const PlugRef* ref = plugRef(plug);
    if (output.empty() || !ref || !(ref->path == output)) return MStatus::kUnknownParameter;
    const MObject object = node.object();
    MPlug input = MFnDependencyNode(object).findPlug("input", false);
    MTime time = input.asMTime();
    if (followsSceneTime(node))
        time = MFnDependencyNode(Graph::instance().time1()->object()).findPlug("outTime", false).asMTime();
    storeComputedNumber(node, output, evaluateAt(keysOf(object), time.as(MTime::kSeconds)));
    return MStatus::kSuccess;
}

}  // namespace

void registerAnimCurveTypes(NodeRegistry& r) {
    NodeTypePtr curve = r.addBuiltinType("animCurve", 0, "dependNode", MFn::kAnimCurve, true);
    Flags keys = arrayOf(Flags());
    r.addOwn(*curve,
             compound("keyTimeValue", "ktv",
                      {unit("keyTime", "kt", MFnUnitAttribute::kTime, 0), numeric("keyValue", "kv", N::kDouble, 0)},
                      keys));
    r.addOwn(*curve, numeric("keyTanInType", "kit", N::kShort, 0, keys));
    r.addOwn(*curve, numeric("keyTanOutType", "kot", N::kShort, 0, keys));

    NodeTypePtr tu = r.addBuiltinType("animCurveTU", fourCC("TCTU"), "animCurve", MFn::kAnimCurveTimeToUnitless, false);
    r.addOwn(*tu, unit("input", "i", MFnUnitAttribute::kTime, 0));
    r.addOwn(*tu, numeric("output", "o", N::kDouble, 0, output()));
    tu->defaultName = "animCurveTU";
    for (const char* source : {"keyTimeValue", "keyTime", "keyValue", "keyTanInType", "keyTanOutType", "input"}) {
        const AttrPtr from = r.builtinAttribute("animCurveTU", source);
        const AttrPtr to = r.builtinAttribute("animCurveTU", "output");
        if (from && to) tu->affects.emplace_back(from.get(), to.get());
    }
    tu->builtinCompute = animCurveCompute;
}

bool followsSceneTime(NodeImpl& node) {
    if (node.apiType() != MFn::kAnimCurveTimeToUnitless) return false;
    return !MFnDependencyNode(node.object()).findPlug("input", false).isDestination();
}

void dirtyTimeDrivenCurves() {
    Graph& graph = Graph::instance();
    const std::vector<NodePtr> nodes = graph.nodes();
    for (const NodePtr& n : nodes) {
        if (!n || !n->exists() || !followsSceneTime(*n)) continue;
        const PlugPath output = attrPath(*n, "output");
        if (!output.empty()) graph.markDirty(*n, output);
    }
}

}  // namespace MayaInternal

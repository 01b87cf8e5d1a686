#include "StandInNodes.h"

#include "YMavoFur.h"
#include "YmMavoFurNode.h"

#include <mayasim/Session.h>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>

#include <string>

namespace standin {

int& guideCurveDeformerUpdates() {
    static int count = 0;
    return count;
}

namespace {

MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    return fn.create(longName, shortName, type, value);
}

[[maybe_unused]] MObject typed(const char* longName, const char* shortName, MFnData::Type type) {
    MFnTypedAttribute fn;
    return fn.create(longName, shortName, type);
}

// An output that its node computes, never stored.
MObject computedOutput(const char* longName, const char* shortName) {
    MFnNumericAttribute fn;
    MObject a = fn.create(longName, shortName, MFnNumericData::kBoolean, 0.0);
    fn.setWritable(false);
    fn.setStorable(false);
    return a;
}

}  // namespace

MObject GuideCurveDeformerNode::triggerUpdate, GuideCurveDeformerNode::update, GuideCurveDeformerNode::prmanLive;

void* GuideCurveDeformerNode::creator() { return new GuideCurveDeformerNode; }

MStatus GuideCurveDeformerNode::initialize() {
    triggerUpdate = numeric("triggerUpdate", "tu", MFnNumericData::kBoolean, 0.0);
    update = computedOutput("update", "upd");
    prmanLive = numeric("prmanLive", "pl", MFnNumericData::kBoolean, 1.0);
    for (MObject* a : {&triggerUpdate, &update, &prmanLive}) addAttribute(*a);
    attributeAffects(triggerUpdate, update);
    return MStatus::kSuccess;
}

MStatus GuideCurveDeformerNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != update) return MStatus::kUnknownParameter;
    // Only a request from the fur node makes the node deform; other pulls leave it be.
    if (updateRequested()) ++guideCurveDeformerUpdates();
    ++pulls;
    block.outputValue(update).set(true);
    block.setClean(plug);
    return MStatus::kSuccess;
}

MStatus registerNodeTypes() {
    struct Type {
        const MString& name;
        const MTypeId& id;
        MCreatorFunction creator;
        MInitializeFunction initialize;
    };
    const Type types[] = {
        {YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id, YmMavoStrandSelectNode::creator,
         YmMavoStrandSelectNode::initialize},
        {YmMavoGuideCurveDeformerNode::typeName, YmMavoGuideCurveDeformerNode::id, GuideCurveDeformerNode::creator,
         GuideCurveDeformerNode::initialize}};
    for (const Type& t : types) {
        const MStatus status = mayasim::registerNode(t.name, t.id, t.creator, t.initialize, MPxNode::kLocatorNode);
        if (!status) return status;
    }
    guideCurveDeformerUpdates() = 0;
    return MStatus::kSuccess;
}

template <class T>
T* userNodeOf(const MObject& node) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    return status ? dynamic_cast<T*>(fn.userNode()) : nullptr;
}

template GuideCurveDeformerNode* userNodeOf<GuideCurveDeformerNode>(const MObject&);

}  // namespace standin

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
#include <maya/MRampAttribute.h>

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

MObject typed(const char* longName, const char* shortName, MFnData::Type type) {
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

MObject StrandSelectNode::applySelection, StrandSelectNode::selectedStrands, StrandSelectNode::update;

void* StrandSelectNode::creator() { return new StrandSelectNode; }

MStatus StrandSelectNode::initialize() {
    applySelection = numeric("applySelection", "asl", MFnNumericData::kBoolean, 0.0);
    selectedStrands = typed("selectedStrands", "ss", MFnData::kIntArray);
    update = numeric("update", "upd", MFnNumericData::kBoolean, 0.0);
    for (MObject* a : {&applySelection, &selectedStrands, &update}) addAttribute(*a);
    return MStatus::kSuccess;
}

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

MObject DebrisNode::toFurNode;

void* DebrisNode::creator() { return new DebrisNode; }

MStatus DebrisNode::initialize() {
    toFurNode = computedOutput("toFurNode", "tfn");
    addAttribute(toFurNode);
    // Not an attribute of the real node: touching it makes `toFurNode` dirty again.
    MObject trigger = numeric("triggerUpdate", "tu", MFnNumericData::kBoolean, 0.0);
    addAttribute(trigger);
    attributeAffects(trigger, toFurNode);
    addAttribute(numeric("deformationStyle", "dst", MFnNumericData::kShort, 2.0));
    addAttribute(numeric("mode", "mo", MFnNumericData::kInt, 1.0));
    addAttribute(numeric("instancingOn", "ion", MFnNumericData::kBoolean, 1.0));
    addAttribute(typed("objDirectoryPath", "odp", MFnData::kString));
    addAttribute(numeric("seed", "sd", MFnNumericData::kInt, 0.0));
    struct Range {
        const char* name;
        double low, high;
    };
    const Range ranges[] = {{"yPosition", 0.5, 1.0}, {"xRotation", 0.0, 0.0}, {"yRotation", 0.0, 0.0},
                            {"zRotation", 0.0, 0.0}, {"scale", 1.0, 1.0},     {"xScale", 1.0, 1.0},
                            {"yScale", 1.0, 1.0},    {"zScale", 1.0, 1.0}};
    for (const Range& r : ranges) {
        const std::string low = std::string(r.name) + "Low", high = std::string(r.name) + "High";
        addAttribute(numeric(low.c_str(), (low + "_s").c_str(), MFnNumericData::kFloat, r.low));
        addAttribute(numeric(high.c_str(), (high + "_s").c_str(), MFnNumericData::kFloat, r.high));
    }
    addAttribute(numeric("renderDensity", "rde", MFnNumericData::kFloat, 1.0));
    addAttribute(numeric("renderOutputStrandPrimvars", "rosp", MFnNumericData::kBoolean, 0.0));
    addAttribute(numeric("renderOutputInstancePrimvars", "roip", MFnNumericData::kBoolean, 0.0));
    addAttribute(numeric("renderOutputMeshPrimvars", "romp", MFnNumericData::kBoolean, 1.0));
    addAttribute(numeric("renderOutputGTOChannelPrimvars", "rogp", MFnNumericData::kBoolean, 1.0));
    addAttribute(typed("renderOutputGTOChannelPrimvarNames", "rogn", MFnData::kString));
    addAttribute(numeric("useLocalRotations", "ulr", MFnNumericData::kBoolean, 1.0));
    addAttribute(MRampAttribute::createCurveRamp("scaleWeights", "scw"));
    return MStatus::kSuccess;
}

MStatus DebrisNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != toFurNode) return MStatus::kUnknownParameter;
    ++pulls;
    block.outputValue(toFurNode).set(true);
    block.setClean(plug);
    return MStatus::kSuccess;
}

bool DebrisNode::linkToFurNode(YmMavoFurNode* furNode) {
    if (furNode == nullptr) return false;
    unlinkFromFurNode();
    linked = furNode;
    debris = furNode->fur(false)->createDebris();
    ++links;
    return debris != nullptr;
}

bool DebrisNode::unlinkFromFurNode() {
    // The groom ignores a debris object that is no longer its own.
    if (linked != nullptr && debris != nullptr) linked->fur(false)->removeDebris(debris);
    if (linked != nullptr) ++unlinks;
    linked = nullptr;
    debris = nullptr;
    return true;
}

std::vector<int> DebrisNode::allStrandIndices() {
    MPlug(thisMObject(), toFurNode).asBool();
    return strandIndices;
}

MStatus registerNodeTypes() {
    struct Type {
        const MString& name;
        const MTypeId& id;
        MCreatorFunction creator;
        MInitializeFunction initialize;
    };
    const Type types[] = {
        {YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id, StrandSelectNode::creator,
         StrandSelectNode::initialize},
        {YmMavoGuideCurveDeformerNode::typeName, YmMavoGuideCurveDeformerNode::id, GuideCurveDeformerNode::creator,
         GuideCurveDeformerNode::initialize},
        {YmMavoDebrisNode::typeName, YmMavoDebrisNode::id, DebrisNode::creator, DebrisNode::initialize}};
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

template StrandSelectNode* userNodeOf<StrandSelectNode>(const MObject&);
template GuideCurveDeformerNode* userNodeOf<GuideCurveDeformerNode>(const MObject&);
template DebrisNode* userNodeOf<DebrisNode>(const MObject&);

}  // namespace standin

#include <maya/MPxNode.h>

#include "detail/Access.h"
#include "detail/Graph.h"
#include "detail/NodeAccess.h"
#include "detail/NodeRegistry.h"
#include "detail/PluginRegistry.h"

using namespace MayaInternal;

MObject MPxNode::message;
MObject MPxNode::isHistoricallyInteresting;
MObject MPxNode::caching;
MObject MPxNode::state;
MObject MPxNode::frozen;

namespace {

// The built-in attributes every plug-in node inherits, bound when the library loads.
struct BindStatics {
    BindStatics() {
        const NodeRegistry& r = NodeRegistry::instance();
        MPxNode::message = MayaInternal::ApiAccess::object(r.builtinAttribute("dependNode", "message"));
        MPxNode::isHistoricallyInteresting =
            MayaInternal::ApiAccess::object(r.builtinAttribute("dependNode", "isHistoricallyInteresting"));
        MPxNode::caching = MayaInternal::ApiAccess::object(r.builtinAttribute("dependNode", "caching"));
        MPxNode::state = MayaInternal::ApiAccess::object(r.builtinAttribute("dependNode", "nodeState"));
        MPxNode::frozen = MayaInternal::ApiAccess::object(r.builtinAttribute("dependNode", "frozen"));
    }
} bindStatics;

}  // namespace

// The loader must know which plug-in node objects exist before it closes a plug-in's code.
MPxNode::MPxNode() {
    PluginRegistry::instance().nodeConstructed(this);
}
MPxNode::~MPxNode() {
    PluginRegistry::instance().nodeDestroyed(this);
}

void MPxNode::postConstructor() {}
MStatus MPxNode::compute(const MPlug&, MDataBlock&) {
    return MStatus::kUnknownParameter;
}
bool MPxNode::getInternalValue(const MPlug&, MDataHandle&) {
    return false;
}
bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) {
    return false;
}
int MPxNode::internalArrayCount(const MPlug&) const {
    return -1;
}
void MPxNode::copyInternalData(MPxNode*) {}

MStatus MPxNode::legalConnection(const MPlug&, const MPlug&, bool, bool&) const {
    return MStatus::kUnknownParameter;
}

MStatus MPxNode::legalDisconnection(const MPlug&, const MPlug&, bool, bool&) const {
    return MStatus::kUnknownParameter;
}

MStatus MPxNode::connectionMade(const MPlug&, const MPlug&, bool) {
    return MStatus::kUnknownParameter;
}
MStatus MPxNode::connectionBroken(const MPlug&, const MPlug&, bool) {
    return MStatus::kUnknownParameter;
}
MStatus MPxNode::setDependentsDirty(const MPlug&, MPlugArray&) {
    return MStatus::kSuccess;
}
MStatus MPxNode::preEvaluation(const MDGContext&, const MEvaluationNode&) {
    return MStatus::kSuccess;
}
MStatus MPxNode::postEvaluation(const MDGContext&, const MEvaluationNode&, PostEvaluationType) {
    return MStatus::kSuccess;
}
MStatus MPxNode::shouldSave(const MPlug&, bool&) {
    return MStatus::kUnknownParameter;
}
MPxNode::Type MPxNode::type() const {
    return kDependNode;
}
bool MPxNode::isAbstractClass() const {
    return false;
}
MPxNode::SchedulingType MPxNode::schedulingType() const {
    return kDefaultScheduling;
}
bool MPxNode::isPassiveOutput(const MPlug&) const {
    return false;
}

MTypeId MPxNode::typeId() const {
    return fNode ? fNode->type->id : MTypeId();
}
MString MPxNode::typeName() const {
    return fNode ? MString(fNode->type->name.c_str()) : MString();
}
MString MPxNode::name() const {
    return fNode ? MString(fNode->name.c_str()) : MString();
}
MObject MPxNode::thisMObject() const {
    return fNode ? fNode->object() : MObject();
}
MDataBlock MPxNode::forceCache() {
    return MDataBlock(fNode);
}

MStatus MPxNode::setExistWithoutInConnections(bool flag) {
    fExistWithoutIn = flag;
    return MStatus::kSuccess;
}

bool MPxNode::existWithoutInConnections(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fExistWithoutIn;
}

MStatus MPxNode::setExistWithoutOutConnections(bool flag) {
    fExistWithoutOut = flag;
    return MStatus::kSuccess;
}

bool MPxNode::existWithoutOutConnections(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fExistWithoutOut;
}

MStatus MPxNode::setDoNotWrite(bool flag) {
    fDoNotWrite = flag;
    return MStatus::kSuccess;
}

bool MPxNode::doNotWrite(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fDoNotWrite;
}

MStatus MPxNode::addAttribute(const MObject& attribute) {
    NodeType* type = NodeRegistry::instance().initializing();
    AttrPtr attr = attributeOf(attribute);
    if (!type || !attr) return MStatus::kFailure;
    return NodeRegistry::instance().addOwn(*type, attr);
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    NodeType* type = NodeRegistry::instance().initializing();
    AttrPtr from = attributeOf(whenChanges);
    AttrPtr to = attributeOf(isAffected);
    if (!type || !from || !to) return MStatus::kFailure;
    bool haveFrom = false, haveTo = false;
    for (const AttrPtr& a : type->attributeList()) {
        haveFrom = haveFrom || a == from;
        haveTo = haveTo || a == to;
    }
    if (!haveFrom || !haveTo) return MStatus::kInvalidParameter;
    // A new dependency can make an absent level dirty.
    noteLevelChange();
    type->affects.emplace_back(from.get(), to.get());
    return MStatus::kSuccess;
}

MStatus MPxNode::inheritAttributesFrom(const MString&) {
    return MStatus::kNotImplemented;
}

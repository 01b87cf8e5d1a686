#include <maya/MEvaluationManager.h>
#include <maya/MEvaluationNode.h>
#include <maya/MEvaluationNodeIterator.h>
#include <maya/MFnAttribute.h>

#include "detail/EvaluationNode.h"
#include "detail/Graph.h"

using namespace MayaInternal;

namespace {

const MPlug* findDirty(const EvaluationNodeData* data, const MObject& attribute) {
    if (!data) return nullptr;
    for (const MPlug& p : data->dirty)
        if (p.attribute() == attribute) return &p;
    return nullptr;
}

}  // namespace

bool MEvaluationManager::graphConstructionActive() {
    return Graph::instance().graphConstruction;
}

MEvaluationNode::MEvaluationNode(std::shared_ptr<const EvaluationNodeData> data) : fData(std::move(data)) {}
MEvaluationNode::MEvaluationNode(const MEvaluationNode& evalNode) = default;
MEvaluationNode::~MEvaluationNode() = default;

MEvaluationNodeIterator MEvaluationNode::iterator(MStatus* ReturnStatus) const {
    return MEvaluationNodeIterator(*this, ReturnStatus);
}

bool MEvaluationNode::dirtyPlugExists(const MObject& attribute, MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = attribute.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return findDirty(fData.get(), attribute) != nullptr;
}

MPlug MEvaluationNode::dirtyPlug(const MObject& attribute, MStatus* ReturnStatus) const {
    const MPlug* p = findDirty(fData.get(), attribute);
    if (ReturnStatus) *ReturnStatus = p ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return p ? *p : MPlug();
}

MObject MEvaluationNode::dependencyNode(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fData ? MStatus::kSuccess : MStatus::kFailure;
    return fData ? fData->node : MObject();
}

const char* MEvaluationNode::className() {
    return "MEvaluationNode";
}

MEvaluationNodeIterator::MEvaluationNodeIterator(const MEvaluationNode& node, MStatus* ReturnStatus)
    : fData(node.fData) {
    if (ReturnStatus) *ReturnStatus = fData ? MStatus::kSuccess : MStatus::kFailure;
}
MEvaluationNodeIterator::MEvaluationNodeIterator(const MEvaluationNodeIterator& it) = default;
MEvaluationNodeIterator::~MEvaluationNodeIterator() = default;

MEvaluationNodeIterator& MEvaluationNodeIterator::operator=(MEvaluationNodeIterator& it) {
    fData = it.fData;
    fAt = it.fAt;
    return *this;
}

MPlug MEvaluationNodeIterator::plug() {
    return isDone() ? MPlug() : fData->dirty[fAt];
}

bool MEvaluationNodeIterator::isDone() const {
    return !fData || fAt >= fData->dirty.size();
}

void MEvaluationNodeIterator::next() {
    if (!isDone()) ++fAt;
}

void MEvaluationNodeIterator::reset() {
    fAt = 0;
}

const char* MEvaluationNodeIterator::className() {
    return "MEvaluationNodeIterator";
}

#include "YmMavoFnDebrisNode.h"

#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoStrand.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoFurNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

YmMavoFnDebrisNode::YmMavoFnDebrisNode(MObject& node, MStatus* status) {
    const MStatus result = setObject(node);
    if (status) *status = result;
}

MStatus YmMavoFnDebrisNode::setObject(MObject& node) {
    m_object = MObject::kNullObj;
    m_node = nullptr;
    if (node.isNull()) return MStatus::kFailure;
    MStatus attached;
    const MFnDependencyNode fn(node, &attached);
    // The type id is checked before the user object is cast: another plug-in's node is never taken
    // for a debris node.
    if (!attached || fn.typeId() != YmMavoDebrisNode::id) return MStatus::kFailure;
    m_node = dynamic_cast<YmMavoDebrisNode*>(fn.userNode());
    if (m_node == nullptr) return MStatus::kFailure;
    m_object = node;
    return MStatus::kSuccess;
}

MStatus YmMavoFnDebrisNode::setObject(const MObject&) { return MStatus::kFailure; }

MObject YmMavoFnDebrisNode::object(MStatus* status) const {
    if (status) *status = m_object.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return m_object;
}

YmMavoFurNode* YmMavoFnDebrisNode::furNode() const { return m_node != nullptr ? m_node->furNode() : nullptr; }

int YmMavoFnDebrisNode::numDebrisInstancesOnStrand(int strand) const {
    return m_node != nullptr ? m_node->numDebrisInstancesOnStrand(strand) : 0;
}

unsigned int YmMavoFnDebrisNode::numDebrisInstancesOnAllStrands() const {
    return m_node != nullptr ? static_cast<unsigned int>(m_node->numDebrisInstancesOnAllStrands()) : 0u;
}

int YmMavoFnDebrisNode::numRenderableDebrisInstances() const {
    return m_node != nullptr ? m_node->numRenderableDebrisInstances() : 0;
}

bool YmMavoFnDebrisNode::manualEditsOK() const { return m_node != nullptr && m_node->manualEditsOK(); }

MStatus YmMavoFnDebrisNode::reset() {
    if (m_node == nullptr) return MStatus::kFailure;
    MPlug(m_object, YmMavoDebrisNode::ia_reset).setBool(true);
    return MStatus::kSuccess;
}

MStatus YmMavoFnDebrisNode::clearManualEdits() {
    if (m_object.isNull() || m_node == nullptr) return MStatus::kFailure;
    MFnIntArrayData data;
    const MObject empty = data.create(MIntArray());
    MPlug(m_object, YmMavoDebrisNode::ca_manualEdits_addStrandIDs).setMObject(empty);
    MPlug(m_object, YmMavoDebrisNode::ca_manualEdits_removeStrandIDs).setMObject(empty);
    MPlug(m_object, YmMavoDebrisNode::ia_reset).setBool(true);
    return MStatus::kSuccess;
}

MStatus YmMavoFnDebrisNode::clearPeltMeshStrandUVs() {
    if (m_node == nullptr) return MStatus::kFailure;
    MFnPointArrayData data;
    MPlug(m_object, YmMavoDebrisNode::ia_peltMeshStrandUVs_DEPRECATED).setMObject(data.create(MPointArray()));
    MPlug(m_object, YmMavoDebrisNode::ia_reset).setBool(true);
    return MStatus::kSuccess;
}

MObject YmMavoFnDebrisNode::getPeltMesh() const {
    if (m_node == nullptr) return MObject::kNullObj;
    MPlugArray sources;
    MPlug(m_object, YmMavoDebrisNode::ia_fromPeltMesh).connectedTo(sources, true, false);
    if (sources.length() == 0) return MObject::kNullObj;
    return sources[0].asMObject();
}

void YmMavoFnDebrisNode::getPeltStrandIds(MIntArray& ids) const {
    ids.clear();
    const MObject mesh = getPeltMesh();
    if (mesh.isNull() || m_node == nullptr || m_node->furNode() == nullptr) return;
    YMavoFur* fur = m_node->furNode()->fur(false);
    if (fur == nullptr) return;
    if (fur->owner() != nullptr) fur->owner()->ownerUpdate();
    MStatus status;
    for (MItMeshPolygon it(mesh, &status); status && !it.isDone(); it.next()) {
        MStatus centre;
        const MPoint c = it.center(MSpace::kObject, &centre);
        if (!centre) continue;
        YMavoStrand* strand = nullptr;
        const Yvec3<float> p(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
        if (fur->nearestStrandWorld(p, strand, YMavoSelectEnabledStrands) && strand != nullptr)
            ids.append(static_cast<int>(strand->index()));
    }
}

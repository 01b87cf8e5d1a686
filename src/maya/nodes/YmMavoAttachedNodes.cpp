#include "YmMavoAttachedNodes.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

const MString YmMavoGuideCurveDeformerNode::typeName("ymMavoGuideCurveDeformerNode");
const MTypeId YmMavoGuideCurveDeformerNode::id(0x1157, 19);
const MString YmMavoDebrisNode::typeName("ymMavoDebrisNode");
const MTypeId YmMavoDebrisNode::id(0x1157, 17);
const MString YmMavoStrandSelectNode::typeName("ymMavoStrandSelectNode");
const MTypeId YmMavoStrandSelectNode::id(0x1157, 2);
const MString YmMavoFurSkinningNodeType::typeName("ymMavoFurSkinningNode");
const MTypeId YmMavoFurSkinningNodeType::id(0x12CF, 155);

MStatus YmMavoGuideCurveDeformerNode::computeUpdate(MObject node, bool trigger) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    if (!status) return status;
    // The type id is checked before the user object is cast: another plug-in's node is never taken
    // for a deformer node.
    auto* self = fn.typeId() == id ? dynamic_cast<YmMavoGuideCurveDeformerNode*>(fn.userNode()) : nullptr;
    if (self == nullptr) return MStatus::kInvalidParameter;
    struct Request {
        bool& flag;
        ~Request() { flag = false; }
    } request{self->mUpdateRequested};
    self->mUpdateRequested = true;
    if (trigger) {
        MPlug triggerPlug = fn.findPlug("triggerUpdate", true, &status);
        if (status) status = triggerPlug.setValue(true);
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoAttachedNodes", __LINE__);
    }
    const MPlug update = fn.findPlug("update", true, &status);
    if (!status) return status;
    update.asBool(&status);
    return status;
}

YmMavoFnDebrisNode::YmMavoFnDebrisNode(MObject& node, MStatus* status) {
    MStatus result = MStatus::kFailure;
    if (!node.isNull()) {
        MStatus attached;
        const MFnDependencyNode fn(node, &attached);
        // The type id is checked before the user object is cast: another plug-in's node is never
        // taken for a debris node.
        if (attached && fn.typeId() == YmMavoDebrisNode::id) {
            m_node = dynamic_cast<YmMavoDebrisNode*>(fn.userNode());
            if (m_node != nullptr) result = MStatus::kSuccess;
        }
    }
    if (status) *status = result;
}

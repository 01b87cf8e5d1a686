#include "YmMavoAttachedNodes.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

const MString YmMavoDebrisNode::typeName("ymMavoDebrisNode");
const MTypeId YmMavoDebrisNode::id(0x1157, 17);
const MString YmMavoStrandSelectNode::typeName("ymMavoStrandSelectNode");
const MTypeId YmMavoStrandSelectNode::id(0x1157, 2);
const MString YmMavoFurSkinningNodeType::typeName("ymMavoFurSkinningNode");
const MTypeId YmMavoFurSkinningNodeType::id(0x12CF, 155);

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

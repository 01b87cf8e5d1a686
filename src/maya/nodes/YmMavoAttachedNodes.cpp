#include "YmMavoAttachedNodes.h"

const MString YmMavoStrandSelectNode::typeName("ymMavoStrandSelectNode");
const MTypeId YmMavoStrandSelectNode::id(0x1157, 2);
const MString YmMavoFurSkinningNodeType::typeName("ymMavoFurSkinningNode");
const MTypeId YmMavoFurSkinningNodeType::id(0x12CF, 155);


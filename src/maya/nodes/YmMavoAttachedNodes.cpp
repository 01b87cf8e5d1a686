/*
 * Defines the type name and id: 155 is 0x9B, hence 0x12CF9B.
 */
#include "YmMavoAttachedNodes.h"

const MString YmMavoFurSkinningNodeType::typeName("ymMavoFurSkinningNode");
const MTypeId YmMavoFurSkinningNodeType::id(0x12CF, 155);


#include "wrapSkinning.h"

#include "schema/skinningNode.h"

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdSkinningNode;

MAVOUSD_PY_WRAP_SKINNING(MavoUsdSkinningNode, "SkinningNode", )

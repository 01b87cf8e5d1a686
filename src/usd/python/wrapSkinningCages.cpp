// SkinningCages: bound, but the module entry does not register it.
#include "wrapSkinning.h"

#include "schema/skinningCages.h"

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdSkinningCages;

MAVOUSD_PY_WRAP_SKINNING(MavoUsdSkinningCages, "SkinningCages",
                         .MAVOUSD_PY_ATTR(jentra::MavoUsdSkinningCages, GuidePrimFaceCounts, IntArray))

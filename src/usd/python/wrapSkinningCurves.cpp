#include "wrapSkinning.h"

#include "schema/skinningCurves.h"

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdSkinningCurves;

MAVOUSD_PY_WRAP_SKINNING(MavoUsdSkinningCurves, "SkinningCurves",
                         .MAVOUSD_PY_ATTR(jentra::MavoUsdSkinningCurves, Degree, Int))

// SkinningSurfaces: bound, but the module entry does not register it.
#include "wrapSkinning.h"

#include "schema/skinningSurfaces.h"

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdSkinningSurfaces;

MAVOUSD_PY_WRAP_SKINNING(MavoUsdSkinningSurfaces, "SkinningSurfaces",
                         .MAVOUSD_PY_ATTR(jentra::MavoUsdSkinningSurfaces, GuidePrimFaceCounts, IntArray))

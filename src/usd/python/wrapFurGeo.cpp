// FurGeo: bound, but the module entry does not register it.
#include "schemaBinding.h"

#include "schema/furGeo.h"

#include "pxr/usd/usdGeom/mesh.h"

PXR_NAMESPACE_USING_DIRECTIVE

using jentra::MavoUsdFurGeo;

void wrapMavoUsdFurGeo() {
    auto cls = mavoUsdPython::DefineSchemaClass<MavoUsdFurGeo, UsdGeomMesh>("FurGeo");
    mavoUsdPython::AddTypedStatics<MavoUsdFurGeo>(cls);
    cls.MAVOUSD_PY_REPR(MavoUsdFurGeo, "MavoUsd.FurGeo(%s)");
}

#include "procedural/MavoFurGeoQuery.h"

#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

MavoFurGeoQuery::MavoFurGeoQuery(const UsdGeomPointBased& geo)
    : pointsQuery(geo.GetPointsAttr()), xformQuery(geo.GetPrim()) {}

void MavoFurGeoCache::InitializeFurGeoCache(const jentra::MavoUsdFurNode& furNode) {
    furGeoQuery.reset();
    furGeoPath = SdfPath();
    const UsdRelationship rel = furNode.GetFurGeoRel();
    SdfPathVector targets;
    UsdPrim prim;
    // Only the first target counts: a fur node grows on one surface.
    if (rel && rel.GetForwardedTargets(&targets) && !targets.empty())
        prim = rel.GetStage()->GetPrimAtPath(targets[0]);
    if (!prim.IsValid()) return;
    furGeoQuery.reset(new MavoFurGeoQuery(UsdGeomPointBased(prim)));
    furGeoPath = prim.GetPath();
}

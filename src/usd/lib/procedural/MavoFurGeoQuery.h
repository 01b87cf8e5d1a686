#ifndef MAVOUSD_MAVOFURGEOQUERY_H
#define MAVOUSD_MAVOFURGEOQUERY_H

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usdGeom/pointBased.h>

#include <memory>
#include <vector>

#include "procedural/MavoXformQuery.h"

namespace jentra {
class MavoUsdFurNode;
}

/// The reusable reader of one point-based mesh prim (the growth surface or an intersector): its
/// points query and its transform query stack, both open to the owner, which may replace either
/// one after an edit of the prim. An invalid prim gives a query whose points never read and whose
/// world transform is the identity.
class MavoFurGeoQuery {
public:
    explicit MavoFurGeoQuery(const PXR_NS::UsdGeomPointBased& geo);

    /// The points at `time`; false when none can be read.
    bool getPoints(PXR_NS::VtArray<PXR_NS::GfVec3f>& points, PXR_NS::UsdTimeCode time) const {
        return pointsQuery.Get(&points, time);
    }
    bool pointsMightBeTimeVarying() const { return pointsQuery.ValueMightBeTimeVarying(); }
    bool getWorldXform(PXR_NS::GfMatrix4d& out, PXR_NS::UsdTimeCode time) const {
        return xformQuery.getWorldXform(out, time);
    }
    bool xformMightBeTimeVarying() const { return xformQuery.mightBeTimeVarying(); }

    PXR_NS::UsdAttributeQuery pointsQuery;
    MavoXformQuery xformQuery;
};

/// The growth surface of a fur node: the query of the first forwarded target of its
/// `mavoFur:furGeo` relationship (none when that prim is missing or invalid) and the target's path.
class MavoFurGeoCache {
public:
    MavoFurGeoCache() = default;
    explicit MavoFurGeoCache(const jentra::MavoUsdFurNode& furNode) { InitializeFurGeoCache(furNode); }

    void InitializeFurGeoCache(const jentra::MavoUsdFurNode& furNode);

    std::unique_ptr<MavoFurGeoQuery> furGeoQuery;
    PXR_NS::SdfPath furGeoPath;
};

#endif

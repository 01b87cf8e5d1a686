#ifndef PXR_USD_USD_GEOM_XFORM_CACHE_H
#define PXR_USD_USD_GEOM_XFORM_CACHE_H

#include "pxr/pxr.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/timeCode.h"
#include "pxr/usd/usdGeom/api.h"

#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE

/// Local-to-world transforms of prims at one time, each computed once until the time changes
/// or the cache is cleared. Not for use from several threads at once.
class UsdGeomXformCache {
public:
    USDGEOM_API explicit UsdGeomXformCache(const UsdTimeCode time = UsdTimeCode::Default());

    USDGEOM_API GfMatrix4d GetLocalToWorldTransform(const UsdPrim &prim);
    USDGEOM_API GfMatrix4d GetParentToWorldTransform(const UsdPrim &prim);

    /// A new time drops what was computed for the old one.
    USDGEOM_API void SetTime(UsdTimeCode time);
    UsdTimeCode GetTime() { return _time; }
    USDGEOM_API void Clear();

private:
    UsdTimeCode _time;
    std::unordered_map<SdfPath, GfMatrix4d, SdfPath::Hash> _ctm;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

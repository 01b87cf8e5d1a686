// Cached local-to-world transforms.
#include "pxr/usd/usdGeom/xformCache.h"
#include "pxr/usd/usdGeom/imageable.h"

PXR_NAMESPACE_OPEN_SCOPE

UsdGeomXformCache::UsdGeomXformCache(const UsdTimeCode time) : _time(time) {}

GfMatrix4d UsdGeomXformCache::GetLocalToWorldTransform(const UsdPrim &prim) {
    if (!prim)
        return GfMatrix4d(1.0);
    // Entries are keyed by path alone and hold for the current _time. Scene edits do not reach
    // them, so the owner has to call Clear after a transform changes.
    auto it = _ctm.find(prim.GetPath());
    if (it != _ctm.end())
        return it->second;
    const UsdGeomImageable imageable(prim);
    const GfMatrix4d ctm = imageable ? imageable.ComputeLocalToWorldTransform(_time) : GfMatrix4d(1.0);
    _ctm.emplace(prim.GetPath(), ctm);
    return ctm;
}

GfMatrix4d UsdGeomXformCache::GetParentToWorldTransform(const UsdPrim &prim) {
    return prim && prim.GetParent() ? GetLocalToWorldTransform(prim.GetParent()) : GfMatrix4d(1.0);
}

void UsdGeomXformCache::SetTime(UsdTimeCode time) {
    // Setting the same time again keeps the cached matrices; a new time drops them all, since the
    // key does not include the time.
    if (time == _time)
        return;
    _time = time;
    _ctm.clear();
}

void UsdGeomXformCache::Clear() { _ctm.clear(); }

PXR_NAMESPACE_CLOSE_SCOPE

// World transforms of imageable prims: the local transforms of the Xformable prims up the
// namespace, stopping where one resets the transform stack.
#include "pxr/usd/usdGeom/imageable.h"
#include "pxr/usd/usdGeom/xformable.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

GfMatrix4d toWorldFrom(UsdPrim prim, const UsdTimeCode &time) {
    GfMatrix4d world(1.0);
    for (; prim && !prim.IsPseudoRoot(); prim = prim.GetParent()) {
        if (!prim.IsA<UsdGeomXformable>())
            continue;
        GfMatrix4d local(1.0);
        bool resets = false;
        if (UsdGeomXformable(prim).GetLocalTransformation(&local, &resets, time))
            world = world * local;
        if (resets)
            break;
    }
    return world;
}

}  // namespace

GfMatrix4d UsdGeomImageable::ComputeLocalToWorldTransform(UsdTimeCode const &time) const {
    return toWorldFrom(GetPrim(), time);
}

GfMatrix4d UsdGeomImageable::ComputeParentToWorldTransform(UsdTimeCode const &time) const {
    const UsdPrim prim = GetPrim();
    return prim ? toWorldFrom(prim.GetParent(), time) : GfMatrix4d(1.0);
}

PXR_NAMESPACE_CLOSE_SCOPE

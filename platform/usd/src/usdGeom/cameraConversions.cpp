// Conversion between camera prims and GfCamera values.
#include "pxr/usd/usdGeom/camera.h"

#include "pxr/base/gf/range1f.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/vt/types.h"

#include <cmath>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The attribute's value at the time, its fallback when unauthored, or `otherwise` when neither
// holds a value of the type.
template <class T>
T valueOr(const UsdAttribute &attr, const UsdTimeCode &time, const T &otherwise) {
    // Plain types such as float are uninitialised here, so the value is returned only once Get has
    // succeeded. T comes from the type of `otherwise`, which must therefore match the type the
    // attribute holds.
    T value;
    return attr && attr.Get(&value, time) ? value : otherwise;
}

}  // namespace

GfCamera UsdGeomCamera::GetCamera(const UsdTimeCode &time) const {
    // A newly built GfCamera supplies the last resort for the numeric settings: each setter below
    // is given the camera's own current value as `otherwise`.
    GfCamera camera;
    camera.SetTransform(ComputeLocalToWorldTransform(time));
    const TfToken projection = valueOr(GetProjectionAttr(), time, UsdGeomTokens->perspective);
    // A projection token other than orthographic, an unknown one included, gives a perspective
    // camera.
    camera.SetProjection(projection == UsdGeomTokens->orthographic ? GfCamera::Orthographic : GfCamera::Perspective);
    camera.SetHorizontalAperture(valueOr(GetHorizontalApertureAttr(), time, camera.GetHorizontalAperture()));
    camera.SetVerticalAperture(valueOr(GetVerticalApertureAttr(), time, camera.GetVerticalAperture()));
    camera.SetHorizontalApertureOffset(
        valueOr(GetHorizontalApertureOffsetAttr(), time, camera.GetHorizontalApertureOffset()));
    camera.SetVerticalApertureOffset(valueOr(GetVerticalApertureOffsetAttr(), time, camera.GetVerticalApertureOffset()));
    camera.SetFocalLength(valueOr(GetFocalLengthAttr(), time, camera.GetFocalLength()));
    // The attribute holds a GfVec2f of near and far, while GfCamera takes a range, so the default
    // is turned into a vector for the lookup and the result back into a range.
    const GfRange1f range = camera.GetClippingRange();
    const GfVec2f clipping = valueOr(GetClippingRangeAttr(), time, GfVec2f(range.GetMin(), range.GetMax()));
    camera.SetClippingRange(GfRange1f(clipping[0], clipping[1]));
    const VtVec4fArray planes = valueOr(GetClippingPlanesAttr(), time, VtVec4fArray());
    camera.SetClippingPlanes(std::vector<GfVec4f>(planes.begin(), planes.end()));
    camera.SetFStop(valueOr(GetFStopAttr(), time, camera.GetFStop()));
    camera.SetFocusDistance(valueOr(GetFocusDistanceAttr(), time, camera.GetFocusDistance()));
    return camera;
}

void UsdGeomCamera::SetFromCamera(const GfCamera &camera, const UsdTimeCode &time) {
    // The prim's own transform is what, after the parent's, places the camera where it says.
    const GfMatrix4d parentToWorldInverse = ComputeParentToWorldTransform(time).GetInverse();
    // Matrices act on row vectors, so world = local * parentToWorld and the local matrix is world
    // * inverse(parentToWorld), in that order. With a parent moved by 10 in x and a camera at 15,
    // the prim gets 5. Without a valid op only the transform is skipped; the other settings are
    // still written.
    const UsdGeomXformOp op = MakeMatrixXform();
    if (op)
        op.Set(camera.GetTransform() * parentToWorldInverse, time);
    GetProjectionAttr().Set(camera.GetProjection() == GfCamera::Orthographic ? UsdGeomTokens->orthographic
                                                                              : UsdGeomTokens->perspective,
                            time);
    GetHorizontalApertureAttr().Set(camera.GetHorizontalAperture(), time);
    GetVerticalApertureAttr().Set(camera.GetVerticalAperture(), time);
    GetHorizontalApertureOffsetAttr().Set(camera.GetHorizontalApertureOffset(), time);
    GetVerticalApertureOffsetAttr().Set(camera.GetVerticalApertureOffset(), time);
    GetFocalLengthAttr().Set(camera.GetFocalLength(), time);
    const GfRange1f range = camera.GetClippingRange();
    GetClippingRangeAttr().Set(GfVec2f(range.GetMin(), range.GetMax()), time);
    // An empty list of planes is written as an empty array, which replaces planes set earlier at
    // this time.
    const std::vector<GfVec4f> &planes = camera.GetClippingPlanes();
    GetClippingPlanesAttr().Set(VtVec4fArray(planes.begin(), planes.end()), time);
    GetFStopAttr().Set(camera.GetFStop(), time);
    GetFocusDistanceAttr().Set(camera.GetFocusDistance(), time);
}

PXR_NAMESPACE_CLOSE_SCOPE

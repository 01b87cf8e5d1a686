/*
 * Converts between the physical description of a camera (apertures, focal length, offsets) and the
 * angles, sizes and frustum derived from it. The two setters turn an aspect ratio plus a field of
 * view or a size into apertures, which become the stored state; the getters compute their answers
 * from those fields on each call, so nothing derived can go stale. Apertures and focal length are
 * held in tenths of a world unit, and the unit constants take them to world units inside the
 * formulas.
 */
#include "pxr/base/gf/camera.h"
#include "pxr/base/gf/frustum.h"

#include <cmath>

PXR_NAMESPACE_OPEN_SCOPE

const double GfCamera::APERTURE_UNIT = 0.1;
const double GfCamera::FOCAL_LENGTH_UNIT = 0.1;
// Inches to centimetres, then to tenths: 0.825 * 2.54 / 0.1 = 20.955, and 15.2908 for the vertical
// one below.
const double GfCamera::DEFAULT_HORIZONTAL_APERTURE = 0.825 * 2.54 / GfCamera::APERTURE_UNIT;
const double GfCamera::DEFAULT_VERTICAL_APERTURE = 0.602 * 2.54 / GfCamera::APERTURE_UNIT;

GfCamera::GfCamera(const GfMatrix4d &transform, Projection projection, float horizontalAperture,
                   float verticalAperture, float horizontalApertureOffset, float verticalApertureOffset,
                   float focalLength, const GfRange1f &clippingRange, const std::vector<GfVec4f> &clippingPlanes,
                   float fStop, float focusDistance)
    : _transform(transform),
      _projection(projection),
      _horizontalAperture(horizontalAperture),
      _verticalAperture(verticalAperture),
      _horizontalApertureOffset(horizontalApertureOffset),
      _verticalApertureOffset(verticalApertureOffset),
      _focalLength(focalLength),
      _clippingRange(clippingRange),
      _clippingPlanes(clippingPlanes),
      _fStop(fStop),
      _focusDistance(focusDistance) {}

// Focal length follows from the aperture on the side that direction names, so both apertures must
// be set first. With aperture 20.955 and 90 degrees horizontally, tanHalf is 1 and the focal
// length 10.4775.
void GfCamera::SetPerspectiveFromAspectRatioAndFieldOfView(float aspectRatio, float fieldOfView,
                                                           FOVDirection direction, float horizontalAperture) {
    _projection = Perspective;
    _horizontalAperture = horizontalAperture;
    // A zero aspect ratio gives a square aperture instead of a division by zero.
    _verticalAperture = aspectRatio != 0.0f ? horizontalAperture / aspectRatio : horizontalAperture;
    const float aperture = direction == FOVHorizontal ? _horizontalAperture : _verticalAperture;
    const double tanHalf = std::tan(0.5 * double(fieldOfView) * M_PI / 180.0);
    // A zero angle has no focal length; the default one is kept for it.
    _focalLength = tanHalf != 0.0 ? float(aperture * APERTURE_UNIT / (2.0 * tanHalf) / FOCAL_LENGTH_UNIT) : 50.0f;
}

// The size is in world units and belongs to the side named by direction: size 10 gives aperture
// 100, and with aspect ratio 2 the other side becomes 50 (horizontal) or 200 (vertical). Focal
// length keeps its earlier value.
void GfCamera::SetOrthographicFromAspectRatioAndSize(float aspectRatio, float orthographicSize,
                                                     FOVDirection direction) {
    _projection = Orthographic;
    const float aperture = float(orthographicSize / APERTURE_UNIT);
    if (direction == FOVHorizontal) {
        _horizontalAperture = aperture;
        _verticalAperture = aspectRatio != 0.0f ? aperture / aspectRatio : aperture;
    } else {
        _verticalAperture = aperture;
        _horizontalAperture = aperture * aspectRatio;
    }
}

float GfCamera::GetAspectRatio() const {
    return _verticalAperture == 0.0f ? 0.0f : _horizontalAperture / _verticalAperture;
}

// In orthographic mode the result is a size in world units, not an angle, undoing
// SetOrthographicFromAspectRatioAndSize. In perspective, aperture 20.955 with focal length 50
// gives halfTan 0.20955, about 23.67 degrees.
float GfCamera::GetFieldOfView(FOVDirection direction) const {
    const double aperture = direction == FOVHorizontal ? _horizontalAperture : _verticalAperture;
    if (_projection == Orthographic)
        return float(aperture * APERTURE_UNIT);
    const double halfTan = 0.5 * aperture * APERTURE_UNIT / (_focalLength * FOCAL_LENGTH_UNIT);
    return float(2.0 * std::atan(halfTan) * 180.0 / M_PI);
}

GfFrustum GfCamera::GetFrustum() const {
    const GfVec2d half(_horizontalAperture / 2.0, _verticalAperture / 2.0);
    const GfVec2d offset(_horizontalApertureOffset, _verticalApertureOffset);
    GfRange2d window(offset - half, offset + half);
    // Apertures are in tenths of a world unit; in perspective the window lies on the plane at
    // distance 1, so it is divided by the focal length (in the same tenths).
    window *= APERTURE_UNIT;
    // Aperture 20.955 and focal length 50 give a half width of 1.04775 / 5 = 0.20955, the same
    // tangent GetFieldOfView uses.
    if (_projection != Orthographic)
        window *= 1.0 / (_focalLength * FOCAL_LENGTH_UNIT);
    return GfFrustum(_transform, window, GfRange1d(_clippingRange.GetMin(), _clippingRange.GetMax()),
                     _projection == Orthographic ? GfFrustum::Orthographic : GfFrustum::Perspective);
}

// Exact comparison of the stored fields: cameras with equal frustums still differ if aperture and
// focal length were scaled together.
bool GfCamera::operator==(const GfCamera &other) const {
    return _transform == other._transform && _projection == other._projection &&
           _horizontalAperture == other._horizontalAperture && _verticalAperture == other._verticalAperture &&
           _horizontalApertureOffset == other._horizontalApertureOffset &&
           _verticalApertureOffset == other._verticalApertureOffset && _focalLength == other._focalLength &&
           _clippingRange == other._clippingRange && _clippingPlanes == other._clippingPlanes &&
           _fStop == other._fStop && _focusDistance == other._focusDistance;
}

PXR_NAMESPACE_CLOSE_SCOPE

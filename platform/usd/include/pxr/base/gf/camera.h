#ifndef PXR_BASE_GF_CAMERA_H
#define PXR_BASE_GF_CAMERA_H

#include "pxr/pxr.h"
#include "pxr/base/gf/api.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/range1f.h"
#include "pxr/base/gf/vec4f.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class GfFrustum;

/// A physical camera: its filmback's world transform, apertures and offsets in tenths of a world
/// unit, focal length in tenths of a world unit, clipping range in world units.
class GfCamera {
public:
    enum Projection { Perspective = 0, Orthographic };
    enum FOVDirection { FOVHorizontal = 0, FOVVertical };

    /// Apertures and focal lengths are in tenths of a world unit (mm when the unit is cm).
    GF_API static const double APERTURE_UNIT;
    GF_API static const double FOCAL_LENGTH_UNIT;
    /// 35 mm film's projector aperture, in those units.
    GF_API static const double DEFAULT_HORIZONTAL_APERTURE;
    GF_API static const double DEFAULT_VERTICAL_APERTURE;

    GF_API GfCamera(const GfMatrix4d &transform = GfMatrix4d(1.0), Projection projection = Perspective,
                    float horizontalAperture = DEFAULT_HORIZONTAL_APERTURE,
                    float verticalAperture = DEFAULT_VERTICAL_APERTURE, float horizontalApertureOffset = 0.0,
                    float verticalApertureOffset = 0.0, float focalLength = 50.0,
                    const GfRange1f &clippingRange = GfRange1f(1, 1000000),
                    const std::vector<GfVec4f> &clippingPlanes = std::vector<GfVec4f>(), float fStop = 0.0,
                    float focusDistance = 0.0);

    void SetTransform(const GfMatrix4d &val) { _transform = val; }
    void SetProjection(const Projection &val) { _projection = val; }
    void SetFocalLength(const float val) { _focalLength = val; }
    void SetHorizontalAperture(const float val) { _horizontalAperture = val; }
    void SetVerticalAperture(const float val) { _verticalAperture = val; }
    void SetHorizontalApertureOffset(const float val) { _horizontalApertureOffset = val; }
    void SetVerticalApertureOffset(const float val) { _verticalApertureOffset = val; }
    /// Perspective with the field of view (degrees) along the direction: the horizontal
    /// aperture is kept as given, the vertical one follows from the aspect ratio, and the focal
    /// length is computed.
    GF_API void SetPerspectiveFromAspectRatioAndFieldOfView(float aspectRatio, float fieldOfView,
                                                            FOVDirection direction,
                                                            float horizontalAperture = DEFAULT_HORIZONTAL_APERTURE);
    /// Orthographic, with the given size (in world units) along the direction.
    GF_API void SetOrthographicFromAspectRatioAndSize(float aspectRatio, float orthographicSize,
                                                      FOVDirection direction);
    void SetClippingRange(const GfRange1f &val) { _clippingRange = val; }
    void SetClippingPlanes(const std::vector<GfVec4f> &val) { _clippingPlanes = val; }
    void SetFStop(const float val) { _fStop = val; }
    void SetFocusDistance(const float val) { _focusDistance = val; }

    GfMatrix4d GetTransform() const { return _transform; }
    Projection GetProjection() const { return _projection; }
    float GetHorizontalAperture() const { return _horizontalAperture; }
    float GetVerticalAperture() const { return _verticalAperture; }
    float GetHorizontalApertureOffset() const { return _horizontalApertureOffset; }
    float GetVerticalApertureOffset() const { return _verticalApertureOffset; }
    /// Horizontal over vertical aperture; 0 when the vertical aperture is 0.
    GF_API float GetAspectRatio() const;
    float GetFocalLength() const { return _focalLength; }
    /// Perspective: the full angle in degrees; orthographic: the aperture in world units.
    GF_API float GetFieldOfView(FOVDirection direction) const;
    GfRange1f GetClippingRange() const { return _clippingRange; }
    const std::vector<GfVec4f> &GetClippingPlanes() const { return _clippingPlanes; }
    /// The frustum of the camera: its window is the aperture (with offsets) over the focal
    /// length in perspective, the aperture in world units in orthographic projection.
    GF_API GfFrustum GetFrustum() const;
    float GetFStop() const { return _fStop; }
    float GetFocusDistance() const { return _focusDistance; }

    GF_API bool operator==(const GfCamera &other) const;
    bool operator!=(const GfCamera &other) const { return !(*this == other); }

private:
    GfMatrix4d _transform;
    Projection _projection;
    float _horizontalAperture;
    float _verticalAperture;
    float _horizontalApertureOffset;
    float _verticalApertureOffset;
    float _focalLength;
    GfRange1f _clippingRange;
    std::vector<GfVec4f> _clippingPlanes;
    float _fStop;
    float _focusDistance;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

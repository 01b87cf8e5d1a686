/*
 * Holds a viewing volume as position, rotation, window and near/far range, and computes view and
 * projection matrices from them on demand. A camera matrix is split into position and rotation on
 * the way in, so its scale and shear are not kept. Matrices follow the row-vector convention, with
 * translation in the last row.
 */
#include "pxr/base/gf/frustum.h"

PXR_NAMESPACE_OPEN_SCOPE

GfFrustum::GfFrustum()
    : _position(0, 0, 0),
      _window(GfVec2d(-1, -1), GfVec2d(1, 1)),
      _nearFar(1, 10),
      _viewDistance(5.0),
      _projectionType(Perspective) {}

GfFrustum::GfFrustum(const GfVec3d &position, const GfRotation &rotation, const GfRange2d &window,
                     const GfRange1d &nearFar, GfFrustum::ProjectionType projectionType, double viewDistance)
    : _position(position),
      _rotation(rotation),
      _window(window),
      _nearFar(nearFar),
      _viewDistance(viewDistance),
      _projectionType(projectionType) {}

GfFrustum::GfFrustum(const GfMatrix4d &camToWorldXf, const GfRange2d &window, const GfRange1d &nearFar,
                     GfFrustum::ProjectionType projectionType, double viewDistance)
    : _window(window), _nearFar(nearFar), _viewDistance(viewDistance), _projectionType(projectionType) {
    SetPositionAndRotationFromMatrix(camToWorldXf);
}

void GfFrustum::SetPositionAndRotationFromMatrix(const GfMatrix4d &camToWorldXf) {
    // Scale and shear are taken out; a mirrored camera is mirrored back in x so that the
    // rotation is a proper one.
    GfMatrix4d conformed = camToWorldXf;
    // Handedness is tested on the cleaned matrix. The mirror is multiplied on the left, so it acts
    // in camera space: it negates the first row and leaves the translation row alone.
    conformed.Orthonormalize();
    if (conformed.GetHandedness() < 0.0)
        conformed = GfMatrix4d().SetScale(GfVec3d(-1, 1, 1)) * conformed;
    SetPosition(conformed.ExtractTranslation());
    SetRotation(conformed.ExtractRotation());
}

GfMatrix4d GfFrustum::ComputeViewMatrix() const { return GfMatrix4d().SetLookAt(_position, _rotation); }

GfMatrix4d GfFrustum::ComputeViewInverse() const { return ComputeViewMatrix().GetInverse(); }

// Maps the view volume to -1..1 on each axis. The window needs a width and a height, and far must
// differ from near, since these differences are divisors.
GfMatrix4d GfFrustum::ComputeProjectionMatrix() const {
    GfMatrix4d m(0.0);
    const double l = _window.GetMin()[0], r = _window.GetMax()[0];
    const double b = _window.GetMin()[1], t = _window.GetMax()[1];
    const double n = _nearFar.GetMin(), f = _nearFar.GetMax();
    if (_projectionType == Orthographic) {
        m[0][0] = 2.0 / (r - l);
        m[1][1] = 2.0 / (t - b);
        // With near 1 and far 10, z = -1 gives 2/9 - 11/9 = -1 and z = -10 gives 20/9 - 11/9 = 1.
        m[2][2] = -2.0 / (f - n);
        m[3][0] = -(r + l) / (r - l);
        m[3][1] = -(t + b) / (t - b);
        m[3][2] = -(f + n) / (f - n);
        m[3][3] = 1.0;
    } else {
        // The window lies on the reference plane at distance 1, so near scales it to the near plane.
        m[0][0] = 2.0 / (r - l);
        m[1][1] = 2.0 / (t - b);
        // The off-centre terms sit in the z row so that they grow with depth and survive the
        // divide by w = -z. For a window from -1 to 3, the point x = 3, z = -1 gives 1.5 - 0.5 =
        // 1, the right edge.
        m[2][0] = (r + l) / (r - l);
        m[2][1] = (t + b) / (t - b);
        m[2][2] = -(f + n) / (f - n);
        m[2][3] = -1.0;
        m[3][2] = -2.0 * n * f / (f - n);
    }
    return m;
}

double GfFrustum::ComputeAspectRatio() const {
    const GfVec2d size = _window.GetSize();
    return size[1] != 0.0 ? size[0] / size[1] : 0.0;
}

// The unrotated camera looks down -Z with +Y up.
GfVec3d GfFrustum::ComputeViewDirection() const { return _rotation.TransformDir(GfVec3d(0, 0, -1)); }

GfVec3d GfFrustum::ComputeUpVector() const { return _rotation.TransformDir(GfVec3d(0, 1, 0)); }

bool GfFrustum::operator==(const GfFrustum &f) const {
    return _position == f._position && _rotation == f._rotation && _window == f._window && _nearFar == f._nearFar &&
           _viewDistance == f._viewDistance && _projectionType == f._projectionType;
}

PXR_NAMESPACE_CLOSE_SCOPE

#ifndef PXR_BASE_GF_FRUSTUM_H
#define PXR_BASE_GF_FRUSTUM_H

#include "pxr/pxr.h"
#include "pxr/base/gf/api.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/range1d.h"
#include "pxr/base/gf/range2d.h"
#include "pxr/base/gf/rotation.h"
#include "pxr/base/gf/vec3d.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A viewing frustum: an eye at a position, turned by a rotation (looking down its -z axis with
/// +y up), a window on the reference plane at distance 1 (perspective) or in eye space
/// (orthographic), and near and far distances.
class GfFrustum {
public:
    enum ProjectionType { Orthographic, Perspective };

    /// At the origin, unrotated, window [-1, 1]^2, near 1, far 10, perspective, view distance 5.
    GF_API GfFrustum();
    GF_API GfFrustum(const GfVec3d &position, const GfRotation &rotation, const GfRange2d &window,
                     const GfRange1d &nearFar, GfFrustum::ProjectionType projectionType, double viewDistance = 5.0);
    /// Position and rotation taken from a camera-to-world matrix (see
    /// SetPositionAndRotationFromMatrix).
    GF_API GfFrustum(const GfMatrix4d &camToWorldXf, const GfRange2d &window, const GfRange1d &nearFar,
                     GfFrustum::ProjectionType projectionType, double viewDistance = 5.0);

    void SetPosition(const GfVec3d &position) { _position = position; }
    const GfVec3d &GetPosition() const { return _position; }
    void SetRotation(const GfRotation &rotation) { _rotation = rotation; }
    const GfRotation &GetRotation() const { return _rotation; }
    /// The matrix is made orthonormal and right-handed (a mirror in x is taken out) first.
    GF_API void SetPositionAndRotationFromMatrix(const GfMatrix4d &camToWorldXf);
    void SetWindow(const GfRange2d &window) { _window = window; }
    const GfRange2d &GetWindow() const { return _window; }
    static double GetReferencePlaneDepth() { return 1.0; }
    void SetNearFar(const GfRange1d &nearFar) { _nearFar = nearFar; }
    const GfRange1d &GetNearFar() const { return _nearFar; }
    void SetViewDistance(double viewDistance) { _viewDistance = viewDistance; }
    double GetViewDistance() const { return _viewDistance; }
    void SetProjectionType(GfFrustum::ProjectionType projectionType) { _projectionType = projectionType; }
    GfFrustum::ProjectionType GetProjectionType() const { return _projectionType; }

    /// World to eye space.
    GF_API GfMatrix4d ComputeViewMatrix() const;
    /// Eye to world space.
    GF_API GfMatrix4d ComputeViewInverse() const;
    /// Eye space to clip space, OpenGL style (z from -1 at near to 1 at far), for row vectors.
    GF_API GfMatrix4d ComputeProjectionMatrix() const;
    /// Window width over height; 0 for an empty window.
    GF_API double ComputeAspectRatio() const;
    GF_API GfVec3d ComputeViewDirection() const;
    GF_API GfVec3d ComputeUpVector() const;

    GF_API bool operator==(const GfFrustum &f) const;
    bool operator!=(const GfFrustum &f) const { return !(*this == f); }

private:
    GfVec3d _position;
    GfRotation _rotation;
    GfRange2d _window;
    GfRange1d _nearFar;
    double _viewDistance;
    ProjectionType _projectionType;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

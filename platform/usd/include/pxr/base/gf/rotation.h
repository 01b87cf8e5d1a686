#ifndef PXR_BASE_GF_ROTATION_H
#define PXR_BASE_GF_ROTATION_H

#include "pxr/pxr.h"
#include "pxr/base/gf/api.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/vec3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// A rotation about an axis by an angle in degrees (right-handed, for row vectors as Gf's
/// matrices use them). The identity is the angle 0 about the x axis.
class GfRotation {
public:
    GfRotation() : _axis(1, 0, 0), _angle(0) {}
    GfRotation(const GfVec3d &axis, double angle) { SetAxisAngle(axis, angle); }
    explicit GfRotation(const GfQuatd &quat) { SetQuat(quat); }
    /// The rotation that takes rotateFrom to rotateTo (the shortest one).
    GF_API GfRotation(const GfVec3d &rotateFrom, const GfVec3d &rotateTo);

    /// The axis is normalised; a zero axis gives the x axis.
    GF_API GfRotation &SetAxisAngle(const GfVec3d &axis, double angle);
    GF_API GfRotation &SetQuat(const GfQuatd &quat);
    GfRotation &SetIdentity() {
        _axis = GfVec3d(1, 0, 0);
        _angle = 0;
        return *this;
    }

    const GfVec3d &GetAxis() const { return _axis; }
    double GetAngle() const { return _angle; }
    GF_API GfQuatd GetQuat() const;
    GfRotation GetInverse() const { return GfRotation(_axis, -_angle); }
    GF_API GfVec3d TransformDir(const GfVec3d &vec) const;

    /// This rotation followed by r.
    GF_API GfRotation &operator*=(const GfRotation &r);
    friend GfRotation operator*(const GfRotation &a, const GfRotation &b) {
        GfRotation r = a;
        return r *= b;
    }
    bool operator==(const GfRotation &r) const { return _axis == r._axis && _angle == r._angle; }
    bool operator!=(const GfRotation &r) const { return !(*this == r); }

private:
    GfVec3d _axis;
    double _angle;
};

GF_API std::ostream &operator<<(std::ostream &, const GfRotation &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

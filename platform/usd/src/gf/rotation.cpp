/*
 * Represents a rotation as a unit axis and an angle in degrees, converting to quaternions for
 * composition. Setting goes through SetAxisAngle, which keeps the axis normalized; GetQuat and
 * TransformDir rely on that.
 */
#include "pxr/base/gf/rotation.h"

#include <algorithm>
#include <cmath>
#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

namespace {
// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr double kDegrees = 180.0 / M_PI;
}

GfRotation::GfRotation(const GfVec3d &rotateFrom, const GfVec3d &rotateTo) {
    const GfVec3d from = rotateFrom.GetNormalized(), to = rotateTo.GetNormalized();
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const double c = std::clamp(GfDot(from, to), -1.0, 1.0);
    GfVec3d axis = GfCross(from, to);
    if (axis.GetLength() < 1e-10) {
        if (c > 0) {
            SetIdentity();
            return;
        }
        // Opposite directions: any axis perpendicular to them turns one into the other.
        axis = GfCross(from, GfVec3d(1, 0, 0));
        // If from lies along x the first cross product vanishes, so y is used instead.
        if (axis.GetLength() < 1e-6)
            axis = GfCross(from, GfVec3d(0, 1, 0));
    }
    SetAxisAngle(axis, std::acos(c) * kDegrees);
}

GfRotation &GfRotation::SetAxisAngle(const GfVec3d &axis, double angle) {
    _axis = axis;
    // An axis with no usable length becomes x; the angle is stored as given, without wrapping.
    if (_axis.Normalize() < 1e-10)
        _axis = GfVec3d(1, 0, 0);
    _angle = angle;
    return *this;
}

GfRotation &GfRotation::SetQuat(const GfQuatd &quat) {
    const GfQuatd q = quat.GetNormalized();
    const double len = q.GetImaginary().GetLength();
    if (len < 1e-12)
        return SetIdentity();
    // Yields 0 to 360 degrees: a real part of -0.7071 with len 0.7071 gives 2 * 135 = 270.
    const double angle = 2.0 * std::atan2(len, q.GetReal()) * kDegrees;
    return SetAxisAngle(q.GetImaginary() / len, angle);
}

GfQuatd GfRotation::GetQuat() const {
    const double half = 0.5 * _angle / kDegrees;
    return GfQuatd(std::cos(half), _axis * std::sin(half));
}

GfVec3d GfRotation::TransformDir(const GfVec3d &vec) const {
    // Rodrigues' formula: a right-handed turn of vec about the axis.
    const double t = _angle / kDegrees, c = std::cos(t), s = std::sin(t);
    return vec * c + GfCross(_axis, vec) * s + _axis * (GfDot(_axis, vec) * (1 - c));
}

// Whole turns are lost and the axis may flip: 270 then 180 about z comes back as 270 about -z,
// which equals 90 about z.
GfRotation &GfRotation::operator*=(const GfRotation &r) {
    // This rotation first, then r: r's quaternion on the left.
    return SetQuat((r.GetQuat() * GetQuat()).GetNormalized());
}

std::ostream &operator<<(std::ostream &out, const GfRotation &r) {
    return out << "[" << r.GetAxis() << " " << r.GetAngle() << "]";
}

PXR_NAMESPACE_CLOSE_SCOPE

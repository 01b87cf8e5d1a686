#pragma once

// The rotations clump application turns offsets by, as row-vector matrices made with our own
// arithmetic, so that the workers' per-vertex loops call nothing of the host: a sample frame and its
// inverse, and the turn by an angle about a unit axis from the half angle's sine and cosine, each the
// matrix of a quaternion normalised first, as a rotation by an MQuaternion is
// (YMavoMath::quaternionToRotationMatrix, which the strand benders' turns use too).

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <cmath>

#include "YMavoMath.h"
#include "orvo/Ymat3.h"
#include "orvo/Yquat.h"
#include "orvo/Yvec3.h"

namespace YMavoClumpRotation {

/// The matrix of a sample frame.
inline Ymat3<double> frameMatrix(const MQuaternion& q) {
    return YMavoMath::quaternionToRotationMatrix(Yquat<double>(q.x, q.y, q.z, q.w));
}

/// The matrix of the inverse rotation of a frame: the conjugate over the squared norm.
inline Ymat3<double> inverseFrameMatrix(const MQuaternion& q) {
    const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    double x = -q.x, y = -q.y, z = -q.z, w = q.w;
    if (n > 0) x /= n, y /= n, z /= n, w /= n;
    return YMavoMath::quaternionToRotationMatrix(Yquat<double>(x, y, z, w));
}

/// A rotation axis made unit; a zero axis gives no rotation at all.
struct Axis {
    Yvec3<double> unit{0, 0, 0};
    bool none = true;
};
inline Axis axisOf(const MVector& t) {
    Axis a;
    if (t.x == 0.0 && t.y == 0.0 && t.z == 0.0) return a;
    const double len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    a.unit = Yvec3<double>(t.x, t.y, t.z);
    if (len > 0) a.unit = Yvec3<double>(a.unit.x / len, a.unit.y / len, a.unit.z / len);
    a.none = false;
    return a;
}

/// The turn about `axis` whose half angle has sine `s` and cosine `c` (a right-handed turn by the
/// angle for row vectors).
inline Ymat3<double> turnMatrix(const Axis& axis, double s, double c) {
    if (axis.none) return YMavoMath::quaternionToRotationMatrix(Yquat<double>::identity());
    return YMavoMath::quaternionToRotationMatrix(
        Yquat<double>(axis.unit.x * s, axis.unit.y * s, axis.unit.z * s, c));
}

/// The turn by `angle` about `axis`.
inline Ymat3<double> turnMatrix(const Axis& axis, double angle) {
    return turnMatrix(axis, std::sin(angle / 2), std::cos(angle / 2));
}

}  // namespace YMavoClumpRotation

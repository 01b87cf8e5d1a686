#pragma once

// The rotations clump application turns offsets by, as row-vector matrices made with our own
// arithmetic, so that the workers' per-vertex loops call nothing of the host: a unit quaternion's
// matrix (the quaternion normalised first, as a rotation by an MQuaternion is), a sample frame and its
// inverse, and the turn by an angle about a unit axis from the half angle's sine and cosine.

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <cmath>

#include "orvo/Ymat3.h"
#include "orvo/Yvec3.h"

namespace YMavoClumpRotation {

/// The rotation matrix of the quaternion (x, y, z, w) after normalising it; the zero quaternion keeps
/// its entries (no rotation is made of it).
inline Ymat3<double> quaternionMatrix(double x, double y, double z, double w) {
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len > 0) x /= len, y /= len, z /= len, w /= len;
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    return Ymat3<double>(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy),  //
                         2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx),  //
                         2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy));
}

/// The matrix of a sample frame.
inline Ymat3<double> frameMatrix(const MQuaternion& q) {
    return quaternionMatrix(q.x, q.y, q.z, q.w);
}

/// The matrix of the inverse rotation of a frame: the conjugate over the squared norm.
inline Ymat3<double> inverseFrameMatrix(const MQuaternion& q) {
    const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    double x = -q.x, y = -q.y, z = -q.z, w = q.w;
    if (n > 0) x /= n, y /= n, z /= n, w /= n;
    return quaternionMatrix(x, y, z, w);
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
    if (axis.none) return quaternionMatrix(0, 0, 0, 1);
    return quaternionMatrix(axis.unit.x * s, axis.unit.y * s, axis.unit.z * s, c);
}

/// The turn by `angle` about `axis`.
inline Ymat3<double> turnMatrix(const Axis& axis, double angle) {
    return turnMatrix(axis, std::sin(angle / 2), std::cos(angle / 2));
}

}  // namespace YMavoClumpRotation

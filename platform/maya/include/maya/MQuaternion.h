#pragma once
// Rotation as a unit quaternion (x, y, z, w).
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;
class MEulerRotation;

class MQuaternion {
public:
    double x = 0, y = 0, z = 0, w = 1;

    MQuaternion() = default;
    MQuaternion(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
    // The rotation by `angle` radians about `axis`.
    MQuaternion(double angle, const MVector& axis);
    // The shortest rotation taking direction `a` to direction `b`.
    MQuaternion(const MVector& a, const MVector& b);
    MQuaternion(const MVector& a, const MVector& b, double angleFactor);

    double operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    MQuaternion operator*(const MQuaternion& o) const;
    MQuaternion& operator*=(const MQuaternion& o);
    MQuaternion operator+(const MQuaternion& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    MQuaternion operator-() const { return {-x, -y, -z, -w}; }
    bool operator==(const MQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const MQuaternion& o) const { return !(*this == o); }
    bool isEquivalent(const MQuaternion& o, double tolerance = 1.0e-10) const;

    MMatrix asMatrix() const;
    MEulerRotation asEulerRotation() const;
    MQuaternion& operator=(const MMatrix& m);
    MQuaternion& operator=(const MEulerRotation& e);
    MQuaternion normal() const;
    MQuaternion& normalizeIt();
    MQuaternion conjugate() const { return {-x, -y, -z, w}; }
    MQuaternion& conjugateIt();
    MQuaternion inverse() const;
    MQuaternion& invertIt();
    bool getAxisAngle(MVector& axis, double& angle) const;
    MQuaternion& setAxisAngle(const MVector& axis, double angle);
    MQuaternion& setToXAxis(double angle) { return setAxisAngle(MVector(1, 0, 0), angle); }
    MQuaternion& setToYAxis(double angle) { return setAxisAngle(MVector(0, 1, 0), angle); }
    MQuaternion& setToZAxis(double angle) { return setAxisAngle(MVector(0, 0, 1), angle); }

    static const MQuaternion identity;
};

MQuaternion slerp(const MQuaternion& a, const MQuaternion& b, double t, short spin = 0);

OPENMAYA_NAMESPACE_CLOSE

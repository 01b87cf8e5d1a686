#pragma once
// Rotation as three angles in radians applied in a given order.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;
class MQuaternion;

class MEulerRotation {
public:
    enum RotationOrder { kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX };

    double x = 0, y = 0, z = 0;
    RotationOrder order = kXYZ;

    MEulerRotation() = default;
    MEulerRotation(double xx, double yy, double zz, RotationOrder ord = kXYZ)
        : x(xx), y(yy), z(zz), order(ord) {}
    MEulerRotation(const MVector& v, RotationOrder ord = kXYZ) : x(v.x), y(v.y), z(v.z), order(ord) {}

    double operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    bool operator==(const MEulerRotation& o) const {
        return x == o.x && y == o.y && z == o.z && order == o.order;
    }
    bool operator!=(const MEulerRotation& o) const { return !(*this == o); }
    MEulerRotation operator-() const;
    bool isEquivalent(const MEulerRotation& o, double tolerance = 1.0e-10) const;

    MMatrix asMatrix() const;
    MQuaternion asQuaternion() const;
    MVector asVector() const { return MVector(x, y, z); }
    MEulerRotation& setValue(double xx, double yy, double zz, RotationOrder ord = kXYZ);
    // The rotation of `m`'s upper 3x3 part, in the order `ord`.
    static MEulerRotation decompose(const MMatrix& m, RotationOrder ord);

    static const MEulerRotation identity;
};

OPENMAYA_NAMESPACE_CLOSE

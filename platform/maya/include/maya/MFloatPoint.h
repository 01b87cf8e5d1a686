#pragma once
// Single-precision homogeneous point.
#include <maya/MApiNamespace.h>
#include <maya/MFloatVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPoint;
class MVector;
class MFloatMatrix;

#define MFloatPoint_kTol 1.0e-5

// The arithmetic is shared with the other point class but stays out of the class's public shape.
class MFloatPoint : private MayaInternal::PointTemplate<float, MFloatPoint, MFloatVector> {
    friend class MayaInternal::PointTemplate<float, MFloatPoint, MFloatVector>;

public:
    MFloatPoint() = default;
    MFloatPoint(const MFloatPoint&) = default;
    MFloatPoint(const MPoint& p);
    MFloatPoint(const MFloatVector& v) : PointTemplate(v.x, v.y, v.z, 1.0f) {}
    MFloatPoint(const MVector& v);
    MFloatPoint(float xx, float yy, float zz = 0.0, float ww = 1.0) : PointTemplate(xx, yy, zz, ww) {}
    MFloatPoint(const float d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}
    MFloatPoint(const double d[4]) : PointTemplate(float(d[0]), float(d[1]), float(d[2]), float(d[3])) {}
    MFloatPoint& operator=(const MFloatPoint&) = default;
    MStatus setCast(const MPoint& p);

    using PointTemplate::x;
    using PointTemplate::y;
    using PointTemplate::z;
    using PointTemplate::w;
    using PointTemplate::operator();
    using PointTemplate::operator[];
    using PointTemplate::get;
    using PointTemplate::operator-;
    using PointTemplate::operator+;
    using PointTemplate::operator+=;
    using PointTemplate::operator-=;
    using PointTemplate::operator*;
    using PointTemplate::operator/;
    using PointTemplate::operator==;
    using PointTemplate::operator!=;
    using PointTemplate::cartesianize;
    using PointTemplate::rationalize;
    using PointTemplate::homogenize;
    using PointTemplate::distanceTo;
    bool isEquivalent(const MFloatPoint& other, float tolerance = MFloatPoint_kTol) const {
        return PointTemplate::isEquivalent(other, tolerance);
    }
    MFloatPoint operator*(const MFloatMatrix& m) const;

    static const MFloatPoint origin;
};

std::ostream& operator<<(std::ostream& os, const MFloatPoint& p);

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Double-precision homogeneous point.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatPoint;
class MMatrix;

class MPoint : public MayaInternal::PointTemplate<double, MPoint, MVector> {
public:
    using PointTemplate::PointTemplate;
    MPoint() = default;
    MPoint(const MVector& v) : PointTemplate(v.x, v.y, v.z, 1.0) {}
    MPoint(const MFloatPoint& p);
    MPoint(const MFloatVector& v);
    MPoint(const double d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}
    MPoint(const float d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}

    using PointTemplate::operator*;
    using PointTemplate::operator+;
    using PointTemplate::operator-;
    MPoint operator+(const MPoint& o) const { return MPoint(x + o.x, y + o.y, z + o.z, w); }
    // Row point times matrix, with the homogeneous coordinate.
    MPoint operator*(const MMatrix& m) const;
    MPoint& operator*=(const MMatrix& m);
    friend MPoint operator*(const MMatrix& m, const MPoint& p);

    static const MPoint origin;
};

std::ostream& operator<<(std::ostream& os, const MPoint& p);

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Single-precision homogeneous point.
#include <maya/MApiNamespace.h>
#include <maya/MFloatVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPoint;
class MVector;
class MFloatMatrix;

class MFloatPoint : public MayaInternal::PointTemplate<float, MFloatPoint, MFloatVector> {
public:
    using PointTemplate::PointTemplate;
    MFloatPoint() = default;
    MFloatPoint(const MFloatVector& v) : PointTemplate(v.x, v.y, v.z, 1.0f) {}
    MFloatPoint(const MPoint& p);
    MFloatPoint(const MVector& v);
    MFloatPoint(const float d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}
    MFloatPoint(const double d[4]) : PointTemplate(float(d[0]), float(d[1]), float(d[2]), float(d[3])) {}
    MStatus setCast(const MPoint& p);

    using PointTemplate::operator*;
    using PointTemplate::operator+;
    using PointTemplate::operator-;
    MFloatPoint operator+(const MFloatPoint& o) const { return MFloatPoint(x + o.x, y + o.y, z + o.z, w); }
    MFloatPoint operator*(const MFloatMatrix& m) const;

    static const MFloatPoint origin;
};

std::ostream& operator<<(std::ostream& os, const MFloatPoint& p);

OPENMAYA_NAMESPACE_CLOSE

/*
 * Adapts the shared point arithmetic to doubles, publishing chosen base members through using
 * declarations and adding conversions and matrix products. A point built from a vector or from two
 * or three coordinates gets w = 1, so MPoint(2, 3) is (2, 3, 0, 1).
 */
#pragma once
// Double-precision homogeneous point.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatPoint;
class MMatrix;

#define MPoint_kTol 1.0e-10

// The arithmetic is shared with the other point class but stays out of the class's public shape.
class MPoint : private MayaInternal::PointTemplate<double, MPoint, MVector> {
    // The inheritance is private, so the base template needs friendship to convert between itself
    // and MPoint.
    friend class MayaInternal::PointTemplate<double, MPoint, MVector>;

public:
    MPoint() = default;
    MPoint(const MPoint&) = default;
    MPoint(const MFloatPoint& p);
    MPoint(const MVector& v) : PointTemplate(v.x, v.y, v.z, 1.0) {}
    MPoint(const MFloatVector& v);
    MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : PointTemplate(xx, yy, zz, ww) {}
    // The parameter is really a pointer and its length goes unchecked; four readable values are
    // required, since d[3] becomes w.
    MPoint(const double d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}
    MPoint(const float d[4]) : PointTemplate(d[0], d[1], d[2], d[3]) {}
    MPoint& operator=(const MPoint&) = default;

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
    // Wraps the base version to supply the default tolerance; this declaration hides the base
    // name.
    bool isEquivalent(const MPoint& other, double tolerance = MPoint_kTol) const {
        return PointTemplate::isEquivalent(other, tolerance);
    }
    // Row point times matrix, with the homogeneous coordinate.
    MPoint operator*(const MMatrix& m) const;
    MPoint& operator*=(const MMatrix& m);
    // A free function because the matrix is the left operand.
    friend MPoint operator*(const MMatrix& m, const MPoint& p);

    static const MPoint origin;
};

std::ostream& operator<<(std::ostream& os, const MPoint& p);

OPENMAYA_NAMESPACE_CLOSE

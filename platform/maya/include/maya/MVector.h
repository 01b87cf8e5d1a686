#pragma once
// Double-precision direction in 3D.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatVector;
class MPoint;
class MFloatPoint;
class MMatrix;
class MQuaternion;

#define MVector_kTol 1.0e-10

// The arithmetic is shared with the single-precision class but stays out of the class's public shape.
class MVector : private MayaInternal::VectorTemplate<double, MVector> {
    friend class MayaInternal::VectorTemplate<double, MVector>;

public:
    enum Axis { kXaxis, kYaxis, kZaxis, kWaxis };

    MVector() = default;
    MVector(const MVector&) = default;
    MVector(const MFloatVector& v);
    MVector(const MPoint& p);
    MVector(const MFloatPoint& p);
    MVector(double xx, double yy, double zz = 0.0) : VectorTemplate(xx, yy, zz) {}
    MVector(const double d[3]) : VectorTemplate(d) {}
    MVector(const float d[3]) : VectorTemplate(d[0], d[1], d[2]) {}
    MVector& operator=(const MVector&) = default;

    using VectorTemplate::x;
    using VectorTemplate::y;
    using VectorTemplate::z;
    using VectorTemplate::operator();
    using VectorTemplate::operator[];
    using VectorTemplate::operator^;
    using VectorTemplate::operator*;
    using VectorTemplate::operator/;
    using VectorTemplate::operator/=;
    using VectorTemplate::operator*=;
    using VectorTemplate::operator+;
    using VectorTemplate::operator+=;
    using VectorTemplate::operator-;
    using VectorTemplate::operator-=;
    using VectorTemplate::operator==;
    using VectorTemplate::operator!=;
    using VectorTemplate::get;
    using VectorTemplate::length;
    using VectorTemplate::normal;
    using VectorTemplate::normalize;
    using VectorTemplate::angle;
    bool isEquivalent(const MVector& other, double tolerance = MVector_kTol) const {
        return VectorTemplate::isEquivalent(other, tolerance);
    }
    bool isParallel(const MVector& other, double tolerance = MVector_kTol) const {
        return VectorTemplate::isParallel(other, tolerance);
    }

    // Row vector times matrix: direction transform, translation ignored.
    MVector operator*(const MMatrix& m) const;
    MVector& operator*=(const MMatrix& m);
    friend MVector operator*(const MMatrix& m, const MVector& v);
    MVector rotateBy(const MQuaternion& q) const;
    // The rotation that takes this vector onto `target`.
    MQuaternion rotateTo(const MVector& target) const;
    MVector transformAsNormal(const MMatrix& m) const;

    static const MVector zero;
    static const MVector one;
    static const MVector xAxis;
    static const MVector yAxis;
    static const MVector zAxis;
    static const MVector xNegAxis;
    static const MVector yNegAxis;
    static const MVector zNegAxis;
};

std::ostream& operator<<(std::ostream& os, const MVector& v);

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Single-precision direction in 3D.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MVector;
class MFloatPoint;
class MFloatMatrix;

#define MFloatVector_kTol 1.0e-5

// The arithmetic is shared with the double-precision class but stays out of the class's public shape.
class MFloatVector : private MayaInternal::VectorTemplate<float, MFloatVector> {
    friend class MayaInternal::VectorTemplate<float, MFloatVector>;

public:
    MFloatVector() = default;
    MFloatVector(const MFloatVector&) = default;
    MFloatVector(const MVector& v);
    MFloatVector(const MFloatPoint& p);
    MFloatVector(float xx, float yy, float zz = 0.0) : VectorTemplate(xx, yy, zz) {}
    MFloatVector(const float d[3]) : VectorTemplate(d) {}
    MFloatVector(const double d[3]) : VectorTemplate(float(d[0]), float(d[1]), float(d[2])) {}
    MFloatVector& operator=(const MFloatVector&) = default;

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
    float angle(const MFloatVector& other) const { return float(VectorTemplate::angle(other)); }
    bool isEquivalent(const MFloatVector& other, float tolerance = MFloatVector_kTol) const {
        return VectorTemplate::isEquivalent(other, tolerance);
    }
    bool isParallel(const MFloatVector& other, float tolerance = MFloatVector_kTol) const {
        return VectorTemplate::isParallel(other, tolerance);
    }

    MFloatVector operator*(const MFloatMatrix& m) const;
    MFloatVector transformAsNormal(const MFloatMatrix& m) const;

    static const MFloatVector zero;
    static const MFloatVector one;
    static const MFloatVector xAxis;
    static const MFloatVector yAxis;
    static const MFloatVector zAxis;
    static const MFloatVector xNegAxis;
    static const MFloatVector yNegAxis;
    static const MFloatVector zNegAxis;
};

std::ostream& operator<<(std::ostream& os, const MFloatVector& v);

OPENMAYA_NAMESPACE_CLOSE

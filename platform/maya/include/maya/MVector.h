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

class MVector : public MayaInternal::VectorTemplate<double, MVector> {
public:
    enum Axis { kXaxis, kYaxis, kZaxis, kWaxis };

    using VectorTemplate::VectorTemplate;
    MVector() = default;
    MVector(const MFloatVector& v);
    MVector(const MPoint& p);
    MVector(const MFloatPoint& p);
    MVector(const double d[3]) : VectorTemplate(d) {}
    MVector(const float d[3]) : VectorTemplate(d[0], d[1], d[2]) {}

    using VectorTemplate::operator*;
    // Row vector times matrix: direction transform, translation ignored.
    MVector operator*(const MMatrix& m) const;
    MVector& operator*=(const MMatrix& m);
    friend MVector operator*(const MMatrix& m, const MVector& v);
    MVector rotateBy(const MQuaternion& q) const;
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

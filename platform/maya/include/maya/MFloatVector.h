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

class MFloatVector : public MayaInternal::VectorTemplate<float, MFloatVector> {
public:
    using VectorTemplate::VectorTemplate;
    MFloatVector() = default;
    MFloatVector(const MVector& v);
    MFloatVector(const MFloatPoint& p);
    MFloatVector(const float d[3]) : VectorTemplate(d) {}
    MFloatVector(const double d[3]) : VectorTemplate(float(d[0]), float(d[1]), float(d[2])) {}

    using VectorTemplate::operator*;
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

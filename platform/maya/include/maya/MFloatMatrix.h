#pragma once
// Single-precision 4x4 matrix for row vectors.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;

class MFloatMatrix : public MayaInternal::MatrixTemplate<float, MFloatMatrix> {
public:
    using MatrixTemplate::MatrixTemplate;
    MFloatMatrix() = default;
    MFloatMatrix(const float m[4][4]) : MatrixTemplate(m) {}
    MFloatMatrix(const double m[4][4]);
    explicit MFloatMatrix(const MMatrix& m);
    using MatrixTemplate::get;
    MStatus get(double dest[4][4]) const;
};

std::ostream& operator<<(std::ostream& os, const MFloatMatrix& m);

OPENMAYA_NAMESPACE_CLOSE

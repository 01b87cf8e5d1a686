#pragma once
// Double-precision 4x4 matrix for row vectors; element (r, c) is entry 4r + c.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatMatrix;

class MMatrix : public MayaInternal::MatrixTemplate<double, MMatrix> {
public:
    using MatrixTemplate::MatrixTemplate;
    MMatrix() = default;
    MMatrix(const double m[4][4]) : MatrixTemplate(m) {}
    MMatrix(const float m[4][4]);
    MStatus get(float dest[4][4]) const;
    using MatrixTemplate::get;
    MMatrix adjoint() const;
    MMatrix homogenize() const;

    static const MMatrix identity;
};

std::ostream& operator<<(std::ostream& os, const MMatrix& m);

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Single-precision 4x4 matrix for row vectors.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;

#define MFloatMatrix_kTol 1.0e-5

// The arithmetic is shared with the other matrix class but stays out of the class's public shape.
class MFloatMatrix : private MayaInternal::MatrixTemplate<float, MFloatMatrix> {
    friend class MayaInternal::MatrixTemplate<float, MFloatMatrix>;

public:
    MFloatMatrix() = default;
    MFloatMatrix(const MFloatMatrix&) = default;
    MFloatMatrix(const double m[4][4]);
    MFloatMatrix(const float m[4][4]) : MatrixTemplate(m) {}
    MFloatMatrix& operator=(const MFloatMatrix&) = default;
    using MatrixTemplate::get;
    MStatus get(double dest[4][4]) const;

    using MatrixTemplate::matrix;
    using MatrixTemplate::operator();
    using MatrixTemplate::operator[];
    using MatrixTemplate::transpose;
    using MatrixTemplate::setToIdentity;
    using MatrixTemplate::setToProduct;
    using MatrixTemplate::operator+;
    using MatrixTemplate::operator-;
    using MatrixTemplate::operator*;
    using MatrixTemplate::operator*=;
    using MatrixTemplate::operator==;
    using MatrixTemplate::operator!=;
    using MatrixTemplate::inverse;
    using MatrixTemplate::det4x4;
    using MatrixTemplate::det3x3;
    using MatrixTemplate::isSingular;
    bool isEquivalent(const MFloatMatrix& other, float tolerance = MFloatMatrix_kTol) const {
        return MatrixTemplate::isEquivalent(other, tolerance);
    }
    MFloatMatrix adjoint() const;
    MFloatMatrix homogenize() const;
};

std::ostream& operator<<(std::ostream& os, const MFloatMatrix& m);

OPENMAYA_NAMESPACE_CLOSE

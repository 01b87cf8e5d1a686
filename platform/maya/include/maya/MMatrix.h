#pragma once
// Double-precision 4x4 matrix for row vectors; element (r, c) is entry 4r + c.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/internal/VectorTemplate.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatMatrix;

#define MMatrix_kTol 1.0e-10

// The arithmetic is shared with the other matrix class but stays out of the class's public shape.
class MMatrix : private MayaInternal::MatrixTemplate<double, MMatrix> {
    friend class MayaInternal::MatrixTemplate<double, MMatrix>;

public:
    MMatrix() = default;
    MMatrix(const MMatrix&) = default;
    MMatrix(const double m[4][4]) : MatrixTemplate(m) {}
    MMatrix(const float m[4][4]);
    MMatrix& operator=(const MMatrix&) = default;
    using MatrixTemplate::get;
    MStatus get(float dest[4][4]) const;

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
    bool isEquivalent(const MMatrix& other, double tolerance = MMatrix_kTol) const {
        return MatrixTemplate::isEquivalent(other, tolerance);
    }
    MMatrix adjoint() const;
    MMatrix homogenize() const;

    static const MMatrix identity;
};

std::ostream& operator<<(std::ostream& os, const MMatrix& m);

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of double values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MDoubleArray : private MayaInternal::ArrayTemplate<double> {
    using Base = MayaInternal::ArrayTemplate<double>;
    friend struct MayaInternal::ApiAccess;

public:
    MDoubleArray() = default;
    MDoubleArray(const double src[], unsigned int count) : Base(src, count) {}
    MDoubleArray(unsigned int initialSize, double initialValue = 0.0) : Base(initialSize, initialValue) {}

    using Base::append;
    using Base::clear;
    using Base::get;
    using Base::insert;
    using Base::length;
    using Base::remove;
    using Base::set;
    using Base::setLength;
    using Base::setSizeIncrement;
    using Base::sizeIncrement;
    MStatus copy(const MDoubleArray& source) { return Base::copy(source); }
    double& operator[](unsigned int index) { return Base::operator[](index); }
    double operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MDoubleArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MDoubleArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MMatrix values.
#include <maya/MApiNamespace.h>
#include <maya/MMatrix.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MMatrixArray : private MayaInternal::ArrayTemplate<MMatrix> {
    using Base = MayaInternal::ArrayTemplate<MMatrix>;
    friend struct MayaInternal::ApiAccess;

public:
    MMatrixArray() = default;
    MMatrixArray(const MMatrix src[], unsigned int count) : Base(src, count) {}
    MMatrixArray(unsigned int initialSize, const MMatrix& initialValue = MMatrix())
        : Base(initialSize, initialValue) {}

    using Base::append;
    using Base::clear;
    using Base::insert;
    using Base::length;
    using Base::remove;
    using Base::set;
    using Base::setLength;
    using Base::setSizeIncrement;
    using Base::sizeIncrement;
    MStatus copy(const MMatrixArray& source) { return Base::copy(source); }
    MMatrix& operator[](unsigned int index) { return Base::operator[](index); }
    const MMatrix& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MMatrixArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MMatrixArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

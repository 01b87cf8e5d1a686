#pragma once
// Array of MVector values.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MVectorArray : private MayaInternal::ArrayTemplate<MVector> {
    using Base = MayaInternal::ArrayTemplate<MVector>;
    friend struct MayaInternal::ApiAccess;

public:
    MVectorArray() = default;
    MVectorArray(const MVector src[], unsigned int count) : Base(src, count) {}
    MVectorArray(unsigned int initialSize, const MVector& initialValue = MVector())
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
    MStatus copy(const MVectorArray& source) { return Base::copy(source); }
    MVector& operator[](unsigned int index) { return Base::operator[](index); }
    const MVector& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MVectorArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MVectorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

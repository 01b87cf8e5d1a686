#pragma once
// Array of MFloatVector values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MFloatVectorArray : private MayaInternal::ArrayTemplate<MFloatVector> {
    using Base = MayaInternal::ArrayTemplate<MFloatVector>;
    friend struct MayaInternal::ApiAccess;

public:
    MFloatVectorArray() = default;
    MFloatVectorArray(const MFloatVector src[], unsigned int count) : Base(src, count) {}
    MFloatVectorArray(unsigned int initialSize, const MFloatVector& initialValue = MFloatVector())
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
    MStatus copy(const MFloatVectorArray& source) { return Base::copy(source); }
    MFloatVector& operator[](unsigned int index) { return Base::operator[](index); }
    const MFloatVector& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MFloatVectorArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MFloatVectorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MFloatPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MFloatPointArray : private MayaInternal::ArrayTemplate<MFloatPoint> {
    using Base = MayaInternal::ArrayTemplate<MFloatPoint>;
    friend struct MayaInternal::ApiAccess;

public:
    MFloatPointArray() = default;
    MFloatPointArray(const MFloatPoint src[], unsigned int count) : Base(src, count) {}
    MFloatPointArray(unsigned int initialSize, const MFloatPoint& initialValue = MFloatPoint())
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
    MStatus copy(const MFloatPointArray& source) { return Base::copy(source); }
    MFloatPoint& operator[](unsigned int index) { return Base::operator[](index); }
    const MFloatPoint& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MFloatPointArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MFloatPointArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

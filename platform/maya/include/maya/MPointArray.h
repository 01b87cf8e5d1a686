#pragma once
// Array of MPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MPointArray : private MayaInternal::ArrayTemplate<MPoint> {
    using Base = MayaInternal::ArrayTemplate<MPoint>;
    friend struct MayaInternal::ApiAccess;

public:
    MPointArray() = default;
    MPointArray(const MPoint src[], unsigned int count) : Base(src, count) {}
    MPointArray(unsigned int initialSize, const MPoint& initialValue = MPoint())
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
    MStatus copy(const MPointArray& source) { return Base::copy(source); }
    MPoint& operator[](unsigned int index) { return Base::operator[](index); }
    const MPoint& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MPointArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MPointArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

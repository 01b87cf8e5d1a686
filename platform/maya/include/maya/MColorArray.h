#pragma once
// Array of MColor values.
#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MColorArray : private MayaInternal::ArrayTemplate<MColor> {
    using Base = MayaInternal::ArrayTemplate<MColor>;
    friend struct MayaInternal::ApiAccess;

public:
    MColorArray() = default;
    MColorArray(const MColor src[], unsigned int count) : Base(src, count) {}
    MColorArray(unsigned int initialSize, const MColor& initialValue = MColor())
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
    MStatus copy(const MColorArray& source) { return Base::copy(source); }
    MColor& operator[](unsigned int index) { return Base::operator[](index); }
    const MColor& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MColorArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MColorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MTime values.
#include <maya/MApiNamespace.h>
#include <maya/MTime.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MTimeArray : private MayaInternal::ArrayTemplate<MTime> {
    using Base = MayaInternal::ArrayTemplate<MTime>;
    friend struct MayaInternal::ApiAccess;

public:
    MTimeArray() = default;
    MTimeArray(const MTime src[], unsigned int count) : Base(src, count) {}
    MTimeArray(unsigned int initialSize, const MTime& initialValue = MTime())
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
    MStatus copy(const MTimeArray& source) { return Base::copy(source); }
    MTime& operator[](unsigned int index) { return Base::operator[](index); }
    const MTime& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MTimeArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MTimeArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

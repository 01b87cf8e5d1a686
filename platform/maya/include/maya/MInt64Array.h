#pragma once
// Array of MInt64 values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MInt64Array : private MayaInternal::ArrayTemplate<MInt64> {
    using Base = MayaInternal::ArrayTemplate<MInt64>;
    friend struct MayaInternal::ApiAccess;

public:
    MInt64Array() = default;
    MInt64Array(const MInt64 src[], unsigned int count) : Base(src, count) {}
    MInt64Array(unsigned int initialSize, MInt64 initialValue = 0) : Base(initialSize, initialValue) {}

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
    MStatus copy(const MInt64Array& source) { return Base::copy(source); }
    MInt64& operator[](unsigned int index) { return Base::operator[](index); }
    MInt64 operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MInt64Array"; }
    friend std::ostream& operator<<(std::ostream& os, const MInt64Array& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

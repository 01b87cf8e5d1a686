#pragma once
// Array of int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MIntArray : private MayaInternal::ArrayTemplate<int> {
    using Base = MayaInternal::ArrayTemplate<int>;
    friend struct MayaInternal::ApiAccess;

public:
    MIntArray() = default;
    MIntArray(const int src[], unsigned int count) : Base(src, count) {}
    MIntArray(unsigned int initialSize, int initialValue = 0) : Base(initialSize, initialValue) {}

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
    MStatus copy(const MIntArray& source) { return Base::copy(source); }
    int& operator[](unsigned int index) { return Base::operator[](index); }
    int operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MIntArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MIntArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of unsigned int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MUintArray : private MayaInternal::ArrayTemplate<unsigned int> {
    using Base = MayaInternal::ArrayTemplate<unsigned int>;
    friend struct MayaInternal::ApiAccess;

public:
    MUintArray() = default;
    MUintArray(const unsigned int src[], unsigned int count) : Base(src, count) {}
    MUintArray(unsigned int initialSize, unsigned int initialValue = 0) : Base(initialSize, initialValue) {}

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
    MStatus copy(const MUintArray& source) { return Base::copy(source); }
    unsigned int& operator[](unsigned int index) { return Base::operator[](index); }
    unsigned int operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MUintArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MUintArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

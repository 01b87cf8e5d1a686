#pragma once
// Array of float values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MFloatArray : private MayaInternal::ArrayTemplate<float> {
    using Base = MayaInternal::ArrayTemplate<float>;
    friend struct MayaInternal::ApiAccess;

public:
    MFloatArray() = default;
    MFloatArray(const float src[], unsigned int count) : Base(src, count) {}
    MFloatArray(unsigned int initialSize, float initialValue = 0.0f) : Base(initialSize, initialValue) {}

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
    MStatus copy(const MFloatArray& source) { return Base::copy(source); }
    float& operator[](unsigned int index) { return Base::operator[](index); }
    float operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MFloatArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MFloatArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

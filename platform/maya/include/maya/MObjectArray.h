#pragma once
// Array of MObject values.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MObjectArray : private MayaInternal::ArrayTemplate<MObject> {
    using Base = MayaInternal::ArrayTemplate<MObject>;
    friend struct MayaInternal::ApiAccess;

public:
    MObjectArray() = default;
    MObjectArray(const MObject src[], unsigned int count) : Base(src, count) {}
    MObjectArray(unsigned int initialSize, const MObject& initialValue = MObject())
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
    MStatus copy(const MObjectArray& source) { return Base::copy(source); }
    MObject& operator[](unsigned int index) { return Base::operator[](index); }
    const MObject& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MObjectArray"; }
};

OPENMAYA_NAMESPACE_CLOSE

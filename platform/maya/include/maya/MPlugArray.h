#pragma once
// Array of MPlug values.
#include <maya/MApiNamespace.h>
#include <maya/MPlug.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MPlugArray : private MayaInternal::ArrayTemplate<MPlug> {
    using Base = MayaInternal::ArrayTemplate<MPlug>;
    friend struct MayaInternal::ApiAccess;

public:
    MPlugArray() = default;
    MPlugArray(const MPlug src[], unsigned int count) : Base(src, count) {}
    MPlugArray(unsigned int initialSize, const MPlug& initialValue = MPlug())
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
    MStatus copy(const MPlugArray& source) { return Base::copy(source); }
    MPlug& operator[](unsigned int index) { return Base::operator[](index); }
    const MPlug& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MPlugArray"; }
};

OPENMAYA_NAMESPACE_CLOSE

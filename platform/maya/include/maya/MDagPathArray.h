#pragma once
// Array of DAG paths.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MDagPathArray : private MayaInternal::ArrayTemplate<MDagPath> {
    using Base = MayaInternal::ArrayTemplate<MDagPath>;
    friend struct MayaInternal::ApiAccess;

public:
    MDagPathArray() = default;
    MDagPathArray(const MDagPath src[], unsigned int count) : Base(src, count) {}
    MDagPathArray(unsigned int initialSize, const MDagPath& initialValue = MDagPath())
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
    MStatus copy(const MDagPathArray& source) { return Base::copy(source); }
    MDagPath& operator[](unsigned int index) { return Base::operator[](index); }
    const MDagPath& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MDagPathArray"; }
};

OPENMAYA_NAMESPACE_CLOSE

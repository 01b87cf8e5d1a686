#pragma once
// Array of host strings.
#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MStringArray : private MayaInternal::ArrayTemplate<MString> {
    using Base = MayaInternal::ArrayTemplate<MString>;
    friend struct MayaInternal::ApiAccess;

public:
    MStringArray() = default;
    MStringArray(const MString src[], unsigned int count) : Base(src, count) {}
    MStringArray(unsigned int initialSize, const MString& initialValue = MString())
        : Base(initialSize, initialValue) {}
    MStringArray(const char* strings[], unsigned int count);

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
    MStatus copy(const MStringArray& source) { return Base::copy(source); }
    MString& operator[](unsigned int index) { return Base::operator[](index); }
    const MString& operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MStringArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MStringArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

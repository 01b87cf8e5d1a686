#pragma once
// Array of callback ids.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The storage is a private base: only the SDK's members are reachable.
class MCallbackIdArray : private MayaInternal::ArrayTemplate<MCallbackId> {
    using Base = MayaInternal::ArrayTemplate<MCallbackId>;
    friend struct MayaInternal::ApiAccess;

public:
    MCallbackIdArray() = default;
    MCallbackIdArray(const MCallbackId src[], unsigned int count) : Base(src, count) {}
    MCallbackIdArray(unsigned int initialSize, MCallbackId initialValue = 0)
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
    MStatus copy(const MCallbackIdArray& source) { return Base::copy(source); }
    MCallbackId& operator[](unsigned int index) { return Base::operator[](index); }
    MCallbackId operator[](unsigned int index) const { return Base::operator[](index); }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::end;

    static const char* className() { return "MCallbackIdArray"; }
    friend std::ostream& operator<<(std::ostream& os, const MCallbackIdArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of unsigned int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MUintArray : private MayaInternal::ArrayTemplate<unsigned int> {
    MAYA_ARRAY_MEMBERS(MUintArray, unsigned int, unsigned int)
    MUintArray(unsigned int initialSize, unsigned int initialValue = 0) : Base(initialSize, initialValue) {}
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MUintArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

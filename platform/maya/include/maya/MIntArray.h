#pragma once
// Array of int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MIntArray : private MayaInternal::ArrayTemplate<int> {
    MAYA_ARRAY_MEMBERS(MIntArray, int, int)
    MIntArray(unsigned int initialSize, int initialValue = 0) : Base(initialSize, initialValue) {}
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MIntArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

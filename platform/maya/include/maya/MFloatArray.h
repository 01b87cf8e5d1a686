#pragma once
// Array of float values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatArray : private MayaInternal::ArrayTemplate<float> {
    MAYA_ARRAY_MEMBERS(MFloatArray, float, float)
    MFloatArray(unsigned int initialSize, float initialValue = 0.0f) : Base(initialSize, initialValue) {}
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MFloatArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

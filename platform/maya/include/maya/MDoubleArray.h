#pragma once
// Array of double values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDoubleArray : private MayaInternal::ArrayTemplate<double> {
    MAYA_ARRAY_MEMBERS(MDoubleArray, double, double)
    MDoubleArray(unsigned int initialSize, double initialValue = 0.0) : Base(initialSize, initialValue) {}
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MDoubleArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

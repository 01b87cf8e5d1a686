#pragma once
// Array of MInt64 values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MInt64Array : private MayaInternal::ArrayTemplate<MInt64> {
    MAYA_ARRAY_MEMBERS(MInt64Array, MInt64, MInt64)
    MInt64Array(unsigned int initialSize, MInt64 initialValue = 0) : Base(initialSize, initialValue) {}
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MInt64Array& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

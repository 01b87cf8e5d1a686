#pragma once
// Array of MTime values.
#include <maya/MApiNamespace.h>
#include <maya/MTime.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTimeArray : private MayaInternal::ArrayTemplate<MTime> {
    MAYA_ARRAY_MEMBERS(MTimeArray, MTime, const MTime&)
    MTimeArray(unsigned int initialSize, const MTime& initialValue = MTime())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MTimeArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MVector values.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MVectorArray : private MayaInternal::ArrayTemplate<MVector> {
    MAYA_ARRAY_MEMBERS(MVectorArray, MVector, const MVector&)
    MVectorArray(unsigned int initialSize, const MVector& initialValue = MVector())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MVectorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MMatrix values.
#include <maya/MApiNamespace.h>
#include <maya/MMatrix.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrixArray : private MayaInternal::ArrayTemplate<MMatrix> {
    MAYA_ARRAY_MEMBERS(MMatrixArray, MMatrix, const MMatrix&)
    MMatrixArray(unsigned int initialSize, const MMatrix& initialValue = MMatrix())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MMatrixArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

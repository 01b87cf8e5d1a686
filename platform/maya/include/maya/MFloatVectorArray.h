#pragma once
// Array of MFloatVector values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatVectorArray : private MayaInternal::ArrayTemplate<MFloatVector> {
    MAYA_ARRAY_MEMBERS(MFloatVectorArray, MFloatVector, const MFloatVector&)
    MFloatVectorArray(unsigned int initialSize, const MFloatVector& initialValue = MFloatVector())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MFloatVectorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

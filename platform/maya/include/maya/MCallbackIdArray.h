#pragma once
// Array of callback ids.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCallbackIdArray : private MayaInternal::ArrayTemplate<MCallbackId> {
    MAYA_ARRAY_MEMBERS(MCallbackIdArray, MCallbackId, MCallbackId)
    MCallbackIdArray(unsigned int initialSize, MCallbackId initialValue = 0)
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MCallbackIdArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MFloatPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatPointArray : private MayaInternal::ArrayTemplate<MFloatPoint> {
    MAYA_ARRAY_MEMBERS(MFloatPointArray, MFloatPoint, const MFloatPoint&)
    MFloatPointArray(unsigned int initialSize, const MFloatPoint& initialValue = MFloatPoint())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MFloatPointArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

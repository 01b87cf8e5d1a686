#pragma once
// Array of MColor values.
#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MColorArray : private MayaInternal::ArrayTemplate<MColor> {
    MAYA_ARRAY_MEMBERS(MColorArray, MColor, const MColor&)
    MColorArray(unsigned int initialSize, const MColor& initialValue = MColor())
        : Base(initialSize, initialValue) {}
    friend std::ostream& operator<<(std::ostream& os, const MColorArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

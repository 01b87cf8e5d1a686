#pragma once
// Array of host strings.
#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray : private MayaInternal::ArrayTemplate<MString> {
    MAYA_ARRAY_MEMBERS(MStringArray, MString, const MString&)
    MStringArray(unsigned int initialSize, const MString& initialValue = MString())
        : Base(initialSize, initialValue) {}
    MStringArray(const char* strings[], unsigned int count);
    using Base::get;
    friend std::ostream& operator<<(std::ostream& os, const MStringArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE

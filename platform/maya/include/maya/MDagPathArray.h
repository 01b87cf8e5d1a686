#pragma once
// Array of DAG paths.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPathArray : private MayaInternal::ArrayTemplate<MDagPath> {
    MAYA_ARRAY_MEMBERS(MDagPathArray, MDagPath, const MDagPath&)
    MDagPathArray(unsigned int initialSize, const MDagPath& initialValue = MDagPath())
        : Base(initialSize, initialValue) {}
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of DAG paths.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPathArray : public MayaInternal::ArrayTemplate<MDagPath> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MObject values.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MObjectArray : public MayaInternal::ArrayTemplate<MObject> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

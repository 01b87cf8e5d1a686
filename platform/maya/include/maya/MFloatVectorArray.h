#pragma once
// Array of MFloatVector values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatVectorArray : public MayaInternal::ArrayTemplate<MFloatVector> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

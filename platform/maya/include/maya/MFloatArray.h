#pragma once
// Array of float values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatArray : public MayaInternal::ArrayTemplate<float> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MVector values.
#include <maya/MApiNamespace.h>
#include <maya/MVector.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MVectorArray : public MayaInternal::ArrayTemplate<MVector> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

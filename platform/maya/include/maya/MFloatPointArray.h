#pragma once
// Array of MFloatPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MFloatPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFloatPointArray : public MayaInternal::ArrayTemplate<MFloatPoint> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

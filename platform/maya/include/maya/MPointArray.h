#pragma once
// Array of MPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPointArray : public MayaInternal::ArrayTemplate<MPoint> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

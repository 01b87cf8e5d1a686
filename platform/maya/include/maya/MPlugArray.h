#pragma once
// Array of MPlug values.
#include <maya/MApiNamespace.h>
#include <maya/MPlug.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlugArray : public MayaInternal::ArrayTemplate<MPlug> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

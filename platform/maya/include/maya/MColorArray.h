#pragma once
// Array of MColor values.
#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MColorArray : public MayaInternal::ArrayTemplate<MColor> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

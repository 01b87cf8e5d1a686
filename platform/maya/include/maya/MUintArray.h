#pragma once
// Array of unsigned int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MUintArray : public MayaInternal::ArrayTemplate<unsigned int> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

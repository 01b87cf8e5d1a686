#pragma once
// Array of int values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MIntArray : public MayaInternal::ArrayTemplate<int> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

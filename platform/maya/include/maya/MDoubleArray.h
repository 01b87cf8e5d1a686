#pragma once
// Array of double values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDoubleArray : public MayaInternal::ArrayTemplate<double> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

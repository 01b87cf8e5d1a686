#pragma once
// Array of MInt64 values.
#include <maya/MApiNamespace.h>
#include <maya/MTypes.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MInt64Array : public MayaInternal::ArrayTemplate<MInt64> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

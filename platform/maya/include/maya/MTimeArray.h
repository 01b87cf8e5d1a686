#pragma once
// Array of MTime values.
#include <maya/MApiNamespace.h>
#include <maya/MTime.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTimeArray : public MayaInternal::ArrayTemplate<MTime> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of host strings.
#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray : public MayaInternal::ArrayTemplate<MString> {
public:
    using ArrayTemplate::ArrayTemplate;
    MStringArray(const char* strings[], unsigned int count);
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Array of MMatrix values.
#include <maya/MApiNamespace.h>
#include <maya/MMatrix.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrixArray : public MayaInternal::ArrayTemplate<MMatrix> {
public:
    using ArrayTemplate::ArrayTemplate;
};

OPENMAYA_NAMESPACE_CLOSE

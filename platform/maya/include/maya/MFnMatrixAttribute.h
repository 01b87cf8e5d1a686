#pragma once
// Function set for 4x4 matrix attributes.
#include <maya/MApiNamespace.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFnAttribute.h>
#include <maya/MMatrix.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };

    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMatrixAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kMatrixAttribute; }

    MObject create(const MString& fullName, const MString& briefName, Type matrixType = kDouble,
                   MStatus* status = nullptr);
    MStatus getDefault(MMatrix& value);
    MStatus getDefault(MFloatMatrix& value);
    MStatus setDefault(const MMatrix& value);
    MStatus setDefault(const MFloatMatrix& value);
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Function set for data objects holding one 4x4 matrix.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MMatrix.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnMatrixData : public MFnData {
public:
    MFnMatrixData() = default;
    MFnMatrixData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMatrixData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kMatrixData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MMatrix& value, MStatus* status = nullptr);
    const MMatrix& matrix(MStatus* status = nullptr) const;
    MStatus set(const MMatrix& value);
};

OPENMAYA_NAMESPACE_CLOSE

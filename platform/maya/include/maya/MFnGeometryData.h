#pragma once
// Function set of geometry data: the matrix a geometry value carries.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MMatrix.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnGeometryData : public MFnData {
public:
    MFnGeometryData() = default;
    MFnGeometryData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnGeometryData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kGeometryData; }

    MStatus setMatrix(const MMatrix& matrix);
    MStatus getMatrix(MMatrix& matrix) const;
    bool matrixIsIdentity(MStatus* status = nullptr) const;
    bool matrixIsNotIdentity(MStatus* status = nullptr) const;
};

OPENMAYA_NAMESPACE_CLOSE

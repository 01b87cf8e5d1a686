#pragma once
// Function set for attributes that accept several numeric or data types.
#include <maya/MApiNamespace.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnGenericAttribute : public MFnAttribute {
public:
    MFnGenericAttribute() = default;
    MFnGenericAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnGenericAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kGenericAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
    MStatus addNumericDataAccept(MFnNumericData::Type numericType);
    MStatus addDataAccept(MFnData::Type dataType);
    MStatus addAccept(const MTypeId& id);
    MStatus removeNumericDataAccept(MFnNumericData::Type numericType);
    MStatus removeDataAccept(MFnData::Type dataType);
    MStatus removeAccept(const MTypeId& id);
};

OPENMAYA_NAMESPACE_CLOSE

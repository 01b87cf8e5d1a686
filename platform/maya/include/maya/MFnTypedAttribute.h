#pragma once
// Function set for attributes holding a data object of one data type.
#include <maya/MApiNamespace.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnTypedAttribute : public MFnAttribute {
public:
    MFnTypedAttribute() = default;
    MFnTypedAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnTypedAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kTypedAttribute; }

    // The default data object is taken by value, as the SDK declares it.
    MObject create(const MString& fullName, const MString& briefName, const MTypeId& id,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    // Obsolete in the SDK but still declared there; there is no such form for plug-in data ids.
    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type, MStatus* ReturnStatus);

    MFnData::Type attrType(MStatus* status = nullptr) const;
    MStatus getDefault(MObject& defaultData);
    MStatus setDefault(const MObject& defaultData);
};

OPENMAYA_NAMESPACE_CLOSE

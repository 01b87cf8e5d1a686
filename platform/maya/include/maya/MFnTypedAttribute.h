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

    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type,
                   const MObject& defaultData = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type, MStatus* status);
    // Attribute of the plug-in data type `id`.
    MObject create(const MString& fullName, const MString& briefName, const MTypeId& id,
                   const MObject& defaultData = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(const MString& fullName, const MString& briefName, const MTypeId& id, MStatus* status);

    MFnData::Type attrType(MStatus* status = nullptr) const;
    MStatus getDefault(MObject& defaultData);
    MStatus setDefault(const MObject& defaultData);
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Function set for message attributes, which carry connections only.
#include <maya/MApiNamespace.h>
#include <maya/MFnAttribute.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    MFnMessageAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMessageAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kMessageAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE

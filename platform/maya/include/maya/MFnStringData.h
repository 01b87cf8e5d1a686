/*
 * Makes or attaches to a string data object, then reads its value with string and replaces it with
 * set.
 */
#pragma once
// Function set for data objects holding one string.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnStringData : public MFnData {
public:
    MFnStringData() = default;
    MFnStringData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnStringData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kStringData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MString& value, MStatus* status = nullptr);
    // The result is a separate MString, so editing it does not change the data; pass it to set for
    // that.
    MString string(MStatus* status = nullptr) const;
    MStatus set(const MString& value);
};

OPENMAYA_NAMESPACE_CLOSE

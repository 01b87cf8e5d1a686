/*
 * Moves strings in and out of a data object as whole arrays: create makes the object, set replaces
 * its contents, and array or copyTo read them back.
 */
#pragma once
// Function set for data objects holding an MStringArray.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MStringArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnStringArrayData : public MFnData {
public:
    MFnStringArrayData() = default;
    MFnStringArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnStringArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kStringArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MStringArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MStringArray array(MStatus* status = nullptr);
    MStatus set(const MStringArray& array);
    MStatus copyTo(MStringArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    // Returns the string by value, so changing the result leaves the data as it was; valid indices
    // end at length() - 1.
    MString operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

/*
 * Moves points in and out of a data object as whole arrays: create makes the object, set replaces
 * its contents, and array or copyTo read them back.
 */
#pragma once
// Function set for data objects holding an MPointArray.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MPointArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnPointArrayData : public MFnData {
public:
    MFnPointArrayData() = default;
    MFnPointArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnPointArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kPointArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MPointArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MPointArray array(MStatus* status = nullptr);
    MStatus set(const MPointArray& array);
    MStatus copyTo(MPointArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    // Returns the point by value, so changing the result leaves the data as it was; valid indices
    // end at length() - 1.
    MPoint operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

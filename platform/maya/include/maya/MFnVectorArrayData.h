/*
 * Moves vectors in and out of a data object as whole arrays: create makes the object, set replaces
 * its contents, and array or copyTo read them back.
 */
#pragma once
// Function set for data objects holding an MVectorArray.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MVectorArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnVectorArrayData : public MFnData {
public:
    MFnVectorArrayData() = default;
    MFnVectorArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnVectorArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kVectorArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MVectorArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MVectorArray array(MStatus* status = nullptr);
    MStatus set(const MVectorArray& array);
    MStatus copyTo(MVectorArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    // Returns the vector by value, so changing the result leaves the data as it was; valid indices
    // end at length() - 1.
    MVector operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Function set for data objects holding an MIntArray.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MIntArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnIntArrayData : public MFnData {
public:
    MFnIntArrayData() = default;
    MFnIntArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnIntArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kIntArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MIntArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MIntArray array(MStatus* status = nullptr);
    MStatus set(const MIntArray& array);
    MStatus copyTo(MIntArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    int operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

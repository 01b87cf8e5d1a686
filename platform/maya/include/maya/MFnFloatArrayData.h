#pragma once
// Function set for data objects holding an MFloatArray.
#include <maya/MApiNamespace.h>
#include <maya/MFloatArray.h>
#include <maya/MFnData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnFloatArrayData : public MFnData {
public:
    MFnFloatArrayData() = default;
    MFnFloatArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnFloatArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kFloatArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MFloatArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MFloatArray array(MStatus* status = nullptr);
    MStatus set(const MFloatArray& array);
    MStatus copyTo(MFloatArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    float operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Function set for data objects holding an MDoubleArray.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnDoubleArrayData : public MFnData {
public:
    MFnDoubleArrayData() = default;
    MFnDoubleArrayData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDoubleArrayData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kDoubleArrayData; }

    MObject create(MStatus* status = nullptr);
    MObject create(const MDoubleArray& array, MStatus* status = nullptr);
    // A copy of the data's elements.
    MDoubleArray array(MStatus* status = nullptr);
    MStatus set(const MDoubleArray& array);
    MStatus copyTo(MDoubleArray& array) const;
    unsigned int length(MStatus* status = nullptr) const;
    double operator[](unsigned int index) const;
};

OPENMAYA_NAMESPACE_CLOSE

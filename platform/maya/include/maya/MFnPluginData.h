#pragma once
// Function set for data objects of plug-in data types.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxData;

class MFnPluginData : public MFnData {
public:
    MFnPluginData() = default;
    MFnPluginData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnPluginData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kPluginData; }

    // A new data object of the registered plug-in data type `id`.
    MObject create(const MTypeId& id, MStatus* status = nullptr);
    MTypeId typeId(MStatus* status = nullptr) const;
    MPxData* data(MStatus* status = nullptr);
    const MPxData* constData(MStatus* status = nullptr) const;
};

OPENMAYA_NAMESPACE_CLOSE

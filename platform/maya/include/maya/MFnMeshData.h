#pragma once
// Function set that makes new, empty mesh data objects.
#include <maya/MApiNamespace.h>
#include <maya/MFnGeometryData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnMeshData : public MFnGeometryData {
public:
    MFnMeshData() = default;
    MFnMeshData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMeshData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kMeshData; }

    MObject create(MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE

#pragma once
// Function set for directional lights.
#include <maya/MApiNamespace.h>
#include <maya/MFnNonExtendedLight.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnDirectionalLight : public MFnNonExtendedLight {
public:
    MFnDirectionalLight() = default;
    MFnDirectionalLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDirectionalLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDirectionalLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kDirectionalLight; }
};

OPENMAYA_NAMESPACE_CLOSE

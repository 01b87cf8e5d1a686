/*
 * Adds only the ways to attach (by node or by DAG path) and the kPointLight type to
 * MFnNonExtendedLight, which supplies the light settings that can be read or changed here.
 */
#pragma once
// Function set for point lights.
#include <maya/MApiNamespace.h>
#include <maya/MFnNonExtendedLight.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnPointLight : public MFnNonExtendedLight {
public:
    MFnPointLight() = default;
    MFnPointLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnPointLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnPointLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kPointLight; }
};

OPENMAYA_NAMESPACE_CLOSE

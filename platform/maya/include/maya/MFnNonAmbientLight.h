#pragma once
// Function set for lights that have a position or direction: decay.
#include <maya/MApiNamespace.h>
#include <maya/MFnLight.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNonAmbientLight : public MFnLight {
public:
    MFnNonAmbientLight() = default;
    MFnNonAmbientLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNonAmbientLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNonAmbientLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kNonAmbientLight; }

    short decayRate(MStatus* status = nullptr) const;
    MStatus setDecayRate(const short& decayRate);
};

OPENMAYA_NAMESPACE_CLOSE

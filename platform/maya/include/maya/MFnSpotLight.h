/*
 * Adds the shape of the beam to what MFnNonExtendedLight offers, as three separate values that are
 * read and set one at a time.
 */
#pragma once
// Function set for spot lights: cone, penumbra and dropoff.
#include <maya/MApiNamespace.h>
#include <maya/MFnNonExtendedLight.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnSpotLight : public MFnNonExtendedLight {
public:
    MFnSpotLight() = default;
    MFnSpotLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnSpotLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnSpotLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kSpotLight; }

    // Both angles are in radians.
    double coneAngle(MStatus* status = nullptr) const;
    MStatus setConeAngle(const double& angle);
    // A positive angle softens the edge outwards from the cone, a negative one inwards.
    double penumbraAngle(MStatus* status = nullptr) const;
    MStatus setPenumbraAngle(const double& angle);
    // At 0 the light does not weaken from the beam's centre to its edge.
    double dropOff(MStatus* status = nullptr) const;
    MStatus setDropOff(const double& dropOff);
};

OPENMAYA_NAMESPACE_CLOSE

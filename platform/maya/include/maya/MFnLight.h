#pragma once
// Function set for lights: colour, intensity, shadows and direction.
#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/MFloatVector.h>
#include <maya/MFnDagNode.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnLight : public MFnDagNode {
public:
    MFnLight() = default;
    MFnLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kLight; }

    MColor color(MStatus* status = nullptr) const;
    MStatus setColor(const MColor& color);
    float intensity(MStatus* status = nullptr) const;
    MStatus setIntensity(const float& intensity);
    bool useRayTraceShadows(MStatus* status = nullptr) const;
    MStatus setUseRayTraceShadows(const bool& useRayTraceShadows);
    MColor shadowColor(MStatus* status = nullptr) const;
    MStatus setShadowColor(const MColor& color);
    // The light shines down its negative z axis; in world space through instance `instance`.
    MFloatVector lightDirection(int instance, MSpace::Space space = MSpace::kWorld,
                                MStatus* status = nullptr) const;
    MFloatVector lightDirection(MStatus* status = nullptr) const;
};

OPENMAYA_NAMESPACE_CLOSE

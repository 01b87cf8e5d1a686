#pragma once
// Function set for point, directional and spot lights: depth-map shadows.
#include <maya/MApiNamespace.h>
#include <maya/MFnNonAmbientLight.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNonExtendedLight : public MFnNonAmbientLight {
public:
    MFnNonExtendedLight() = default;
    MFnNonExtendedLight(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNonExtendedLight(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNonExtendedLight(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kNonExtendedLight; }

    bool useDepthMapShadows(MStatus* status = nullptr) const;
    MStatus setUseDepthMapShadows(const bool& useDepthMapShadows);
    short depthMapResolution(MStatus* status = nullptr) const;
    MStatus setDepthMapResolution(const short& resolution);
    float depthMapBias(MStatus* status = nullptr) const;
    MStatus setDepthMapBias(const float& bias);
    short depthMapFilterSize(MStatus* status = nullptr) const;
    MStatus setDepthMapFilterSize(const short& size);
    double shadowRadius(MStatus* status = nullptr) const;
    MStatus setShadowRadius(const double& radius);
};

OPENMAYA_NAMESPACE_CLOSE

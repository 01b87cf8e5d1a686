#pragma once
// Function set for cameras: the attributes of a camera shape and the views they give.
#include <maya/MApiNamespace.h>
#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnCamera : public MFnDagNode {
public:
    enum FilmFit { kFillFilmFit, kHorizontalFilmFit, kVerticalFilmFit, kOverscanFilmFit, kInvalid };

    MFnCamera() = default;
    MFnCamera(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnCamera(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnCamera(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kCamera; }

    // The camera looks down its negative z axis with y up; world space needs a DAG path.
    MPoint eyePoint(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MVector viewDirection(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MVector upDirection(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MVector rightDirection(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MPoint centerOfInterestPoint(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;

    bool isOrtho(MStatus* status = nullptr) const;
    // The one-argument form keeps the width the camera has.
    MStatus setIsOrtho(bool orthographic);
    MStatus setIsOrtho(bool orthographic, double orthoWidth);
    double orthoWidth(MStatus* status = nullptr) const;
    MStatus setOrthoWidth(double width);
    double focalLength(MStatus* status = nullptr) const;
    MStatus setFocalLength(double focalLength);
    double horizontalFilmAperture(MStatus* status = nullptr) const;
    MStatus setHorizontalFilmAperture(double inches);
    double verticalFilmAperture(MStatus* status = nullptr) const;
    MStatus setVerticalFilmAperture(double inches);
    double nearClippingPlane(MStatus* status = nullptr) const;
    MStatus setNearClippingPlane(double distance);
    double farClippingPlane(MStatus* status = nullptr) const;
    MStatus setFarClippingPlane(double distance);
    double centerOfInterest(MStatus* status = nullptr) const;
    double overscan(MStatus* status = nullptr) const;
    MStatus setOverscan(double overscan);
    FilmFit filmFit(MStatus* status = nullptr) const;
    MStatus setFilmFit(FilmFit fit);
    double lensSqueezeRatio(MStatus* status = nullptr) const;
    double cameraScale(MStatus* status = nullptr) const;
    double aspectRatio(MStatus* status = nullptr) const;

    // Angles of view from the film back and focal length (radians).
    double horizontalFieldOfView(MStatus* status = nullptr) const;
    double verticalFieldOfView(MStatus* status = nullptr) const;
    MStatus getPortFieldOfView(int width, int height, double& horizontalFOV, double& verticalFOV) const;
    // The frustum at the near plane for a window aspect ratio, fitted to the film as filmFit says.
    MStatus getViewingFrustum(double windowAspect, double& left, double& right, double& bottom, double& top,
                              bool applyOverscan = false, bool applySqueeze = false,
                              bool applyPanZoom = false) const;
};

OPENMAYA_NAMESPACE_CLOSE

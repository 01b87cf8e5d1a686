#pragma once
// Function set common to the base manipulators. (The SDK derives it from MFnTransform; here the base
// manipulators are the converter's children only, so the transform functions are not offered.)
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

namespace MayaInternal {
class BaseManip;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnManip3D : public MFnBase {
public:
    MFnManip3D() = default;
    MFnManip3D(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnManip3D(const MDagPath& path, MStatus* ReturnStatus = NULL);
    MFn::Type type() const override { return MFn::kManipulator3D; }

    bool isVisible(MStatus* ReturnStatus = NULL) const;
    MStatus setVisible(bool isVisible);
    float manipScale(MStatus* ReturnStatus = NULL) const;
    MStatus setManipScale(float scale);

protected:
    // The manipulator behind the attached object, or null.
    MayaInternal::BaseManip* manip() const;
};

OPENMAYA_NAMESPACE_CLOSE

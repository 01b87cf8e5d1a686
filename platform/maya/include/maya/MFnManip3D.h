#pragma once
// Function set common to the base manipulators: each is a transform below its container, so the transform
// functions place it.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MFnTransform.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

namespace MayaInternal {
class BaseManip;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnManip3D : public MFnTransform {
public:
    MFnManip3D() = default;
    MFnManip3D(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnManip3D(const MObject& object, MStatus* ret = NULL) { attach(object, ret); }
    MFnManip3D(const MDagPath& object, MStatus* ret = NULL) { setObject(object, ret); }
    MFn::Type type() const override { return MFn::kManipulator3D; }

    // As in the SDK, the status of these two queries has no default.
    bool isVisible(MStatus* ReturnStatus) const;
    MStatus setVisible(bool isVisible);
    float manipScale(MStatus* ReturnStatus) const;
    MStatus setManipScale(float size);

protected:
    // The manipulator behind the attached object, or null.
    MayaInternal::BaseManip* manip() const;
};

OPENMAYA_NAMESPACE_CLOSE

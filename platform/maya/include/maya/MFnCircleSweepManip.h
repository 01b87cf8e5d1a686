#pragma once
// An arc about a centre and normal; dragging sweeps its end, and its value is the swept angle.
#include <maya/MAngle.h>
#include <maya/MFnManip3D.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnCircleSweepManip : public MFnManip3D {
public:
    MFnCircleSweepManip() = default;
    MFnCircleSweepManip(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnCircleSweepManip(const MDagPath& object, MStatus* ret = NULL) { setObject(object, ret); }
    MFn::Type type() const override { return MFn::kCircleSweepManip; }

    MStatus connectToAnglePlug(MPlug& anglePlug);
    MStatus setCenterPoint(const MPoint& centerPoint);
    MStatus setStartPoint(const MPoint& startPoint);
    MStatus setEndPoint(const MPoint& endPoint);
    MStatus setNormal(const MVector& normal);
    MStatus setRadius(double radius);
    MStatus setAngle(MAngle angle);
    MStatus setDrawAsArc(bool state);
    MPoint startPoint(MStatus* ReturnStatus = NULL) const;
    MPoint endPoint(MStatus* ReturnStatus = NULL) const;
    unsigned int centerIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int axisIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int angleIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int startCircleIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int endCircleIndex(MStatus* ReturnStatus = NULL) const;
};

OPENMAYA_NAMESPACE_CLOSE

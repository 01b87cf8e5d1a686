#pragma once
// A point moved along a line; its value is the distance from the start point.
#include <maya/MFnManip3D.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnDistanceManip : public MFnManip3D {
public:
    MFnDistanceManip() = default;
    MFnDistanceManip(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnDistanceManip(const MDagPath& object, MStatus* ret = NULL) { setObject(object, ret); }
    MFn::Type type() const override { return MFn::kDistanceManip; }

    MStatus connectToDistancePlug(MPlug& distancePlug);
    MStatus setStartPoint(const MPoint& point);
    MStatus setDirection(const MVector& vector);
    MStatus setDrawStart(bool state);
    MStatus setDrawLine(bool state);
    MStatus setScalingFactor(double scalingFactor);
    bool isDrawStartOn(MStatus* ReturnStatus = NULL) const;
    bool isDrawLineOn(MStatus* ReturnStatus = NULL) const;
    double scalingFactor(MStatus* ReturnStatus = NULL) const;
    unsigned int distanceIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int directionIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int startPointIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int currentPointIndex(MStatus* ReturnStatus = NULL) const;
};

OPENMAYA_NAMESPACE_CLOSE

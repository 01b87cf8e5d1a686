/*
 * Places the switch by start point, direction and length, and ties its state to a plug so that a
 * click reaches the node. The index methods identify those values for the plug conversion
 * callbacks of a manip container.
 */
#pragma once
// An on/off switch drawn as a line from a start point; a click on it flips the toggle.
#include <maya/MFnManip3D.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnToggleManip : public MFnManip3D {
public:
    MFnToggleManip() = default;
    MFnToggleManip(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnToggleManip(const MDagPath& object, MStatus* ret = NULL) { setObject(object, ret); }
    MFn::Type type() const override { return MFn::kToggleManip; }

    MStatus connectToTogglePlug(MPlug& togglePlug);
    MPoint startPoint(MStatus* ReturnStatus = NULL) const;
    MVector direction(MStatus* ReturnStatus = NULL) const;
    double length(MStatus* ReturnStatus = NULL) const;
    bool toggle(MStatus* ReturnStatus = NULL) const;
    // The reference is not const, so a temporary MPoint does not bind to it; pass a named
    // variable. The same holds for the vector of setDirection.
    MStatus setStartPoint(MPoint& startPoint);
    MStatus setDirection(MVector& direction);
    MStatus setLength(double length);
    MStatus setToggle(bool toggle);
    unsigned int startPointIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int directionIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int lengthIndex(MStatus* ReturnStatus = NULL) const;
    unsigned int toggleIndex(MStatus* ReturnStatus = NULL) const;
};

OPENMAYA_NAMESPACE_CLOSE

/*
 * Ties a draggable point to a surface plug and a parameter plug, so that dragging edits the
 * parameter; setParameters and getParameters reach the same pair from code.
 */
#pragma once
// A point that slides on a surface; its value is the (u, v) parameter of the point.
#include <maya/MFnManip3D.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnPointOnSurfaceManip : public MFnManip3D {
public:
    MFnPointOnSurfaceManip() = default;
    MFnPointOnSurfaceManip(MObject& object, MStatus* ReturnStatus = NULL) { attach(object, ReturnStatus); }
    MFnPointOnSurfaceManip(const MDagPath& object, MStatus* ret = NULL) { setObject(object, ret); }
    MFn::Type type() const override { return MFn::kPointOnSurfaceManip; }

    MStatus connectToSurfacePlug(MPlug& surfacePlug);
    MStatus connectToParamPlug(MPlug& paramPlug);
    MStatus setDrawSurface(bool state);
    MStatus setDrawArrows(bool state);
    MStatus setParameters(double u, double v);
    MStatus getParameters(double& u, double& v);
    bool isDrawSurfaceOn(MStatus* ReturnStatus = NULL) const;
    // Identifies the (u, v) value among this manip's values, as the plug conversion callbacks of a
    // manip container need.
    unsigned int paramIndex(MStatus* ReturnStatus = NULL) const;
};

OPENMAYA_NAMESPACE_CLOSE

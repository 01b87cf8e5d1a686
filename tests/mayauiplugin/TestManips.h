#pragma once
// Containers shared by the manipulator tests and the test plug-in: one that moves translateX at twice its
// distance handle and shows visibility and rotateZ on a toggle and a sweep, and one that slides a (u, v) on a
// surface (held with the (u, v) by a node of its own) with a point-on-surface manipulator named "uvHandle".
#include <maya/MDagPath.h>
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnToggleManip.h>
#include <maya/MManipData.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPointOnSurfaceManip.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxManipContainer.h>
#include <maya/MPxNode.h>

// Moves translateX at twice the handle's distance, and shows the node's state on the other handles.
class LengthManip : public MPxManipContainer {
public:
    ~LengthManip() override { ++destroyed; }
    static inline int destroyed = 0;
    static void* creator() { return new LengthManip; }
    static MStatus initialize() { return MPxManipContainer::initialize(); }
    MStatus createChildren() override {
        fDistance = addDistanceManip("lengthHandle", "length");
        fToggle = addToggleManip("showHandle", "show");
        fSweep = addCircleSweepManip("spinHandle", "spin");
        return MStatus::kSuccess;
    }
    MStatus connectToDependNode(const MObject& node) override {
        MFnDependencyNode fn(node);
        MFnDistanceManip distance(fDistance);
        distance.setStartPoint(MPoint(0.0, 0.0, 0.0));
        distance.setDirection(MVector(1.0, 0.0, 0.0));
        MPlug tx = fn.findPlug("translateX", true);
        fPlugIndex = addManipToPlugConversionCallback(tx, (manipToPlugConversionCallback)&LengthManip::toPlug);
        addPlugToManipConversionCallback(distance.distanceIndex(),
                                         (plugToManipConversionCallback)&LengthManip::toManip);
        MFnToggleManip toggle(fToggle);
        MPlug visibility = fn.findPlug("visibility", true);
        toggle.connectToTogglePlug(visibility);
        MFnCircleSweepManip sweep(fSweep);
        sweep.setCenterPoint(MPoint(0.0, 0.0, 0.0));
        sweep.setNormal(MVector(0.0, 0.0, 1.0));
        sweep.setStartPoint(MPoint(1.0, 0.0, 0.0));
        MPlug rz = fn.findPlug("rotateZ", true);
        sweep.connectToAnglePlug(rz);
        const MStatus s = finishAddingManips();
        if (!s) return s;
        return MPxManipContainer::connectToDependNode(node);
    }
    MManipData toPlug(unsigned int plugIndex) {
        lastPlugIndex = plugIndex;
        double d = 0.0;
        getConverterManipValue(MFnDistanceManip(fDistance).distanceIndex(), d);
        return MManipData(2.0 * d);
    }
    MManipData toManip(unsigned int) {
        double v = 0.0;
        getConverterPlugValue(fPlugIndex, v);
        return MManipData(v / 2.0);
    }
    MDagPath fDistance, fToggle, fSweep;
    unsigned int fPlugIndex = 99;
    unsigned int lastPlugIndex = 77;
};

class SurfaceHolder : public MPxNode {
public:
    static void* creator() { return new SurfaceHolder; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        MObject surface = typed.create("inSurface", "is", MFnData::kNurbsSurface);
        MFnNumericAttribute numeric;
        MObject uv = numeric.create("uv", "uv", MFnNumericData::k2Double);
        addAttribute(surface);
        return addAttribute(uv);
    }
};

class SurfacePointManip : public MPxManipContainer {
public:
    static void* creator() { return new SurfacePointManip; }
    static MStatus initialize() { return MPxManipContainer::initialize(); }
    MStatus createChildren() override {
        fPoint = addPointOnSurfaceManip("uvHandle", "uv");
        return MStatus::kSuccess;
    }
    MStatus connectToDependNode(const MObject& node) override {
        MFnDependencyNode fn(node);
        MFnPointOnSurfaceManip point(fPoint);
        MPlug surface = fn.findPlug("inSurface", true);
        MPlug uv = fn.findPlug("uv", true);
        point.connectToSurfacePlug(surface);
        point.connectToParamPlug(uv);
        const MStatus s = finishAddingManips();
        if (!s) return s;
        return MPxManipContainer::connectToDependNode(node);
    }
    MDagPath fPoint;
};

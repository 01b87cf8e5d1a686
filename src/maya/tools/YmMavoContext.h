#pragma once

// The mix-in of brush-style tool contexts: the brush state those tools share (fur node, brush position and
// normal, radius, fall-off band and its ramp), the middle-mouse adjustment of radius and fall-off, and the
// drawing of the brush rings and the fall-off profile. It knows nothing of MPxContext.

#include <maya/MEvent.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

#include "YsplineAttr.h"

#include <string>

class YMavoFur;

class YmMavoContext {
public:
    YmMavoContext();
    virtual ~YmMavoContext();
    YmMavoContext(const YmMavoContext&) = delete;
    YmMavoContext& operator=(const YmMavoContext&) = delete;

    MString fallOffSpline() const { return fallOffRamp; }
    /// Stores the ramp text and rebuilds the fall-off spline from it.
    void fallOffSpline(const MString& ramp);
    /// The ramp's value at the band parameter (0 at the radius, 1 at the outer edge).
    float fallOffValue(float t) const { return fallOffSplineAttr.getValue(t); }

    /// Middle-drag with Shift grows the radius, with Ctrl the fall-off, by 0.05 per pixel of motion right or
    /// down (never below 0). True when the event was taken as an adjustment. The cursor fields always move.
    bool checkForAndHandleRadiusFallOffAdjustment(const MEvent& event);
    /// The rings, the normal line and the fall-off profile at the brush, when it is visible.
    MStatus drawRadiusAndFallOffCircles(MHWRender::MUIDrawManager* manager);
    void drawCircle(const MPoint& centre, const MVector& normal, float radius, MHWRender::MUIDrawManager* manager);
    void drawEllipse(const MPoint& centre, const MVector& normal, float radiusX, float radiusZ, double angle,
                     MHWRender::MUIDrawManager* manager);
    /// The 21 points of the fall-off profile drawn above the brush plane.
    void fallOffProfile(MPoint* points) const;

    MObject furNodeObj = MObject::kNullObj;
    YMavoFur* fur = nullptr;
    bool brushVisible = false;
    MPoint brushPosition = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector brushNormal = MVector(0.0, 0.0, 0.0);
    short mouseX = 0;
    short mouseY = 0;
    short lastMouseX = 0;
    short lastMouseY = 0;
    float opacity = 1.0f;
    float radius = 1.0f;
    float fallOff = 0.0f;

private:
    // The unit circle of the legacy rings as a display list, made at the first legacy draw in a GL
    // context (contexts are also made in sessions without OpenGL) and labelled, so that a GL context made
    // anew at the old one's handle is told apart and gets its own. The tool context deletes it only while
    // the GL context that made it is current; otherwise it goes with that GL context.
    unsigned int legacyCircleList();
    void drawLegacyCircle(const MPoint& centre, const MVector& normal, double scaleX, double scaleZ, double angle);

    unsigned int circleList = 0;
    const void* circleListContext = nullptr;
    std::string circleListLabel;
    MString fallOffRamp;
    YsplineAttr fallOffSplineAttr;
};

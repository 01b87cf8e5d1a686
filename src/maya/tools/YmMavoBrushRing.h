#pragma once

// What the brush and comb manipulators share: the brush rings' values the owning context pushes in, the
// fall-off ramp text and its spline, and the strength by distance from the centre.

#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>

#include "YsplineAttr.h"

class YmMavoBrushRing {
public:
    MStatus setVisible(bool v) { m_visible = v; return MS::kSuccess; }
    MStatus setRadius(float v) { m_radius = v; return MS::kSuccess; }
    MStatus setOpacity(float v) { m_opacity = v; return MS::kSuccess; }
    MStatus setFallOff(float v) { m_fallOff = v; return MS::kSuccess; }
    MStatus setPosition(MPoint p) { m_position = p; return MS::kSuccess; }
    /// Stores the text and rebuilds the spline; an empty text reads as "1,0,2,0,1,2" (the text stays empty).
    MStatus setFallOffRamp(MString ramp);
    void setMouseDown(bool down) { m_mouseDown = down; }

    bool isVisible() const { return m_visible; }
    float radius() const { return m_radius; }
    float opacity() const { return m_opacity; }
    float fallOff() const { return m_fallOff; }
    MString fallOffRamp() const { return m_fallOffRamp; }
    MPoint position() const { return m_position; }
    bool isEditingBrush() const { return m_editMode != 0; }

    /// The opacity up to the radius; beyond it 0 without a fall-off, else opacity x ramp(band parameter).
    float strengthAt(float distance) const;
    void updateRamp();
    /// "Radius:%4.2f  FallOff:%4.2f".
    std::string radiusText() const;

protected:
    int m_editMode = 0;
    YsplineAttr m_fallOffSpline;
    bool m_visible = false;
    float m_radius = 1.0f;
    float m_fallOff = 1.0f;
    MString m_fallOffRamp = "1,0,2,0,1,2";
    float m_opacity = 1.0f;
    MPoint m_position = MPoint(0.0, 0.0, 0.0, 1.0);
    bool m_mouseDown = false;
};

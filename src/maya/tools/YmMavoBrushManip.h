#pragma once

// The on-screen figure of the tools that paint on the fur's surface: the brush ring on the surface, the
// dashed fall-off ring, the normal line, the fall-off graph, an optional mirrored copy and a read-out while
// resizing. Passive: the owning context pushes every value in; it also answers the brush strength at a
// distance, which the surface tools use as a stroke's weight.

#include <maya/MPoint.h>
#include <maya/MPxManipContainer.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

#include <string>

#include "YsplineAttr.h"

class YmMavoBrushManip : public MPxManipContainer {
public:
    enum EditMode { NotEditing = 0, EditRadius, EditFallOff, EditRadiusAndFallOff };

    static constexpr int NUMVRTS = 20;
    static const MString typeName;
    static const MTypeId id;

    YmMavoBrushManip();
    ~YmMavoBrushManip() override;
    static void* creator();
    static MStatus initialize();
    void postConstructor() override;
    MStatus createChildren() override { return MS::kSuccess; }
    MStatus connectToDependNode(const MObject& node) override;
    void preDrawUI(const M3dView&) override {}
    void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const override;

    MStatus setVisible(bool v) { m_visible = v; return MS::kSuccess; }
    MStatus setRadius(float v) { m_radius = v; return MS::kSuccess; }
    MStatus setOpacity(float v) { m_opacity = v; return MS::kSuccess; }
    MStatus setLength(float v) { m_length = v; return MS::kSuccess; }
    MStatus setFallOff(float v) { m_fallOff = v; return MS::kSuccess; }
    MStatus setReflect(int v) { m_reflect = v; return MS::kSuccess; }
    MStatus setPosition(MPoint p) { m_position = p; return MS::kSuccess; }
    MStatus setNormal(MVector n) { m_normal = n; return MS::kSuccess; }
    MStatus setFallOffRamp(MString ramp);
    void setEditMode(EditMode m) { m_editMode = m; }
    void setMouseDown(bool down) { m_mouseDown = down; }

    bool isVisible() const { return m_visible; }
    float radius() const { return m_radius; }
    float opacity() const { return m_opacity; }
    float length() const { return m_length; }
    float fallOff() const { return m_fallOff; }
    MString fallOffRamp() const { return m_fallOffRamp; }
    int reflect() const { return m_reflect; }
    MPoint position() const { return m_position; }
    MVector normal() const { return m_normal; }
    EditMode editMode() const { return m_editMode; }
    bool isEditingBrush() const { return m_editMode != NotEditing; }

    /// The opacity up to the radius; beyond it 0 without a fall-off, else opacity x ramp(band parameter).
    float getBrushStrength(float distance) const;
    /// Negate the component of the mirror axis (1 x, 2 y, 3 z); other axes leave the argument alone.
    void reflect(MPoint& p) const;
    void reflect(MVector& v) const;
    void reflect(Yvec3<float>& v) const;
    void updateRamp();
    /// The read-out while the brush is being changed; empty otherwise.
    std::string editText() const;

private:
    void drawFigure(MHWRender::MUIDrawManager& manager, const MPoint& position, const MVector& normal) const;

    EditMode m_editMode = NotEditing;
    YsplineAttr m_fallOffSpline;
    bool m_visible = false;
    float m_length = 1.0f;
    float m_radius = 1.0f;
    float m_fallOff = 1.0f;
    MString m_fallOffRamp = "1,0,2,0,1,2";
    float m_opacity = 1.0f;
    MPoint m_position = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_normal = MVector(0.0, 0.0, 0.0);
    int m_reflect = 0;
    bool m_mouseDown = false;
};

#pragma once

// The comb tool's on-screen figure: the brush circles about the pointer and an animated widget of the
// comb's action, advancing one step per drag event and faster with a higher strength. Passive: the comb
// context pushes every value in; no children, no plugs.

#include <maya/MPoint.h>
#include <maya/MPxManipContainer.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <cstdint>
#include <string>

#include "YsplineAttr.h"

class YmMavoCombManip : public MPxManipContainer {
public:
    enum ActionMode { Comb = 0, Gel, Blow, Mess, Puff, Crush, Pinch, Spread };
    enum PullMode { Both = 0, Front, Back };
    enum EditMode { NotEditing = 0, EditRadius, EditFallOff, EditRadiusAndFallOff, EditStrength, EditRootTipWeight };

    static constexpr int NUMVRTS = 40;
    static const MString typeName;
    static const MTypeId id;

    YmMavoCombManip();
    ~YmMavoCombManip() override;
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
    MStatus setStrength(float v) { m_strength = v; return MS::kSuccess; }
    MStatus setFallOff(float v) { m_fallOff = v; return MS::kSuccess; }
    MStatus setCurveFallOff(float v) { m_curveFallOff = v; return MS::kSuccess; }
    MStatus setPosition(MPoint p) { m_position = p; return MS::kSuccess; }
    MStatus setDirection(MVector d) { m_direction = d; return MS::kSuccess; }
    MStatus setFallOffRamp(MString ramp);
    void setEditMode(EditMode m) { m_editMode = m; }
    void setActionMode(ActionMode m) { m_actionMode = m; }
    void setPullMode(PullMode m) { m_pullMode = m; }
    void setMouseDown(bool down) { m_mouseDown = down; }

    bool isVisible() const { return m_visible; }
    float radius() const { return m_radius; }
    float opacity() const { return m_opacity; }
    float strength() const { return m_strength; }
    float fallOff() const { return m_fallOff; }
    float curveFallOff() const { return m_curveFallOff; }
    MString fallOffRamp() const { return m_fallOffRamp; }
    MPoint position() const { return m_position; }
    MVector direction() const { return m_direction; }
    EditMode editMode() const { return m_editMode; }
    ActionMode actionMode() const { return m_actionMode; }
    PullMode pullMode() const { return m_pullMode; }
    bool isEditingBrush() const { return m_editMode != NotEditing; }

    /// The opacity inside the radius; beyond it 0 without a fall-off, else opacity x ramp(band parameter).
    float getCombStrength(float distance) const;
    void updateRamp();
    /// One animation step: the counter wraps from 999 to 0.
    void updateTime() { m_counter = (m_counter + 1) % 1000; }
    /// The animation phase in [0, 1): fmod(F x counter / 1000, 1) with F = strength x 35 + 10.
    float phase() const;
    std::int64_t counter() const { return m_counter; }
    /// The read-out shown while the user edits with modifier keys; empty when not editing.
    std::string editText() const;

private:
    void drawWidget(MHWRender::MUIDrawManager& manager) const;

    EditMode m_editMode = NotEditing;
    ActionMode m_actionMode = Comb;
    PullMode m_pullMode = Both;
    YsplineAttr m_fallOffSpline;
    float m_unitRing[NUMVRTS][2];
    float m_roughRing[NUMVRTS][2];
    std::int64_t m_counter = 0;
    bool m_visible = false;
    float m_strength = 1.0f;
    float m_radius = 1.0f;
    float m_fallOff = 1.0f;
    MString m_fallOffRamp = "1,0,2,0,1,2";
    float m_opacity = 1.0f;
    MPoint m_position = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_direction = MVector(0.0, 0.0, 0.0);
    float m_curveFallOff = 1.0f;
    bool m_mouseDown = false;
};

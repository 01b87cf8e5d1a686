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

#include "YmMavoBrushRing.h"

class YmMavoManipPen;

class YmMavoCombManip : public MPxManipContainer, public YmMavoBrushRing {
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
    /// The legacy viewport's drawing of the same widget, in OpenGL in port pixels.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;

    MStatus setStrength(float v) { m_strength = v; return MS::kSuccess; }
    MStatus setCurveFallOff(float v) { m_curveFallOff = v; return MS::kSuccess; }
    MStatus setDirection(MVector d) { m_direction = d; return MS::kSuccess; }
    void setEditMode(EditMode m) { m_editMode = m; }
    void setActionMode(ActionMode m) { m_actionMode = m; }
    void setPullMode(PullMode m) { m_pullMode = m; }

    float strength() const { return m_strength; }
    float curveFallOff() const { return m_curveFallOff; }
    MVector direction() const { return m_direction; }
    EditMode editMode() const { return EditMode(m_editMode); }
    ActionMode actionMode() const { return m_actionMode; }
    PullMode pullMode() const { return m_pullMode; }

    float getCombStrength(float distance) const { return strengthAt(distance); }
    /// One animation step: the counter wraps from 999 to 0.
    void updateTime() { m_counter = (m_counter + 1) % 1000; }
    /// The animation phase in [0, 1): fmod(F x counter / 1000, 1) with F = strength x 35 + 10.
    float phase() const;
    std::int64_t counter() const { return m_counter; }
    /// The read-out shown while the user edits with modifier keys; empty when not editing.
    std::string editText() const;

private:
    /// The action mode's widget about the centre, in port pixels.
    void drawWidget(YmMavoManipPen& pen, const MPoint& centre) const;

    /// Either ring, drawn in the legacy viewport as a line loop through the index table.
    static const unsigned char s_cicle_idx[NUMVRTS];

    ActionMode m_actionMode = Comb;
    PullMode m_pullMode = Both;
    float m_unitRing[NUMVRTS][2];
    float m_roughRing[NUMVRTS][2];
    std::int64_t m_counter = 0;
    float m_strength = 1.0f;
    MVector m_direction = MVector(0.0, 0.0, 0.0);
    float m_curveFallOff = 1.0f;
};

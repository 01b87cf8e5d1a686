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

#include "YmMavoBrushRing.h"

class YmMavoManipPen;

class YmMavoBrushManip : public MPxManipContainer, public YmMavoBrushRing {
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
    /// The legacy viewport's drawing of the same figures, in OpenGL between the view's beginGL and endGL.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;

    MStatus setLength(float v) { m_length = v; return MS::kSuccess; }
    MStatus setReflect(int v) { m_reflect = v; return MS::kSuccess; }
    MStatus setNormal(MVector n) { m_normal = n; return MS::kSuccess; }
    void setEditMode(EditMode m) { m_editMode = m; }

    float length() const { return m_length; }
    int reflect() const { return m_reflect; }
    MVector normal() const { return m_normal; }
    EditMode editMode() const { return EditMode(m_editMode); }

    float getBrushStrength(float distance) const { return strengthAt(distance); }
    /// Negate the component of the mirror axis (1 x, 2 y, 3 z); other axes leave the argument alone.
    void reflect(MPoint& p) const;
    void reflect(MVector& v) const;
    void reflect(Yvec3<float>& v) const;
    /// The read-out while the brush is being changed; empty otherwise.
    std::string editText() const;

private:
    /// The ring, the fall-off ring, the centre and the normal line about a position.
    void drawFigure(YmMavoManipPen& pen, const MPoint& position, const MVector& normal) const;
    /// The figure, the fall-off graph and the mirrored figure, after the ring colour is set.
    void drawFigures(YmMavoManipPen& pen) const;

    /// The legacy ring, drawn as a line loop through the index table.
    static const unsigned char s_cicle_idx[NUMVRTS];
    float m_unitRing[NUMVRTS][2];

    float m_length = 1.0f;
    MVector m_normal = MVector(0.0, 0.0, 0.0);
    int m_reflect = 0;
};

#pragma once

// The clone-stamp tool's source marker: a dashed ring on the fur's surface around the clone source, in the
// plane perpendicular to the surface normal there. Passive: the context pushes every value in.

#include <maya/M3dView.h>
#include <maya/MPoint.h>
#include <maya/MPxManipContainer.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

class YmMavoCloneStampManip : public MPxManipContainer {
public:
    static const MString typeName;
    static const MTypeId id;

    YmMavoCloneStampManip();
    ~YmMavoCloneStampManip() override;
    static void* creator();
    static MStatus initialize();
    MStatus createChildren() override { return MS::kSuccess; }
    MStatus connectToDependNode(const MObject& node) override;
    void preDrawUI(const M3dView&) override {}
    void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const override;
    /// The legacy viewport's drawing of the same ring, in OpenGL between the view's beginGL and endGL.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;

    MStatus setVisible(bool visible) { m_visible = visible; return MS::kSuccess; }
    MStatus setRadius(float radius) { m_radius = radius; return MS::kSuccess; }
    MStatus setPosition(MPoint position) { m_position = position; return MS::kSuccess; }
    MStatus setNormal(MVector normal) { m_normal = normal; return MS::kSuccess; }
    bool isVisible() const { return m_visible; }
    float radius() const { return m_radius; }
    MPoint position() const { return m_position; }
    MVector normal() const { return m_normal; }

    static constexpr int NUMVRTS = 20;

private:
    /// The legacy ring, drawn as a line loop through the index table.
    static const unsigned char s_cicle_idx[NUMVRTS];
    float m_unitRing[NUMVRTS][2];
    bool m_visible = false;
    float m_radius = 1.0f;
    MPoint m_position = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_normal = MVector(0.0, 0.0, 0.0);
};

#pragma once

// The trim tool's cut line on screen: a straight dashed line from the press to the pointer, or the
// freehand path of the stroke. Passive: the trim context pushes every value in. It also keeps the trim
// plane the context derives, for the context to read back.

#include <maya/M3dView.h>
#include <maya/MPoint.h>
#include <maya/MPxManipContainer.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <vector>

class YmMavoTrimManip : public MPxManipContainer {
public:
    enum StrokeMode { kStraightLine = 0, kFreehand = 1 };

    static const MString typeName;
    static const MTypeId id;

    YmMavoTrimManip();
    ~YmMavoTrimManip() override;
    static void* creator();
    static MStatus initialize();
    MStatus createChildren() override { return MS::kSuccess; }
    MStatus connectToDependNode(const MObject& node) override;
    void preDrawUI(const M3dView&) override {}
    void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const override;
    /// The legacy viewport's drawing of the same line, in port pixels, leaving the GL state as it found it.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    void setStrokeMode(StrokeMode mode) { m_strokeMode = mode; }
    StrokeMode strokeMode() const { return m_strokeMode; }
    void setStartPosition(short x, short y) { m_startX = x; m_startY = y; }
    void startPosition(short& x, short& y) const { x = m_startX; y = m_startY; }
    void setEndPosition(short x, short y) { m_endX = x; m_endY = y; }
    void endPosition(short& x, short& y) const { x = m_endX; y = m_endY; }
    void addStrokePosition(short& x, short& y) {
        m_stroke.push_back(x);
        m_stroke.push_back(y);
    }
    void clearStroke() { m_stroke.clear(); }
    const std::vector<short>& strokePositions() const { return m_stroke; }
    void setTrimPlanePosition(MPoint p) { m_planePosition = p; }
    MPoint trimPlanePosition() const { return m_planePosition; }
    void setTrimPlaneNormal(MVector n) { m_planeNormal = n; }
    MVector trimPlaneNormal() const { return m_planeNormal; }

private:
    StrokeMode m_strokeMode = kFreehand;
    std::vector<short> m_stroke;
    bool m_visible = false;
    short m_startX = 0, m_startY = 0;
    short m_endX = 0, m_endY = 0;
    MPoint m_planePosition = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_planeNormal = MVector(0.0, 0.0, 0.0);
};

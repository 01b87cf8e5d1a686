#pragma once
// Viewport drawing of the field tools. The field node shows three overlays: its solved field as short
// green lines on the proxy mesh, a trace of each vertex's tangent and normal as ten colour-ramped
// segments, and its wisp positions as cyan points. The field curve node shows its curve's samples as
// white points. In Viewport 2.0 the data is prepared only when a node changed; the field node's trace is
// compiled then into a display list of the GL context that draws it, and a frame where nothing changed
// only calls that list.
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MUserData.h>
#include <maya/MVectorArray.h>

#include <cstdint>

class YmMavoFieldNode;
class YmMavoFieldCurveNode;

namespace YMavoFieldDraw {

// The attribute groups both field drawings push and pop: enable, viewport, accumulation buffer, depth
// buffer, fog, pixel mode and line (0x2BA4), plus the point and current groups, so that the point size and
// colour the drawings set do not leak into what the host draws next.
unsigned attributeMask();

// Ten segments per vector from p to p + (10/9)·v, segment k in colour k/9 of red (tangents) or green
// (normals); only the vertices all three arrays hold are drawn.
void drawTrace(const MPointArray& points, const MVectorArray& tangents, const MVectorArray& normals);
// Points of size `size` in the current colour, one batch.
void drawPoints(const MVectorArray& positions, float size);

}  // namespace YMavoFieldDraw

// What one Viewport 2.0 preparation saw of a field node: its switches and, for the trace, copies of its
// tangents, normals and source-mesh positions. The node itself is not owned.
class FieldDrawUserData : public MUserData {
public:
    explicit FieldDrawUserData(YmMavoFieldNode* n);
    ~FieldDrawUserData() override = default;

    // Draws the trace from the copies.
    void displayTriangleFlow() const;

    YmMavoFieldNode* node = nullptr;
    bool showTangents = false;
    bool showTrace = false;
    bool showWisps = false;
    MVectorArray tangents;
    MVectorArray normals;
    MPointArray points;
    // Unique in the process: tells the node's compiled trace which preparation it shows.
    std::uint64_t serial = 0;
};

class ymFieldNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymFieldNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymFieldNodeDrawOverride(const MObject& obj);
};

// The field curve node a preparation found with its drawing on (not owned).
class FieldCurveDrawUserData : public MUserData {
public:
    FieldCurveDrawUserData() : MUserData(false) {}
    ~FieldCurveDrawUserData() override = default;
    YmMavoFieldCurveNode* node = nullptr;
};

class ymFieldCurveNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymFieldCurveNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymFieldCurveNodeDrawOverride(const MObject& obj);
};

#include "YmMavoFieldDraw.h"

#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldNode.h"

#include <maya/MDrawContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>

namespace YMavoFieldDraw {

unsigned attributeMask() {
    return 0x2BA4u | GL_POINT_BIT | GL_CURRENT_BIT;
}

void drawTrace(const MPointArray& points, const MVectorArray& tangents, const MVectorArray& normals) {
    const unsigned n = std::min({points.length(), tangents.length(), normals.length()});
    if (n == 0) return;
    glBegin(GL_LINES);
    for (unsigned i = 0; i < n; ++i) {
        MPoint p = points[i];
        if (p.w != 1.0) {
            // A point at infinity has no place to draw from.
            if (p.w == 0.0) continue;
            p.cartesianize();
        }
        const MVector& t = tangents[i];
        const MVector& nv = normals[i];
        for (int k = 0; k < 10; ++k) {
            const float a = float(k) / 9.0f, b = float(k + 1) / 9.0f;
            glColor3f(a, 0.0f, 0.0f);
            glVertex3d(p.x + a * t.x, p.y + a * t.y, p.z + a * t.z);
            glVertex3d(p.x + b * t.x, p.y + b * t.y, p.z + b * t.z);
            glColor3f(0.0f, a, 0.0f);
            glVertex3d(p.x + a * nv.x, p.y + a * nv.y, p.z + a * nv.z);
            glVertex3d(p.x + b * nv.x, p.y + b * nv.y, p.z + b * nv.z);
        }
    }
    glEnd();
}

void drawPoints(const MVectorArray& positions, float size) {
    if (positions.length() == 0) return;
    glPointSize(size);
    glBegin(GL_POINTS);
    for (unsigned i = 0; i < positions.length(); ++i) glVertex3d(positions[i].x, positions[i].y, positions[i].z);
    glEnd();
}

namespace {

// Loads the frame's matrices into the fixed-function stacks for the duration of a draw callback.
class FrameMatrices {
public:
    explicit FrameMatrices(const MHWRender::MDrawContext& context) {
        const MMatrix worldView = context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx);
        const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
        // Row-vector matrices stored by rows are OpenGL's column-major layout of the same transform.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixd(projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixd(worldView[0]);
    }
    ~FrameMatrices() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    FrameMatrices(const FrameMatrices&) = delete;
    FrameMatrices& operator=(const FrameMatrices&) = delete;
};

template <class Node>
Node* nodeBehind(const MDagPath& path) {
    MStatus status;
    const MFnDagNode fn(path, &status);
    return status ? dynamic_cast<Node*>(fn.userNode()) : nullptr;
}

}  // namespace
}  // namespace YMavoFieldDraw

// ---------------------------------------------------------------------------------------------------
// The field node

FieldDrawUserData::FieldDrawUserData(YmMavoFieldNode* n) : MUserData(false), node(n) {
    static std::atomic<std::uint64_t> next{0};
    serial = ++next;
}

void FieldDrawUserData::displayTriangleFlow() const {
    YMavoFieldDraw::drawTrace(points, tangents, normals);
}

ymFieldNodeDrawOverride::ymFieldNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymFieldNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymFieldNodeDrawOverride::creator(const MObject& obj) {
    return new ymFieldNodeDrawOverride(obj);
}

MUserData* ymFieldNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                   const MHWRender::MFrameContext&, MUserData*) {
    auto* node = YMavoFieldDraw::nodeBehind<YmMavoFieldNode>(objPath);
    if (node == nullptr) return nullptr;
    node->pullDrawnOutputs();
    // Always a new record: the renderer deletes the one it replaces.
    auto* data = new FieldDrawUserData(node);
    const MObject obj = node->thisMObject();
    data->showTangents = MPlug(obj, YmMavoFieldNode::ia_display).asBool();
    data->showTrace = MPlug(obj, YmMavoFieldNode::ia_displayTrace).asBool();
    data->showWisps = node->wispDensitiesConnected();
    // The trace of a node that works through a fur node has no source mesh: the positions stay empty
    // and nothing is traced.
    if (data->showTrace && !node->sourceMesh().isNull())
        node->readTraceArrays(data->tangents, data->normals, data->points);
    return data;
}

void ymFieldNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const FieldDrawUserData*>(userData);
    if (data == nullptr || data->node == nullptr) return;
    glPushAttrib(YMavoFieldDraw::attributeMask());
    {
        const YMavoFieldDraw::FrameMatrices matrices(context);
        if (data->showTangents && data->node->fieldSolved()) data->node->renderTangents();
        if (data->showTrace) data->node->callTraceList(*data);
        if (data->showWisps) {
            glColor3f(0.0f, 1.0f, 1.0f);
            YMavoFieldDraw::drawPoints(data->node->wispPositions(), 6.0f);
        }
    }
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------------
// The field curve node

void YmMavoFieldCurveNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!MPlug(thisMObject(), ia_draw).asBool()) return;
    view.beginGL();
    glPushAttrib(YMavoFieldDraw::attributeMask());
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
    YMavoFieldDraw::drawPoints(samplePoints(), 4.0f);
    glPopAttrib();
    view.endGL();
}

ymFieldCurveNodeDrawOverride::ymFieldCurveNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymFieldCurveNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymFieldCurveNodeDrawOverride::creator(const MObject& obj) {
    return new ymFieldCurveNodeDrawOverride(obj);
}

MUserData* ymFieldCurveNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                        const MHWRender::MFrameContext&, MUserData*) {
    auto* node = YMavoFieldDraw::nodeBehind<YmMavoFieldCurveNode>(objPath);
    if (node == nullptr || !MPlug(node->thisMObject(), YmMavoFieldCurveNode::ia_draw).asBool()) return nullptr;
    auto* data = new FieldCurveDrawUserData;
    data->node = node;
    return data;
}

void ymFieldCurveNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const FieldCurveDrawUserData*>(userData);
    if (data == nullptr || data->node == nullptr) return;
    glPushAttrib(YMavoFieldDraw::attributeMask());
    {
        const YMavoFieldDraw::FrameMatrices matrices(context);
        glColor3f(1.0f, 1.0f, 1.0f);
        YMavoFieldDraw::drawPoints(data->node->samplePoints(), 4.0f);
    }
    glPopAttrib();
}

#include "YmMavoBrushManip.h"

#include "YmMavoContextHelpers.h"
#include "YmMavoManipPen.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>
#include <maya/MUIDrawManager.h>

#include <cmath>
#include <cstdio>

namespace {
const int kGraphPoints = 21;
}  // namespace

const MString YmMavoBrushManip::typeName("ymMavoBrushManip");
const MTypeId YmMavoBrushManip::id(0x11B20C);

const unsigned char YmMavoBrushManip::s_cicle_idx[NUMVRTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

YmMavoBrushManip::YmMavoBrushManip() {
    for (int i = 0; i < NUMVRTS; ++i) {
        const double a = 2.0 * M_PI * i / NUMVRTS;
        m_unitRing[i][0] = float(std::cos(a));
        m_unitRing[i][1] = float(std::sin(a));
    }
}
YmMavoBrushManip::~YmMavoBrushManip() = default;

void* YmMavoBrushManip::creator() { return new YmMavoBrushManip; }

MStatus YmMavoBrushManip::initialize() { return MPxManipContainer::initialize(); }

void YmMavoBrushManip::postConstructor() { updateRamp(); }

MStatus YmMavoBrushManip::connectToDependNode(const MObject& node) {
    finishAddingManips();
    MPxManipContainer::connectToDependNode(node);
    return MS::kSuccess;
}

void YmMavoBrushManip::reflect(MPoint& p) const {
    if (m_reflect >= 1 && m_reflect <= 3) p[m_reflect - 1] = -p[m_reflect - 1];
}
void YmMavoBrushManip::reflect(MVector& v) const {
    if (m_reflect >= 1 && m_reflect <= 3) v[m_reflect - 1] = -v[m_reflect - 1];
}
void YmMavoBrushManip::reflect(Yvec3<float>& v) const {
    if (m_reflect == 1) v.x = -v.x;
    if (m_reflect == 2) v.y = -v.y;
    if (m_reflect == 3) v.z = -v.z;
}

std::string YmMavoBrushManip::editText() const {
    return m_editMode == NotEditing ? std::string() : radiusText();
}

void YmMavoBrushManip::drawFigure(YmMavoManipPen& pen, const MPoint& position, const MVector& normal) const {
    pen.setPointSize(5.0f);
    pen.point(position);
    pen.setPointSize(1.0f);
    pen.setLineWidth(2.0f);
    pen.line(position, position + normal * m_length);
    pen.setLineWidth(1.0f);
    pen.ring(position, normal, m_radius);
    pen.setDashed(true);
    pen.ring(position, normal, m_radius + m_fallOff);
    pen.setDashed(false);
}

void YmMavoBrushManip::drawFigures(YmMavoManipPen& pen) const {
    drawFigure(pen, m_position, m_normal);
    // The fall-off graph stands on the ring plane along the turned x axis, its height the strength.
    const MQuaternion q(MVector(0.0, 0.0, 1.0), m_normal);
    const float step = (m_radius + m_fallOff) / float(kGraphPoints - 1);
    MPointArray graph;
    for (int k = 0; k < kGraphPoints; ++k) {
        const float d = float(k) * step;
        graph.append(m_position + MVector(d, 0.0, getBrushStrength(d)).rotateBy(q));
    }
    pen.lineStrip(graph);
    if (m_reflect > 0) {
        pen.setColor(getBrushRingColor(m_mouseDown, true));
        MPoint p = m_position;
        MVector n = m_normal;
        reflect(p);
        reflect(n);
        drawFigure(pen, p, n);
    }
}

void YmMavoBrushManip::drawUI(MHWRender::MUIDrawManager& m, const MHWRender::MFrameContext&) const {
    if (!m_visible) return;
    m.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    m.setColor(getBrushRingColor(m_mouseDown, false));
    const std::string text = editText();
    if (!text.empty()) m.text(m_position, MString(text.c_str()), MHWRender::MUIDrawManager::kLeft);
    YmMavoDrawManagerPen pen(m);
    drawFigures(pen);
    m.endDrawable();
}

void YmMavoBrushManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!m_visible) return;
    view.beginGL();
    const MColor colour = getBrushRingColor(m_mouseDown, false);
    YmMavoGLPen pen(m_unitRing, s_cicle_idx, NUMVRTS, 0x00FF);
    pen.setColor(colour);
    const std::string text = editText();
    if (!text.empty()) view.drawText(MString(text.c_str()), m_position, M3dView::kLeft);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    drawFigures(pen);
    glEnable(GL_DEPTH_TEST);
    glPopAttrib();
    glDisableClientState(GL_VERTEX_ARRAY);
    view.endGL();
}

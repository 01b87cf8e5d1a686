#include "YmMavoBrushManip.h"

#include "YmMavoContextHelpers.h"

#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>
#include <maya/MUIDrawManager.h>

#include <cstdio>

namespace {
const int kGraphPoints = 21;
}  // namespace

const MString YmMavoBrushManip::typeName("ymMavoBrushManip");
const MTypeId YmMavoBrushManip::id(0x11B20C);

YmMavoBrushManip::YmMavoBrushManip() = default;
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

void YmMavoBrushManip::drawFigure(MHWRender::MUIDrawManager& m, const MPoint& position, const MVector& normal) const {
    m.setPointSize(5.0f);
    m.point(position);
    m.setPointSize(1.0f);
    m.setLineWidth(2.0f);
    m.line(position, position + normal * m_length);
    m.setLineWidth(1.0f);
    m.circle(position, normal, m_radius, false);
    setDashedLine(m);
    m.circle(position, normal, m_radius + m_fallOff, false);
    m.setLineStyle(MHWRender::MUIDrawManager::kSolid);
}

void YmMavoBrushManip::drawUI(MHWRender::MUIDrawManager& m, const MHWRender::MFrameContext&) const {
    if (!m_visible) return;
    m.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    m.setColor(getBrushRingColor(m_mouseDown, false));
    const std::string text = editText();
    if (!text.empty()) m.text(m_position, MString(text.c_str()), MHWRender::MUIDrawManager::kLeft);
    drawFigure(m, m_position, m_normal);
    // The fall-off graph stands on the ring plane along the turned x axis, its height the strength.
    const MQuaternion q(MVector(0.0, 0.0, 1.0), m_normal);
    const float step = (m_radius + m_fallOff) / float(kGraphPoints - 1);
    MPointArray graph;
    for (int k = 0; k < kGraphPoints; ++k) {
        const float d = float(k) * step;
        graph.append(m_position + MVector(d, 0.0, getBrushStrength(d)).rotateBy(q));
    }
    m.lineStrip(graph, false);
    if (m_reflect > 0) {
        m.setColor(getBrushRingColor(m_mouseDown, true));
        MPoint p = m_position;
        MVector n = m_normal;
        reflect(p);
        reflect(n);
        drawFigure(m, p, n);
    }
    m.endDrawable();
}

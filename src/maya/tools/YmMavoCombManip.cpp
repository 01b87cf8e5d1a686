#include "YmMavoCombManip.h"

#include "YmMavoContextHelpers.h"
#include "YmMavoManipPen.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>

#include <cmath>
#include <cstdio>

namespace {

// The rough ring's factors in [2/3, 1), fixed for the manipulator's life and alike for every instance.
float roughFactor(int i) {
    std::uint32_t h = std::uint32_t(i) * 2654435761u + 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return (float(h >> 8) / float(1u << 24) + 2.0f) / 3.0f;
}
}  // namespace

const MString YmMavoCombManip::typeName("ymMavoCombManip");
const MTypeId YmMavoCombManip::id(0x11B25E);
const unsigned char YmMavoCombManip::s_cicle_idx[NUMVRTS] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

YmMavoCombManip::YmMavoCombManip() {
    for (int i = 0; i < NUMVRTS; ++i) {
        const double a = 2.0 * M_PI * i / NUMVRTS;
        m_unitRing[i][0] = float(std::cos(a));
        m_unitRing[i][1] = float(std::sin(a));
        m_roughRing[i][0] = m_unitRing[i][0] * roughFactor(i);
        m_roughRing[i][1] = m_unitRing[i][1] * roughFactor(i);
    }
}

YmMavoCombManip::~YmMavoCombManip() = default;

void* YmMavoCombManip::creator() { return new YmMavoCombManip; }

MStatus YmMavoCombManip::initialize() { return MPxManipContainer::initialize(); }

void YmMavoCombManip::postConstructor() { updateRamp(); }

MStatus YmMavoCombManip::connectToDependNode(const MObject& node) {
    finishAddingManips();
    MPxManipContainer::connectToDependNode(node);
    return MS::kSuccess;
}

float YmMavoCombManip::phase() const {
    const float f = m_strength * 35.0f + 10.0f;
    const float product = f * float(m_counter);
    return std::fmod(product / 1000.0f, 1.0f);
}

std::string YmMavoCombManip::editText() const {
    char text[96] = {0};
    switch (m_editMode) {
    case NotEditing: return std::string();
    case EditStrength: std::snprintf(text, sizeof text, "Strength:%4.2f", m_strength); break;
    case EditRootTipWeight: std::snprintf(text, sizeof text, "Root/Tip Weight:%4.2f", m_curveFallOff); break;
    default: return radiusText();
    }
    return text;
}

void YmMavoCombManip::drawUI(MHWRender::MUIDrawManager& manager, const MHWRender::MFrameContext&) const {
    if (!m_visible) return;
    manager.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    manager.setColor(getBrushRingColor(m_mouseDown, false));
    const std::string text = editText();
    if (!text.empty()) manager.text2d(m_position, MString(text.c_str()), MHWRender::MUIDrawManager::kLeft);
    YmMavoDrawManagerPen pen(manager);
    drawWidget(pen, MPoint(m_position.x, m_position.y, 0.0));
    manager.endDrawable();
}

void YmMavoCombManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!m_visible) return;
    MPoint nearPoint;
    MVector ray;
    view.viewToWorld(short(m_position.x), short(m_position.y), nearPoint, ray);
    view.beginGL();
    const MColor colour = getBrushRingColor(m_mouseDown, false);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    const std::string text = editText();
    if (!text.empty()) view.drawText(MString(text.c_str()), nearPoint, M3dView::kLeft);

    {
        const YmMavoPortPixelFrame frame(view.portWidth(), view.portHeight());
        glPushMatrix();
        glTranslated(m_position.x, m_position.y, 0.0);
        YmMavoGLPen pen(m_unitRing, s_cicle_idx, NUMVRTS, 0x0F0F);
        drawWidget(pen, MPoint(0.0, 0.0, 0.0));
        glPopMatrix();
    }
    view.endGL();
}

void YmMavoCombManip::drawWidget(YmMavoManipPen& m, const MPoint& c) const {
    const double r = m_radius, f = m_fallOff, R = r + f;
    const double phi = phase();
    const double dx = m_direction.x, dy = m_direction.y;
    switch (m_actionMode) {
    case Comb:
        m.circle2d(c, r);
        m.line2d(MPoint(c.x + r * dy, c.y - r * dx), MPoint(c.x - r * dy, c.y + r * dx));
        if (f > 0.0) {
            m.setDashed(true);
            m.circle2d(c, R);
            m.setDashed(false);
        }
        break;
    case Gel:
    case Blow:
        m.setBlending();
        m.setDashed(true);
        for (int k = 1; k <= 6; ++k) {
            const double rho = (m_actionMode == Gel ? k - phi : k + phi) * R / 6.0;
            m.setColor(MColor(1.0f, 1.0f, 1.0f, float(1.0 - rho / R)));
            m.circle2d(c, rho);
        }
        m.setDashed(false);
        if (m_actionMode == Blow) m.setLineWidth(1.0f);
        break;
    case Mess:
        m.setBlending();
        m.setDashed(true);
        m.setColor(MColor(1.0f, 1.0f, 1.0f, 0.4f));
        m.circle2d(c, r);
        if (f > 0.0) {
            m.setColor(MColor(1.0f, 1.0f, 1.0f, 0.2f));
            m.circle2d(c, R);
        }
        for (int k = 1; k <= 4; ++k) {
            const double rho = R + (k - phi) * R / 16.0;
            m.setColor(MColor(1.0f, 1.0f, 1.0f, float((k - phi) / 4.0)));
            m.polygon2d(c, rho, m_roughRing, NUMVRTS);
        }
        m.setDashed(false);
        break;
    case Puff:
    case Crush:
    case Pinch:
    case Spread:
        m.circle2d(c, r);
        if (f > 0.0) {
            m.setDashed(true);
            m.circle2d(c, R);
            m.setDashed(false);
        }
        if ((m_actionMode == Pinch || m_actionMode == Spread) && m_editMode == NotEditing) {
            m.setBlending();
            const double theta = std::atan2(dy, dx) + M_PI / 2.0;
            const double ct = std::cos(theta), st = std::sin(theta);
            auto turned = [&](double x, double y) { return MPoint(c.x + x * ct - y * st, c.y + x * st + y * ct); };
            for (int k = 0; k <= 5; ++k) {
                const double t = (m_actionMode == Pinch ? k - phi : k + phi) / 6.0;
                const double x = R * t, y = R * std::cos(t * M_PI / 2.0);
                m.setColor(MColor(1.0f, 1.0f, 1.0f, float(1.0 - t)));
                m.line2d(turned(x, y), turned(x, -y));
                m.line2d(turned(-x, -y), turned(-x, y));
            }
        }
        break;
    default: break;
    }
}

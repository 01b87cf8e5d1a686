#include "YmMavoTrimManip.h"

#include <GL/gl.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>

#include "YmMavoContextHelpers.h"
#include "YmMavoManipPen.h"

const MString YmMavoTrimManip::typeName("ymMavoTrimManip");
const MTypeId YmMavoTrimManip::id(0x11B25F);

YmMavoTrimManip::YmMavoTrimManip() = default;
YmMavoTrimManip::~YmMavoTrimManip() = default;

void* YmMavoTrimManip::creator() { return new YmMavoTrimManip; }

MStatus YmMavoTrimManip::initialize() { return MPxManipContainer::initialize(); }

MStatus YmMavoTrimManip::connectToDependNode(const MObject& node) {
    finishAddingManips();
    MPxManipContainer::connectToDependNode(node);
    return MS::kSuccess;
}

void YmMavoTrimManip::drawUI(MHWRender::MUIDrawManager& m, const MHWRender::MFrameContext&) const {
    if (!m_visible) return;
    m.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    setDashedLine(m);
    m.setColor(MColor(1.0f, 1.0f, 1.0f, 1.0f));
    if (m_strokeMode == kStraightLine) {
        m.line2d(MPoint(m_startX, m_startY, 0.0), MPoint(m_endX, m_endY, 0.0));
    } else if (m_strokeMode == kFreehand) {
        MPointArray strip;
        for (std::size_t k = 0; k + 1 < m_stroke.size(); k += 2) strip.append(MPoint(m_stroke[k], m_stroke[k + 1], 0.0));
        m.lineStrip(strip, true);
    }
    m.endDrawable();
}

void YmMavoTrimManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!m_visible) return;
    view.beginGL();
    {
        const YmMavoPortPixelFrame frame(view.portWidth(), view.portHeight());
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glLineWidth(1.0f);
        if (m_strokeMode == kStraightLine) {
            glBegin(GL_LINES);
            glVertex2i(m_startX, m_startY);
            glVertex2i(m_endX, m_endY);
            glEnd();
        } else if (m_strokeMode == kFreehand) {
            glBegin(GL_LINE_STRIP);
            for (std::size_t k = 0; k + 1 < m_stroke.size(); k += 2) glVertex2i(m_stroke[k], m_stroke[k + 1]);
            glEnd();
        }
    }
    view.endGL();
}

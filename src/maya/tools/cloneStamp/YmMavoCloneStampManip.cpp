#include "YmMavoCloneStampManip.h"

#include <GL/gl.h>
#include <maya/MUIDrawManager.h>

#include <cmath>

#include "YmMavoContextHelpers.h"
#include "YmMavoManipPen.h"

const MString YmMavoCloneStampManip::typeName("ymMavoCloneStampManip");
const MTypeId YmMavoCloneStampManip::id(0x11570A);

const unsigned char YmMavoCloneStampManip::s_cicle_idx[NUMVRTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                                    10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

YmMavoCloneStampManip::YmMavoCloneStampManip() {
    for (int i = 0; i < NUMVRTS; ++i) {
        const double a = 2.0 * M_PI * i / NUMVRTS;
        m_unitRing[i][0] = float(std::cos(a));
        m_unitRing[i][1] = float(std::sin(a));
    }
}
YmMavoCloneStampManip::~YmMavoCloneStampManip() = default;

void* YmMavoCloneStampManip::creator() { return new YmMavoCloneStampManip; }

MStatus YmMavoCloneStampManip::initialize() { return MPxManipContainer::initialize(); }

MStatus YmMavoCloneStampManip::connectToDependNode(const MObject& node) {
    finishAddingManips();
    MPxManipContainer::connectToDependNode(node);
    return MS::kSuccess;
}

void YmMavoCloneStampManip::drawUI(MHWRender::MUIDrawManager& m, const MHWRender::MFrameContext&) const {
    if (!m_visible) return;
    m.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    m.setColor(getBrushRingColor(false, false));
    setDashedLine(m);
    m.circle(m_position, m_normal, m_radius, false);
    m.setLineStyle(MHWRender::MUIDrawManager::kSolid);
    m.endDrawable();
}

void YmMavoCloneStampManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!m_visible) return;
    view.beginGL();
    YmMavoGLPen pen(m_unitRing, s_cicle_idx, NUMVRTS, 0x00FF);
    pen.setColor(getBrushRingColor(false, false));
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    pen.setDashed(true);
    pen.ring(m_position, m_normal, m_radius);
    glEnable(GL_DEPTH_TEST);
    glPopAttrib();
    view.endGL();
}

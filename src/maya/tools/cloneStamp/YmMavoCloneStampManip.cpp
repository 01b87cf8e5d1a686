#include "YmMavoCloneStampManip.h"

#include <maya/MUIDrawManager.h>

#include "YmMavoContextHelpers.h"

const MString YmMavoCloneStampManip::typeName("ymMavoCloneStampManip");
const MTypeId YmMavoCloneStampManip::id(0x11570A);

YmMavoCloneStampManip::YmMavoCloneStampManip() = default;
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

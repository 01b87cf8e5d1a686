#include "YmMavoBrushContext.h"

#include <maya/MArgList.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>

#include "YMavoMsg.h"
#include "YmMavoBrushManip.h"
#include "YmMavoBrushToolCmd.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoToolIdentities.h"

#include <cmath>

namespace {

const char* const kThisFile = "src/maya/tools/brush/YmMavoBrushContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Brush];

}  // namespace

namespace YmMavoBrushContext_NS {
void updateParameters(MPxContext* c) { YmMavoBrushContext::updateParameters(c); }
void resetAction(MPxContext* c) { YmMavoBrushContext::resetAction(c); }
}  // namespace YmMavoBrushContext_NS

const char* const YmMavoBrushContext::typeName = "ymMavoBrushContext";

YmMavoBrushContext::YmMavoBrushContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoBrushContext::~YmMavoBrushContext() = default;

void YmMavoBrushContext::getClassName(MString& name) const { name = typeName; }

const MArgList& YmMavoBrushContext::lastStepArguments() const { return m_lastStep; }

MStatus YmMavoBrushContext::_appendSyntax(MSyntax& syntax) {
    YmMavoBrushContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoBrushContext::updateParameters(MPxContext* context) {
    YmMavoBrushContext* self = static_cast<YmMavoBrushContext*>(context);
    if (!self) return;
    YmMavoBrushContext_NS::Options& o = self->m_options;
    self->radius = float(o.getradius());
    self->fallOff = float(o.getfallOff());
    self->opacity = float(o.getopacity());
    self->fallOffSpline(o.getfallOffRamp());
    self->m_offsetAngle = float(o.getoffsetAngle());
    self->m_startBend = float(o.getstartBend());
    self->m_tangentVariationMin = float(o.gettangentVariationMin());
    self->m_tangentVariationMax = float(o.gettangentVariationMax());
    self->m_offsetRamp = o.getoffsetRamp();
    self->m_opacityRamp = o.getopacityRamp();
    self->m_mirror = o.getmirror();
    self->drawRadiusAndFallOffCircles(nullptr);
}

void YmMavoBrushContext::resetAction(MPxContext* context) {
    YmMavoBrushContext* self = static_cast<YmMavoBrushContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    updateParameters(context);
    MGlobal::executeCommand("ymMavoBrushContextValues(`currentCtx`)", false, false);
}

void YmMavoBrushContext::toolOnSetup(MEvent&) {
    fur = nullptr;
    setHelpString(kIdentity.help);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateParameters(this);
    MStatus status;
    m_brushManip = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_manipObject, &status));
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    if (m_brushManip) addManipulator(m_manipObject);
}

void YmMavoBrushContext::toolOffCleanup() {
    m_toolCommand = nullptr;
    deleteManipulators();
    m_brushManip = nullptr;
    MPxContext::toolOffCleanup();
}

MStatus YmMavoBrushContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

void YmMavoBrushContext::updateBrushPositionAndVisibility(MEvent& event) {
    setCursor(trackSurfaceBrush(event, *this, m_brushManip) ? blankCursor() : MCursor::defaultCursor);
}

void YmMavoBrushContext::updateBrushProperties() {
    if (!m_brushManip) return;
    m_brushManip->setFallOff(fallOff);
    m_brushManip->setFallOffRamp(fallOffSpline());
    m_brushManip->setRadius(radius);
}

void YmMavoBrushContext::updateMayaWidgets(bool feedback, bool sliders) {
    showBrushSize(kIdentity.preferencePrefix, kIdentity.contextCommand, radius, fallOff, feedback, sliders);
}

MStatus YmMavoBrushContext::ptrMovedImpl(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    updateBrushProperties();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBrushContext::pressImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(true);
    if (!fur) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoBrushContext::doPress() - no Fur node selected" << std::endl;
            return MS::kFailure;
        }
        fur = nodes.front()->fur(false);
        furNodeObj = nodes.front()->thisMObject();
    }
    updateBrushPositionAndVisibility(event);
    m_toolCommand = static_cast<YmMavoBrushToolCmd*>(newToolCommand());
    m_previousX = mouseX;
    m_previousY = mouseY;
    if (m_toolCommand) {
        m_toolCommand->strokePoints().clear();
        m_toolCommand->strokeNormals().clear();
    }
    m_freshStroke = true;
    updateBrushProperties();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBrushContext::dragImpl(MEvent& event) {
    if (!fur) return MS::kSuccess;
    if (checkForAndHandleRadiusFallOffAdjustment(event)) {
        m_options.setradius(double(radius), false);
        m_options.setfallOff(double(fallOff), false);
        updateMayaWidgets(true, true);
    } else {
        updateBrushPositionAndVisibility(event);
        if (brushVisible && m_toolCommand) {
            float dx = float(short(mouseX - m_previousX)), dy = float(short(mouseY - m_previousY));
            if (!m_freshStroke) {
                dx = 0.05f * dx + 0.95f * m_smoothedDx;
                dy = 0.05f * dy + 0.95f * m_smoothedDy;
            }
            m_smoothedDx = dx;
            m_smoothedDy = dy;
            MArgList a;
            a.addArg(double(radius));
            a.addArg(double(fallOff));
            a.addArg(fallOffSpline());
            a.addArg(double(float(m_previousX) + m_smoothedDx));
            a.addArg(double(float(m_previousY) + m_smoothedDy));
            a.addArg(int(m_previousX));
            a.addArg(int(m_previousY));
            a.addArg(double(m_offsetAngle));
            a.addArg(m_offsetRamp);
            a.addArg(double(opacity));
            a.addArg(m_opacityRamp);
            a.addArg(double(m_startBend));
            a.addArg(double(m_tangentVariationMin));
            a.addArg(double(m_tangentVariationMax));
            a.addArg(m_mirror);
            a.addArg(int(std::trunc(double(m_randomizer.value(YRandomizer::Uniform)) * 100.0)));
            m_lastStep = a;
            m_toolCommand->strokePoints().append(brushPosition);
            m_toolCommand->strokeNormals().append(brushNormal);
            m_toolCommand->doIt(a);
            m_previousX = mouseX;
            m_previousY = mouseY;
        }
    }
    m_freshStroke = false;
    updateBrushProperties();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBrushContext::releaseImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(false);
    updateBrushPositionAndVisibility(event);
    if (fur) {
        if (m_toolCommand) m_toolCommand->finalize();
        m_freshStroke = false;
        refresh3dViews();
    }
    return MS::kSuccess;
}

MStatus YmMavoBrushContext::doPtrMoved(MEvent& event) { return ptrMovedImpl(event); }
MStatus YmMavoBrushContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoBrushContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoBrushContext::doRelease(MEvent& event) { return releaseImpl(event); }
MStatus YmMavoBrushContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return ptrMovedImpl(event);
}
MStatus YmMavoBrushContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return pressImpl(event);
}
MStatus YmMavoBrushContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return dragImpl(event);
}
MStatus YmMavoBrushContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return releaseImpl(event);
}

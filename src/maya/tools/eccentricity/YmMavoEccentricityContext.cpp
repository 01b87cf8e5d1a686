#include "YmMavoEccentricityContext.h"

#include <maya/MArgList.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>

#include "YMavoMsg.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoEccentricityToolCommand.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoToolIdentities.h"

namespace {

const char* const kThisFile = "src/maya/tools/eccentricity/YmMavoEccentricityContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Eccentricity];

}  // namespace

namespace YmMavoEccentricityContext_NS {
void updateParameters(MPxContext* c) { YmMavoEccentricityContext::updateParameters(c); }
void floodAction(MPxContext* c) { YmMavoEccentricityContext::floodAction(c); }
void resetAction(MPxContext* c) { YmMavoEccentricityContext::resetAction(c); }
}  // namespace YmMavoEccentricityContext_NS

YmMavoEccentricityContext::YmMavoEccentricityContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoEccentricityContext::~YmMavoEccentricityContext() = default;

void YmMavoEccentricityContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

MStatus YmMavoEccentricityContext::_appendSyntax(MSyntax& syntax) {
    YmMavoEccentricityContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoEccentricityContext::updateParameters(MPxContext* context) {
    YmMavoEccentricityContext* self = static_cast<YmMavoEccentricityContext*>(context);
    if (!self) return;
    YmMavoEccentricityContext_NS::Options& o = self->m_options;
    self->radius = float(o.getradius());
    self->fallOff = float(o.getfallOff());
    self->m_opacityRamp = o.getopacityRamp();
    self->fallOffSpline(o.getfallOffRamp());
    self->m_wavyMode = o.getwavyMode();
    self->m_fixLength = o.getfixLength();
    self->m_frequencyMax = o.getfrequencyMax();
    self->m_frequencyMin = o.getfrequencyMin();
    self->m_amplitudeMax = o.getamplitudeMax();
    self->m_amplitudeMin = o.getamplitudeMin();
    self->m_offsetMax = o.getoffsetMax();
    self->m_offsetMin = o.getoffsetMin();
    self->m_randomizeFrequency = o.getrandomizeFrequency();
    self->m_randomizeAmplitude = o.getrandomizeAmplitude();
    self->m_randomizeOffset = o.getrandomizeOffset();
    self->m_mirror = o.getmirror();
    self->m_effects = o.geteffects();
    self->m_handlePenetration = o.gethandlePenetration();
    self->drawRadiusAndFallOffCircles(nullptr);
}

MArgList YmMavoEccentricityContext::stepArguments(int x, int y, double stepRadius) {
    MArgList a;
    a.addArg(x);
    a.addArg(y);
    a.addArg(stepRadius);
    a.addArg(double(fallOff));
    a.addArg(m_offsetMin);
    a.addArg(m_offsetMax);
    a.addArg(m_opacityRamp);
    a.addArg(m_frequencyMin);
    a.addArg(m_frequencyMax);
    a.addArg(m_amplitudeMin);
    a.addArg(m_amplitudeMax);
    a.addArg(m_effects);
    a.addArg(fallOffSpline());
    a.addArg(double(m_randomizer.value(YRandomizer::Uniform)));
    return a;
}

void YmMavoEccentricityContext::floodAction(MPxContext* context) {
    YmMavoEccentricityContext* self = static_cast<YmMavoEccentricityContext*>(context);
    if (!self) return;
    if (YmMavoEccentricityToolCommand* command = static_cast<YmMavoEccentricityToolCommand*>(self->newToolCommand())) {
        command->doIt(self->stepArguments(0, 0, -1.0));
        command->finalize();
    }
    refresh3dViews();
}

void YmMavoEccentricityContext::resetAction(MPxContext* context) {
    YmMavoEccentricityContext* self = static_cast<YmMavoEccentricityContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    updateParameters(context);
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

void YmMavoEccentricityContext::toolOnSetup(MEvent&) {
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

void YmMavoEccentricityContext::toolOffCleanup() {
    m_toolCommand = nullptr;
    deleteManipulators();
    m_brushManip = nullptr;
    MPxContext::toolOffCleanup();
}

MStatus YmMavoEccentricityContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

void YmMavoEccentricityContext::pushBrush() {
    if (!m_brushManip) return;
    m_brushManip->setFallOff(fallOff);
    m_brushManip->setFallOffRamp(fallOffSpline());
    m_brushManip->setRadius(radius);
}

void YmMavoEccentricityContext::updateBrushPositionAndVisibility(MEvent& event) {
    setCursor(trackSurfaceBrush(event, *this, m_brushManip) ? blankCursor() : MCursor::defaultCursor);
}

void YmMavoEccentricityContext::updateMayaWidgets(bool feedback, bool sliders) {
    showBrushSize(kIdentity.contextCommand, kIdentity.contextCommand, radius, fallOff, feedback, sliders);
}

MStatus YmMavoEccentricityContext::ptrMovedImpl(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    pushBrush();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoEccentricityContext::pressImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(true);
    if (!fur) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoEccentricityContext::doPress() - no Fur node selected" << std::endl;
            return MS::kFailure;
        }
        fur = nodes.front()->fur(false);
        furNodeObj = nodes.front()->thisMObject();
    }
    m_toolCommand = static_cast<YmMavoEccentricityToolCommand*>(newToolCommand());
    updateBrushPositionAndVisibility(event);
    pushBrush();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoEccentricityContext::dragImpl(MEvent& event) {
    if (!fur) return MS::kSuccess;
    if (checkForAndHandleRadiusFallOffAdjustment(event)) {
        m_options.setradius(double(radius), false);
        m_options.setfallOff(double(fallOff), false);
        updateMayaWidgets(true, true);
    } else {
        updateBrushPositionAndVisibility(event);
        if (brushVisible && m_toolCommand) m_toolCommand->doIt(stepArguments(mouseX, mouseY, double(radius)));
    }
    pushBrush();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoEccentricityContext::releaseImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(false);
    if (fur && m_toolCommand) {
        m_toolCommand->finalize();
        m_toolCommand = nullptr;
        updateBrushPositionAndVisibility(event);
        refresh3dViews();
    }
    return MS::kSuccess;
}

MStatus YmMavoEccentricityContext::doPtrMoved(MEvent& event) { return ptrMovedImpl(event); }
MStatus YmMavoEccentricityContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoEccentricityContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoEccentricityContext::doRelease(MEvent& event) { return releaseImpl(event); }
MStatus YmMavoEccentricityContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&,
                                              const MHWRender::MFrameContext&) {
    return ptrMovedImpl(event);
}
MStatus YmMavoEccentricityContext::doPress(MEvent& event, MHWRender::MUIDrawManager&,
                                           const MHWRender::MFrameContext&) {
    return pressImpl(event);
}
MStatus YmMavoEccentricityContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&,
                                          const MHWRender::MFrameContext&) {
    return dragImpl(event);
}
MStatus YmMavoEccentricityContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&,
                                             const MHWRender::MFrameContext&) {
    return releaseImpl(event);
}

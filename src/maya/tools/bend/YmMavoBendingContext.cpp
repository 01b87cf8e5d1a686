#include "YmMavoBendingContext.h"

#include <maya/MArgList.h>
#include <maya/MCursor.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFeedbackLine.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoBendingToolCommand.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoToolIdentities.h"

#include <algorithm>

namespace {

const char* const kThisFile = "src/maya/tools/bend/YmMavoBendingContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Bend];

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

}  // namespace

namespace YmMavoBendingContext_NS {
void updateParameters(MPxContext* context) { YmMavoBendingContext::updateParameters(context); }
void floodAction(MPxContext* context) { YmMavoBendingContext::floodAction(context); }
void resetAction(MPxContext* context) { YmMavoBendingContext::resetAction(context); }
}  // namespace YmMavoBendingContext_NS

YmMavoBendingContext::YmMavoBendingContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoBendingContext::~YmMavoBendingContext() = default;

void YmMavoBendingContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

MStatus YmMavoBendingContext::_appendSyntax(MSyntax& syntax) {
    YmMavoBendingContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoBendingContext::copyOptions() {
    radius = float(m_options.getradius());
    fallOff = float(m_options.getfallOff());
    fallOffSpline(m_options.getfallOffRamp());
    noiseMode = int(m_options.getnoiseMode());
    noiseScale = float(m_options.getnoiseScale());
    noiseOctaves = int(m_options.getnoiseOctaves());
    noisePersistence = float(m_options.getnoisePersistence());
    bendStart = float(m_options.getbendStart());
    bendEnd = float(m_options.getbendEnd());
    bendAngleMin = float(m_options.getbendAngleMin());
    bendAngleMax = float(m_options.getbendAngleMax());
    deform = m_options.getdeform();
    tangentAngle = float(m_options.gettangentAngle());
    tangentBendStart = float(m_options.gettangentBendStart());
    tangentBendEnd = float(m_options.gettangentBendEnd());
    tangentBendAngleMin = float(m_options.gettangentBendAngleMin());
    tangentBendAngleMax = float(m_options.gettangentBendAngleMax());
    alongBrush = m_options.getalongBrush();
    curveBend = m_options.getcurveBend();
    createCurve = m_options.getcreateCurve();
    absoluteArc = m_options.getabsoluteArc();
    globalAngle = m_options.getglobalAngle();
    follicleAngleMin = float(m_options.getfollicleAngleMin());
    follicleAngleMax = float(m_options.getfollicleAngleMax());
    polarAngleMin = float(m_options.getpolarAngleMin());
    polarAngleMax = float(m_options.getpolarAngleMax());
    effect = float(m_options.geteffect());
}

void YmMavoBendingContext::updateParameters(MPxContext* context) {
    YmMavoBendingContext* self = static_cast<YmMavoBendingContext*>(context);
    if (!self) return;
    self->copyOptions();
    self->drawRadiusAndFallOffCircles(nullptr);
}

MArgList YmMavoBendingContext::stepArguments(double stepRadius, double x, double y, int previousX, int previousY,
                                             bool sendAlongBrush) const {
    MArgList a;
    a.addArg(stepRadius);
    a.addArg(double(fallOff));
    a.addArg(double(bendStart));
    a.addArg(double(bendEnd));
    a.addArg(double(bendAngleMin));
    a.addArg(double(bendAngleMax));
    a.addArg(x);
    a.addArg(y);
    a.addArg(previousX);
    a.addArg(previousY);
    a.addArg(deform);
    a.addArg(double(tangentAngle));
    a.addArg(double(tangentBendStart));
    a.addArg(double(tangentBendEnd));
    a.addArg(double(tangentBendAngleMin));
    a.addArg(double(tangentBendAngleMax));
    a.addArg(sendAlongBrush);
    a.addArg(curveBend);
    a.addArg(absoluteArc);
    a.addArg(globalAngle);
    a.addArg(fallOffSpline());
    a.addArg(double(effect));
    a.addArg(double(follicleAngleMin));
    a.addArg(double(follicleAngleMax));
    a.addArg(double(polarAngleMin));
    a.addArg(double(polarAngleMax));
    a.addArg(noiseMode);
    a.addArg(double(noiseScale));
    a.addArg(noiseOctaves);
    a.addArg(double(noisePersistence));
    return a;
}

void YmMavoBendingContext::floodAction(MPxContext* context) {
    YmMavoBendingContext* self = static_cast<YmMavoBendingContext*>(context);
    if (!self) return;
    YmMavoBendingToolCommand* command = static_cast<YmMavoBendingToolCommand*>(self->newToolCommand());
    if (command) {
        // Only the flood asks for every strand (a negative radius).
        command->doIt(self->stepArguments(-1.0, -1.0, -1.0, -1, -1, false));
        command->finalize();
    }
    refresh3dViews();
}

void YmMavoBendingContext::resetAction(MPxContext* context) {
    YmMavoBendingContext* self = static_cast<YmMavoBendingContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    updateParameters(context);
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

void YmMavoBendingContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateParameters(this);
    MStatus status;
    m_brushManip = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_brushManipObj, &status));
    report(status, __LINE__);
    if (m_brushManip) addManipulator(m_brushManipObj);
}

void YmMavoBendingContext::toolOffCleanup() {
    fur = nullptr;
    m_toolCommand = nullptr;
    deleteManipulators();
    m_brushManip = nullptr;
    m_brushManipObj = MObject::kNullObj;
    MPxContext::toolOffCleanup();
}

void YmMavoBendingContext::updateBrushProperties() {
    if (!m_brushManip) return;
    m_brushManip->setFallOff(fallOff);
    m_brushManip->setFallOffRamp(fallOffSpline());
    m_brushManip->setRadius(radius);
}

void YmMavoBendingContext::updateBrushPositionAndVisibility(MEvent& event) {
    setCursor(trackSurfaceBrush(event, *this, m_brushManip) ? blankCursor() : MCursor::defaultCursor);
}

MStatus YmMavoBendingContext::doPressImpl(MEvent& event, MHWRender::MUIDrawManager*) {
    if (m_brushManip) m_brushManip->setMouseDown(true);
    if (!fur) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoBendingContext::doPress() - no Fur node selected" << std::endl;
            return MS::kFailure;
        }
        fur = nodes.front()->fur(false);
        furNodeObj = nodes.front()->thisMObject();
    }
    updateBrushPositionAndVisibility(event);
    if (curveCreation()) {
        if (brushVisible) createCurveOnClick(brushPosition, brushNormal);
        m_toolCommand = nullptr;
    } else {
        m_firstDrag = true;
        m_toolCommand = static_cast<YmMavoBendingToolCommand*>(newToolCommand());
        m_previousX = mouseX;
        m_previousY = mouseY;
        updateBrushProperties();
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBendingContext::doDragImpl(MEvent& event, MHWRender::MUIDrawManager*) {
    if (!fur || curveCreation()) return MS::kSuccess;
    if (checkForAndHandleRadiusFallOffAdjustment(event)) {
        m_options.setradius(double(radius), false);
        m_options.setfallOff(double(fallOff), false);
        updateMayaWidgets(true, true);
    } else {
        updateBrushPositionAndVisibility(event);
        if (brushVisible && m_toolCommand) {
            const float dx = float(short(mouseX - m_previousX)), dy = float(short(mouseY - m_previousY));
            if (m_firstDrag) {
                m_smoothedDx = dx;
                m_smoothedDy = dy;
            } else {
                m_smoothedDx = dx * 0.05f + m_smoothedDx * 0.95f;
                m_smoothedDy = dy * 0.05f + m_smoothedDy * 0.95f;
            }
            const float x = float(m_previousX) + m_smoothedDx, y = float(m_previousY) + m_smoothedDy;
            // A drag works under the brush only: a negative radius would reach every strand.
            m_toolCommand->doIt(stepArguments(std::max(0.0, double(radius)), double(x), double(y), m_previousX,
                                              m_previousY, alongBrush));
            m_previousX = mouseX;
            m_previousY = mouseY;
        }
    }
    m_firstDrag = false;
    updateBrushProperties();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBendingContext::doReleaseImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(false);
    updateBrushPositionAndVisibility(event);
    if (!fur) return MS::kSuccess;
    if (curveCreation()) {
        MGlobal::executeCommand(" radioButtonGrp -e -sl 2 ymMavoBendingContextCurveModeButton; ", false, false);
        createCurve = false;
        return MS::kSuccess;
    }
    if (m_toolCommand) m_toolCommand->finalize();
    m_toolCommand = nullptr;
    m_firstDrag = false;
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBendingContext::doPtrMovedImpl(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    updateBrushProperties();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoBendingContext::doPtrMoved(MEvent& event) { return doPtrMovedImpl(event); }
MStatus YmMavoBendingContext::doPress(MEvent& event) { return doPressImpl(event, nullptr); }
MStatus YmMavoBendingContext::doDrag(MEvent& event) { return doDragImpl(event, nullptr); }
MStatus YmMavoBendingContext::doRelease(MEvent& event) { return doReleaseImpl(event); }
MStatus YmMavoBendingContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }
MStatus YmMavoBendingContext::doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&,
                                            const MHWRender::MFrameContext&) {
    return doEnterRegion(event);
}

MStatus YmMavoBendingContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doPtrMovedImpl(event);
}
MStatus YmMavoBendingContext::doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                      const MHWRender::MFrameContext&) {
    return doPressImpl(event, &drawMgr);
}
MStatus YmMavoBendingContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                     const MHWRender::MFrameContext&) {
    return doDragImpl(event, &drawMgr);
}
MStatus YmMavoBendingContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doReleaseImpl(event);
}

MStatus YmMavoBendingContext::createCurveOnClick(const MPoint& point, const MVector&) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned int k = 0; k < selection.length(); ++k) {
        MDagPath path;
        if (!selection.getDagPath(k, path)) continue;
        path.extendToShape();
        MFnDagNode fn(path);
        if (fn.typeName() == "nurbsCurve") {
            yMavoMsg << yMavoWarn << "There's a curve that already selected for bending. No new curve created!"
                     << std::endl;
            return MS::kSuccess;
        }
    }
    if (!fur) return MS::kSuccess;
    YMavoStrand* strand = nullptr;
    if (!fur->nearestStrandWorld(cartesianPoint(point), strand, YMavoSelectMode(1)) ||
        !strand)
        return MS::kSuccess;
    const std::size_t n = strand->numVertices();
    const Yhmat3<double>& world = fur->surfaceMatrix();
    MPointArray cvs;
    for (std::size_t k = 0; k < n; ++k) {
        const Yvec3<float>& v = strand->vertices()[k];
        const Yhvec3<double> p = Yhvec3<double>(v.x, v.y, v.z, 1.0) * world;
        cvs.append(MPoint(p.x / p.w, p.y / p.w, p.z / p.w));
    }
    // A strand of fewer than 4 vertices makes no cubic: the host refuses it and the failure is reported.
    const MDoubleArray knots = curveKnots(n);
    MStatus status;
    MFnNurbsCurve curve;
    MObject transform = curve.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    report(status, __LINE__);
    if (!status) return status;
    MFnDagNode curveNode(transform, &status);
    report(status, __LINE__);
    const MString curveName = curveNode.name();
    status = MGlobal::executeCommand("select " + curveName + " ; setCurveLengthLock 1;", false, false);
    report(status, __LINE__);
    status = YmMavoHelpers::setCurvePivot(transform);
    report(status, __LINE__);
    MDagPath furPath;
    status = MDagPath::getAPathTo(furNodeObj, furPath);
    report(status, __LINE__);
    MFnDagNode furTransform(furPath.transform(), &status);
    report(status, __LINE__);
    // Two commands: the new curve first, then the fur node's transform added to the selection.
    status = MGlobal::executeCommand("select -r " + curveName, false, false);
    report(status, __LINE__);
    status = MGlobal::executeCommand("select -tgl " + furTransform.name(), false, false);
    report(status, __LINE__);
    return status;
}

MDoubleArray YmMavoBendingContext::curveKnots(std::size_t n) {
    MDoubleArray knots;
    for (int k = 0; k < 3; ++k) knots.append(0.0);
    for (long k = 1; k <= long(n) - 4; ++k) knots.append(double(k));
    for (int k = 0; k < 3; ++k) knots.append(double(long(n) - 3));
    return knots;
}

void YmMavoBendingContext::updateMayaWidgets(bool feedback, bool sliders) {
    showBrushSize(kIdentity.preferencePrefix, kIdentity.contextCommand, radius, fallOff, feedback, sliders);
}

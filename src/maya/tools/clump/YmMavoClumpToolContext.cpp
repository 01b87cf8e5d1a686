/*
 * Turns viewport events into runs of the clump tool command. A press finds the fur through the
 * selection and casts the pointer onto its mesh; a drag then resizes or turns the brush, or in
 * paint mode (createMode 2) runs the command, while completeAction runs it once on request. Brush
 * settings live both in m_options, which preferences load into, and in the context's own fields,
 * which drawing and commands read; updateParameters copies the first to the second. The fur found
 * is kept until toolOffCleanup, and a stroke's open command until release or toolOffCleanup.
 */
#include "YmMavoClumpToolContext.h"

#include <maya/M3dView.h>
#include <maya/MArgParser.h>
#include <maya/MDagPath.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <GL/gl.h>

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoMsg.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"

namespace {

const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpToolContext";
// Labels the errors of the flag handling and of the context command, so that they are told apart
// from those of the context itself.
const char kCommandFile[] = "src/maya/tools/clump/YmMavoClumpToolContextCommand";
const char kTitle[] = "Mavo Clump Tool";
const char kHelp[] = "Tool for creating clumps";
const char kImage[] = "ymMavoClumpTool.svg";
const char kUseMapShort[] = "-um";
const char kUseMapLong[] = "-clumpCurveSet_useMap";

// Only reports: control goes on afterwards, so a caller that cannot continue has to test the
// status itself. The line is passed in because __LINE__ in here would name this function and not
// the failing call.
void report(const MStatus& status, const char* file, int line) {
    if (!status) status.pAPIerror(file, line);
}

// The settings panel's controls are reached by name only; "exists" is the first query's non-zero answer.
bool controlExists(const char* query) {
    int exists = 0;
    MGlobal::executeCommand(query, exists, false, false);
    return exists != 0;
}

// Display and undo are both off, so the panel updates made while following the selection are
// neither echoed nor put on the undo queue.
void runQuietly(const char* command) { MGlobal::executeCommand(command, false, false); }

// The curve's point at arc length 0, in world space.
bool curveRoot(const MDagPath& curve, MPoint& root) {
    MStatus status;
    MFnNurbsCurve fn(curve, &status);
    report(status, kThisFile, __LINE__);
    if (!status) return false;
    // A NURBS curve's parameter range need not begin at 0: with a range of 2 to 5, length 0 gives
    // parameter 2. The start is therefore looked up by length and not assumed.
    const double param = fn.findParamFromLength(0.0, &status);
    report(status, kThisFile, __LINE__);
    if (!status) return false;
    status = fn.getPointAtParam(param, root, MSpace::kWorld);
    report(status, kThisFile, __LINE__);
    return bool(status);
}

// The first selected item whose shape is a clump curve set.
bool selectedClumpCurveSet(MObject& setNode) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        // Selected items that have no DAG path are passed over.
        if (!selection.getDagPath(i, path)) continue;
        report(path.extendToShape(), kCommandFile, __LINE__);
        if (MFnDependencyNode(path.node()).typeName() == YmMavoClumpCurveSet::typeName) {
            setNode = path.node();
            return true;
        }
    }
    return false;
}

}  // namespace

namespace YmMavoClumpToolContext_NS {
// These forward to the class's static methods. The header's option declarations name their
// callbacks before the context class is declared, so they need free functions to refer to.
void updateParameters(MPxContext* context) { YmMavoClumpToolContext::updateParameters(context); }
void resetAction(MPxContext* context) { YmMavoClumpToolContext::resetAction(context); }
}  // namespace YmMavoClumpToolContext_NS

const MString YmMavoClumpToolContext::typeName("ymMavoClumpToolContext");
YmMavoClumpToolContext* YmMavoClumpToolContext::activeContext = nullptr;

YmMavoClumpToolContext::YmMavoClumpToolContext() {
    m_options.init(this);
    setTitleString(kTitle);
    setImage(kImage, MPxContext::kImage1);
    activeContext = this;
}

YmMavoClumpToolContext::~YmMavoClumpToolContext() {
    // The callback holds a raw pointer to this context and must not outlive it. toolOffCleanup
    // clears the flag when it removes the callback, so it is not removed twice.
    if (m_hasCallback) MMessage::removeCallback(m_selectionCallbackId);
    // A newer context may have taken the pointer over: with A made and then B, deleting A leaves B
    // active.
    if (activeContext == this) activeContext = nullptr;
}

void YmMavoClumpToolContext::getClassName(MString& name) const { name = typeName; }

MStatus YmMavoClumpToolContext::_appendSyntax(MSyntax& syntax) {
    // The method is static and has no context to ask, so a temporary set of options supplies the
    // flags. The use-map flag is added by hand because it is no option: its value lives on the
    // clump curve set node.
    YmMavoClumpToolContext_NS::Options options;
    options.appendSyntax(syntax);
    const MStatus status = syntax.addFlag(kUseMapShort, kUseMapLong, MSyntax::kBoolean);
    report(status, kCommandFile, __LINE__);
    return MS::kSuccess;
}

MStatus YmMavoClumpToolContext::_doEditFlags(MArgParser& parser) {
    if (parser.isFlagSet(kUseMapLong)) {
        bool useMap = false;
        parser.getFlagArgument(kUseMapLong, 0, useMap);
        // A failure here, such as no curve set being selected, is reported but does not stop the
        // other flags of the same call from being applied.
        report(YmMavoClumpToolContextCommand::SetUseMapOnSelectedClumpCurveSet(useMap), kCommandFile, __LINE__);
    }
    return m_options.doEditFlags(parser);
}

MStatus YmMavoClumpToolContext::_doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
    if (parser.isFlagSet(kUseMapLong)) {
        bool useMap = false;
        // With no clump curve set selected the query answers false instead of failing.
        if (!YmMavoClumpToolContextCommand::GetUseMapOnSelectedClumpCurveSet(useMap)) useMap = false;
        command.setResult(useMap);
    }
    return m_options.doQueryFlags(parser, command);
}

void YmMavoClumpToolContext::updateParameters(MPxContext* context) {
    // The option callbacks pass the base type, so a context of another class gives null here and
    // is left alone.
    auto* self = dynamic_cast<YmMavoClumpToolContext*>(context);
    if (!self) return;
    // The copy goes one way. A field changed elsewhere, as by a modifier drag, has to be written
    // to the options too, or the next call here puts the old value back.
    const YmMavoClumpToolContext_NS::Options& o = self->m_options;
    self->createMode = static_cast<int>(o.getcreateMode());
    self->manipulateMode = static_cast<int>(o.getmanipulateMode());
    self->paintMode = static_cast<int>(o.getpaintMode());
    self->addMode = static_cast<int>(o.getaddMode());
    self->majorRadius = o.getmajorRadius();
    self->minorRadius = o.getminorRadius();
    self->radiusDirection = o.getradiusDirection();
    self->clumpEffectRadius = o.getclumpEffectRadius();
    self->returnToOriginal = o.getreturnToOriginal();
}

void YmMavoClumpToolContext::resetAction(MPxContext* context) {
    auto* self = dynamic_cast<YmMavoClumpToolContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    // Runs after the reset so that the fields take the defaults; the panel is then refreshed for
    // whichever context is current, as `currentCtx` is evaluated by MEL.
    updateParameters(self);
    runQuietly("ymMavoClumpToolContextValues(`currentCtx`)");
}

void YmMavoClumpToolContext::toolOnSetup(MEvent&) {
    setHelpString(kHelp);
    // The reset has to come before the load; the other way round it would wipe out what the
    // preferences gave.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateParameters(this);
    MStatus status;
    m_selectionCallbackId = MEventMessage::addEventCallback("SelectionChanged", selectionChanged, this, &status);
    m_hasCallback = bool(status);
    report(status, kThisFile, __LINE__);
    // The event fires only on later changes, so the selection already there is handled by hand.
    // This must follow updateParameters, whose copy would otherwise overwrite the mode the
    // selection chose.
    selectionChanged(this);
}

void YmMavoClumpToolContext::toolOffCleanup() {
    if (m_hasCallback) {
        report(MMessage::removeCallback(m_selectionCallbackId), kThisFile, __LINE__);
        m_hasCallback = false;
    }
    // Clearing both makes findFur search the selection again the next time the tool is used.
    fur = nullptr;
    furNodeObj = MObject::kNullObj;
    // Closes a paint stroke that was cut short by leaving the tool before its release.
    if (m_pendingCommand) {
        m_pendingCommand->finalize();
        m_pendingCommand = nullptr;
    }
    MPxContext::toolOffCleanup();
}

void YmMavoClumpToolContext::selectionChanged(void* data) {
    auto* self = static_cast<YmMavoClumpToolContext*>(data);
    if (!self) return;
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MDagPath path;
    // Only the first selected item decides the mode; an empty selection or an item without a DAG
    // path leaves it as it was.
    if (selection.length() == 0 || !selection.getDagPath(0, path)) return;
    // A transform with no shape of its own (a group, as the clump command's set groups are) names no mode:
    // nothing to extend to, and nothing to report.
    if (!path.extendToShape()) return;
    const MString type = MFnDependencyNode(path.node()).typeName();
    if (type == YmMavoFurNode::typeName) {
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolModeButton ")) return;
        // Radio buttons count from 1 and the mode fields from 0, so button 1 goes with createMode
        // 0 and button 2 with createMode 1.
        runQuietly(" radioButtonGrp -edit -select 1 ymMavoClumpToolModeButton ");
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolManipulateModeButton ")) return;
        runQuietly("  radioButtonGrp -e -en false ymMavoClumpToolManipulateModeButton; ");
        self->createMode = 0;
    } else if (type == "nurbsCurve") {
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolManipulateModeButton ")) return;
        runQuietly(" radioButtonGrp -edit -select 2 ymMavoClumpToolModeButton ");
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolManipulateModeButton ")) return;
        self->createMode = 1;
    } else if (type == YmMavoClumpCurveSet::typeName) {
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolModeButton ")) return;
        runQuietly(" radioButtonGrp -edit -select 2 ymMavoClumpToolModeButton ");
        if (!controlExists(" radioButtonGrp -q -ex  ymMavoClumpToolManipulateModeButton ")) return;
        // A clump curve set allows the manipulate modes, so the control is enabled and set to its
        // first button, which is manipulateMode 0.
        runQuietly("  radioButtonGrp -e -en true ymMavoClumpToolManipulateModeButton; ");
        runQuietly(" radioButtonGrp -edit -select 1 ymMavoClumpToolManipulateModeButton ");
        self->createMode = 1;
        self->manipulateMode = 0;
    }
}

void YmMavoClumpToolContext::findFur() {
    // Once found, the fur is kept while the tool stays active, so later presses do not search the
    // selection again.
    if (fur && !furNodeObj.isNull()) return;
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        MStatus status = selection.getDagPath(i, path);
        if (!status) continue;
        report(path.extendToShape(), kThisFile, __LINE__);
        const MObject shape = path.node();
        const MFnDependencyNode fn(shape);
        MObject found;
        bool take = false;
        if (fn.typeId() == YmMavoClumpCurveSet::id) {
            take = bool(YmMavoClumpHelpers::findFurBySelectedSetNode(shape, found));
        } else if (fn.typeName() == "nurbsCurve") {
            take = bool(YmMavoClumpHelpers::findFurBySelectedClumpCurve(shape, found));
            // A selected clump curve also gives the manipulator its centre, the curve's root.
            if (take) curveRoot(path, centralPoint);
        } else if (fn.typeId() == YmMavoFurNode::id) {
            found = shape;
            take = true;
        } else {
            continue;
        }
        // A failed lookup gives a null node, which clears both members below, so that press sees
        // no fur and fails.
        YmMavoFurNode* node = take ? YmMavoFurNode::furNode(found) : nullptr;
        if (node) {
            furNodeObj = found;
            fur = node->fur(false);
        } else {
            furNodeObj = MObject::kNullObj;
            fur = nullptr;
        }
        // The first item of a known type settles the search, even when no fur came of it. The
        // warning below is reached only when no selected item is a curve set, a curve or a fur
        // node.
        return;
    }
    yMavoMsg << yMavoWarn << "Clump Tool: please select a YmMavoClumpCurveSet node! " << std::endl;
}

void YmMavoClumpToolContext::castOntoMesh(MEvent& event) {
    event.getPosition(mouseX, mouseY);
    // The result doubles as the brush's visibility: a cast that misses the mesh hides the brush
    // until a later cast hits.
    brushVisible = bool(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(
        mouseX, mouseY, brushPosition, brushNormal, furNodeObj, YmMavoNodeHelpers::kNoReflection));
}

// Runs no command, in paint mode either: a stroke's first dab comes with its first drag.
MStatus YmMavoClumpToolContext::press(MEvent& event) {
    findFur();
    if (!fur || furNodeObj.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClumpContext doPress- no fur object found" << std::endl;
        return MS::kFailure;
    }
    castOntoMesh(event);
    return MS::kSuccess;
}

bool YmMavoClumpToolContext::checkRadiusControlAdjustment(const MEvent& event) {
    const bool control = event.isModifierControl();
    const bool shift = event.isModifierShift();
    if (!control && !shift) return false;
    MStatus status;
    const MEvent::MouseButtonType button = event.mouseButton(&status);
    if (!status || button != MEvent::kLeftMouse) return false;
    // Needs the last and current positions that doDragImpl has just stored. Rightward motion adds
    // and a rising y subtracts: x up by 10 and y up by 4 give 0.5 - 0.2 = 0.3.
    const float delta = 0.05f * float(mouseX - lastMouseX) - 0.05f * float(mouseY - lastMouseY);
    if (createMode == 2) {
        // The paint brush is kept a circle, with both radii following the major one: major 1.0,
        // minor 2.0 and a delta of 0.3 make both 1.3.
        majorRadius = minorRadius = std::max(0.0, majorRadius + double(delta));
    } else if (control && shift) {
        // The direction is neither wrapped nor limited, unlike the radii, which stop at 0: a
        // radius of 0.1 with a delta of -0.3 becomes 0.
        radiusDirection += double(delta);
    } else if (control) {
        majorRadius = std::max(0.0, majorRadius + double(delta));
    } else {
        minorRadius = std::max(0.0, minorRadius + double(delta));
    }
    return true;
}

// Shared by both kinds of drag event; the manager is null for the one that draws with OpenGL.
MStatus YmMavoClumpToolContext::doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    if (!fur) {
        yMavoMsg << yMavoError << "YmMavoClumpContext - no fur object found" << std::endl;
        return MS::kFailure;
    }
    const bool control = event.isModifierControl();
    const bool shift = event.isModifierShift();
    bool runCommand = false;
    if (createMode == 2 && !control && !shift) {
        castOntoMesh(event);
        runCommand = true;
    }
    if (control || shift) {
        // The old position has to be saved before getPosition overwrites it, or the drag's delta
        // would be 0.
        lastMouseX = mouseX;
        lastMouseY = mouseY;
        event.getPosition(mouseX, mouseY);
        if (checkRadiusControlAdjustment(event)) {
            // Written back to the options because updateParameters copies them over these fields
            // and would otherwise undo the drag.
            m_options.setmajorRadius(majorRadius, false);
            m_options.setminorRadius(minorRadius, false);
            m_options.setradiusDirection(radiusDirection, false);
        }
    }
    // A plain drag outside paint mode casts nothing and just draws the brush again where it was.
    drawRadiusManip(manager);
    if (runCommand) {
        executeCommand(true);
        M3dView::active3dView().refresh();
    }
    return MS::kSuccess;
}

MStatus YmMavoClumpToolContext::release() {
    // The paint stroke ends: its dabs are one undo step.
    if (m_pendingCommand) {
        m_pendingCommand->finalize();
        m_pendingCommand = nullptr;
    }
    return MS::kSuccess;
}

// Carries the brush and returnToOriginal only; the four modes travel as arguments of doIt.
YmMavoClumpToolOptions YmMavoClumpToolContext::commandOptions() const {
    YmMavoClumpToolOptions o;
    o.majorRadius = majorRadius;
    o.minorRadius = minorRadius;
    o.radiusDirection = radiusDirection;
    o.clumpEffectRadius = clumpEffectRadius;
    o.returnToOriginal = returnToOriginal;
    return o;
}

void YmMavoClumpToolContext::executeCommand(bool keepOpen) {
    // A stroke's first dab makes the command and its later drags call doIt on the same one, which
    // is finalized once. The options are handed over only at creation, so the dabs of a stroke
    // share them.
    if (!m_pendingCommand) {
        m_pendingCommand = dynamic_cast<YmMavoClumpToolCommand*>(newToolCommand());
        if (!m_pendingCommand) return;
        m_pendingCommand->setOptions(commandOptions());
    }
    MArgList args;
    args.addArg(int(mouseX));
    args.addArg(int(mouseY));
    args.addArg(createMode);
    args.addArg(manipulateMode);
    args.addArg(paintMode);
    args.addArg(addMode);
    m_pendingCommand->doIt(args);
    if (keepOpen) return;
    m_pendingCommand->finalize();
    m_pendingCommand = nullptr;
}

void YmMavoClumpToolContext::completeAction() {
    if (!fur) {
        yMavoMsg << yMavoWarn << "ymMavoClumpToolContext: please press somewhere on fur"
                 << " to activate the clump tool command " << std::endl;
        return;
    }
    // Finalizes at once, so this run is complete in itself and leaves no command open for a later
    // drag.
    executeCommand(false);
}

void YmMavoClumpToolContext::getCentralOfSelectedCurve() {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        if (!selection.getDagPath(i, path)) continue;
        report(path.extendToShape(), kThisFile, __LINE__);
        if (MFnDependencyNode(path.node()).typeName() != "nurbsCurve") continue;
        // No early exit: with several curves selected the last one readable gives the centre, and
        // with none the centre stays as it was.
        curveRoot(path, centralPoint);
    }
}

void YmMavoClumpToolContext::drawRadiusManip(MHWRender::MUIDrawManager* manager) {
    if (!brushVisible) return;
    refresh3dViews();
    MPoint centre = brushPosition;
    // In these two manipulate modes the ellipse sits at the selected curve's root instead of under
    // the pointer, though it still takes its normal from the last cast onto the mesh.
    if (createMode == 1 && (manipulateMode == 1 || manipulateMode == 2)) {
        getCentralOfSelectedCurve();
        centre = centralPoint;
    }
    if (manager) {
        manager->beginDrawable(MHWRender::MUIDrawManager::kAutomatic);
        drawEllipse(centre, brushNormal, float(majorRadius), float(minorRadius), radiusDirection, manager);
        manager->endDrawable();
        return;
    }
    M3dView view = M3dView::active3dView();
    view.beginXorDrawing(false, true, 2.0f, M3dView::kStippleNone, MColor(1.0f, 1.0f, 1.0f, 1.0f));
    const Yhmat3<float>* projection = fur && fur->owner() ? fur->owner()->projectionMatrix() : nullptr;
    if (projection) {
        glMatrixMode(GL_PROJECTION);
        // glLoadMatrixf reads 16 consecutive floats from this address, so the matrix has to store
        // its elements contiguously.
        glLoadMatrixf(&(*projection)(0, 0));
        // Makes the modelview matrix current again, so that matrix calls made from here on do not
        // alter the projection.
        glMatrixMode(GL_MODELVIEW);
    }
    drawEllipse(centre, brushNormal, float(majorRadius), float(minorRadius), radiusDirection, nullptr);
    view.endXorDrawing();
}

// Maya calls the overloads without a draw manager in the legacy viewport and those with one in
// Viewport 2.0; both lead to the same press, drag and release code.
MStatus YmMavoClumpToolContext::doPress(MEvent& event) { return press(event); }
MStatus YmMavoClumpToolContext::doDrag(MEvent& event) { return doDragImpl(event, nullptr); }
MStatus YmMavoClumpToolContext::doRelease(MEvent&) { return release(); }
MStatus YmMavoClumpToolContext::doEnterRegion(MEvent&) { return setHelpString(kHelp); }
MStatus YmMavoClumpToolContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return press(event);
}
MStatus YmMavoClumpToolContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                       const MHWRender::MFrameContext&) {
    return doDragImpl(event, &drawMgr);
}
MStatus YmMavoClumpToolContext::doRelease(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return release();
}
MStatus YmMavoClumpToolContext::doEnterRegion(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return setHelpString(kHelp);
}

// ---- Context command ----

MStatus YmMavoClumpToolContextCommand::SetUseMapOnSelectedClumpCurveSet(bool useMap) {
    MObject setNode;
    if (!selectedClumpCurveSet(setNode)) {
        yMavoMsg << yMavoError
                 << "YmMavoClumpToolContextCommand::SetUseMapOnSelectedClumpCurveSet() - No clump curve set node is "
                    "selected."
                 << std::endl;
        return MS::kFailure;
    }
    MFnDependencyNode fn(setNode);
    if (useMap) {
        const int active = fn.findPlug("activeIds", true).asInt();
        // The active set's map is requested before useMap is turned on, so the node is not told to
        // use a map before that request. Switching off skips this step and changes only useMap.
        report(YmMavoClumpHelpers::createClumpMapAttribute(setNode, active), kCommandFile, __LINE__);
    }
    report(fn.findPlug("useMap", true).setBool(useMap), kCommandFile, __LINE__);
    return MS::kSuccess;
}

MStatus YmMavoClumpToolContextCommand::GetUseMapOnSelectedClumpCurveSet(bool& useMap) {
    MObject setNode;
    // On failure useMap is left untouched, so the caller has to supply its own default.
    if (!selectedClumpCurveSet(setNode)) return MS::kFailure;
    useMap = MFnDependencyNode(setNode).findPlug("useMap", true).asBool();
    return MS::kSuccess;
}

/*
 * Turns pointer events in a Maya viewport into new wire nodes or brush edits, by way of a tool
 * command made at the press. Option values are copied from m_options to plain members, which the
 * event code reads. With createMode or wireMode at 0, press stores a corner, drag draws a marquee,
 * and release collects strands and runs the command. With createMode 1 and another wireMode, drags
 * run the command and release finalizes it. The groom found along the way is shared through fur
 * and furNodeObj.
 */
#include "YmMavoWirePinContext.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <GL/gl.h>

#include <cstdlib>

#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoScreenSearch.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinNode.h"
#include "YmMavoWirePinToolCommand.h"

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWirePinContext";
const char* const kTitle = "Mavo Wire-pin Tool";
const char* const kHelp = "Tool for selecting strands to be controled with a wire-pin node";
const char* const kImage = "ymMavoWirePin.svg";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Whether the tool-settings procedure exists; 0 also when the query fails.
bool procedureExists(const char* name) {
    int exists = 0;
    MGlobal::executeCommand(MString("exists ") + name, exists, false, false);
    return exists == 1;
}

void runQuietly(const MString& command, int line) { report(MGlobal::executeCommand(command, false, false), line); }

}  // namespace

namespace YmMavoWirePinContext_NS {
void updateWirePinParameters(MPxContext* context) { YmMavoWirePinContext::updateWirePinParameters(context); }
void resetAction(MPxContext* context) { YmMavoWirePinContext::resetAction(context); }
}  // namespace YmMavoWirePinContext_NS

const MString YmMavoWirePinContext::typeName("ymMavoWirePinContext");

YmMavoWirePinContext::YmMavoWirePinContext() {
    m_options.init(this);
    setTitleString(kTitle);
    setImage(kImage, MPxContext::kImage1);
}

// toolOffCleanup clears the flag once it has removed the callback, so the removal here covers a
// context destroyed while its tool is still active. Left registered, the callback would later be
// called with a pointer to a deleted object.
YmMavoWirePinContext::~YmMavoWirePinContext() {
    if (m_hasCallback) MMessage::removeCallback(m_selectionCallbackId);
}

void YmMavoWirePinContext::getClassName(MString& name) const { name = typeName; }

MStatus YmMavoWirePinContext::_appendSyntax(MSyntax& syntax) {
    YmMavoWirePinContext_NS::Options options;
    return options.appendSyntax(syntax);
}

// An option reaches press, drag and release only through this copy. The cast gives null for a null
// pointer or another kind of context, and then nothing is copied.
void YmMavoWirePinContext::updateWirePinParameters(MPxContext* context) {
    YmMavoWirePinContext* self = dynamic_cast<YmMavoWirePinContext*>(context);
    if (!self) return;
    YmMavoWirePinContext_NS::Options& o = self->m_options;
    self->radius = static_cast<float>(o.getradius());
    self->fallOff = static_cast<float>(o.getfallOff());
    self->fallOffSpline(o.getfallOffRamp());
    self->wireMode = static_cast<int>(o.getwireMode());
    self->createMode = static_cast<int>(o.getcreateMode());
    self->selectionMode = static_cast<int>(o.getselectionMode());
    self->degree = static_cast<long>(o.getdegree());
    self->highlight = o.gethighlight();
}

// The defaults have to be in m_options before they are saved and before they are copied to the
// members. The backquotes obtain the current context's name when the MEL string is executed.
void YmMavoWirePinContext::resetAction(MPxContext* context) {
    YmMavoWirePinContext* self = dynamic_cast<YmMavoWirePinContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    updateWirePinParameters(self);
    MGlobal::executeCommand("ymMavoWirePinContextValues(`currentCtx`)", false, false);
}

void YmMavoWirePinContext::toolOnSetup(MEvent&) {
    setHelpString(kHelp);
    // Defaults go in first, so an option that the load leaves alone starts from its default and
    // not from the value of an earlier use of the tool.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateWirePinParameters(this);
    MStatus status;
    m_selectionCallbackId = MEventMessage::addEventCallback("SelectionChanged", selectionChanged, this, &status);
    m_hasCallback = bool(status);
    report(status, __LINE__);
    // The event reports later changes only, so what is already selected when the tool starts is
    // applied by a direct call.
    selectionChanged(this);
}

void YmMavoWirePinContext::toolOffCleanup() {
    if (m_hasCallback) {
        report(MMessage::removeCallback(m_selectionCallbackId), __LINE__);
        m_hasCallback = false;
    }
    // Leaving the tool puts it back in creation with painting: the options of this context itself, not of
    // whichever context is current by then.
    m_options.setselectionMode(0, true);
    if (procedureExists("ymMavoWirePinContextEnableCreationControls"))
        runQuietly("ymMavoWirePinContextEnableCreationControls()", __LINE__);
    m_options.setcreateMode(0, true);
    MPxContext::toolOffCleanup();
}

// Looks at the first selected item alone. An empty selection, a first item without a DAG path or a
// type that is not listed below leaves the mode as it is.
void YmMavoWirePinContext::selectionChanged(void* context) {
    YmMavoWirePinContext* self = static_cast<YmMavoWirePinContext*>(context);
    if (!self) return;
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MDagPath path;
    if (selection.length() == 0 || !selection.getDagPath(0, path)) return;
    // A picked transform would have the type name `transform` and match none of the names below,
    // so the path goes down to its shape.
    report(path.extendToShape(), __LINE__);
    const MString type = MFnDependencyNode(path.node()).typeName();
    if (!procedureExists("ymMavoWirePinContextEnableManipControls") ||
        !procedureExists("ymMavoWirePinContextEnableCreationControls"))
        return;
    // radioButtonGrp counts from 1 and createMode from 0: button 1 goes with createMode 0 here,
    // button 2 with createMode 1 below.
    if (type == YmMavoFurNode::typeName) {
        self->m_options.setselectionMode(0, true);
        runQuietly("ymMavoWirePinContextEnableCreationControls()", __LINE__);
        self->m_options.setcreateMode(0, true);
        runQuietly("radioButtonGrp -e -sl 1  ymMavoWirePinContextControlModeButton ", __LINE__);
    } else if (type == YmMavoWirePinNode::typeName || type == YmMavoWireDeformerNode::typeName) {
        runQuietly("ymMavoWirePinContextEnableManipControls()", __LINE__);
        self->m_options.setcreateMode(1, true);
        runQuietly("radioButtonGrp -e -sl 2  ymMavoWirePinContextControlModeButton ", __LINE__);
    }
}

// wireMode 1 gives the deformer and its wireChanged plug; other values, such as 0 and 2, give the
// pin and furChanged. press, drag and release call this first because wireMode may change between
// events and findGroomOfSelectedWireNode searches by both names.
void YmMavoWirePinContext::updateNodeType() {
    nodeTypeName = wireMode == 1 ? YmMavoWireDeformerNode::typeName : YmMavoWirePinNode::typeName;
    nodePlugName = wireMode == 1 ? "wireChanged" : "furChanged";
}

bool YmMavoWirePinContext::brushUnderCursor(MEvent& event) {
    event.getPosition(mouseX, mouseY);
    brushVisible = YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(mouseX, mouseY, brushPosition, brushNormal,
                                                                           furNodeObj, YmMavoNodeHelpers::kNoReflection)
                       ? true
                       : false;
    // The arrow is hidden only when the brush hits the mesh outside creation mode; off the mesh it
    // returns, so the user does not lose the pointer.
    if (brushVisible && createMode != 0)
        setCursor(blankCursor());
    else
        setCursor(MCursor::defaultCursor);
    return brushVisible;
}

// Searches from the selected wire node by nodeTypeName and nodePlugName, so updateNodeType must
// have run. If several grooms are found the first is used, and fur and furNodeObj are set from
// that same node to stay a pair.
MStatus YmMavoWirePinContext::findGroomOfSelectedWireNode() {
    std::vector<YmMavoFurNode*> furNodes;
    const MStatus status = YmMavoNodeHelpers::findFurNodesFromSelectedConnectedNode(
        nodeTypeName, nodePlugName, furNodes, YmMavoNodeHelpers::kAsSource, 0);
    if (!status || furNodes.empty()) {
        yMavoMsg << yMavoError << "WirePin: Fur node is not selected!" << std::endl;
        // Two cases end here: a failed search passes on its own status, while a search that
        // succeeded with an empty list is turned into kFailure, or the callers would carry on
        // without a groom.
        return status ? MStatus(MStatus::kFailure) : status;
    }
    fur = furNodes.front()->fur(false);
    furNodeObj = furNodes.front()->thisMObject();
    return MStatus::kSuccess;
}

void YmMavoWirePinContext::handOptions(YmMavoWirePinToolCommand& command) const {
    command.setOptions(createMode, wireMode, highlight, static_cast<int>(degree));
    command.furNodeObj(furNodeObj);
}

MStatus YmMavoWirePinContext::press(MEvent& event, MHWRender::MUIDrawManager* manager) {
    updateNodeType();
    // The command made here is the one that drag and release go on using. The cast is unchecked
    // and relies on the tool command registered with this context being of that type.
    m_toolCommand = static_cast<YmMavoWirePinToolCommand*>(newToolCommand());
    if (createMode == 0 || wireMode == 0) {
        // The fixed corner of the marquee: drawMarqueeSelectBox and getSelectedStrands measure
        // from it to the current cursor position.
        event.getPosition(pressX, pressY);
        setCursor(MCursor::defaultCursor);
    } else if (createMode == 1) {
        const MStatus found = findGroomOfSelectedWireNode();
        if (!found) return found;
        brushUnderCursor(event);
        drawRadiusAndFallOffCircles(manager);
        if (m_toolCommand) handOptions(*m_toolCommand);
    }
    return MStatus::kSuccess;
}

MStatus YmMavoWirePinContext::drag(MEvent& event, MHWRender::MUIDrawManager* manager) {
    updateNodeType();
    if (checkForAndHandleRadiusFallOffAdjustment(event)) {
        // The adjusted sizes go back into the options; otherwise the next updateWirePinParameters
        // would overwrite them with the old ones.
        m_options.setradius(radius, false);
        m_options.setfallOff(fallOff, false);
    } else if (createMode != 0 && wireMode != 0) {
        if (createMode != 1) {
            drawRadiusAndFallOffCircles(manager);
            return MStatus::kSuccess;
        }
        const MStatus found = findGroomOfSelectedWireNode();
        if (!found) return found;
        brushUnderCursor(event);
        // Shift replaces selectionMode 0 by 1 for this event alone; a selectionMode of 2 stays 2
        // with or without Shift.
        const int action = event.isModifierShift() && selectionMode == 0 ? 1 : selectionMode;
        // The command receives these by position: cursor x and y, radius, fall-off, action,
        // Control, Shift. A change of order or type here needs the same change where doIt reads
        // them.
        MArgList args;
        args.addArg(static_cast<int>(mouseX));
        args.addArg(static_cast<int>(mouseY));
        args.addArg(static_cast<double>(radius));
        args.addArg(static_cast<double>(fallOff));
        args.addArg(action);
        args.addArg(event.isModifierControl());
        args.addArg(event.isModifierShift());
        if (m_toolCommand) {
            handOptions(*m_toolCommand);
            m_toolCommand->doIt(args);
        }
    } else {
        drawMarqueeSelectBox(event, manager);
    }
    if (createMode != 0) drawRadiusAndFallOffCircles(manager);
    return MStatus::kSuccess;
}

MStatus YmMavoWirePinContext::release(MEvent& event) {
    updateNodeType();
    if (createMode != 0 && wireMode != 0) {
        if (createMode == 1 && fur && m_toolCommand) m_toolCommand->finalize();
    } else {
        std::vector<YmMavoFurNode*> furNodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(furNodes) || furNodes.empty()) {
            yMavoMsg << yMavoWarn << "Could not find a selected Fur node" << std::endl;
            return MStatus::kFailure;
        }
        fur = furNodes.front()->fur(false);
        furNodeObj = furNodes.front()->thisMObject();
        if (!m_toolCommand) return MStatus::kFailure;
        handOptions(*m_toolCommand);
        std::vector<YMavoStrand*> strands;
        bool failed = false;
        // Three outcomes: strands found, the search failed, or neither. The last includes a click,
        // a thin marquee and one with no strand in it, and with wireMode 2 it goes on to the
        // nearest strand.
        if (getSelectedStrands(event, strands, failed)) {
            m_toolCommand->setSelectedStrands(strands);
            m_toolCommand->doIt(MArgList());
            m_toolCommand->finalize();
        } else if (failed) {
            // Not the strand nearest the cursor either: the marquee's strands are not known.
            return MStatus::kFailure;
        } else if (wireMode == 2) {
            if (!brushUnderCursor(event)) {
                yMavoMsg << yMavoWarn << "Could not find point on Fur node mesh" << std::endl;
                return MStatus::kFailure;
            }
            YMavoStrand* nearest = nullptr;
            const Yvec3<float> at(float(brushPosition.x), float(brushPosition.y), float(brushPosition.z));
            if (!fur->nearestStrandWorld(at, nearest, YMavoSelectMode(1)) || !nearest) {
                yMavoMsg << yMavoWarn << "Failed to find closest strand" << std::endl;
                return MStatus::kFailure;
            }
            m_toolCommand->setSelectedStrands({nearest});
            m_toolCommand->doIt(MArgList());
            m_toolCommand->finalize();
        }
    }
    setCursor(MCursor::defaultCursor);
    return MStatus::kSuccess;
}

bool YmMavoWirePinContext::getSelectedStrands(MEvent& event, std::vector<YMavoStrand*>& strands,
                                              bool& failed) {
    strands.clear();
    failed = false;
    short x1 = 0, y1 = 0;
    event.getPosition(x1, y1);
    const int dx = std::abs(x1 - pressX), dy = std::abs(y1 - pressY);
    // Both sides must exceed 4 pixels: 5 by 5 counts as a marquee, 200 by 3 as a click. `failed`
    // stays false here, so release may still try the nearest strand.
    if (dx <= 4 || dy <= 4) return false;
    YmMavoFurNode* node = YmMavoFurNode::furNode(furNodeObj);
    YGLMavoFur* drawer = node ? node->furGpi() : nullptr;
    if (!drawer) return false;
    // The search takes a centre and a size, so the direction of the drag does not matter: from
    // (100, 80) to (160, 40) gives centre (130, 60) and size 60 by 40, the same as the reverse.
    failed = !ymMavoStrandsInScreenRectangle(*drawer, (float(pressX) + float(x1)) * 0.5f,
                                             (float(pressY) + float(y1)) * 0.5f, float(dx), float(dy),
                                             strands, YMavoSelectMode(2), "Wire Pin Tool");
    return !strands.empty();
}

void YmMavoWirePinContext::drawMarqueeSelectBox(MEvent& event, MHWRender::MUIDrawManager* manager) {
    short x1 = 0, y1 = 0;
    event.getPosition(x1, y1);
    if (!manager) {
        // The forced redraw wipes the last frame's outline before this one is inverted into the view.
        M3dView view = M3dView::active3dView();
        view.refresh(true, true);
        if (!view.beginXorDrawing(true, true, 2.0f, M3dView::kStippleNone, MColor(1.0f, 1.0f, 1.0f))) return;
        glBegin(GL_LINE_LOOP);
        glVertex2i(pressX, pressY);
        glVertex2i(pressX, y1);
        glVertex2i(x1, y1);
        glVertex2i(x1, pressY);
        glEnd();
        view.endXorDrawing();
        return;
    }
    refresh3dViews();
    const MPoint a(pressX, pressY), b(pressX, y1), c(x1, y1), d(x1, pressY);
    manager->beginDrawable();
    manager->setLineWidth(2.0f);
    manager->line2d(a, b);
    manager->line2d(b, c);
    manager->line2d(c, d);
    manager->line2d(d, a);
    manager->endDrawable();
}

MStatus YmMavoWirePinContext::pointerMoved(MEvent& event, MHWRender::MUIDrawManager* manager) {
    if (createMode != 0) {
        brushUnderCursor(event);
        drawRadiusAndFallOffCircles(manager);
    }
    return MStatus::kSuccess;
}

// The legacy viewport overloads have no draw manager and pass null, which selects the OpenGL
// marquee; the Viewport 2.0 overloads below pass the address of theirs. Behaviour shared by both
// belongs in the private methods they call.
MStatus YmMavoWirePinContext::doPtrMoved(MEvent& event) { return pointerMoved(event, nullptr); }
MStatus YmMavoWirePinContext::doPress(MEvent& event) { return press(event, nullptr); }
MStatus YmMavoWirePinContext::doDrag(MEvent& event) { return drag(event, nullptr); }
MStatus YmMavoWirePinContext::doRelease(MEvent& event) { return release(event); }
MStatus YmMavoWirePinContext::doEnterRegion(MEvent&) { return setHelpString(kHelp); }
MStatus YmMavoWirePinContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                         const MHWRender::MFrameContext&) {
    return pointerMoved(event, &drawMgr);
}
MStatus YmMavoWirePinContext::doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                      const MHWRender::MFrameContext&) {
    return press(event, &drawMgr);
}
MStatus YmMavoWirePinContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                     const MHWRender::MFrameContext&) {
    return drag(event, &drawMgr);
}
MStatus YmMavoWirePinContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return release(event);
}
MStatus YmMavoWirePinContext::doEnterRegion(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return setHelpString(kHelp);
}

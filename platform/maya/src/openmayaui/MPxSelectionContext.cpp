/*
 * Turns a left-button press, drag and release into a single select command. The overloads that
 * receive a frame context record its matrix and port size, then call the plain overloads, which do
 * the work. Press and drag only track positions in shared fields; release builds a port rectangle
 * from them, asks objectsInPortRect what it holds and runs the command. A press has to come first,
 * since drag and release do nothing until fSelecting is set, and a recorded view serves one
 * release.
 */
#include <maya/M3dView.h>
#include <maya/MGlobal.h>
#include <maya/MPxSelectionContext.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ScreenSelection.h"

namespace {

// Half the side of the square a click picks in (pixels).
constexpr double kClickBox = 2.0;

std::string quoted(const MString& name) {
    return std::string(" \"") + name.asChar() + "\"";
}

}  // namespace

OPENMAYA_MAJOR_NAMESPACE_OPEN

MPxSelectionContext::MPxSelectionContext() = default;

MPxSelectionContext::~MPxSelectionContext() = default;

const char* MPxSelectionContext::className() {
    return "MPxSelectionContext";
}

// If the port size cannot be read, fHaveView stays false and release falls back to the active
// view.
void MPxSelectionContext::takeView(const MHWRender::MFrameContext& context) {
    int x = 0, y = 0;
    fViewProjection = context.getMatrix(MHWRender::MFrameContext::kViewProjMtx);
    fHaveView = context.getViewportDimensions(x, y, fPortWidth, fPortHeight) == MStatus::kSuccess;
}

void MPxSelectionContext::takeActiveView() {
    M3dView view = M3dView::active3dView();
    MMatrix modelView, projection;
    fHaveView = view.modelViewMatrix(modelView) && view.projectionMatrix(projection);
    // Maya transforms row vectors, so model-view comes before projection in the product.
    fViewProjection = modelView * projection;
    fPortWidth = view.portWidth();
    fPortHeight = view.portHeight();
}

MStatus MPxSelectionContext::doPress(MEvent& event, MHWRender::MUIDrawManager&,
                                     const MHWRender::MFrameContext& context) {
    takeView(context);
    return doPress(event);
}

MStatus MPxSelectionContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&,
                                       const MHWRender::MFrameContext& context) {
    takeView(context);
    return doRelease(event);
}

MStatus MPxSelectionContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&,
                                    const MHWRender::MFrameContext& context) {
    takeView(context);
    return doDrag(event);
}

MStatus MPxSelectionContext::doHold(MEvent& event, MHWRender::MUIDrawManager&,
                                    const MHWRender::MFrameContext& context) {
    takeView(context);
    return doHold(event);
}

MStatus MPxSelectionContext::doPress(MEvent& event) {
    // Only the left button selects.
    if (event.mouseButton() != MEvent::kLeftMouse) return MStatus::kSuccess;
    event.getPosition(fStartX, fStartY);
    // The last point starts at the press, so lastDragPoint is meaningful before any drag arrives.
    fLastX = fStartX;
    fLastY = fStartY;
    fSelecting = true;
    return MStatus::kSuccess;
}

MStatus MPxSelectionContext::doDrag(MEvent& event) {
    if (fSelecting) event.getPosition(fLastX, fLastY);
    return MStatus::kSuccess;
}

MStatus MPxSelectionContext::doHold(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxSelectionContext::doRelease(MEvent& event) {
    if (!fSelecting) return MStatus::kSuccess;
    fSelecting = false;
    event.getPosition(fLastX, fLastY);
    // A press made outside an event of a view (legacy calls alone) picks through the active view.
    if (!fHaveView) takeActiveView();
    // The view is used up here, so a later legacy release reads the active view afresh instead of
    // reusing an old matrix.
    fHaveView = false;
    if (fPortWidth <= 0 || fPortHeight <= 0) return MStatus::kFailure;

    // One pixel of movement on each axis still counts as a click. A press at (100, 100) released
    // at (101, 99) picks in the square from (99, 97) to (103, 101).
    const bool click = std::abs(fLastX - fStartX) <= 1 && std::abs(fLastY - fStartY) <= 1;
    MayaInternal::PortRect rect;
    if (click) {
        rect = {fLastX - kClickBox, fLastY - kClickBox, fLastX + kClickBox, fLastY + kClickBox};
    } else {
        // Sorting the corners gives an ordered rectangle whichever way the drag went.
        rect = {double(std::min(fStartX, fLastX)), double(std::min(fStartY, fLastY)),
                double(std::max(fStartX, fLastX)), double(std::max(fStartY, fLastY))};
    }
    std::vector<MayaInternal::ScreenHit> hits =
        MayaInternal::objectsInPortRect(fViewProjection, fPortWidth, fPortHeight, rect);
    // A click picks the nearest object only.
    if (click && hits.size() > 1) {
        const auto nearest = std::min_element(hits.begin(), hits.end(),
                                              [](const auto& a, const auto& b) { return a.depth < b.depth; });
        hits = {*nearest};
    }
    const bool shift = event.isModifierShift(), control = event.isModifierControl();
    // Both modifiers are tested before either alone; otherwise shift with control would toggle
    // instead of add.
    const char* flag = shift && control ? "-add" : shift ? "-tgl" : control ? "-d" : "-r";
    std::string command;
    if (hits.empty()) {
        // Hitting nothing with a modifier held keeps the selection, while a plain miss clears it.
        if (shift || control) return MStatus::kSuccess;
        command = "select -cl";
    } else {
        command = std::string("select ") + flag;
        for (const auto& h : hits) command += quoted(h.transform.fullPathName());
    }
    // Through the select command, so that the change is one undoable step as the select tool's are.
    return MGlobal::executeCommand(MString(command.c_str()), false, true);
}

MStatus MPxSelectionContext::helpStateHasChanged(MEvent&) {
    return MStatus::kSuccess;
}

void MPxSelectionContext::abortAction() {
    // With fSelecting cleared, the release that follows picks nothing.
    fSelecting = false;
    fHaveView = false;
}

bool MPxSelectionContext::isSelecting() {
    return fSelecting;
}

MPoint MPxSelectionContext::startPoint() {
    return MPoint(fStartX, fStartY, 0.0);
}

MPoint MPxSelectionContext::lastDragPoint() {
    return MPoint(fLastX, fLastY, 0.0);
}

OPENMAYA_NAMESPACE_CLOSE

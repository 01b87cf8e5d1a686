// The curve attribute tool context and its context command.
#include "CurveAttrContext.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MModelMessage.h>
#include <maya/MSelectionList.h>

#include "CurveAttrManip.h"
#include "MayaBraidUtils.h"

// Puts curve attribute manipulators on the selected NURBS curves while the tool is active.
// Activation builds them once and registers a selection callback, which runs the same rebuild
// after later changes. Turning the tool off removes that callback, and `watching` records whether
// there is one to remove. The command class is what creates the context.
CurveAttrContext::CurveAttrContext() {
    setTitleString("curve attribute manipulator");
}

CurveAttrContext::~CurveAttrContext() {
    // A context deleted while active must not leave its callback behind to reach a freed context.
    if (watching) MMessage::removeCallback(selectionCallbackId);
}

// Old manipulators go first, so an empty or unreadable selection leaves none behind.
void UpdateManipulators(void* data) {
    auto* context = static_cast<CurveAttrContext*>(data);
    context->deleteManipulators();
    MSelectionList list;
    if (!MGlobal::getActiveSelectionList(list)) return;
    MStatus status;
    MItSelectionList it(list, MFn::kNurbsCurve, &status);
    if (!status) return;
    for (; !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getDagPath(path)) continue;
        MObject curve = path.node();
        // Every stored sample gets a slot, and five spare ones follow; a curve without the
        // attributes counts none.
        MDoubleArray params;
        GetSampledNormal(nullptr, &params, curve);
        // Must be set before `newManipulator`, because the container's constructor reads it to
        // size its slots. Three stored samples give 3 + 5 = 8 slots.
        CurveAttrManip::s_maxNumEdits = params.length() + 5;
        MObject manipObject;
        auto* manip = static_cast<CurveAttrManip*>(
            MPxManipContainer::newManipulator(CurveAttrManip::typeName, manipObject, &status));
        if (!manip) continue;
        context->addManipulator(manipObject);
        if (!manip->connectToDependNode(curve)) MGlobal::displayWarning("Error connecting manipulator to object");
    }
}

void CurveAttrContext::toolOnSetup(MEvent&) {
    UpdateManipulators(this);
    MStatus status;
    selectionCallbackId = MModelMessage::addCallback(MModelMessage::kActiveListModified, UpdateManipulators, this, &status);
    watching = bool(status);
    if (!status) MGlobal::displayError("Model addCallback failed");
}

void CurveAttrContext::toolOffCleanup() {
    if (watching && !MMessage::removeCallback(selectionCallbackId)) MGlobal::displayError("Model removeCallback failed");
    // Cleared even when removal fails, so the destructor does not remove the same id again.
    watching = false;
    MPxSelectionContext::toolOffCleanup();
}

CurveAttrContextCommand::~CurveAttrContextCommand() = default;

MPxContext* CurveAttrContextCommand::makeObj() {
    return new CurveAttrContext;
}

void* CurveAttrContextCommand::Creator() {
    return new CurveAttrContextCommand;
}

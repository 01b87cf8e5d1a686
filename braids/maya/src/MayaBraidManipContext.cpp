// The braid manipulator tool context and its context command.
#include "MayaBraidManipContext.h"

#include <maya/MArgParser.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MModelMessage.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

#include "MayaBraidManipulatorV2.h"
#include "YmMavoHelpers.h"

// Puts braid manipulators on the selected NURBS curves while the tool is on, and lets a context
// command change or read the tool's options. Turning the tool on builds the manipulators and
// registers a selection callback that rebuilds them. A new mode or widget scale rebuilds them too,
// because a manipulator is given both when it is made. The command reaches the context through
// this static pointer, which makeObj sets and the context's destructor clears; the pointer does
// not own the context.
MayaBraidManipContext* MayaBraidManipContext::sActiveContext = nullptr;

MayaBraidManipContext::MayaBraidManipContext() {
    setTitleString("Braid attribute manipulator");
    setImage("ymBraidManip.xpm", MPxContext::kImage1);
}

MayaBraidManipContext::~MayaBraidManipContext() {
    // A context deleted while active must leave neither its callback nor the command's pointer to it.
    if (watching) MMessage::removeCallback(selectionCallbackId);
    // An older context may be deleted after makeObj has stored a newer one; the comparison keeps
    // the pointer to the newer one.
    if (sActiveContext == this) sActiveContext = nullptr;
}

void MayaBraidManipContext::getClassName(MString& name) const {
    name = "ymBraidManipContext";
}

void MayaBraidManipContext::setMode(int value) {
    mode = value;
    UpdateManipulators(this);
}

void MayaBraidManipContext::setWidgetScale(float value) {
    widgetScale = value;
    UpdateManipulators(this);
}

void MayaBraidManipContext::UpdateManipulators(void* data) {
    auto* context = static_cast<MayaBraidManipContext*>(data);
    // The old manipulators go before the selection is read, so the early returns below leave none
    // behind. The list is cleared with them because it would otherwise hold handles to deleted
    // nodes.
    context->deleteManipulators();
    context->manipulators.clear();
    MSelectionList list;
    if (!MGlobal::getActiveSelectionList(list)) return;
    MStatus status;
    MItSelectionList it(list, MFn::kNurbsCurve, &status);
    if (!status) return;
    while (!it.isDone()) {
        MDagPath path;
        it.getDagPath(path);
        // Advancing here rather than at the end of the body lets the continue below skip a curve
        // without looping on it forever.
        it.next();
        MObject curve = path.node();
        MObject manipObject;
        auto* manip = dynamic_cast<MayaBraidCurveManip*>(
            MPxManipulatorNode::newManipulator("ymBraidCurveManip", manipObject, &status));
        if (!manip) continue;
        manip->setMode(context->mode);
        manip->setWidgetScale(context->widgetScale);
        context->addManipulator(manipObject);
        context->manipulators.push_back(manipObject);
        if (!manip->connectToDependNode(curve)) MGlobal::displayWarning("Error connecting manipulator to object");
    }
}

void MayaBraidManipContext::toolOnSetup(MEvent&) {
    // The callback reports later changes only, so curves that are already selected get their
    // manipulators here.
    UpdateManipulators(this);
    MStatus status;
    selectionCallbackId =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, UpdateManipulators, this, &status);
    watching = bool(status);
    if (!status) MGlobal::displayError("Model addCallback failed");
}

void MayaBraidManipContext::toolOffCleanup() {
    if (watching && !MMessage::removeCallback(selectionCallbackId)) MGlobal::displayError("Model removeCallback failed");
    // Cleared so that the destructor does not remove the same callback a second time.
    watching = false;
    MPxSelectionContext::toolOffCleanup();
}

namespace {

// Edits and queries act on the context made last; once it is gone there is nothing to act on.
bool HaveActiveContext() {
    if (MayaBraidManipContext::sActiveContext) return true;
    MGlobal::displayError("ymBraidManipContext: there is no braid manipulator context.");
    return false;
}

}  // namespace

MayaBraidManipContextCommand::~MayaBraidManipContextCommand() = default;

MPxContext* MayaBraidManipContextCommand::makeObj() {
    MayaBraidManipContext::sActiveContext = new MayaBraidManipContext;
    return MayaBraidManipContext::sActiveContext;
}

MStatus MayaBraidManipContextCommand::appendSyntax() {
    MSyntax s = syntax();
    s.addFlag("-ws", "-widgetScale", MSyntax::kDouble);
    s.addFlag("-m", "-mode", MSyntax::kLong);
    return MS::kSuccess;
}

// Applies the scale before the mode, and a refused scale ends the edit: with a refused -ws and a
// valid -m in one call, neither option changes. With neither flag given it succeeds even without a
// context.
MStatus MayaBraidManipContextCommand::doEditFlags() {
    const MArgParser args = parser();
    const bool scale = args.isFlagSet("-ws"), mode = args.isFlagSet("-m");
    if (!scale && !mode) return MS::kSuccess;
    if (!HaveActiveContext()) return MS::kFailure;
    MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
    if (scale) {
        double value = 0;
        args.getFlagArgument("-ws", 0, value);
        const std::string why = YmMavoHelpers::widgetScaleRefusal(value);
        if (!why.empty()) {
            MGlobal::displayError(MString("ymBraidManipContext -- ") + why.c_str());
            return MS::kFailure;
        }
        context->setWidgetScale(float(value));
    }
    if (mode) {
        int value = 0;
        args.getFlagArgument("-m", 0, value);
        context->setMode(value);
    }
    return MS::kSuccess;
}

MStatus MayaBraidManipContextCommand::doQueryFlags() {
    const MArgParser args = parser();
    const bool scale = args.isFlagSet("-ws"), mode = args.isFlagSet("-m");
    if (!scale && !mode) return MS::kSuccess;
    if (!HaveActiveContext()) return MS::kFailure;
    const MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
    if (scale) setResult(double(context->getWidgetScale()));
    if (mode) setResult(context->getMode());
    return MS::kSuccess;
}

void* MayaBraidManipContextCommand::Creator() {
    return new MayaBraidManipContextCommand;
}

// The coil manipulator tool and its context command.
#include "YmMavoCoilManipContext.h"

#include <maya/MArgParser.h>
#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MModelMessage.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

#include "YmMavoCoilManip.h"
#include "YmMavoHelpers.h"

namespace {

// The most recently made coil manipulator context, which the command edits and queries.
YmMavoCoilManipContext* sMavoCoilManipActiveContext = nullptr;

}  // namespace

YmMavoCoilManipContext::YmMavoCoilManipContext() {
    setTitleString("Mavo coil manipulator");
    setImage("ymMavoCoilManipulator.svg", MPxContext::kImage1);
}

// The callback holds this object as its data, so it must be gone before the object is. The active
// pointer is cleared only if it still refers to this context, since a newer one may have taken its
// place.
YmMavoCoilManipContext::~YmMavoCoilManipContext() {
    if (m_hasCallback) MMessage::removeCallback(m_callback);
    if (sMavoCoilManipActiveContext == this) sMavoCoilManipActiveContext = nullptr;
}

void YmMavoCoilManipContext::getClassName(MString& name) const {
    name = "ymMavoCoilManipContext";
}

void YmMavoCoilManipContext::toolOnSetup(MEvent&) {
    // The callback reports only later selection changes, so curves already selected need this
    // first build.
    UpdateManipulators(this);
    MStatus status;
    m_callback =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, UpdateManipulators, this, &status);
    // m_callback is a valid id only when registration succeeded; the flag decides whether it may
    // be removed later.
    m_hasCallback = bool(status);
    if (!status) MGlobal::displayError("[YmMavoCoilManipContext] error: MModelMessage::addCallback failed");
}

void YmMavoCoilManipContext::toolOffCleanup() {
    if (m_hasCallback) {
        if (!MMessage::removeCallback(m_callback))
            MGlobal::displayError("[YmMavoCoilManipContext] error: MModelMessage::removeCallback failed");
        // Keeps the destructor from removing the same callback again, and lets the next
        // toolOnSetup register a new one.
        m_hasCallback = false;
    }
    MPxSelectionContext::toolOffCleanup();
}

// Manipulators receive their options only when they are made, so a change here, as in the two
// setters below, has to rebuild them to become visible.
void YmMavoCoilManipContext::setWidgetScale(float scale) {
    m_widgetScale = scale;
    UpdateManipulators(this);
}
void YmMavoCoilManipContext::setEditRadiusScale(bool on) {
    m_editRadius = on;
    UpdateManipulators(this);
}
void YmMavoCoilManipContext::setEditPitchScale(bool on) {
    m_editPitch = on;
    UpdateManipulators(this);
}

// Static so that it can serve as the selection callback; data is the context given at
// registration. The old manipulators go first, so a selection that can't be read leaves none
// behind instead of some on curves no longer selected.
void YmMavoCoilManipContext::UpdateManipulators(void* data) {
    auto* context = static_cast<YmMavoCoilManipContext*>(data);
    context->deleteManipulators();
    context->m_manipulators.clear();
    MSelectionList list;
    if (!MGlobal::getActiveSelectionList(list)) return;
    MStatus status;
    // kInvalid sets no type filter. Curves are picked out below, because what is selected is often
    // the transform and not the curve shape.
    MItSelectionList it(list, MFn::kInvalid, &status);
    if (!status) return;
    for (; !it.isDone(); it.next()) {
        // A selected curve is its transform as a rule: its shape is what is edited.
        MDagPath path;
        // Selected items that are not DAG objects have no path and are skipped.
        if (!it.getDagPath(path)) continue;
        path.extendToShape();
        if (!path.node().hasFn(MFn::kNurbsCurve)) continue;
        MObject curve = path.node();
        MObject manipObject;
        auto* manip = dynamic_cast<YmMavoCoilManip*>(
            MPxManipulatorNode::newManipulator(YmMavoCoilManip::typeName, manipObject, &status));
        if (!manip) continue;
        // Options are set before the manipulator is connected and drawn, so its first draw already
        // has the right size and set of widgets.
        manip->setWidgetScale(context->m_widgetScale);
        manip->setEditables(context->m_editRadius, context->m_editPitch);
        context->addManipulator(manipObject);
        context->m_manipulators.push_back(manipObject);
        if (!manip->connectToDependNode(curve))
            MGlobal::displayWarning("[YmMavoCoilManip] error: could not connect manipulator to curve");
    }
}

void* YmMavoCoilManipContextCmd::Creator() {
    return new YmMavoCoilManipContextCmd;
}

// The newest context becomes the one that edits and queries address, whichever context the command
// names.
MPxContext* YmMavoCoilManipContextCmd::makeObj() {
    sMavoCoilManipActiveContext = new YmMavoCoilManipContext;
    return sMavoCoilManipActiveContext;
}

// doEditFlags and doQueryFlags look the flags up by these long names, so a renamed flag has to
// change in all three methods.
MStatus YmMavoCoilManipContextCmd::appendSyntax() {
    MSyntax s = syntax();
    s.addFlag("-ws", "-widgetScale", MSyntax::kDouble);
    s.addFlag("-er", "-editRadiusScale", MSyntax::kBoolean);
    s.addFlag("-ep", "-editPitchScale", MSyntax::kBoolean);
    return MStatus::kSuccess;
}

// Applies the flags in a fixed order, and each one that is set rebuilds the manipulators. Before
// any context has been made it does nothing and reports success.
MStatus YmMavoCoilManipContextCmd::doEditFlags() {
    YmMavoCoilManipContext* context = sMavoCoilManipActiveContext;
    if (!context) return MStatus::kSuccess;
    const MArgParser args = parser();
    if (args.isFlagSet("-widgetScale")) {
        double v = 1.0;
        args.getFlagArgument("-widgetScale", 0, v);
        // An empty string means the value is accepted. A refused scale returns before the other
        // flags are looked at, so a call that also sets -editPitchScale changes nothing at all.
        const std::string why = YmMavoHelpers::widgetScaleRefusal(v);
        if (!why.empty()) {
            MGlobal::displayError(MString("ymMavoCoilManipContext -- ") + why.c_str());
            return MStatus::kFailure;
        }
        context->setWidgetScale(float(v));
    }
    if (args.isFlagSet("-editRadiusScale")) {
        bool v = true;
        args.getFlagArgument("-editRadiusScale", 0, v);
        context->setEditRadiusScale(v);
    }
    if (args.isFlagSet("-editPitchScale")) {
        bool v = true;
        args.getFlagArgument("-editPitchScale", 0, v);
        context->setEditPitchScale(v);
    }
    return MStatus::kSuccess;
}

// Answers from the context's stored options, not from the manipulators. The scale is held as a
// float, so one set to 0.1 is reported as about 0.1000000015.
MStatus YmMavoCoilManipContextCmd::doQueryFlags() {
    const YmMavoCoilManipContext* context = sMavoCoilManipActiveContext;
    if (!context) return MStatus::kSuccess;
    const MArgParser args = parser();
    if (args.isFlagSet("-widgetScale")) setResult(double(context->getWidgetScale()));
    if (args.isFlagSet("-editRadiusScale")) setResult(context->getEditRadiusScale());
    if (args.isFlagSet("-editPitchScale")) setResult(context->getEditPitchScale());
    return MStatus::kSuccess;
}

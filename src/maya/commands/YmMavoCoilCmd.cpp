/*
 * Parses one call of the coil command, gathers the curves and the single coil node it works on,
 * and runs one of three operations on them. The command's doIt hands the arguments to initialize,
 * which fills the state in CoilCmdInternals; the chosen operation then works through the one
 * modifier held there. undoIt and redoIt only play that modifier back and forward, so an edit made
 * outside it would not be undone. An empty curve list after a successful parse means that help was
 * asked for.
 */
#include "YmMavoCoilCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include "YmMavoCoilNode.h"
#include "YmMavoCoilProps.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoHelpers.h"

const MString YmMavoCoilCmd::cmdString("ymMavoCoil");

namespace {

const char* const kHelpText =
    "ymMavoCoil\n\n    Command to manipulate coil node.\n\n    Use with selected Coil node.\n\nFlags -\n\n"
    "    -help/-h\n    Prints this help.\n\n    -connectCoilCurve/-ccc \n    Connect some curves to a coil node.\n\n"
    "    If the curves do not have coil attributes, they will be created and initialized with\n    default "
    "values.\n\n\n    -disconnectCoilCurve/-dcc \n     Disconnect curves from a coil node.\n    The curves will "
    "keep their coil attributes.\n\n    -dumpCoilAttributes/-dca \n    Dumps Coil attributes to output "
    "curves.\n\nExamples -\n\n    // Connects CurveShape1 to ymCoilNode1.\n    ymMavoCoil -connectCoilCurve "
    "CurveShape1 ymCoilNode1";

}  // namespace

// State of one call. The command object owns it, so the modifier outlives doIt and is still there
// for undo and redo. initialize has to succeed before doIt here runs, since the dump calls through
// coilNode without testing it.
struct CoilCmdInternals {
    enum Operation { kNone = 0, kConnect = 1, kDisconnect = 2, kDump = 3 };

    MDGModifier modifier;
    MDagPathArray curves;
    int operation = kNone;
    YmMavoCoilNode* coilNode = nullptr;
    MDagPath coilNodePath;

    void showHelp(const char* text) const { yMavoShowCommandHelp(text); }

    // The checks run in the order curves, node count, node type, operation flag, and the first
    // that fails ends the parse, so a call with several mistakes reports just one of them.
    MStatus initialize(const MArgList& args, const MSyntax& syntax) {
        MStatus status;
        MArgDatabase db(syntax, args, &status);
        if (!status) return status;
        // Help wins over any operation flag given with it. It returns success with no curves
        // stored, which the command's doIt takes as the sign to print the text.
        if (db.isFlagSet("-help")) return MS::kSuccess;
        MSelectionList selection;
        YMAVO_REPORT_STATUS(db.getObjects(selection));
        if (selection.length() == 0) MGlobal::getActiveSelectionList(selection);

        MDagPathArray found;
        // The test comes before the operation is known and so holds for all three: a dump needs a
        // curve among its objects too, and that curve is what makes the call undoable.
        if (!YmMavoHelpers::filterSelectionByType(selection, MFn::kNurbsCurve, true, found)) {
            MGlobal::displayError("ymMavoCoil -- Requires at least one nurbs curve.");
            return MS::kFailure;
        }
        MDagPathArray nodes;
        YmMavoHelpers::filterSelectionByTypeName(selection, YmMavoCoilNode::typeName, false, nodes);
        if (nodes.length() == 0) {
            MGlobal::displayError("ymMavoCoil -- Select one ymMavoCoilNode node.");
            return MS::kFailure;
        }
        if (nodes.length() > 1) {
            MGlobal::displayError("ymMavoCoil -- Select only one ymMavoCoilNode node.");
            return MS::kFailure;
        }
        coilNodePath = nodes[0];
        coilNode = YmMavoCoilNode::coilNode(coilNodePath.node());
        // A node can match by type name and still give no coil object; the dump would then call
        // through a null pointer.
        if (!coilNode) {
            MGlobal::displayError("ymMavoCoil -- Selected coil node is corrupted.");
            return MS::kFailure;
        }
        // With several operation flags the first in this order wins: -dumpCoilAttributes given
        // together with -connectCoilCurve runs a connect.
        if (db.isFlagSet("-connectCoilCurve"))
            operation = kConnect;
        else if (db.isFlagSet("-disconnectCoilCurve"))
            operation = kDisconnect;
        else if (db.isFlagSet("-dumpCoilAttributes"))
            operation = kDump;
        else {
            MGlobal::displayError("ymMavoCoil -- Requires at least one command flag to be set.");
            showHelp(kHelpText);
            return MS::kFailure;
        }
        // The curves are kept only for a call that will run, so that only such a call is an undo step.
        curves = found;
        return MS::kSuccess;
    }

    // Gives each curve an input of its own on the coil node. A curve that connectCurve turns down
    // is passed over without failing the call, and the next search still starts from the index
    // tried for it.
    MStatus doConnect() {
        MStatus status;
        const MObject node = coilNodePath.node(&status);
        if (!status || node.isNull()) {
            MGlobal::displayError("ymMavoCoil -- Requires a valid YmMavoCoilNode.");
            return MS::kFailure;
        }
        const CoilPropsAttr& props = YmMavoCoilNode::GetCoilPropsAttr();
        // The first search starts at index 0; each later one after the index the curve before was given,
        // and every search sees the connections made so far, so no curve lands on an element in use.
        unsigned int index = ~0u;
        for (unsigned int i = 0; i < curves.length(); ++i) {
            index = props.getNextFreePlugIdx(node, index);
            MObject curve = curves[i].node();
            // A repeated doIt executes just what was queued since the one before, so earlier
            // curves are not connected twice, while a single undoIt takes back the whole loop.
            if (props.connectCurve(curve, node, index, modifier)) YMAVO_REPORT_STATUS(modifier.doIt());
        }
        return MS::kSuccess;
    }

    // Works from the curve's side: it follows worldSpace[0] to its destinations and disconnects
    // those that are elements on a coil node. The coil node named in the call is not used as a
    // filter, so a curve feeding two coil nodes comes off both.
    MStatus doDisconnect() {
        const CoilPropsAttr& props = YmMavoCoilNode::GetCoilPropsAttr();
        for (unsigned int i = 0; i < curves.length(); ++i) {
            MObject curve = curves[i].node();
            MStatus status;
            const MPlug worldSpace = MFnDependencyNode(curve).findPlug(MString("worldSpace"), true, &status);
            if (!status || !worldSpace.isArray()) continue;
            const MPlug element = worldSpace.elementByLogicalIndex(0, &status);
            if (!status || !element.isConnected()) continue;
            MPlugArray destinations;
            // Asks for destinations, not sources. The result is a separate list, so the
            // disconnections below do not disturb the walk over it.
            element.connectedTo(destinations, false, true, &status);
            if (!status) continue;
            for (unsigned int k = 0; k < destinations.length(); ++k) {
                const MPlug& dest = destinations[k];
                // disconnectCurve is given a logical index, which only an array element has.
                if (!dest.isElement()) continue;
                MObject node = dest.node();
                if (!YmMavoCoilNode::coilNode(node)) continue;
                const MStatus disconnected = props.disconnectCurve(curve, node, dest.logicalIndex(), modifier);
                // What was queued is executed before the result is tested; a failure then ends the
                // call and leaves the later curves as they were.
                YMAVO_REPORT_STATUS(modifier.doIt());
                if (!disconnected) return disconnected;
            }
        }
        return MS::kSuccess;
    }

    MStatus doDumpCoilAttributes() { return coilNode->dumpAllCoilAttributes(&modifier); }

    MStatus doIt() {
        switch (operation) {
        case kConnect:
            return doConnect();
        case kDisconnect:
            return doDisconnect();
        case kDump:
            return doDumpCoilAttributes();
        default:
            return MS::kSuccess;
        }
    }
};

YmMavoCoilCmd::YmMavoCoilCmd() : m(std::make_unique<CoilCmdInternals>()) { setCommandString(cmdString); }

// Defined here, where CoilCmdInternals is complete, because unique_ptr must see the whole type to
// delete it.
YmMavoCoilCmd::~YmMavoCoilCmd() {}

void* YmMavoCoilCmd::creator() { return new YmMavoCoilCmd; }

MSyntax YmMavoCoilCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-ccc", "-connectCoilCurve", __LINE__);
    yMavoAddCommandFlag(s, "-dcc", "-disconnectCoilCurve", __LINE__);
    yMavoAddCommandFlag(s, "-dca", "-dumpCoilAttributes", __LINE__);
    s.useSelectionAsDefault(true);
    // A minimum of 0 lets a help call through with nothing selected; initialize makes its own
    // checks for the other calls.
    YMAVO_REPORT_STATUS(s.setObjectType(MSyntax::kSelectionList, 0));
    s.enableQuery(false);
    s.enableEdit(false);
    return s;
}

// Maya asks this after doIt and keeps the command for undo only when it is true, so a help call
// leaves no undo step.
bool YmMavoCoilCmd::isUndoable() const { return m->curves.length() > 0; }

MStatus YmMavoCoilCmd::doIt(const MArgList& args) {
    const MStatus parsed = m->initialize(args, syntax());
    if (!parsed) return parsed;
    if (m->curves.length() == 0) {
        m->showHelp(kHelpText);
        return MS::kSuccess;
    }
    return m->doIt();
}

// Every change sits in the modifier, the attribute creations of a first connection included, so redo
// replays it rather than running the operation again (which would queue every change a second time).
MStatus YmMavoCoilCmd::redoIt() { return m->modifier.doIt(); }

MStatus YmMavoCoilCmd::undoIt() { return m->modifier.undoIt(); }

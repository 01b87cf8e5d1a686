// The braid curve search and the reconstruction of a braid core node from the curves found.
#include "ReconstructBraidsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MCommandResult.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidCoreNode.h"

namespace {

const char* const kFindHelp =
    "ymMavoFindBraidCurves\n\n"
    "    Search the DAG for curves with braid attributes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char* const kReconstructHelp =
    "ymMavoReconstructBraids\n\n"
    "    Create a new braid node and connect all curves with braid attributes to it.\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -lockTopology/-lt\n"
    "    Create the new braid node with \"Lock Topology\" enabled.\n\n";

/// Adds the braid curves the walk reaches to `found`.
void CollectBraidCurves(MItDag& walk, MSelectionList& found) {
    for (; !walk.isDone(); walk.next()) {
        MDagPath path;
        if (!walk.getPath(path)) continue;
        // A walk started at a given root has no type filter and also reaches transforms and other
        // shapes, so the type is tested here.
        if (!path.node().hasFn(MFn::kNurbsCurve)) continue;
        MFnDagNode fn(path);
        if (fn.isIntermediateObject()) continue;
        if (!fn.hasAttribute("TrelixEnable")) continue;
        // The attribute's presence is not enough: a curve with TrelixEnable at 0 is left out.
        if (fn.findPlug("TrelixEnable", true).asInt() != 0) found.add(path);
    }
}

}  // namespace

FindBraidCurvesCmd::~FindBraidCurvesCmd() = default;

void* FindBraidCurvesCmd::Creator() {
    return new FindBraidCurvesCmd;
}

MSyntax FindBraidCurvesCmd::GetSyntax() {
    return BraidHelpSyntax();
}

void FindBraidCurvesCmd::showHelp() {
    MGlobal::displayInfo(kFindHelp);
}

MStatus FindBraidCurvesCmd::doIt(const MArgList& args) {
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) {
        showHelp();
        return MS::kSuccess;
    }
    MSelectionList list;
    db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    MSelectionList found;
    if (list.length() == 0) {
        // The type filter spares this walk the other kinds of node; the roots below are walked
        // without one.
        MItDag walk(MItDag::kDepthFirst, MFn::kNurbsCurve);
        CollectBraidCurves(walk, found);
    } else {
        for (unsigned k = 0; k < list.length(); ++k) {
            MItDag walk;
            MDagPath root;
            // An item without a DAG path gives an empty walk.
            if (!list.getDagPath(k, root)) continue;
            walk.reset(root, MItDag::kDepthFirst);
            CollectBraidCurves(walk, found);
        }
    }
    MStringArray names;
    found.getSelectionStrings(names);
    setResult(names);
    return MS::kSuccess;
}

class ReconstructBraidsCmd::Internals {
public:
    // Curve names from the search, kept for the first run of redoIt; their number also decides
    // isUndoable.
    MStringArray curves;
    MDagModifier modifier;
    // Full path of the new shape, kept so a redo can return it as the result again.
    MString corePath;
    bool lockTopology = false;
    bool done = false;
};

ReconstructBraidsCmd::ReconstructBraidsCmd() : m_internals(std::make_unique<Internals>()) {}

ReconstructBraidsCmd::~ReconstructBraidsCmd() = default;

void* ReconstructBraidsCmd::Creator() {
    return new ReconstructBraidsCmd;
}

MSyntax ReconstructBraidsCmd::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    syntax.addFlag("-lt", "-lockTopology");
    return syntax;
}

MStatus ReconstructBraidsCmd::doIt(const MArgList& args) {
    MStatus status;
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) {
        MGlobal::displayInfo(kReconstructHelp);
        return MS::kSuccess;
    }
    // Kept in the internals because redoIt does the work and has no arguments to read.
    m_internals->lockTopology = db.isFlagSet("-lt");
    MSelectionList list;
    db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    MString search = "ymMavoFindBraidCurves";
    for (unsigned k = 0; k < list.length(); ++k) {
        MDagPath path;
        if (list.getDagPath(k, path)) {
            search += " " + MelQuoted(path.fullPathName());
        } else {
            // An item without a DAG path is passed on by name. Dropping it could leave the search
            // without arguments, and the search would then turn to the active selection or the
            // whole scene.
            MStringArray strings;
            list.getSelectionStrings(k, strings);
            for (unsigned s = 0; s < strings.length(); ++s) search += " " + MelQuoted(strings[s]);
        }
    }
    MCommandResult result;
    // Run without display and without an undo entry: it is a query that changes nothing in the
    // scene.
    if (!(status = MGlobal::executeCommand(search, result, false, false))) return status;
    if (!(status = result.getResult(m_internals->curves))) return status;
    if (m_internals->curves.length() == 0) return MS::kSuccess;
    return redoIt();
}

// The first run builds the node step by step and records it; both ways end by returning the core's
// path. Each step is run at once because a later one needs its outcome: the shape needs an
// existing transform as parent, and the MEL commands need the node's final path.
MStatus ReconstructBraidsCmd::redoIt() {
    Internals& in = *m_internals;
    MDagModifier& modifier = in.modifier;
    MStatus status;
    // Once run, the modifier holds every change: replaying it redoes them exactly.
    if (in.done) {
        if (!(status = modifier.doIt())) return status;
    } else {
        in.done = true;
        MObject transform = modifier.createNode("transform", MObject::kNullObj, &status);
        if (!status || !(status = modifier.doIt())) return status;
        if (!(status = modifier.renameNode(transform, "ymBraidCore0")) || !(status = modifier.doIt())) return status;
        MObject core = modifier.createNode(MayaBraidCoreNode::id, transform, &status);
        if (!status || !(status = modifier.doIt())) return status;
        if (!(status = modifier.renameNode(core, "ymBraidCoreShape0")) || !(status = modifier.doIt())) return status;
        // Maya changes the number when a name is taken, so the path is read back after the last
        // rename rather than built from these names.
        if (!(status = modifier.renameNode(transform, "ymBraidCore1")) || !(status = modifier.doIt())) return status;
        MDagPath corePath;
        if (!(status = MDagPath::getAPathTo(core, corePath))) return status;
        in.corePath = corePath.fullPathName();
        if (in.lockTopology) {
            // The node path and the attribute name are quoted together, as setAttr takes them as
            // one argument.
            if (!(status = modifier.commandToExecute("setAttr " + MelQuoted(in.corePath + ".LockTopology") + " 1;")) ||
                !(status = modifier.doIt()))
                return status;
        }
        // One command connects all curves, in the order the search gave them. As it goes through
        // the modifier, undoIt reverses the connections along with the creation of the node.
        MString connect = "ymMavoConnectCurveToBraid " + MelQuoted(in.corePath);
        for (unsigned k = 0; k < in.curves.length(); ++k) connect += " " + MelQuoted(in.curves[k]);
        connect += ";";
        if (!(status = modifier.commandToExecute(connect))) return status;
        if (!(status = modifier.doIt())) return status;
    }
    setResult(in.corePath);
    return MS::kSuccess;
}

MStatus ReconstructBraidsCmd::undoIt() {
    return m_internals->modifier.undoIt();
}

// With no curves found no node was made, so there is nothing to undo; the same holds after
// `-help`.
bool ReconstructBraidsCmd::isUndoable() const {
    return m_internals->curves.length() > 0;
}

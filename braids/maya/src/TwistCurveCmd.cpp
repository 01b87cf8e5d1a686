/*
 * Runs two undoable commands on the selected shapes: one generates twist curves, the other wires
 * existing ones into braid nodes. In both, doIt parses the arguments into member path lists and
 * passes on to redoIt, which works through them with the command's modifier. The
 * `twistedCurvePath` attribute links the two, since the second command finds a braid curve by the
 * path stored on its twist curve. Lists left empty by a successful parse mean that help was asked
 * for, and also make isUndoable answer false.
 */
#include "TwistCurveCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cmath>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidCoreNode.h"
#include "TwistCurve.h"

namespace {

const char* const kMakeHelp =
    "ymMavoMakeTwistCurvesFromBraid\n\n"
    "    Generate a twist curve for each selected braid curve (or each braid curve connected\n"
    "    to the selected braid node).\n\n"
    "    This also creates a 'twistedCurvePath' attribute on each new twist curve which contains\n"
    "    the DAG path to the corresponding braid curve. This attribute is used for connecting\n"
    "    curves together ( this command just generates the twist curves and does not connect them ).\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -offset/-off <value>\n"
    "    Sets the distance between the twist curve and the braid curve.\n\n";

const char* const kConnectHelp =
    "ymMavoConnectTwistCurvesToBraid\n\n"
    "    Generate the appropriate connections between the selected twist curves and the\n"
    "    corresponding braid curves. The orientation of the braids will be updated interactively\n"
    "    as the twist curves change.\n\n";

}  // namespace

// ---------------------------------------------------------------------------------------------

void* MakeTwistCurvesCommand::Creator() { return new MakeTwistCurvesCommand; }

MSyntax MakeTwistCurvesCommand::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    syntax.addFlag("-off", "-offset", MSyntax::kDouble);
    return syntax;
}

MStatus MakeTwistCurvesCommand::parseArguments(const MArgList& args) {
    m_offset = 1.0;
    m_coreNodes.clear();
    m_curves.clear();
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) {
        TRELIX_REPORT(status, "MArgDatabase::MArgDatabase");
        return status;
    }
    // Help returns before the selection is looked at, so both lists stay empty; doIt takes that
    // state as the request to print the help.
    if (db.isFlagSet("-h")) return MS::kSuccess;
    if (db.isFlagSet("-off") && !(status = db.getFlagArgument("-off", 0, m_offset))) {
        MGlobal::displayError("Option '-offset' require a double value.");
        return status;
    }
    // The twist curve's CVs lie this far from the braid curve's: a distance that is no number would
    // make every one of them none.
    if (!std::isfinite(m_offset)) {
        MGlobal::displayError(MString("Option '-offset' must be a finite distance, not ") +
                              (std::isnan(m_offset) ? "nan" : "inf") + ".");
        return MS::kFailure;
    }
    for (const MDagPath& path : BraidCommandShapePaths(db, false)) {
        // userNode gives null for Maya's built-in nodes, so the cast fails for a plain curve and
        // the type name decides. Shapes of neither kind are passed over without an error.
        MFnDependencyNode fn(path.node());
        if (dynamic_cast<MayaBraidCoreNode*>(fn.userNode()))
            m_coreNodes.push_back(path);
        else if (fn.typeName() == "nurbsCurve")
            m_curves.push_back(path);
    }
    // An empty selection has to fail here, because doIt reads success with both lists empty as a
    // help request.
    if (m_coreNodes.empty() && m_curves.empty()) {
        MGlobal::displayError("Require a ymBraidCore node or a set of curves.");
        return MS::kFailure;
    }
    if (!m_coreNodes.empty() && !m_curves.empty()) {
        MGlobal::displayError("Execute on either a ymBraidCore node OR a set of curves.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus MakeTwistCurvesCommand::doIt(const MArgList& args) {
    const MStatus status = parseArguments(args);
    if (!status) return status;
    if (m_coreNodes.empty() && m_curves.empty()) {
        MGlobal::displayInfo(kMakeHelp);
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus MakeTwistCurvesCommand::redoIt() {
    // Once run, the modifier holds every new curve: replaying it redoes them exactly.
    if (m_done) return m_modifier.doIt();
    // Set before any curve is made, so a later redo replays the modifier instead of queueing a
    // second set of curves in it.
    m_done = true;
    const TwistCurveNodeAttr& set = MayaBraidCoreNode::GetTwistCurveAttributes();
    MStringArray names;
    MStatus status;
    for (const MDagPath& node : m_coreNodes)
        if (!(status = set.generateAllTwistCurves(&names, node.node(), m_offset, m_modifier))) return status;
    for (const MDagPath& curve : m_curves) {
        MObject twist;
        if (!(status = TwistCurveNodeAttr::GenerateNewTwistCurve(twist, curve.node(), m_offset, m_modifier)))
            return status;
        // getAPathTo needs a node that is already in the DAG, so the new curve has to exist by
        // now, not just be queued.
        MDagPath path;
        if (MDagPath::getAPathTo(twist, path)) names.append(path.partialPathName());
    }
    // An offset so far that a CV falls past what a number holds makes no curve either.
    for (unsigned i = 0; i < names.length(); ++i) {
        // A finite offset can still overflow: 1e308 plus an offset of 1.7e308 is past the largest
        // double, about 1.8e308, and becomes inf. The curves are found again by name, and a name
        // that doesn't resolve to a NURBS curve is skipped.
        MSelectionList list;
        MDagPath path;
        MPointArray cvs;
        if (!list.add(names[i]) || !list.getDagPath(0, path) || !MFnNurbsCurve(path).getCVs(cvs)) continue;
        for (unsigned k = 0; k < cvs.length(); ++k) {
            if (std::isfinite(cvs[k].x) && std::isfinite(cvs[k].y) && std::isfinite(cvs[k].z)) continue;
            // One bad CV takes back the whole run, including the curves that came out finite.
            m_modifier.undoIt();
            MGlobal::displayError(MString("Option '-offset' ") + m_offset +
                                  " puts the twist curve's CVs past the largest number.");
            return MS::kFailure;
        }
    }
    setResult(names);
    return MS::kSuccess;
}

MStatus MakeTwistCurvesCommand::undoIt() { return m_modifier.undoIt(); }

// ---------------------------------------------------------------------------------------------

void* ConnectTwistCurvesCommand::Creator() { return new ConnectTwistCurvesCommand; }

MSyntax ConnectTwistCurvesCommand::GetSyntax() { return BraidHelpSyntax(); }

MStatus ConnectTwistCurvesCommand::parseArguments(const MArgList& args) {
    m_twistCurves.clear();
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) {
        TRELIX_REPORT(status, "MArgDatabase::MArgDatabase");
        return status;
    }
    if (db.isFlagSet("-h")) return MS::kSuccess;
    for (const MDagPath& path : BraidCommandShapePaths(db, false)) {
        // The function set doesn't attach to anything but a NURBS curve, so other shapes drop out
        // here. Having `twistedCurvePath` is what marks a curve as a twist curve; ordinary curves
        // in the selection are ignored.
        MFnNurbsCurve fnCurve(path, &status);
        if (!status) continue;
        if (MFnDependencyNode(path.node()).hasAttribute("twistedCurvePath")) m_twistCurves.push_back(path);
    }
    if (m_twistCurves.empty()) {
        MGlobal::displayError("Require a twist curve");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus ConnectTwistCurvesCommand::doIt(const MArgList& args) {
    const MStatus status = parseArguments(args);
    if (!status) return status;
    if (m_twistCurves.empty()) {
        MGlobal::displayInfo(kConnectHelp);
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus ConnectTwistCurvesCommand::redoIt() {
    if (m_done) return m_modifier.doIt();
    m_done = true;
    const TwistCurveNodeAttr& set = MayaBraidCoreNode::GetTwistCurveAttributes();
    MStatus status;
    // Goes from the twist curve through its stored path to the braid curve, then along the
    // `worldSpace` connections to the braid nodes. A twist curve whose path can't be read or
    // doesn't resolve is skipped, and the others are still wired.
    for (const MDagPath& twist : m_twistCurves) {
        MObject twistCurve = twist.node();
        MPlug pathPlug = MFnDependencyNode(twistCurve).findPlug("twistedCurvePath", false, &status);
        if (!status) continue;
        MString braidPath;
        if (!pathPlug.getValue(braidPath)) continue;
        MSelectionList list;
        MDagPath braidCurve;
        if (!list.add(braidPath) || !list.getDagPath(0, braidCurve)) continue;
        MPlug world = MFnDependencyNode(braidCurve.node()).findPlug("worldSpace", false, &status);
        if (!status) continue;
        for (unsigned e = 0; e < world.numElements(); ++e) {
            MPlugArray destinations;
            world.elementByPhysicalIndex(e).connectedTo(destinations, false, true);
            for (unsigned d = 0; d < destinations.length(); ++d) {
                const MPlug& target = destinations[d];
                // Other nodes may read the braid curve too, so only elements of the set's
                // source-curve array count. isElement comes first because array() is valid only
                // for an element plug.
                if (!target.isElement() || target.array().attribute() != set.getSourceCurvesAttr()) continue;
                // The logical index pairs the twist curve with its source curve and can differ
                // from the position in the array: if only elements 0 and 5 exist, element 5 has
                // physical index 1 but must be passed as 5.
                if (!(status = set.connectTwistCurve(twistCurve, target.node(), target.logicalIndex(), m_modifier)))
                    return status;
            }
        }
    }
    return MS::kSuccess;
}

MStatus ConnectTwistCurvesCommand::undoIt() { return m_modifier.undoIt(); }

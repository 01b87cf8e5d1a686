// Finding debris nodes and reconnecting them to their braid curves.
#include "ReconnectDebrisCmd.h"

#include <maya/MArgList.h>
#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidDebrisNode.h"
#include "core/KeyPatterns.h"

namespace {

const char* const kFindHelp =
    "ymMavoFindBraidDebrisNodes\n\n"
    "    Search the DAG for braid debris nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char* const kReconnectHelp =
    "ymMavoReconnectBraidDebrisNodes\n\n"
    "    Reconnect the braid debris nodes according to their 'curves path' attribute.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

// Adds the debris nodes the walk still has ahead of it to `found`. Items whose path or function
// set cannot be had are passed over, not treated as errors, and intermediate objects are left out.
// The type is told by node id, so renamed nodes are still found.
void CollectDebrisNodes(MItDag& walk, MSelectionList& found) {
    for (; !walk.isDone(); walk.next()) {
        MDagPath path;
        if (!walk.getPath(path)) continue;
        MStatus status;
        MFnDagNode fn(path, &status);
        if (!status || fn.isIntermediateObject()) continue;
        if (fn.typeId() == MayaBraidDebrisNode::id) found.add(path);
    }
}

/// The pieces of `text` between runs of semicolons and white space.
std::vector<std::string> SplitPatterns(const char* text) {
    std::vector<std::string> out;
    std::string piece;
    for (const char* c = text;; ++c) {
        // The terminating zero counts as a separator, so the last piece is stored before the
        // return. For "a*; b" the semicolon stores "a*", the space meets an empty piece and stores
        // nothing, and the end stores "b"; empty text gives an empty list.
        const bool separator = *c == '\0' || *c == ';' || *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
        if (!separator) {
            piece += *c;
            continue;
        }
        if (!piece.empty()) out.push_back(piece);
        piece.clear();
        if (*c == '\0') return out;
    }
}

/// The MEL text of one query, neither shown nor put on the undo queue, and its string result.
MStatus RunQuery(const MString& text, MStringArray& result) {
    MCommandResult answer;
    MStatus status = MGlobal::executeCommand(text, answer, false, false);
    if (!status) return status;
    return answer.getResult(result);
}

}  // namespace

// With no curves the text is the command and the node's name alone.
MString ConnectDebrisToCurvesMel(const MString& debrisNode, const std::vector<std::string>& curves) {
    // Names and paths go in quotes: nothing read from the scene runs as script.
    MString text = "ymMavoConnectBraidDebrisToCurve " + MelQuoted(debrisNode);
    for (const std::string& curve : curves) text += " " + MelQuoted(MString(curve.c_str()));
    return text;
}

FindDebrisNodesCmd::~FindDebrisNodesCmd() = default;

void* FindDebrisNodesCmd::Creator() {
    return new FindDebrisNodesCmd;
}

MSyntax FindDebrisNodesCmd::GetSyntax() {
    return BraidHelpSyntax();
}

void FindDebrisNodesCmd::showHelp() {
    MGlobal::displayInfo(kFindHelp);
}

MStatus FindDebrisNodesCmd::doIt(const MArgList& args) {
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) return parsed.status;
    if (parsed.help) {
        showHelp();
        return MS::kSuccess;
    }
    MSelectionList list;
    parsed.db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    MSelectionList found;
    // The fallback goes by the length of the list, not by what it yields: a selection holding just
    // items without DAG paths gives an empty result, not a walk of the whole scene.
    if (list.length() == 0) {
        MItDag walk(MItDag::kDepthFirst);
        CollectDebrisNodes(walk, found);
    } else {
        for (unsigned k = 0; k < list.length(); ++k) {
            MDagPath root;
            // An item without a DAG path covers nothing.
            if (!list.getDagPath(k, root)) continue;
            MItDag walk;
            // reset makes the walk start at this item, so it covers the item and what lies below
            // it.
            walk.reset(root, MItDag::kDepthFirst);
            CollectDebrisNodes(walk, found);
        }
    }
    MStringArray names;
    found.getSelectionStrings(names);
    setResult(names);
    return MS::kSuccess;
}

class ReconnectDebrisNodesCmd::Internals {
public:
    static void showHelp() { MGlobal::displayInfo(kReconnectHelp); }

    // Names, not MObjects, as they come back as strings from the find command; isUndoable reads
    // the length.
    MStringArray debrisNodes;
    MDGModifier modifier;
    bool done = false;
};

ReconnectDebrisNodesCmd::ReconnectDebrisNodesCmd() : m_internals(std::make_unique<Internals>()) {}

ReconnectDebrisNodesCmd::~ReconnectDebrisNodesCmd() = default;

void* ReconnectDebrisNodesCmd::Creator() {
    return new ReconnectDebrisNodesCmd;
}

MSyntax ReconnectDebrisNodesCmd::GetSyntax() {
    return BraidHelpSyntax();
}

MStatus ReconnectDebrisNodesCmd::doIt(const MArgList& args) {
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) return parsed.status;
    if (parsed.help) {
        Internals::showHelp();
        return MS::kSuccess;
    }
    MSelectionList list;
    parsed.db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    // The search is left to the find command, so both commands agree on what a debris node is.
    // Full paths name the items without ambiguity where two nodes share a short name.
    MString find = "ymMavoFindBraidDebrisNodes";
    for (unsigned k = 0; k < list.length(); ++k) {
        MDagPath path;
        if (list.getDagPath(k, path)) find += " " + MelQuoted(path.fullPathName());
    }
    const MStatus status = RunQuery(find, m_internals->debrisNodes);
    if (!status) return status;
    if (m_internals->debrisNodes.length() == 0) return MS::kSuccess;
    return redoIt();
}

MStatus ReconnectDebrisNodesCmd::redoIt() {
    Internals& in = *m_internals;
    // The modifier holds the whole reconnection made the first time; a redo replays it.
    if (in.done) return in.modifier.doIt();
    in.done = true;
    MStatus status;
    MStringArray curveNames;
    // Passing the top-level nodes makes the search cover the whole scene; without arguments the
    // find command would look at the active selection first.
    if (!(status = RunQuery("ymMavoFindBraidCurves `ls -assemblies`", curveNames))) return status;
    std::vector<std::string> curvePaths;
    for (unsigned k = 0; k < curveNames.length(); ++k) {
        MSelectionList one;
        MDagPath path;
        // Patterns are matched against full DAG paths, so each name is resolved to one; a name
        // that does not resolve is kept as it came, which keeps the list the same length as the
        // names.
        if (one.add(curveNames[k]) && one.getDagPath(0, path))
            curvePaths.push_back(path.fullPathName().asChar());
        else
            curvePaths.push_back(curveNames[k].asChar());
    }
    std::vector<const char*> keys;
    // The keys point into the strings of curvePaths. They are taken after that vector is complete,
    // because growing it could move the strings and leave the pointers dangling.
    for (const std::string& p : curvePaths) keys.push_back(p.c_str());

    for (unsigned n = 0; n < in.debrisNodes.length(); ++n) {
        MSelectionList one;
        MObject node;
        if (!(status = one.add(in.debrisNodes[n])) || !(status = one.getDependNode(0, node))) return status;
        // The old connections go first and through the same modifier, so one undo brings them back
        // together with taking the new ones away.
        MayaBraidDebrisNode::DisconnectAllCurves(node, in.modifier);
        MFnDependencyNode fn(node);
        const MPlug pathPlug = fn.findPlug("inDebrisCurvesPath", true, &status);
        if (!status) return status;
        const std::vector<std::string> patterns = SplitPatterns(pathPlug.asString().asChar());
        std::vector<const char*> patternPointers;
        for (const std::string& p : patterns) patternPointers.push_back(p.c_str());
        std::vector<std::uint64_t> matches;
        orvo::trelix::MatchPatternsInKeys(matches, patternPointers.data(), patternPointers.size(),
                                          keys.data(), keys.size());
        std::vector<std::string> matched;
        // A match is an index into the keys, and key k was made from curvePaths[k]: matches 0 and
        // 2 pick the first and third path.
        for (const std::uint64_t k : matches) matched.push_back(curvePaths[k]);
        // Queued here; the doIt after the loop runs what is still waiting. A node whose patterns
        // match nothing still gets its command, with no curve names.
        if (!(status = in.modifier.commandToExecute(ConnectDebrisToCurvesMel(in.debrisNodes[n], matched))))
            return status;
    }
    return in.modifier.doIt();
}

MStatus ReconnectDebrisNodesCmd::undoIt() {
    return m_internals->modifier.undoIt();
}

bool ReconnectDebrisNodesCmd::isUndoable() const {
    return m_internals->debrisNodes.length() != 0;
}

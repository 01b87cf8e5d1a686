// Writing each debris node's curves-path patterns from its current connections.
#include "SetDebrisPathCmd.h"

#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <string>
#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidDebrisNode.h"
#include "MayaDebrisUtils.h"
#include "RandomizeDebrisCmd.h"
#include "core/KeyPatterns.h"

namespace {

const char* const kHelp =
    "ymMavoSetBraidDebrisPath\n\n"
    "    Initialise the 'Curves Path' attribute of a debris node based on the curves\n"
    "    currently connected to the debris node.\n"
    "    This will allow one to reconnect the debris node to the same set of curves\n"
    "    even after exporting/importing it.\n\n"
    "    If the attribute is not empty and does not match the current set of connected\n"
    "    curves then the attribute will be updated and a warning will be issued. The\n"
    "    command will return the names of all debris node modified in such way.\n\n"
    "    Use with selected debris nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

/// The full path of every DAG leaf that is not an intermediate object.
std::vector<std::string> LeafPaths() {
    // A transform with a shape below it has a child and is left out, so normally the shape's own
    // path is kept; an empty group has no child and is listed as well.
    std::vector<std::string> leaves;
    for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        MFnDagNode fn(path);
        if (fn.isIntermediateObject() || fn.childCount() != 0) continue;
        leaves.push_back(path.fullPathName().asChar());
    }
    return leaves;
}

// The result borrows the characters held by `texts`, so that vector must outlive it and stay
// unchanged. Adding a string could reallocate the vector and move short strings, leaving the
// earlier pointers dangling.
std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<const char*> out;
    for (const std::string& t : texts) out.push_back(t.c_str());
    return out;
}

}  // namespace

// State kept for the life of the command: `initialize` collects `debrisNodes` once, while
// `doUpdateCurvesPath` runs again on redo. Both undo and redo rely on the one `modifier`, which
// holds the recorded edits.
class SetDebrisPathCommand::Internals {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax) {
        return GatherDebrisNodes(debrisNodes, args, syntax);
    }

    // For each debris node, follows the output plug to the connected curves, reduces their full
    // paths to patterns and writes these as one string. A failed attribute lookup or write ends
    // the loop with its status while earlier nodes are already written; `redoIt` handles that
    // case.
    MStatus doUpdateCurvesPath(MStringArray& changedNodes) {
        MStatus status;
        // Collected once before the loop, since it walks the whole DAG and the loop edits only
        // string attributes, which leaves the paths as they are.
        const std::vector<std::string> leaves = LeafPaths();
        const std::vector<const char*> leafPointers = Pointers(leaves);
        for (const MDagPath& debris : debrisNodes) {
            const MPlug output = MayaBraidDebrisNode::GetAllDebrisAttributes().getOutputPlug(debris.node());
            MPlugArray destinations;
            // With these flags the plug is treated as a source, so the result holds the plugs it
            // feeds: the curves lie downstream of the debris node.
            output.connectedTo(destinations, false, true, &status);
            if (!status) {
                TRELIX_REPORT(status, "MPlug::connectedTo");
                continue;
            }
            std::vector<std::string> curves;
            for (unsigned k = 0; k < destinations.length(); ++k) {
                MDagPath curvePath;
                // A destination outside the DAG has no path and cannot take part in a pattern.
                if (!MDagPath::getAPathTo(destinations[k].node(), curvePath)) continue;
                curves.push_back(curvePath.fullPathName().asChar());
            }
            // Without a connected curve the stored text is left alone, so a node imported without
            // its connections keeps the patterns needed to restore them.
            if (curves.empty()) continue;
            const std::vector<const char*> curvePointers = Pointers(curves);
            std::vector<std::string> radixes;
            orvo::trelix::ComputeCommonRadixes(radixes, leafPointers.data(), leafPointers.size(),
                                               curvePointers.data(), curvePointers.size());
            std::string joined;
            // Radixes `a` and `b` become `a;b`; a single radix is stored without a separator.
            for (std::size_t k = 0; k < radixes.size(); ++k) joined += (k ? ";" : "") + radixes[k];
            MFnDependencyNode fn(debris.node());
            const MPlug pathPlug = fn.findPlug("inDebrisCurvesPath", true, &status);
            if (!status) {
                TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
                return status;
            }
            // Must be read before the write below. Going from empty to `a` is not reported, nor is
            // `a` to `a`, but `a` to `a;b` is.
            const std::string old = pathPlug.asString().asChar();
            if (!old.empty() && old != joined) changedNodes.append(debris.fullPathName());
            // Written also when it is the same, so that undo and redo see one change per node.
            if (!(status = modifier.newPlugValueString(pathPlug, MString(joined.c_str())))) {
                TRELIX_REPORT(status, "MDGModifier::newPlugValueString");
                return status;
            }
            // Run for each node, while the modifier keeps the earlier edits too, so one `undoIt`
            // reverts them together.
            if (!(status = modifier.doIt())) {
                TRELIX_REPORT(status, "MDGModifier::doIt");
                return status;
            }
        }
        return MS::kSuccess;
    }

    static void showHelp() { MGlobal::displayInfo(kHelp); }

    MDGModifier modifier;
    std::vector<MDagPath> debrisNodes;
};

SetDebrisPathCommand::SetDebrisPathCommand() : m_internals(std::make_unique<Internals>()) {}

SetDebrisPathCommand::~SetDebrisPathCommand() = default;

void* SetDebrisPathCommand::Creator() {
    return new SetDebrisPathCommand;
}

MSyntax SetDebrisPathCommand::GetSyntax() {
    return BraidHelpSyntax();
}

MStatus SetDebrisPathCommand::doIt(const MArgList& args) {
    const MStatus status = m_internals->initialize(args, syntax());
    if (!status) return status;
    if (m_internals->debrisNodes.empty()) {
        Internals::showHelp();
        return MS::kSuccess;
    }
    return redoIt();
}

// Serves the first run as well as redo, and works out the patterns again from the connections of
// that moment instead of replaying stored text.
MStatus SetDebrisPathCommand::redoIt() {
    MStringArray changed;
    const MStatus status = m_internals->doUpdateCurvesPath(changed);
    if (!status) {
        // Nodes handled before the failure have already been changed; this takes them back.
        m_internals->modifier.undoIt();
        return status;
    }
    setResult(changed);
    if (changed.length() != 0)
        MGlobal::displayWarning("Non empty curves paths have been updated on some debris nodes.");
    return MS::kSuccess;
}

MStatus SetDebrisPathCommand::undoIt() {
    return m_internals->modifier.undoIt();
}

// With no debris nodes `doIt` has only shown the help, so there is nothing for Maya's undo queue
// to hold.
bool SetDebrisPathCommand::isUndoable() const {
    return !m_internals->debrisNodes.empty();
}

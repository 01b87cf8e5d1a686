// Giving debris nodes new random seeds.
#include "RandomizeDebrisCmd.h"

#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "BraidSeeds.h"
#include "MayaBraidDebrisNode.h"

namespace {

const char* const kHelp =
    "ymMavoRandomizeBraidDebris\n\n"
    "    Randomize the input seed of a debris node.\n\n"
    "    Use with selected debris nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

}  // namespace

// Success with an empty list means that help was asked for: an empty result without `-help` is
// reported and fails, so the caller can tell the two apart by the list alone. Found nodes are
// appended, and nothing clears the list first.
MStatus GatherDebrisNodes(std::vector<MDagPath>& debrisNodes, const MArgList& args, const MSyntax& syntax) {
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    if (parsed.help) return MS::kSuccess;
    for (const MDagPath& path : BraidCommandShapePaths(parsed.db, false))
        if (IsBraidDebrisNode(path.node())) debrisNodes.push_back(path);
    if (debrisNodes.empty()) {
        MGlobal::displayError("Require at least a debris node.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

class RandomizeDebrisCommand::Internals {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax) {
        return GatherDebrisNodes(debrisNodes, args, syntax);
    }
    MStatus doRandomizeSeeds() {
        MStatus status;
        for (const MDagPath& path : debrisNodes) {
            MFnDagNode fn(path, &status);
            // findPlug runs just on an attached function set; after a failed attach the plug stays
            // empty, the status stays failed, and the check below handles both cases.
            MPlug seed = status ? fn.findPlug("inDebrisRandomSeed", true, &status) : MPlug();
            if (!status) {
                TRELIX_REPORT(status, "MFnDagNode::findPlug");
                return status;
            }
            // Each node its own counter reading.
            if (!(status = modifier.newPlugValueInt(seed, BraidDebrisSeedFromCounter(BraidSeedCounter())))) {
                TRELIX_REPORT(status, "MDGModifier::newPlugValueInt");
                return status;
            }
            // A repeated doIt carries out just what was queued since the last one, so each pass
            // sets one seed, while a single undoIt takes all of them back.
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
    // Set at the first run, after which the modifier and not the node list decides what a redo
    // does.
    bool done = false;
};

RandomizeDebrisCommand::RandomizeDebrisCommand() : m_internals(new Internals) {}

RandomizeDebrisCommand::~RandomizeDebrisCommand() {
    // The header just forward-declares Internals, so it is created and deleted here, where the
    // type is complete.
    delete m_internals;
}

void* RandomizeDebrisCommand::Creator() {
    return new RandomizeDebrisCommand;
}

MSyntax RandomizeDebrisCommand::GetSyntax() {
    return BraidHelpSyntax();
}

MStatus RandomizeDebrisCommand::doIt(const MArgList& args) {
    const MStatus status = m_internals->initialize(args, syntax());
    if (!status) return status;
    // Reached with no nodes just for `-help`; the empty list also makes isUndoable false, so a
    // help request leaves nothing to undo.
    if (m_internals->debrisNodes.empty()) {
        Internals::showHelp();
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus RandomizeDebrisCommand::redoIt() {
    // The modifier holds the seeds drawn the first time: a redo gives them back, not new ones.
    if (m_internals->done) return m_internals->modifier.doIt();
    m_internals->done = true;
    const MStatus status = m_internals->doRandomizeSeeds();
    // A failure part of the way takes back the seeds already set on earlier nodes, so a failed
    // command does not leave some nodes with new seeds.
    if (!status) m_internals->modifier.undoIt();
    return status;
}

MStatus RandomizeDebrisCommand::undoIt() {
    return m_internals->modifier.undoIt();
}

bool RandomizeDebrisCommand::isUndoable() const {
    return !m_internals->debrisNodes.empty();
}

/*
 * Applies one random deformation to the strands of the given fur nodes, with undo and redo. doIt
 * parses and range-checks the arguments, gathers the fur nodes and hands over to redoIt, which
 * deforms each node's fur and keeps one undo record per node; undoIt passes those records back to
 * restore the strands. The node list is built once, in doIt, so undo and redo work on the same
 * nodes whatever is selected by then. Nodes and records are matched by index, and one seed counter
 * serves all instances of the command.
 */
#include "YmMavoStochasticDeformCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnDependencyNode.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "YMavoFur.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoStochasticDeformCmd::cmdString("ymMavoStochasticDeform");

namespace {

// The largest magnitude a displacement may have, either way: about the square root of the largest float.
constexpr double kMaxMagnitude = 1e18;

const char* const kHelp =
    "YmMavoStochasticDeform\n\n    Deform strands using random distributions.\n\n    Use with selected Fur node(s).\n\n"
    "Flags -\n\n    -help/-h\n    Shows this help.\n\n    -magnitude/-m <orthogonal> <tangential>\n\n"
    "    -rootPeriod/-rp <length>\n\n    -octaves/-o <numOctaves> <octaveRatio>\n\n    -strandRatio/-sr <ratio>\n\n";

// The seed of the next fur node's strand choice, shared by every call while the plug-in is loaded.
std::uint64_t s_permId = 0;

}  // namespace

YmMavoStochasticDeformCmd::YmMavoStochasticDeformCmd() { setCommandString(cmdString); }

YmMavoStochasticDeformCmd::~YmMavoStochasticDeformCmd() {}

void* YmMavoStochasticDeformCmd::creator() { return new YmMavoStochasticDeformCmd; }

MSyntax YmMavoStochasticDeformCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-m", "-magnitude", __LINE__, MSyntax::kDouble, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-rp", "-rootPeriod", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-o", "-octaves", __LINE__, MSyntax::kLong, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-sr", "-strandRatio", __LINE__, MSyntax::kDouble);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoStochasticDeformCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

// Runs before any fur node is looked up, so a rejected value leaves the strands untouched. A flag
// that is not given leaves its member at the default set in the class: a call without flags uses
// an orthogonal magnitude of 0.5 and one octave.
MStatus YmMavoStochasticDeformCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    // Only -o is listed: its ratio is the one real argument that gets no range check of its own
    // below.
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-o"})) return MS::kFailure;
    if (db.isFlagSet("-help")) {
        m_operation = 0;
        return MS::kSuccess;
    }
    if (db.isFlagSet("-magnitude")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-magnitude", 0, m_magnitudeOrthogonal));
        YMAVO_REPORT_STATUS(db.getFlagArgument("-magnitude", 1, m_magnitudeTangential));
        // The displaced vertices' segment lengths are squared on the way: a displacement past the square
        // root of the largest float would leave the strands' points not finite.
        for (const double m : {m_magnitudeOrthogonal, m_magnitudeTangential})
            if (!(std::fabs(m) <= kMaxMagnitude)) {
                // The negated comparison also brings NaN here, because a comparison with NaN is
                // false; fabs(m) > kMaxMagnitude would let it pass.
                std::ostringstream text;
                text << "-magnitude " << m << ": a magnitude must be a finite number of at most "
                     << kMaxMagnitude << " either way.";
                yMavoCommandError(cmdString, text.str());
                return MS::kFailure;
            }
    }
    if (db.isFlagSet("-rootPeriod")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-rootPeriod", 0, m_rootPeriod));
        // Arc lengths are divided by it.
        if (!(m_rootPeriod > 0.0) || !std::isfinite(m_rootPeriod)) {
            yMavoCommandError(cmdString, "-rootPeriod: the root period must be a number above 0.");
            return MS::kFailure;
        }
    }
    if (db.isFlagSet("-octaves")) {
        int octaves = 0;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-octaves", 0, octaves));
        YMAVO_REPORT_STATUS(db.getFlagArgument("-octaves", 1, m_octaveRatio));
        // The sign is tested before the cast, which would turn -1 into 4294967295. Zero octaves
        // are accepted.
        if (octaves < 0 || unsigned(octaves) > YMavoStochasticDeform::kMaxOctaves) {
            yMavoCommandError(cmdString, "The number of octaves must lie between 0 and " +
                                             std::to_string(YMavoStochasticDeform::kMaxOctaves) + ".");
            return MS::kFailure;
        }
        m_numOctaves = unsigned(octaves);
    }
    if (db.isFlagSet("-strandRatio")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-strandRatio", 0, m_strandRatio));
        // Past 1 the choice would read beyond the strands.
        if (!(m_strandRatio >= 0.0 && m_strandRatio <= 1.0)) {
            // NaN ends up here too, since it fails both comparisons.
            yMavoCommandError(cmdString, "-strandRatio: the strand ratio must lie between 0 and 1.");
            return MS::kFailure;
        }
    }
    return db.getObjects(m_objects);
}

MStatus YmMavoStochasticDeformCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == 0) {
        printHelp();
        return MS::kSuccess;
    }
    findFurNodes();
    return redoIt();
}

// Also the first run, called from doIt. The help operation is answered in doIt and never gets this
// far.
MStatus YmMavoStochasticDeformCmd::redoIt() { return m_operation == 1 ? applyDeformation() : MS::kFailure; }

MStatus YmMavoStochasticDeformCmd::undoIt() { return undoDeformation(); }

void YmMavoStochasticDeformCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes = found.shapes;
}

MStatus YmMavoStochasticDeformCmd::applyDeformation() {
    YMavoStochasticDeform::Parameters p;
    p.magnitudeOrthogonal = float(m_magnitudeOrthogonal);
    p.magnitudeTangential = float(m_magnitudeTangential);
    p.rootPeriod = float(m_rootPeriod);
    p.octaveRatio = float(m_octaveRatio);
    p.numOctaves = m_numOctaves;
    // One empty record per node, so that index k means the same node in both lists even when a
    // node has no fur. Redo needs this as well, because undo has cleared the list.
    m_undo.assign(m_furNodes.length(), YMavoStochasticDeform::Record());
    for (unsigned int k = 0; k < m_furNodes.length(); ++k) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[k]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        // The counter advances for a node without fur too. With the counter at 4, two nodes take
        // seeds 4 and 5, and the next run starts at 6.
        const std::uint64_t seed = s_permId++;
        if (fur) m_undo[k] = YMavoStochasticDeform::apply(*fur, p, m_strandRatio, seed);
    }
    return MS::kSuccess;
}

MStatus YmMavoStochasticDeformCmd::undoDeformation() {
    // The second bound stops the loop at once when the records are already cleared, so a repeated
    // undo changes nothing.
    for (unsigned int k = 0; k < m_furNodes.length() && k < m_undo.size(); ++k) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[k]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        // Strands that were edited after the deformation keep their edits; the result counts them
        // for the warning.
        const std::size_t left = YMavoStochasticDeform::restore(*fur, m_undo[k]);
        if (left > 0)
            yMavoCommandWarning(cmdString, std::to_string(left) + " strands of '" +
                                               MFnDependencyNode(m_furNodes[k]).name().asChar() +
                                               "' changed since the deformation and were not restored.");
    }
    m_undo.clear();
    return MS::kSuccess;
}

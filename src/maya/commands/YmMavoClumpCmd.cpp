/*
 * Runs the clump command on a groom: it detects clumps, builds curves and surfaces from them, and
 * creates and edits the clump tool nodes and curve set nodes that clump the strands. doIt parses
 * the flags into m_parameters and the objects into m_selection, gathers either fur nodes or clump
 * curves grouped by tool node, and hands over to redoIt, which picks one method by operation. The
 * editing methods walk the node graph between curve, set node, tool node and fur node, change the
 * tool's state and then make it evaluate again. Several methods also run MEL commands that depend
 * on the current selection, so the order of select and command matters there.
 */
#include "YmMavoClumpCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <ymaya/Ymaya.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <set>
#include <sstream>
#include <string>

#include "YMavoClump.h"
#include "YMavoClumpVolumes.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandCurves.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpException.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoText.h"

const MString YmMavoClumpCmd::cmdString("ymMavoClump");

namespace {

// Written by hand, apart from the flag table that syntaxCreator reads: a flag added to that table
// is accepted by the command but does not appear here by itself.
const char* const kHelpText =
    "ymMavoClump\n"
    "\n"
    "    Detect and manipulate clumps, including generation of corresponding curves and surfaces.\n"
    "\n"
    "    Use with selected Fur node(s).\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "    Shows this help.\n"
    "\n"
    "    -detectClumps/-dc <numClumps>\n"
    "    Detect clumps within the groom - create/initialize a ClumpID attribute on the strands.\n"
    "\n"
    "        -attrName/-an <name>\n"
    "        Set the name of the clump ID attribute to be used.\n"
    "\n"
    "        -radius/-r <radius>\n"
    "        Set the radius to be used during clump detection.\n"
    "\n"
    "        -numNgbs/-nn <num_ngbs>\n"
    "        Set number of neighbouring strands to be used during clump detection.\n"
    "\n"
    "        -rootTipBias/-rtb <bias>\n"
    "        Control how important the roots/tips are when computing the similarity between 2 strands, which "
    "is used\n"
    "        to group the strands into clumps.\n"
    "        A negative (resp. positive) value will cause strands to be grouped based on their shape at the "
    "root\n"
    "        (resp. tip). 0 means the roots and tips of the strands are equally important.\n"
    "\n"
    "        -bisectMode/-bm <mode>\n"
    "        The criterion that determines the next splitting to be performed during the recursive "
    "subdivision\n"
    "        of the clumps. One of:\n"
    "             \"largest\" : the clump containing the most strands is splitted first.\n"
    "             \"mincut\" : the split that results in the most relevant clumps is performed first.\n"
    "         \"largest\" (default) gives the most balanced clumps, while \"mincut\" is better at isolating "
    "singular\n"
    "         strands - such as flyaways.\n"
    "\n"
    "    -detectJointClumps/-djc <numClumps>\n"
    "    Detect clumps common to the 2 selected fur nodes.\n"
    "\n"
    "        -attrName/-an <name>\n"
    "        Set the name of the clump ID attribute to be used.\n"
    "\n"
    "        -radius/-r <radius>\n"
    "        Set the radius to be used during clump detection.\n"
    "\n"
    "        -numNgbs/-nn <num_ngbs>\n"
    "        Set number of neighbouring strands to be used during clump detection.\n"
    "\n"
    "        -rootTipBias/-rtb <bias>\n"
    "        Control how important the roots/tips are when computing the similarity between 2 strands, which "
    "is used\n"
    "        to group the strands into clumps.\n"
    "        A negative (resp. positive) value will cause strands to be grouped based on their shape at the "
    "root\n"
    "        (resp. tip). 0 means the roots and tips of the strands are equally important.\n"
    "\n"
    "        -bisectMode/-bm <mode>\n"
    "        The criterion that determines the next splitting to be performed during the recursive "
    "subdivision\n"
    "        of the clumps. One of:\n"
    "             \"largest\" : the clump containing the most strands is splitted first.\n"
    "             \"mincut\" : the split that results in the most relevant clumps is performed first.\n"
    "         \"largest\" (default) gives the most balanced clumps, while \"mincut\" is better at isolating "
    "singular\n"
    "         strands - such as flyaways.\n"
    "\n"
    "    -extractJointCurves/-ejc\n"
    "    To be run after -detectJointClumps/-djc. Extract representative curves for each clump on both fur "
    "nodes.\n"
    "\n"
    "        -attrName/-an <name>\n"
    "        Set the name of the clump ID attribute to be used.\n"
    "\n"
    "        -strandLengthThreshold/-slt <ratio>\n"
    "        Consider only the strands that are longer than a ratio of the longest strand in each clump "
    "when\n"
    "        extracting clump curves.\n"
    "        A value of 0 means keep all strands, whereas 1 means keep only the longest strand of the "
    "clump.\n"
    "\n"
    "    -rebindMembershipForActiveSet/-ram \n"
    "    Rebind Membership For Selected Curves.\n"
    "\n"
    "    -createFromWireClump/-cfw\n"
    "    Create a clump from an existing wire.\n"
    "\n"
    "        -freezeClump/-frz\n"
    "        Internal flag to pass the evaluation of a new created clump node.\n"
    "\n"
    "        -wireClumpRadius/-wcr    <double>\n"
    "        Radius to use with -createFromWireClump. None by default, which means all strands.\n"
    "\n"
    "    -clumpPelt/-clp\n"
    "    Creates a clump node with pelt object.\n"
    "\n"
    "        -clumpPeltRadius/-clr    <double>\n"
    "        Uses a radius when creating clumps with pelts.\n"
    "\n"
    "    -addPeltToClump/-apc <long>\n"
    "    Add pelt mesh to selected clump set.\n"
    "\n"
    "    -lockClumpCurves/-lc\n"
    "    Lock clump curves\n"
    "\n"
    "    -unlockClumpCurves/-ulc\n"
    "    Unlock clump curves\n"
    "\n"
    "    -createClumpCurveSet/-ccm\n"
    "    Create a new set for selected clump curves\n"
    "\n"
    "    -pruneClumpCurveSet/-pcs\n"
    "    Get rid of those set group nodes with no clump curves attached\n"
    "\n"
    "    -pruneClumpCurve/-pcc\n"
    "    Get rid of those clump curves with no hair bound\n"
    "\n"
    "    -switchToClumpCurveSet/-swc <long>\n"
    "    Switch to Clump Curve Set by specifying index of the Clump Curve Set you want to set as active.\n"
    "\n"
    "    -switchByClumpCurve/-sbc\n"
    "    Switch to Clump Curve Set by Selected curve\n"
    "\n"
    "    -moveCurveToSet/-mcs\n"
    "    Move a clump curve to a different set\n"
    "\n"
    "    -addCurvesToClump/-acc <long>\n"
    "    Add existing curves to specified clump set by specifying the clump set index.\n"
    "\n"
    "    -updateOriginalShapesForClumpedStrands/-uos\n"
    "    Update original shapes for clumped strands.\n"
    "\n"
    "    -resetClumpStrandLength/-rst\n"
    "    Get clumped strand length as the same as clump curve\n"
    "\n"
    "    -resizeCurveFromStrands/-rcs  <double>\n"
    "    Resize the selected curves to be as long as the longest neighbouring strand (0.5 radius)\n"
    "\n"
    "        -noScale/-ns\n"
    "        Do not change the length of strands\n"
    "\n"
    "        -searchBindStrands/-b\n"
    "        When updating curve lengths, this flag will look for those bind strands and ignore the radius\n"
    "\n"
    "        -growOrTrimCurves/-grw\n"
    "        working with rcs flag to grow or trim the curves according to the surrounding strands\n"
    "\n"
    "    -jitterClumpStrands/-jtr <double> <double>\n"
    "    Jitter the length of clump strands within given range\n"
    "\n"
    "        -jitterEffects/-eff <double>\n"
    "        Percentage of jittering\n"
    "\n"
    "    -recoverClumpCurves/-rcc\n"
    "    Recover clump NURBS curves from clump information saved in the fur\n"
    "\n"
    "        -recoverClumpCurvesClumpRegionName/-rcr <string>\n"
    "        Recover clumps from the named clump region.\n"
    "\n"
    "    -editClumpsWithinRadius/-edc <double>\n"
    "    Edit selected clump curves with specified radius value\n"
    "\n"
    "        -clumpEffectRadius/-cer  <double>\n"
    "        Radius threshold that strands outside of the circle will go to un-clumped set\n"
    "\n"
    "    -setEnabledClumps/-ses <long>\n"
    "    Enable strands by specified clump set\n"
    "\n"
    "    -setEnabledByClumpCurves/-sec\n"
    "    Enable strands by selected clump curves\n"
    "\n"
    "    -clearEnabledClumps/-cec\n"
    "    Enable strands by selected clump curves\n"
    "\n"
    "    -recalculateClumpMeshMembership/-rcm\n"
    "    Recalculate Clump and strands MeshMembership\n"
    "\n"
    "    -clumpFromDetection/-cdd\n"
    "    Makes editable clump nodes from a previous clump detection run. WARNING: Using the clump nodes will "
    "alter the shapes of all the strands.\n"
    "\n"
    "        -clumpFromDetectionClumpRegionName/-cdr  <string>\n"
    "        Use the named clump detection region.\n"
    "\n"
    "    -buildCurve/-bc <clumpID>\n"
    "    Build the center curve corresponding to the specified clump.\n"
    "\n"
    "        -strandLengthThreshold/-slt <ratio>\n"
    "        Consider only the strands that are longer than a ratio of the longest strand in each clump "
    "when\n"
    "        extracting clump curves.\n"
    "        A value of 0 means keep all strands, whereas 1 means keep only the longest strand of the "
    "clump.\n"
    "\n"
    "        -curveSegmentLen/-csl <segmentLen>\n"
    "        Set the desired length between consecutive CVs of the output clump curves.\n"
    "\n"
    "    -buildAllCurves/-bac\n"
    "    Build all center curves.\n"
    "\n"
    "        -strandLengthThreshold/-slt <ratio>\n"
    "        Consider only the strands that are longer than a ratio of the longest strand in each clump "
    "when\n"
    "        extracting clump curves.\n"
    "        A value of 0 means keep all strands, whereas 1 means keep only the longest strand of the "
    "clump.\n"
    "\n"
    "        -curveSegmentLen/-csl <segmentLen>\n"
    "        Set the desired length between consecutive CVs of the output clump curves.\n"
    "\n"
    "    -buildSurface/-bs <clumpID>\n"
    "    Build the clump surface corresponding to the specified clump.\n"
    "\n"
    "        -makeTubes/-mt <segmentLen> <numRadialDiv>\n"
    "        Reconstruct the surfaces with a tubular topology.\n"
    "\n"
    "    -buildAllSurfaces/-bas\n"
    "    Build all clump surfaces.\n"
    "\n"
    "        -makeTubes/-mt <segmentLen> <numRadialDiv>\n"
    "        Reconstruct the surfaces with a tubular topology.\n"
    "\n"
    "    -clumpFractionOfStrands/-cfs   <double>\n"
    "    Creates a clump node based on a percentage of the groom. \n"
    "    Internally it will invoke ymMavoCurves to create curves from the groom.    Accepts all the same "
    "flags as -createFromWireClump/-cfw. \n"
    "\n"
    "       -minimumStrandLength/-msl       Pruned the strand length for generating curves. \n"
    "\n"
    "       -convertUsingCurveDensity/-ccd\n"
    "       Specify the curve density for the ymMavoCurves -ccd command.\n"
    "\n"
    "       -convertUsingCurveCount/-ccc\n"
    "       Specify the total number of curves for the ymMavoCurves -ccc .\n"
    "\n"
    "       -numCvsOnCurves/-ncv\n"
    "       Specify the number of CVs on a curve.\n"
    "\n"
    "    -convertFromLegacy/-cfl <regionName>\n"
    "    Initialize clumpIDs from the legacy clump attribute 'clumpIndex[_regionName]' on the fur nodes.\n"
    "\n"
    "    -convertToLegacy/-ctl <regionName>\n"
    "    Initialize the legacy clump attribute 'clumpIndex[_regionName]' from the clumpIds.\n"
    "\n"
    "       -buildLegacyCurves/-blc\n"
    "       Initialize the legacy clump curve attributes: 'clumpCVs[_regionName]/clumpNumCVs[_regionName]'.\n"
    "\n"
    "       -preserveClumpsNumbering/-pcn\n"
    "       By default convertToLegacy will skip any empty clump present in the original clump set - this "
    "ensures\n"
    "       that all potential clump curves will be valid. However this may change the original numbering of "
    "the\n"
    "       clumps, which might cause some issues (e.g. when transferring clumps across grooms). This option "
    "disables\n"
    "       the skipping of the empty clumps in order to preserve this numbering.\n"
    "Examples -\n"
    "\n"
    "    // Detect 10 clumps on ymMavoFurNode .\n"
    "    ymMavoClump -detectClumps 10 ymMavoFurNode1;\n"
    "\n"
    "    // Detect clumps common to ymMavoFurNode1 and ymMavoFurNode2 and extract curves for those.\n"
    "    ymMavoClump -detectJointClumps 10 ymMavoFurNode1 ymMavoFurNode2;\n"
    "    ymMavoClump -extractJointCurves ymMavoFurNode1 ymMavoFurNode2;\n";

// The host's argument database, answering the parser by flag name.
class ArgDatabaseFlags : public YmMavoClumpCore::FlagReader {
public:
    // Keeps a reference, not a copy, so the database must outlive the reader. In parseArguments
    // both live within the same call.
    explicit ArgDatabaseFlags(const MArgDatabase& db) : m_db(db) {}
    bool isSet(const char* flag) const override { return m_db.isFlagSet(flag); }
    bool getInt(const char* flag, unsigned index, int& value) const override {
        return report(m_db.getFlagArgument(flag, index, value));
    }
    bool getDouble(const char* flag, unsigned index, double& value) const override {
        return report(m_db.getFlagArgument(flag, index, value));
    }
    bool getString(const char* flag, unsigned index, std::string& value) const override {
        MString text;
        // On failure the caller's string is left untouched, so a default already in it survives.
        if (!report(m_db.getFlagArgument(flag, index, text))) return false;
        value = text.asChar();
        return true;
    }

private:
    // Turns a host status into the plain yes or no the parser expects, reporting a failure on the
    // way.
    static bool report(const MStatus& s) {
        YMAVO_REPORT_STATUS(s);
        return bool(s);
    }
    const MArgDatabase& m_db;
};

// Maps the parser's own argument types to Maya's, so that the flag table can stay free of Maya
// headers. A value outside the three cases becomes a flag without argument.
MSyntax::MArgType hostType(YmMavoClumpCore::ArgType t) {
    switch (t) {
        case YmMavoClumpCore::ArgType::kLong:
            return MSyntax::kLong;
        case YmMavoClumpCore::ArgType::kDouble:
            return MSyntax::kDouble;
        case YmMavoClumpCore::ArgType::kString:
            return MSyntax::kString;
    }
    return MSyntax::kNoArg;
}

// The root of a curve: its point at arc length 0, in world space.
MPoint curveRoot(const MFnNurbsCurve& curve) {
    MPoint p;
    // The parameter is asked for by length because a curve's parameter range need not begin at 0.
    // Errors are reported and the point is returned regardless, so a failed read yields the
    // default point, the origin.
    YMAVO_REPORT_STATUS(curve.getPointAtParam(curve.findParamFromLength(0.0), p, MSpace::kWorld));
    return p;
}

// Accepts a path to a shape or to its transform. A shape, or a node without children, is replaced
// by its parent; a transform that has children is returned as it is. The caller's path is not
// changed, since pop() works on the copy.
MDagPath transformOf(const MDagPath& shape) {
    MDagPath t = shape;
    if (t.node().hasFn(MFn::kShape) || t.childCount() == 0) t.pop();
    return t;
}

// A selected set group: a transform whose "setID" is driven by a clump curve set node.
bool setGroupOf(const MDagPath& path, MObject& setNode, int& setId) {
    MFnDependencyNode fn(path.node());
    if (fn.typeName() != "transform" || !fn.hasAttribute(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute))
        return false;
    const MPlug plug = fn.findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true);
    MPlugArray sources;
    // The arguments ask for incoming connections. An unconnected attribute means that the
    // transform is not, or no longer, a group of a set.
    if (!plug.connectedTo(sources, true, false) || sources.length() == 0) return false;
    if (MFnDependencyNode(sources[0].node()).typeId() != YmMavoClumpCurveSet::id) return false;
    setNode = sources[0].node();
    // The outputs are written once the tests above have passed, so a false return leaves the
    // caller's values alone. If the read itself fails, the id handed out is -1.
    int id = -1;
    YMAVO_REPORT_STATUS(plug.getValue(id));
    setId = id;
    return true;
}

// The centres of the pelt mesh's faces in world space: the pelt node's output mesh (already placed
// where the pelt puts it) when one is selected, else the mesh node's faces through its path. False
// when the pelt node's output cannot be read.
bool peltCentres(const MObject& peltNode, const MObject& meshNode, std::vector<Yvec3<float>>& centres) {
    centres.clear();
    if (!peltNode.isNull()) {
        MObject mesh;
        const MStatus s = MFnDependencyNode(peltNode).findPlug("meshOut", true).getValue(mesh);
        if (!s || mesh.isNull() || !mesh.hasFn(MFn::kMeshData)) return false;
        for (MItMeshPolygon it(mesh); !it.isDone(); it.next()) {
            // Mesh data taken from a plug has no DAG path, so object space is what it can be asked
            // for; here that already is the placed position.
            const MPoint c = it.center(MSpace::kObject);
            centres.emplace_back(float(c.x), float(c.y), float(c.z));
        }
        return true;
    }
    MDagPath meshPath;
    // Reached when no pelt node was selected. Both callers have made sure by then that a mesh node
    // was.
    YMAVO_REPORT_STATUS(MDagPath::getAPathTo(meshNode, meshPath));
    for (MItMeshPolygon it(meshPath); !it.isDone(); it.next()) {
        const MPoint c = it.center(MSpace::kWorld);
        centres.emplace_back(float(c.x), float(c.y), float(c.z));
    }
    return true;
}

// Gives null for a null object and for a node of another type, so callers can chain a lookup that
// found nothing into this and test just the pointer.
YmMavoClumpToolNode* toolOf(const MObject& toolNode) {
    return toolNode.isNull() ? nullptr
                             : dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(toolNode).userNode());
}

// Makes the clump tool node evaluate again (and the fur node update) by inverting clumpEdited.
MStatus toggleClumpEdited(const MObject& toolNode) {
    MStatus status;
    // A null object fails to attach here and comes back as a failure status, which
    // recalculateClumpStrandsMembership relies on when a set has no tool node.
    MFnDependencyNode fn(toolNode, &status);
    YMAVO_REPORT_STATUS(status);
    if (!status) return status;
    MPlug edited = fn.findPlug("clumpEdited", true, &status);
    YMAVO_REPORT_STATUS(status);
    if (!status) return status;
    bool value = false;
    YMAVO_REPORT_STATUS(edited.getValue(value));
    // The value itself is not what counts, but that it differs from the last one: false becomes
    // true, and the next call turns it back to false, so two edits in a row each change the plug.
    status = edited.setValue(!value);
    YMAVO_REPORT_STATUS(status);
    return status;
}

}  // namespace

YmMavoClumpCmd::YmMavoClumpCmd() {
    setCommandString(cmdString);
}

YmMavoClumpCmd::~YmMavoClumpCmd() = default;

void* YmMavoClumpCmd::creator() {
    return new YmMavoClumpCmd;
}

// Builds the syntax from the same flag table the parser reads, which keeps what Maya accepts and
// what ParseFlags looks for in step.
MSyntax YmMavoClumpCmd::syntaxCreator() {
    MSyntax syntax;
    for (const YmMavoClumpCore::FlagSpec& flag : YmMavoClumpCore::Flags()) {
        // A flag passes on at most two argument types. Missing ones become kNoArg, so a plain
        // switch has two of them and a flag with one number has one.
        const MSyntax::MArgType a1 =
            flag.arguments.size() > 0 ? hostType(flag.arguments[0]) : MSyntax::kNoArg;
        const MSyntax::MArgType a2 =
            flag.arguments.size() > 1 ? hostType(flag.arguments[1]) : MSyntax::kNoArg;
        yMavoAddCommandFlag(syntax, flag.shortName, flag.longName, __LINE__, a1, a2);
    }
    yMavoFinishCommandSyntax(syntax);
    return syntax;
}

void YmMavoClumpCmd::printHelp() const {
    yMavoShowCommandHelp(kHelpText);
}

// Fills m_parameters and m_selection, the two members the operations work from. It fails on flags
// Maya rejects and on combinations ParseFlags rejects; a failure to read the objects is reported
// but leaves the parse successful, so an operation meets an empty selection and answers for
// itself.
MStatus YmMavoClumpCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    YmMavoClumpCore::ParseMessages messages;
    const bool parsed = YmMavoClumpCore::ParseFlags(ArgDatabaseFlags(db), m_parameters, messages);
    // The messages go out before the result is tested, because warnings can accompany a successful
    // parse as well as errors a failed one.
    for (const std::string& e : messages.errors) MGlobal::displayError(e.c_str());
    for (const std::string& w : messages.warnings) yMavoMsg << yMavoWarn << w << std::endl;
    if (!parsed) return MStatus::kFailure;
    YMAVO_REPORT_STATUS(db.getObjects(m_selection));
    return MStatus::kSuccess;
}

// Collects the fur shapes in the order of the selection. The joint operations depend on that
// order: the first node is their source side and the second their destination side.
void YmMavoClumpCmd::findFurNodes() {
    m_furNodes.clear();
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        // Entries that are no DAG objects are passed over without a message.
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeId() == YmMavoFurNode::id) m_furNodes.append(path.node());
    }
}

MStatus YmMavoClumpCmd::getClumpCurvesAndNodes() {
    m_clumpCurveGroups.clear();
    // Fills one entry per tool node, each with the clump curves that belong to it, so that later
    // loops can edit and re-evaluate one tool at a time.
    YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(m_selection, m_clumpCurveGroups);
    if (m_clumpCurveGroups.empty()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select at least one clump curves." << std::endl;
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// Parses once and gathers the targets, then leaves the work to redoIt, so that a first run and a
// redo take the same path with the same parameters.
MStatus YmMavoClumpCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MStatus::kFailure;
    }
    if (m_parameters.operation == YmMavoClumpCore::kHelp) {
        printHelp();
        return MStatus::kSuccess;
    }
    // The operations fall into two kinds. Those on clump curves stop here when none is selected;
    // the others get the list of fur nodes, which may be empty, and check for themselves what they
    // need. Many of them read m_selection directly.
    if (YmMavoClumpCore::TargetsClumpCurves(m_parameters.operation)) {
        const MStatus s = getClumpCurvesAndNodes();
        if (!s) return s;
    } else {
        findFurNodes();
    }
    return redoIt();
}

MStatus YmMavoClumpCmd::undoIt() {
    // m_pruneDone is set by pruneClumpSet after its modifier has run, and marks that
    // m_pruneModifier holds a deletion that can be taken back.
    if (m_pruneDone) return m_pruneModifier.undoIt();
    return MStatus::kSuccess;
}

MStatus YmMavoClumpCmd::redoIt() {
    using namespace YmMavoClumpCore;
    const Parameters& p = m_parameters;
    // Has to come before the switch. A redo of the pruning replays the recorded deletion; going
    // through pruneClumpSet again would queue further deletions on a modifier that already holds
    // the earlier ones.
    if (m_pruneDone) return m_pruneModifier.doIt();
    switch (p.operation) {
        case kDetectClumps:
            return detectClumps();
        case kDetectJointClumps:
            return detectClumpsJoint();
        case kExtractJointCurves:
            return extractJointCurves();
        case kBuildClumpCurves:
            return buildClumpCurves();
        case kBuildClumpGeometry:
            return buildClumpGeometry();
        case kConvertFromLegacy:
            return convertFromLegacyAttr();
        case kConvertToLegacy:
            return convertToLegacyAttr();
        case kCreateFromWireClump:
            // Called on the selection as it is; the two null pointers say that the paths of the
            // new nodes are not wanted.
            return createClumpFromCurves(p.freeze, p.radiusGiven, float(p.radius), true, nullptr, nullptr);
        case kClumpFractionOfStrands:
            return clumpFractionOfStrands(p.strandFraction, p.cvsPerCurve, p.minimumStrandLength,
                                          p.useCurveDensity, p.useCurveCount, p.freeze, p.radiusGiven,
                                          p.radius);
        case kRecoverClumpCurves:
            return recoverClumpCurves(p.clumpRegion.c_str(), nullptr, true);
        case kClumpFromDetection:
            return clumpFromDetection(p.clumpRegion.c_str());
        case kClumpPelt:
            return createClumpWithPelt(p.radiusGiven, p.radius, true);
        case kAddPeltToClump:
            return addPeltMeshToClump(p.clumpIndex);
        case kLockClumpCurves:
            return lockClumpCurves(true);
        case kUnlockClumpCurves:
            return lockClumpCurves(false);
        case kCreateClumpCurveSet:
            return createNewClumpCurveSet();
        case kSwitchToClumpCurveSet:
            return switchToCurveSet(p.setIndex);
        case kSwitchByClumpCurve:
            return switchToClumpSetWithSelectedCurve();
        case kAddCurvesToClump:
            return addSelectedCurvesToClumpSet(p.setIndex);
        case kPruneClumpCurveSet:
            return pruneClumpSet();
        case kPruneClumpCurve:
            return pruneClumpCurve();
        case kMoveCurveToSet:
            return moveCurveToSet();
        case kRebindMembership:
        case kUpdateOriginalShapes:
        case kResetClumpStrandLength:
        case kJitterClumpStrands:
        case kEditClumpsWithinRadius:
        case kSetEnabledByClumpCurves:
            // These six share one loop over the tool nodes and differ in the call they make on
            // each, so the operation itself is passed on.
            return runOnClumpCurveGroups(p.operation);
        case kResizeCurveFromStrands:
            return resizeCurvesFromStrands(p.resizeRadius, p.noScale, p.searchBindStrands, p.growOrTrim);
        case kSetEnabledClumps:
            return setEnabledClumpsByClumpSets(p.setIndex);
        case kClearEnabledClumps:
            return clearEnabledClumps();
        case kRecalculateClumpMeshMembership:
            return recalculateClumpStrandsMembership();
        case kNone:
        case kHelp:
            return MStatus::kFailure;
        default:
            return MStatus::kFailure;
    }
}

// Runs the detection on each selected groom separately and stores the clump ids on its strands
// under the given attribute name. Selected nodes without a groom are skipped, and with no usable
// node the command still succeeds.
MStatus YmMavoClumpCmd::detectClumps() {
    const YmMavoClumpCore::Parameters& p = m_parameters;
    for (unsigned f = 0; f < m_furNodes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[f]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        YMavoClump::UpdateClumpsSpectral(*fur, (unsigned long)p.clumpCount, float(p.radius), p.numNeighbours,
                                         float(p.rootTipBias), p.bisectMode, true, p.attrName.c_str());
        MDagPath path;
        YMAVO_REPORT_STATUS(MDagPath::getAPathTo(m_furNodes[f], path));
        MGlobal::displayInfo("Updated clumps on node '" + path.partialPathName() + "'.");
    }
    return MStatus::kSuccess;
}

MStatus YmMavoClumpCmd::detectClumpsJoint() {
    const YmMavoClumpCore::Parameters& p = m_parameters;
    // The length is tested before each access, so that with one node or none selected the array is
    // not read out of range. The pointers then stay null and the check below refuses the command.
    YmMavoFurNode* a = m_furNodes.length() == 2 ? YmMavoFurNode::furNode(m_furNodes[0]) : nullptr;
    YmMavoFurNode* b = m_furNodes.length() == 2 ? YmMavoFurNode::furNode(m_furNodes[1]) : nullptr;
    YMavoFur* furA = a ? a->fur(false) : nullptr;
    YMavoFur* furB = b ? b->fur(false) : nullptr;
    if (!furA || !furB) {
        MGlobal::displayError("Two fur nodes must be selected for joint clump detection.");
        return MStatus::kFailure;
    }
    // Works on both grooms together so that one clump id means the same clump on both. A false
    // return is reported as skins that do not match.
    if (!YMavoClump::ComputeClumpsJoint(*furA, *furB, (unsigned long)p.clumpCount, float(p.radius),
                                        p.numNeighbours, float(p.rootTipBias), p.bisectMode, true,
                                        p.attrName.c_str())) {
        MGlobal::displayError("Fur nodes have incompatible skin surfaces.");
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// Makes one pair of curves for each clump two grooms share, in the groups src_curves and
// dst_curves. Clump ids tie the sides together: representative k of one groom is matched with
// representative k of the other. Each curve's root is moved towards its partner's, so that the
// curves of a pair start close together.
MStatus YmMavoClumpCmd::extractJointCurves() {
    YmMavoFurNode* a = m_furNodes.length() == 2 ? YmMavoFurNode::furNode(m_furNodes[0]) : nullptr;
    YmMavoFurNode* b = m_furNodes.length() == 2 ? YmMavoFurNode::furNode(m_furNodes[1]) : nullptr;
    YMavoFur* furA = a ? a->fur(false) : nullptr;
    YMavoFur* furB = b ? b->fur(false) : nullptr;
    if (!furA || !furB) {
        MGlobal::displayError("Two fur nodes must be selected for joint clump detection.");
        return MStatus::kFailure;
    }
    const float ratio = float(m_parameters.strandLengthRatio);
    // The position in the list is the clump id, and an entry can be null for a clump without a
    // representative. The pointers lead into the groom and are not owned here.
    std::vector<const YMavoStrand*> ra =
        YMavoClump::ExtractRepresentativeStrands(*furA, ratio, false, m_parameters.attrName.c_str());
    std::vector<const YMavoStrand*> rb =
        YMavoClump::ExtractRepresentativeStrands(*furB, ratio, false, m_parameters.attrName.c_str());
    const std::size_t n = std::max(ra.size(), rb.size());
    // Pads the shorter list with nulls so that both can be read at the same index. With 5 and 7
    // representatives both become 7 long, and entries 5 and 6 of the first are null.
    ra.resize(n, nullptr);
    rb.resize(n, nullptr);
    if (n == 0) {
        MGlobal::displayError("Could not extract valid clump curves.");
        return MStatus::kFailure;
    }
    // Has to follow the padding, since the call takes one length for both arrays. Clumps that
    // still lack a strand on either side are skipped by the loop at the end.
    YMavoClump::RepairEmptyClumpCurves(rb.data(), ra.data(), n, furA->subd());
    MFnDagNode groupFn;
    MStatus s;
    // Both groups are created under the world before any curve, because makeCurve moves each curve
    // into one of them.
    const MObject src = groupFn.create("transform", "src_curves", MObject::kNullObj, &s);
    YMAVO_REPORT_STATUS(s);
    const MObject dst = groupFn.create("transform", "dst_curves", MObject::kNullObj, &s);
    YMAVO_REPORT_STATUS(s);
    // One side's curve: the representative with its root moved halfway to where the other side's
    // root lies on this skin, the move fading to nothing at the tip.
    auto makeCurve = [&](const YMavoFur& fur, const YMavoStrand& strand, const Yvec3<float>& target,
                         const MObject& group, const MString& name) {
        const std::size_t count = fur.numVerticesPerStrand();
        // A strand of fewer than two vertices has no direction, and the step below would divide by
        // zero.
        if (count < 2) return;
        const float step = 1.0f / float(count - 1);
        const Yvec3<float>* v = strand.vertices();
        // Half of the way to the target. With the root at x = 0 and the target at x = 2 the offset
        // is 1, and as the partner's curve moves by the same rule, the two roots approach each
        // other.
        const Yvec3<float> offset = (target - v[0]) * 0.5f;
        MPointArray cvs;
        for (std::size_t j = 0; j < count; ++j) {
            // The weight falls evenly from 1 at the root to 0 at the tip: for 5 vertices it is 1,
            // 0.75, 0.5, 0.25 and 0. The shift is made in the groom's own space, and the result is
            // then taken to world space.
            const Yvec3<double> w =
                YmMavoDetectClumps::FurToWorld(fur, v[j] + offset * (1.0f - float(j) * step));
            cvs.append(MPoint(w.x, w.y, w.z));
        }
        MDoubleArray knots;
        for (double k : yMavoClampedCubicKnots(count)) knots.append(k);
        MFnNurbsCurve curve;
        MStatus made;
        // Created under the world first and moved into its group further down. The knots come from
        // the same count as the control points, which a cubic curve needs in order to be accepted.
        MObject transform =
            curve.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &made);
        YMAVO_REPORT_STATUS(made);
        if (!made || transform.isNull()) return;
        MFnDependencyNode(transform).setName(name);
        // The false argument moves the transform instead of instancing it, so the curve ends up in
        // the group and not in two places.
        YMAVO_REPORT_STATUS(MFnDagNode(group).addChild(transform, MFnDagNode::kNextPos, false));
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (!ra[k] || !rb[k]) continue;
        char text[32];
        std::snprintf(text, sizeof text, "curve%u", unsigned(k));
        // The two targets are crossed on purpose: pa is where the second groom's root lies on the
        // first skin, and it steers the first groom's curve. pb does the same the other way round.
        const Yvec3<float> pa = YMavoClump::ReprojectStrandRoot(*rb[k], furA->subd());
        const Yvec3<float> pb = YMavoClump::ReprojectStrandRoot(*ra[k], furB->subd());
        makeCurve(*furA, *ra[k], pa, src, text);
        makeCurve(*furB, *rb[k], pb, dst, text);
    }
    return MStatus::kSuccess;
}

// Builds a centre curve for one clump or for all of them, in world space, and returns the paths of
// the new curves from all the selected grooms as the command's result.
MStatus YmMavoClumpCmd::buildClumpCurves() {
    MStringArray result;
    for (unsigned f = 0; f < m_furNodes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[f]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        std::vector<const YMavoStrand*> reps = YMavoClump::ExtractRepresentativeStrands(
            *fur, float(m_parameters.strandLengthRatio), false, YMavoClump::DefaultAttrName);
        // A negative index keeps the whole list. Otherwise the list shrinks to the one clump asked
        // for, or to a single null when the index is beyond the end: with 3 clumps, index 5 gives
        // {null} and the loop makes no curve.
        if (m_parameters.clumpIndex >= 0) {
            const std::size_t k = std::size_t(m_parameters.clumpIndex);
            reps = {k < reps.size() ? reps[k] : nullptr};
        }
        const std::size_t n = fur->numVerticesPerStrand();
        for (const YMavoStrand* strand : reps) {
            if (!strand || n == 0) continue;
            const Yvec3<float>* v = strand->vertices();
            // Starts as a copy of the strand's vertices, and stays so unless a segment length asks
            // for resampling.
            std::vector<Yvec3<float>> points(v, v + n);
            double length = 0.0;
            // Length of the polyline through the vertices, from which the number of resampled
            // points is worked out.
            for (std::size_t j = 1; j < n; ++j) length += double((v[j] - v[j - 1]).length());
            const std::size_t samples =
                YmMavoClumpCore::ResampledPointCount(length, m_parameters.segmentLength);
            // A count of 0 keeps the strand's own vertices as control points. Resampling also
            // needs at least two vertices to have a curve to follow.
            if (samples > 0 && n >= 2) {
                const std::vector<Yvec3<float>> cvs = YmMavoClumpCore::PhantomEndPoints(v, n);
                const std::vector<float> knots = YmMavoClumpCore::UniformKnotValues(n);
                points.assign(samples, Yvec3<float>(0, 0, 0));
                // The sampler is given the size of the extended control point array and not n,
                // because the end points may add to it. The output must already hold the number of
                // points asked for, which the assign above sees to.
                YMavoClump::SampleBSplineUniformly(points.data(), samples, cvs.data(), cvs.size(), 3,
                                                   knots.data());
            }
            MPointArray cvPoints;
            for (const Yvec3<float>& q : points) {
                const Yvec3<double> w = YmMavoDetectClumps::FurToWorld(*fur, q);
                cvPoints.append(MPoint(w.x, w.y, w.z));
            }
            MDoubleArray knots;
            // The knots follow the final number of points, which differs from n after resampling.
            // Taking them from n would give Maya a knot array that does not fit the control
            // points.
            for (double k : yMavoClampedCubicKnots(cvPoints.length())) knots.append(k);
            MFnNurbsCurve curve;
            MStatus s;
            curve.create(cvPoints, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &s);
            YMAVO_REPORT_STATUS(s);
            result.append(curve.fullPathName());
        }
    }
    setResult(result);
    return MStatus::kSuccess;
}

// Makes a surface mesh for one clump or for all clumps of each selected groom. For each clump the
// densities are evaluated first, then either a triangulated isosurface or, with radial divisions
// given, a tube of quads is built, copied to Maya's arrays and turned into a mesh in world space.
// Problems with one clump or groom do not stop the others.
MStatus YmMavoClumpCmd::buildClumpGeometry() {
    MStringArray result;
    // Remembers that a surface was refused or ran out of memory. The loop goes on with the other
    // clumps, and the command fails at the end even though their meshes were made.
    bool refused = false;
    // A tube needs a positive segment length; zero or a negative value falls back to 1.
    const float tubeSegment = m_parameters.segmentLength > 0.0 ? float(m_parameters.segmentLength) : 1.0f;
    const char* attrName = YMavoClump::DefaultAttrName;
    for (unsigned f = 0; f < m_furNodes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[f]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        YMavoClumpVolumes volumes;
        // A groom that lacks the clump attribute gets a warning and the next one is tried; this
        // does not make the command fail.
        if (!volumes.initialize(*fur, attrName, true, -1.0f)) {
            MGlobal::displayWarning(MString("Could not initialize from clump attribute: ") + attrName);
            continue;
        }
        const int clumps = int(volumes.numClumps());
        if (clumps == 0) {
            MGlobal::displayWarning(MString("Could not find any clump on attribute: ") + attrName);
            continue;
        }
        // An id at or beyond the clumps builds the last clump.
        const int last =
            m_parameters.clumpIndex < 0 ? clumps - 1 : std::min(m_parameters.clumpIndex, clumps - 1);
        // Together with last this covers three cases. With 10 clumps, index -1 runs from 0 to 9,
        // index 4 runs from 4 to 4, and index 12 runs from 9 to 9.
        const int first = std::min(std::max(m_parameters.clumpIndex, 0), last);
        const MString furName = MFnDependencyNode(m_furNodes[f]).name();
        auto toWorld = [&](const Yvec3<float>& p) {
            const Yvec3<double> w = YmMavoDetectClumps::FurToWorld(*fur, p);
            return MPoint(w.x, w.y, w.z);
        };
        for (int k = first; k <= last; ++k) {
            // Must succeed before either kind of surface is read from the volumes, since both are
            // built from the clump evaluated last. A clump without a result is warned about and
            // passed over, and does not count as refused.
            if (!volumes.evalLocalDensities(k, float(m_parameters.radius), 16777216ul, 0.25f, false)) {
                MGlobal::displayWarning(MString("Could not generate surface for clump ") + double(k));
                continue;
            }
            // The weighing above leaves the host room for its mesh; where memory runs out all the same
            // (other work took it meanwhile) the clump gets no surface and the command fails, saying so.
            try {
                MIntArray counts, uvIds;
                MFnMesh mesh;
                MStatus s;
                // Declared outside the inner block, because the new mesh is still needed for its
                // UVs and its name after the large arrays are gone.
                MObject made;
                {
                    // The points, face vertices and texture coordinates go once the host's mesh holds them:
                    // only the counts and the texture indices are wanted still, for its UVs.
                    MPointArray vertices;
                    MIntArray connects;
                    MFloatArray us, vs;
                    // Without radial divisions the isosurface is copied as triangles; with them
                    // the tube is built.
                    if (m_parameters.radialDivisions < 1) {
                        // These pointers lead to storage the volumes own: nothing is freed here,
                        // and the data is copied before the next clump is evaluated.
                        const Yvec3<float>* points = nullptr;
                        const unsigned* triangles = nullptr;
                        unsigned long numPoints = 0, numTriangles = 0;
                        volumes.getTriangulatedIsosurface(points, triangles, numPoints, numTriangles);
                        // May be null, in which case the loop below writes 0 for each u. The v
                        // coordinate is 0 throughout.
                        const double* u = volumes.computeIsosurfaceU();
                        for (unsigned long t = 0; t < numTriangles; ++t) counts.append(3);
                        for (unsigned long i = 0; i < 3 * numTriangles; ++i)
                            connects.append(int(triangles[i]));
                        // There is one UV per point in the same order, so the face corners use the
                        // same indices for both.
                        uvIds = connects;
                        for (unsigned long i = 0; i < numPoints; ++i) {
                            vertices.append(toWorld(points[i]));
                            us.append(u ? float(u[i]) : 0.0f);
                            vs.append(0.0f);
                        }
                    } else {
                        std::vector<Yvec3<float>> points;
                        std::vector<unsigned> quads, uvIndices;
                        std::vector<Yvec2<float>> uvs;
                        std::string why;
                        // The clump is refused when the call fails and gives a reason. A failure
                        // without a reason goes on with the arrays as they were left.
                        if (!volumes.computeTubularMesh(points, quads, &uvs, &uvIndices,
                                                        (unsigned long)(m_parameters.radialDivisions),
                                                        tubeSegment, &why) &&
                            !why.empty()) {
                            const std::string text =
                                "YmMavoClump: -makeTubes " + std::to_string(m_parameters.radialDivisions) +
                                ": " + why + "; no surface made for clump " + std::to_string(k) + ".";
                            MGlobal::displayError(MString(text.c_str()));
                            refused = true;
                            continue;
                        }
                        // Each host array is sized once and each of the tube's arrays let go once copied: the
                        // command never holds a growing array's old and new storage, nor the tube twice over
                        // (the weighing of the tube counts what is held here and in the host's mesh).
                        const std::size_t sides = std::size_t(m_parameters.radialDivisions);
                        // The end caps assume rings of equal size, and this checks the layout
                        // before relying on it. Each ring has one UV more than it has points, for
                        // the seam: 8 sides and 5 rings make 40 points and 45 UVs. A cap also
                        // needs at least 3 sides to be a polygon.
                        const bool capped = sides >= 3 && !quads.empty() && points.size() % sides == 0 &&
                                            uvs.size() == (points.size() / sides) * (sides + 1);
                        // Four indices make a quad. For 8 sides and 5 rings of a tube that closes
                        // around there are 32 quads, so with the caps 34 faces and 128 + 16 = 144
                        // face corners.
                        const std::size_t quadCount = quads.size() / 4, capVertices = capped ? 2 * sides : 0;
                        counts.setLength(unsigned(quadCount + (capped ? 2 : 0)));
                        for (std::size_t q = 0; q < quadCount; ++q) counts[unsigned(q)] = 4;
                        connects.setLength(unsigned(4 * quadCount + capVertices));
                        for (std::size_t i = 0; i < 4 * quadCount; ++i) connects[unsigned(i)] = int(quads[i]);
                        // Swapping with an empty vector gives the storage back at once; clear()
                        // would keep it allocated.
                        std::vector<unsigned>().swap(quads);
                        uvIds.setLength(unsigned(uvIndices.size() + capVertices));
                        for (std::size_t i = 0; i < uvIndices.size(); ++i)
                            uvIds[unsigned(i)] = int(uvIndices[i]);
                        // Read before the swap on the next line empties the array; the caps' UV
                        // indices are written from this position on.
                        const std::size_t uvTail = uvIndices.size();
                        std::vector<unsigned>().swap(uvIndices);
                        // The quads leave the two end rings open; a cap on each closes the tube, wound so
                        // that every edge meets its opposite, on the UVs of its ring.
                        if (capped) {
                            // Index of the last ring, which hides the clump bound of the same name
                            // within this block. With 40 points and 8 sides it is 4, so that
                            // ring's points start at 32.
                            const std::size_t last = points.size() / sides - 1;
                            const unsigned firstCap = unsigned(quadCount);
                            counts[firstCap] = int(sides);
                            counts[firstCap + 1] = int(sides);
                            std::size_t at = 4 * quadCount, uvAt = uvTail;
                            // The cap on the first ring runs forwards and the one on the last ring
                            // backwards, so the two face away from each other.
                            for (std::size_t sd = 0; sd < sides; ++sd) {
                                connects[unsigned(at++)] = int(sd);
                                uvIds[unsigned(uvAt++)] = int(sd);
                            }
                            // Counts from sides - 1 down to 0. The test comes before the
                            // decrement, which is what lets an unsigned counter reach 0 and stop.
                            for (std::size_t sd = sides; sd-- > 0;) {
                                connects[unsigned(at++)] = int(last * sides + sd);
                                // The UV rows are one longer than the point rings, hence sides + 1
                                // here against sides in the line above.
                                uvIds[unsigned(uvAt++)] = int(last * (sides + 1) + sd);
                            }
                        }
                        vertices.setLength(unsigned(points.size()));
                        for (std::size_t i = 0; i < points.size(); ++i)
                            vertices[unsigned(i)] = toWorld(points[i]);
                        std::vector<Yvec3<float>>().swap(points);
                        us.setLength(unsigned(uvs.size()));
                        vs.setLength(unsigned(uvs.size()));
                        for (std::size_t i = 0; i < uvs.size(); ++i) {
                            us[unsigned(i)] = uvs[i].x;
                            vs[unsigned(i)] = uvs[i].y;
                        }
                        std::vector<Yvec2<float>>().swap(uvs);
                    }
                    made = mesh.create(int(vertices.length()), int(counts.length()), vertices, counts,
                                       connects, us, vs, MObject::kNullObj, &s);
                }
                // UVs can be assigned once the mesh exists. The polygon sizes serve for both,
                // since each face corner has exactly one UV index.
                if (s && !made.isNull()) mesh.assignUVs(counts, uvIds);
                if (!s || made.isNull()) {
                    MGlobal::displayError(MString("Could not create surface mesh for clump ") + double(k));
                    continue;
                }
                MString name = furName + "_clump";
                name += double(k);
                name += "_mesh";
                // setName returns the name the node really got, which may differ from the one
                // asked for when that is taken, so the returned name goes into the result.
                result.append(MFnDependencyNode(made).setName(name));
            } catch (const std::bad_alloc&) {
                const std::string text = "YmMavoClump: memory ran out while the surface of clump " +
                                         std::to_string(k) + " was made; no surface made for it.";
                MGlobal::displayError(MString(text.c_str()));
                refused = true;
            }
        }
    }
    // Set before the status is decided, with the meshes that were made for the clumps that worked.
    setResult(result);
    return refused ? MStatus::kFailure : MStatus::kSuccess;
}

// Creates a clump tool node and a curve set node over the first selected fur node and puts the
// selected curves into a first set. The order is: measure the curves, drop the unusable ones,
// create and wire the two nodes, connect the curves to the tool, group them, and lock them. Nodes
// are changed only after each curve has been measured. The two path pointers are optional outputs,
// and null means not wanted.
MStatus YmMavoClumpCmd::createClumpFromCurves(bool freeze, bool useRadius, float radius, bool setResultName,
                                              MDagPath* toolNodePath, MDagPath* setNodePath) {
    MDagPathArray curves, furs;
    YmMavoHelpers::filterSelectionByType(m_selection, MFn::kNurbsCurve, true, curves);
    YmMavoHelpers::filterSelectionByTypeName(m_selection, "ymMavoFurNode", false, furs);
    if (furs.length() == 0 || curves.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoClump: Must provide/select a Fur node and curves" << std::endl;
        return MStatus::kFailure;
    }
    MObject furShape = furs[0].node();
    if (YmMavoFurNode* node = YmMavoFurNode::furNode(furShape)) node->fur(true);

    // Every curve measured before anything changes: a curve with no finite length (a control point that
    // is not a number) is refused with the command, as no clump can be built along it.
    std::vector<double> lengths(curves.length(), 0.0);
    // A curve that cannot be opened keeps length 0 here and is dropped by the next loop, while one
    // with a length that is not finite ends the command.
    for (unsigned i = 0; i < curves.length(); ++i) {
        MStatus s;
        MFnNurbsCurve fn(curves[i], &s);
        if (!s) continue;
        lengths[i] = fn.length(0.001);
        if (!std::isfinite(lengths[i])) {
            yMavoMsg << yMavoError << "YmMavoClump: the curve "
                     << transformOf(curves[i]).partialPathName().asChar()
                     << " has no finite length (a control point is not a finite number)" << std::endl;
            return MStatus::kFailure;
        }
    }
    // Usable curves: a length above 0 and a root no earlier kept curve has.
    MDagPathArray kept;
    std::vector<MPoint> roots;
    for (unsigned i = 0; i < curves.length(); ++i) {
        MStatus s;
        MFnNurbsCurve fn(curves[i], &s);
        // Written as a negated comparison so that anything not clearly above 0 is dropped.
        if (!s || !(lengths[i] > 0.0)) continue;
        const MPoint root = curveRoot(fn);
        // The comparison is exact in each coordinate, so roots that lie very close but differ
        // count as two. Of several curves with one root, the first selected stays.
        bool taken = false;
        for (const MPoint& r : roots)
            taken = taken || (r.x == root.x && r.y == root.y && r.z == root.z && r.w == root.w);
        if (taken) continue;
        roots.push_back(root);
        kept.append(curves[i]);
        MObject transform = transformOf(curves[i]).node();
        YMAVO_REPORT_STATUS(YmMavoHelpers::setCurvePivot(transform));
    }

    MObject noParent, toolTransform, toolShape, setTransform, setShape;
    const MString toolType = YmMavoClumpToolNode::typeName;
    YMAVO_REPORT_STATUS(Ymaya::CreateDagNode(toolType.asChar(), toolType.asChar(), noParent, &toolTransform,
                                             &toolShape, &m_dagModifier));
    // Without the tool node nothing else can be wired, so the command ends here.
    if (toolShape.isNull()) return MStatus::kFailure;
    if (toolNodePath) YMAVO_REPORT_STATUS(MDagPath::getAPathTo(toolShape, *toolNodePath));
    MFnDependencyNode toolFn(toolShape);
    YmMavoClumpToolNode* tool = dynamic_cast<YmMavoClumpToolNode*>(toolFn.userNode());
    // Set when a radius was asked for; otherwise the tool keeps the value it was made with.
    if (tool && useRadius) tool->membershipRadius = radius;

    // Clumps are applied in the order their nodes were made over the fur, whichever element they take.
    YMAVO_REPORT_STATUS(toolFn.findPlug("stackOrder", true).setInt(YmMavoClumpToolNode::nextStackOrder(furShape)));
    // The first element of furChanged nothing drives, up to one past the last.
    MFnDependencyNode furFn(furShape);
    MPlug furChanged = furFn.findPlug("furChanged", true);
    const unsigned count = furChanged.numElements();
    // Tries one index more than there are elements, which is enough to find a free one: with count
    // elements at most count can be connected. With elements 0 and 1 both driven, index 2 is new
    // and gets the connection.
    for (unsigned i = 0; i <= count; ++i) {
        MPlug element = furChanged.elementByLogicalIndex(i);
        if (element.isConnected()) continue;
        YMAVO_REPORT_STATUS(m_dagModifier.connect(toolFn.findPlug("clumpChanged", true), element));
        break;
    }

    const MString setType = YmMavoClumpCurveSet::typeName;
    YMAVO_REPORT_STATUS(Ymaya::CreateDagNode(setType.asChar(), setType.asChar(), noParent, &setTransform,
                                             &setShape, &m_dagModifier));
    if (setShape.isNull()) return MStatus::kFailure;
    if (setNodePath) YMAVO_REPORT_STATUS(MDagPath::getAPathTo(setShape, *setNodePath));
    MFnDependencyNode setFn(setShape);
    // Lets a change on the set node reach the tool node, so that editing the set's parameters
    // makes the tool evaluate again.
    YMAVO_REPORT_STATUS(m_dagModifier.connect(setFn.findPlug("clumpAttributeChanged", true),
                                              toolFn.findPlug("attrChanged", true)));
    // The nodes and the wiring between tool, fur and set are put in place before the curves are
    // attached. The curve connections queued below go with the second doIt.
    YMAVO_REPORT_STATUS(m_dagModifier.doIt());

    MPlug inputs = toolFn.findPlug("inputClumpCurve", true);
    for (unsigned i = 0; i < kept.length(); ++i) {
        const MDagPath transform = transformOf(kept[i]);
        // setCurveLengthLock works on the selection, so the curve is selected first in the same
        // command. The full path is used and quoted so that another curve of the same short name
        // is not picked. The user's selection is replaced on the way.
        const std::string select =
            "select -r " + yMavoMelQuoted(transform.fullPathName().asChar()) + "; setCurveLengthLock 0;";
        YMAVO_REPORT_STATUS(MGlobal::executeCommand(select.c_str(), false, false));
        MObject shape = kept[i].node();
        MFnDependencyNode shapeFn(shape);
        // Marks the shape as a clump wire. The attribute is added once, with a default of 1, and a
        // curve that has it from an earlier clump gets it switched on again.
        if (!shapeFn.hasAttribute("clumpWire")) {
            MFnNumericAttribute numeric;
            MStatus s;
            MObject attr = numeric.create("clumpWire", "cw", MFnNumericData::kBoolean, 1, &s);
            YMAVO_REPORT_STATUS(s);
            numeric.setHidden(true);
            numeric.setChannelBox(false);
            // A modifier of its own, run at once, so the attribute exists before the shape is used
            // further.
            MDagModifier own;
            YMAVO_REPORT_STATUS(own.addAttribute(shape, attr));
            YMAVO_REPORT_STATUS(own.doIt());
        } else {
            YMAVO_REPORT_STATUS(shapeFn.findPlug("clumpWire", true).setValue(true));
        }
        // Curve i drives element i of the tool's input. The elements are free because the tool
        // node was made just above.
        YMAVO_REPORT_STATUS(m_dagModifier.connect(
            shapeFn.findPlug("worldSpace", true).elementByLogicalIndex(0), inputs.elementByLogicalIndex(i)));
        YMAVO_REPORT_STATUS(YmMavoClumpHelpers::addSetDynamicAttrToClumpCurve(shape, MObject::kNullObj));
    }
    // The new set moves the curves' transforms into its group, which leaves the kept paths naming the old
    // parents: the transforms are held as nodes.
    std::vector<MObject> keptTransforms;
    for (unsigned i = 0; i < kept.length(); ++i) keptTransforms.push_back(transformOf(kept[i]).node());
    YmMavoClumpHelpers::createNewSet(toolShape, setShape, kept, -1, false);
    // Comes after the grouping because Maya does not let a locked node be moved to another parent.
    for (const MObject& transform : keptTransforms) YMAVO_REPORT_STATUS(MFnDependencyNode(transform).setLocked(true));
    // Gives the set node's four ramps their starting points before the tool evaluates with them.
    for (const MObject* ramp : {&YmMavoClumpCurveSet::ia_clumpWeight, &YmMavoClumpCurveSet::ia_clumpWeight2,
                                &YmMavoClumpCurveSet::ia_splineWeight, &YmMavoClumpCurveSet::ia_opacity})
        YMAVO_REPORT_STATUS(YmMavoClumpHelpers::initializeRampAttribute(setShape, *ramp));
    // Carries out the curve connections queued in the loop. The earlier doIt ran before they
    // existed.
    YMAVO_REPORT_STATUS(m_dagModifier.doIt());
    // createClumpWithPelt runs this operation as a command and passes this name on as its own
    // result.
    if (setResultName) setResult(toolFn.name());
    if (freeze) YMAVO_REPORT_STATUS(toolFn.findPlug("freezeAllSets", true).setValue(false));
    return MStatus::kSuccess;
}

// Makes curves from part of the groom with the ymMavoCurves command and then clumps the groom with
// them. As that command does not hand the curves over, they are found by comparing the curves in
// the scene before and after it. The new selection of fur and curves is then passed to
// createClumpFromCurves.
MStatus YmMavoClumpCmd::clumpFractionOfStrands(double fraction, int cvsPerCurve, double minimumStrandLength,
                                               bool useCurveDensity, bool useCurveCount, bool freeze,
                                               bool useRadius, double radius) {
    MString furTransform;
    if (m_furNodes.length() > 0) {
        MFnDagNode shape(m_furNodes[0]);
        // The command below is given the transform above the fur shape. A shape with no parent
        // leaves the name empty and is refused with the same message as no selection.
        if (shape.parentCount() > 0) furTransform = MFnDagNode(shape.parent(0)).name();
    }
    if (furTransform.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoClump: Must provide/select a Fur node and curves" << std::endl;
        return MStatus::kFailure;
    }
    // The curve count of ymMavoCurves -ccc is a whole number of curves: the fraction of the strands.
    MString mode;
    // Density is asked first, so it wins when both switches are set. With neither, the fraction is
    // passed on as it is with -ccr.
    if (useCurveDensity) {
        mode = "-ccd ";
        mode += fraction;
    } else if (useCurveCount) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[0]);
        YMavoFur* fur = node ? node->fur(true) : nullptr;
        const double strands = fur ? double(fur->numStrands()) : 0.0;
        mode = "-ccc ";
        // A fraction of 0.1 on 2000 strands asks for 200 curves. On 3 strands it would round to 0,
        // and the lower limit makes it 1.
        mode += int(std::max(1.0, std::round(fraction * strands)));
    } else {
        mode = "-ccr ";
        mode += fraction;
    }
    // With a fraction of 0.1, a minimum length of 2 and 8 control points this gives ymMavoCurves
    // -ccr 0.1 -msl 2 -ncv 8, followed by the quoted name of the transform.
    MString command = MString("ymMavoCurves ") + mode + " -msl ";
    command += minimumStrandLength;
    command += " -ncv ";
    command += cvsPerCurve;
    command += MString(" ") + yMavoMelQuoted(furTransform.asChar()).c_str() + ";";
    // The new curves are the ones that were not there before: a group left by an earlier run (empty
    // once its curves went into a clump set) keeps the "_group" name, so that names alone would
    // find the old group and none of the new curves.
    std::set<std::string> before;
    // Full paths are kept, as curves under different parents can share a short name. This has to
    // run before the command that makes the new curves.
    for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next())
        before.insert(it.fullPathName().asChar());
    // The curves come from the three values typed for them: when none come, the error names them.
    const auto noCurves = [&] {
        std::ostringstream text;
        text << "YmMavoClump: no clump curves made from -clumpFractionOfStrands " << fraction
             << ", -minimumStrandLength " << minimumStrandLength << " and -numCvsOnCurves " << cvsPerCurve
             << ".";
        MGlobal::displayError(MString(text.str().c_str()));
        return MStatus::kFailure;
    };
    if (!MGlobal::executeCommand(command, false, false)) return noCurves();

    MSelectionList selection;
    // The fur goes in first and accounts for one entry, which the length test below counts on.
    YMAVO_REPORT_STATUS(selection.add(furTransform));
    for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next()) {
        if (before.count(it.fullPathName().asChar())) continue;
        MDagPath path;
        if (it.getPath(path)) YMAVO_REPORT_STATUS(selection.add(path));
    }
    // One entry means the fur alone: the command ran but no new curve appeared.
    if (selection.length() < 2) return noCurves();
    // Replaces the user's selection for this command object, because createClumpFromCurves takes
    // both the fur and the curves from m_selection.
    m_selection = selection;
    return createClumpFromCurves(freeze, useRadius, float(radius), true, nullptr, nullptr)
               ? MStatus::kSuccess
               : MStatus::kFailure;
}

// Makes a cubic curve for each strand and unlocks its length. Names and shapes are appended
// together, so the same index names the same curve. The curves array is cleared first while names
// is added to. The status returned is that of the last curve created.
MStatus YmMavoClumpCmd::createNurbsCurvesFromStrands(const std::vector<YMavoStrand*>& strands,
                                                     MStringArray& names, MObjectArray& curves) {
    curves.clear();
    MStatus last;
    for (const YMavoStrand* strand : strands) {
        MObject transform, shape;
        last = YmMavoHelpers::createNurbsCurveFromStrand(*strand, "", transform, shape, 3, 0);
        YMAVO_REPORT_STATUS(last);
        MStatus s;
        MFnNurbsCurve fn(shape, &s);
        // Curves that could not be opened or are shorter than 0.01 are not handed to the caller,
        // since a clump needs a length to run along.
        if (!s || fn.length(0.001) < 0.01) continue;
        curves.append(shape);
        // The length lock command reads the selection, so the curve is selected first in the same
        // MEL string.
        const std::string select = "select -r " +
                                   yMavoMelQuoted(MFnDependencyNode(transform).name().asChar()) +
                                   "; setCurveLengthLock 0;";
        YMAVO_REPORT_STATUS(MGlobal::executeCommand(select.c_str(), false, false));
        names.append(MFnDependencyNode(shape).name());
        YMAVO_REPORT_STATUS(YmMavoHelpers::setCurvePivot(transform));
    }
    return last;
}

// Builds a clump whose centre curves grow from the faces of a pelt. For each face centre the
// nearest strand is copied to a curve, and the curves and the fur are then selected and given to
// the command's own -cfw operation.
MStatus YmMavoClumpCmd::createClumpWithPelt(bool useRadius, double radius, bool setResultName) {
    MObject peltNode, meshNode, furShape;
    // The last selected node of each kind is the one used. A pelt node goes before a plain mesh
    // when both are selected, as peltCentres asks for it first.
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        MFnDependencyNode fn(path.node());
        if (fn.typeName() == "ymPelt")
            peltNode = path.node();
        else if (fn.typeName() == "mesh")
            meshNode = path.node();
        else if (fn.typeId() == YmMavoFurNode::id)
            furShape = path.node();
    }
    if (furShape.isNull()) {
        yMavoMsg << yMavoWarn << " YmMavoCmd: please select a fur ndoe !" << std::endl;
        return MStatus::kFailure;
    }
    if (peltNode.isNull() && meshNode.isNull()) {
        yMavoMsg << yMavoWarn << " YmMavoCmd: please select a pelt node or a pelt mesh ndoe !" << std::endl;
        return MStatus::kFailure;
    }
    std::vector<Yvec3<float>> centres;
    if (!peltCentres(peltNode, meshNode, centres)) {
        yMavoMsg << yMavoError << " YmMavoCmd: pelt mesh has no valid points!" << std::endl;
        return MStatus::kFailure;
    }
    YmMavoFurNode* node = YmMavoFurNode::furNode(furShape);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MStatus::kFailure;
    std::vector<YMavoStrand*> strands;
    for (const Yvec3<float>& c : centres) {
        YMavoStrand* strand = nullptr;
        // Two face centres can find the same strand, which gives two equal curves. The doubles do
        // no harm to the clump, as createClumpFromCurves keeps one curve for each root.
        if (fur->nearestStrandWorld(c, strand, YMavoSelectMode(1)) && strand) strands.push_back(strand);
    }
    MStringArray names;
    MObjectArray curves;
    createNurbsCurvesFromStrands(strands, names, curves);

    // The selection is replaced by the new curves and the fur, which is just what the nested -cfw
    // looks for. It is one MEL string, so nothing can change the selection between the two
    // commands.
    std::string command = "select -r";
    for (unsigned i = 0; i < names.length(); ++i) command += " " + yMavoMelQuoted(names[i].asChar());
    command += " " + yMavoMelQuoted(MFnDependencyNode(furShape).name().asChar());
    command += useRadius ? "; ymMavoClump -cfw -wcr " + YmMavoClumpCore::FixedSixDecimals(radius)
                         : "; ymMavoClump -cfw";
    MString result;
    // Runs the nested command at once and catches its result, the name of the new tool node, so
    // that it can be returned as this command's result.
    const MStatus s = MGlobal::executeCommand(command.c_str(), result, false, false);
    if (setResultName) setResult(result);
    return s;
}

namespace {
// Whether `setId`, typed with `flag`, names a set (a set group) of the clump curve set node, said by the flag
// with what the command leaves undone (`outcome`) when it does not: curves given to a set that is not there
// would be made and left outside every set, and a set that is not there has no clump to show.
bool setIdNamesASet(const char* flag, const MObject& setNode, int setId,
                    const char* outcome = "nothing is added") {
    MObject group;
    if (setId >= 0 && YmMavoClumpHelpers::getSetGroupNodeById(setNode, setId, group) && !group.isNull())
        return true;
    yMavoMsg << yMavoError << "YmMavoClump: " << flag << " " << setId
             << " names no set of the clump curve set node " << MFnDependencyNode(setNode).name().asChar()
             << "; " << outcome << "." << std::endl;
    return false;
}
}  // namespace

// Moves existing curves into a set and connects them to the tool node that uses the set. The first
// id names the set the curves go to; further ids name sets that are updated along with it. The
// caller gives curves that no clump uses yet. Curves that do not qualify are skipped one by one
// and the rest are still added.
MStatus YmMavoClumpCmd::addCurvesToClump(const MDagPathArray& curves, const MObject& setNode,
                                         const std::vector<int>& setIds) {
    // Guards the front() calls below, which an empty list does not allow.
    if (setIds.empty()) return MStatus::kSuccess;
    MObject group;
    if (!YmMavoClumpHelpers::getSetGroupNodeById(setNode, setIds.front(), group) || group.isNull())
        return MStatus::kFailure;
    MObject toolNode;
    MStatus last = YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    YmMavoClumpToolNode* tool = toolOf(toolNode);
    // The tool decides which roots are allowed and does the update, so without it nothing is
    // touched.
    if (!tool) return MStatus::kFailure;
    MFnDagNode groupFn(group);
    bool added = false;
    for (unsigned i = 0; i < curves.length(); ++i) {
        MStatus s;
        MFnNurbsCurve fn(curves[i], &s);
        // Curves shorter than 0.1 are left out, and so are those with fewer than 4 control points,
        // the least a cubic curve has.
        if (!s || fn.length(0.001) < 0.1 || fn.numCVs() < 4) continue;
        const MPoint root = curveRoot(fn);
        try {
            // Signals a root that cannot take a clump by throwing. The reason is printed and the
            // next curve is tried, before anything of this curve has been changed.
            tool->newClumpAllowed(Yvec3<float>(float(root.x), float(root.y), float(root.z)));
        } catch (const YmMavoClumpException& e) {
            e.print_error();
            continue;
        }
        // The path no longer leads to the curve once its transform moves: keep the nodes.
        MObject transform = transformOf(curves[i]).node();
        const MObject shape = curves[i].node();
        added = true;
        // Moves the transform under the set's group; false means moved and not instanced.
        last = groupFn.addChild(transform, MFnDagNode::kNextPos, false);
        YMAVO_REPORT_STATUS(last);
        last = YmMavoClumpHelpers::addClumpCurveToSet(shape, setNode, setIds.front());
        YMAVO_REPORT_STATUS(last);
        MPlug element;
        last =
            YmMavoHelpers::findValidPlugElement(toolNode, YmMavoClumpToolNode::ia_inputClumpCurve, element);
        YMAVO_REPORT_STATUS(last);
        // Runs within the loop and not once at the end: the next curve's search for a free input
        // element has to see this connection, or it would be given the same element again.
        MDagModifier modifier;
        YMAVO_REPORT_STATUS(modifier.connect(
            MFnDependencyNode(shape).findPlug("worldSpace", true).elementByLogicalIndex(0), element));
        last = modifier.doIt();
        YMAVO_REPORT_STATUS(last);
        YMAVO_REPORT_STATUS(YmMavoHelpers::setCurvePivot(transform));
    }
    // Members move to the new clumps with no undo step of their own: an undo of an earlier tool step that
    // puts back the groom from before has the stack clump again from the records, as after a change of
    // the groom's strands.
    if (added) ++tool->strandChanges;
    // Called after all the curves are connected, so the memberships are worked out with the new
    // clumps together. The colours are refreshed last, because they show the memberships.
    YMAVO_REPORT_STATUS(tool->updateClumpSet(setIds));
    last = tool->updateActiveClumpColors();
    return last;
}

// Adds clumps to an existing set, one for each distinct strand found under the face centres of a
// pelt. The selection has to hold a pelt node or mesh and a set group; the group leads to the set
// node, and from there to the fur.
MStatus YmMavoClumpCmd::addPeltMeshToClump(int setIndex) {
    // The typed index goes first, because addCurvesToClump puts the curves into the set named by
    // the front entry. The ids of selected groups with another number are appended and are updated
    // only.
    std::vector<int> setIds = {setIndex};
    MObject peltNode, meshNode, setNode;
    bool haveGroup = false;
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        MObject groupSet;
        int groupId = -1;
        if (setGroupOf(path, groupSet, groupId)) {
            // The first selected group decides which set node is used; later ones add just their
            // ids.
            if (setNode.isNull()) setNode = groupSet;
            haveGroup = true;
            if (groupId != setIndex) setIds.push_back(groupId);
            continue;
        }
        path.extendToShape();
        MFnDependencyNode fn(path.node());
        if (fn.typeName() == "ymPelt")
            peltNode = path.node();
        else if (fn.typeName() == "mesh")
            meshNode = path.node();
    }
    if (peltNode.isNull() && meshNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a pelt node or pelt mesh" << std::endl;
        return MStatus::kFailure;
    }
    if (setNode.isNull() || !haveGroup) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a valid clump set group node" << std::endl;
        return MStatus::kFailure;
    }
    // Checked before any strand is turned into a curve, so that a wrong id leaves no loose curves
    // in the scene.
    if (!setIdNamesASet("-addPeltToClump", setNode, setIndex)) return MStatus::kFailure;
    std::vector<Yvec3<float>> centres;
    if (!peltCentres(peltNode, meshNode, centres)) {
        yMavoMsg << yMavoWarn << " YmMavoClump: pelt mesh has no valid points!" << std::endl;
        return MStatus::kFailure;
    }
    MObject fur;
    YmMavoClumpHelpers::findFurBySelectedSetNode(setNode, fur);
    YmMavoFurNode* node = fur.isNull() ? nullptr : YmMavoFurNode::furNode(fur);
    YMavoFur* groom = node ? node->fur(true) : nullptr;
    if (!groom) {
        yMavoMsg << yMavoWarn << " YmMavoClump: didn't find fur by set node!" << std::endl;
        return MStatus::kFailure;
    }
    std::vector<YMavoStrand*> used;
    for (const Yvec3<float>& c : centres) {
        YMavoStrand* strand = nullptr;
        // Looks among the enabled strands, so strands that are switched off do not become centres
        // of clumps.
        if (!groom->nearestStrandWorld(c, strand, YMavoSelectEnabledStrands) || !strand) continue;
        if (strand->length() < 0.001f) continue;
        bool near = false;
        // Neighbouring face centres often find the same strand. Roots closer than 0.0001 count as
        // one, and the first strand found is kept. Each new strand is compared with those kept so
        // far.
        for (const YMavoStrand* u : used)
            near = near || (u->vertices()[0] - strand->vertices()[0]).length() < 0.0001f;
        if (!near) used.push_back(strand);
    }
    MStringArray names;
    MObjectArray curves;
    createNurbsCurvesFromStrands(used, names, curves);
    MDagPathArray paths;
    // The helper returns nodes while addCurvesToClump takes paths, so each shape is looked up in
    // the DAG. One without a path is left out.
    for (unsigned i = 0; i < curves.length(); ++i) {
        MDagPath path;
        if (MDagPath::getAPathTo(curves[i], path)) paths.append(path);
    }
    addCurvesToClump(paths, setNode, setIds);
    return MStatus::kSuccess;
}

// Returns the first curve set node in the selection, picked through its transform or directly, or
// a null object when there is none. The callers turn the null object into their own message.
MObject YmMavoClumpCmd::selectedSetNode() const {
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeId() == YmMavoClumpCurveSet::id) return path.node();
    }
    return MObject();
}

// Locks or unlocks the curves of all sets of the selected set node. The curves are found through
// the graph: element i of setIDs drives the set attribute of each curve in set i.
MStatus YmMavoClumpCmd::lockClumpCurves(bool lock) {
    const MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a YmMavoClumpCurveSet node" << std::endl;
        return MStatus::kFailure;
    }
    MFnDependencyNode setFn(setNode);
    const MPlug ids = setFn.findPlug("setIDs", true);
    unsigned count = 0;
    const unsigned elements = ids.numElements();
    for (unsigned i = 0; i < elements; ++i) {
        MPlugArray destinations;
        // Asks for outgoing connections. The set groups listen to the same plugs as the curves,
        // which is why the loop below filters by node type.
        ids.elementByLogicalIndex(i).connectedTo(destinations, false, true);
        for (unsigned d = 0; d < destinations.length(); ++d) {
            const MObject target = destinations[d].node();
            if (MFnDependencyNode(target).typeName() != "nurbsCurve") continue;
            MFnDagNode curve(target);
            if (curve.parentCount() == 0) continue;
            // The lock sits on the transform above the curve, the same node createClumpFromCurves
            // locks.
            YMAVO_REPORT_STATUS(MFnDependencyNode(curve.parent(0)).setLocked(lock));
            ++count;
        }
    }
    yMavoMsg << yMavoWarn << " YmMavoClump: " << count << " number of clump curves under "
             << setFn.name().asChar() << " have been " << (lock ? "locked" : "unlocked") << std::endl;
    return MStatus::kSuccess;
}

// Makes a new set out of the selected clump curves, separately for each tool node they belong to,
// since a set lives on the set node of its own tool. A tool without a set node is skipped.
MStatus YmMavoClumpCmd::createNewClumpCurveSet() {
    for (const auto& [toolNode, curves] : m_clumpCurveGroups) {
        MObject setNode;
        YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(toolNode, setNode);
        if (setNode.isNull()) continue;
        YmMavoClumpHelpers::createNewSet(toolNode, setNode, curves, -1, false);
    }
    return MStatus::kSuccess;
}

// Makes another set the active one by copying its stored parameters to the set node and then
// changing activeIds. The tool is told to skip the clumping this sets off. Both callers, by typed
// id and by selected curve, end here, so the id is checked here too.
MStatus YmMavoClumpCmd::switchToCurveSet(MObject& setNode, const int& setId) {
    MObject toolNode;
    YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    YmMavoClumpToolNode* tool = toolOf(toolNode);
    // Refused before anything changes, while the tool still has to catch up with a changed groom.
    if (tool && tool->clumpNeedToEvaluate()) {
        yMavoMsg << yMavoError << " YmMavoClump: fur density or number of cvs per strand has been changed  "
                 << ", please retrigger the clump before swiching to other set. " << std::endl;
        return MStatus::kFailure;
    }
    // The set node stores each set's parameters as its tool node evaluates, which the viewport's redraw
    // after every command brings about; a script's commands run with no redraw between them, so the tool
    // node is evaluated here, as the redraw would, before the stored parameters are read.
    const auto evaluate = [&toolNode] {
        if (toolNode.isNull()) return;
        bool changed = false;
        // Reading the plug is what makes Maya evaluate the tool node. The value read is of no
        // interest.
        MFnDependencyNode(toolNode).findPlug("clumpChanged", true).getValue(changed);
    };
    evaluate();
    MFnDependencyNode setFn(setNode);
    int active = -1;
    YMAVO_REPORT_STATUS(setFn.findPlug("activeIds", true).getValue(active));
    // Nothing to copy when the set is active already. This is tested before the range of the id.
    if (setId == active) return MStatus::kSuccess;
    const MPlug attributes = setFn.findPlug("clumpAttributes", true);
    // An id equal to the element count names no set: refused with the ids beyond it.
    if (setId < 0 || unsigned(setId) >= attributes.numElements()) {
        yMavoMsg << yMavoWarn << " in valid curve set id ! " << std::endl;
        return MStatus::kFailure;
    }
    MObject data;
    // Fetches the parameters stored for the wanted set. This has to follow the evaluation above,
    // or they could be older than the last edit.
    MStatus last = attributes.elementByLogicalIndex(unsigned(setId)).getValue(data);
    YMAVO_REPORT_STATUS(last);
    if (!last || data.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: set " << setId << " of the clump curve set node "
                 << setFn.name().asChar() << " holds no stored parameters; the active set stays " << active
                 << "." << std::endl;
        return MStatus::kFailure;
    }
    if (!data.isNull() && MFnDependencyNode(setNode).userNode()) {
        MFnPluginData pluginData(data);
        // Data of another type leaves everything as it is, including the active id.
        if (YmMavoClumpAttribute* value = dynamic_cast<YmMavoClumpAttribute*>(pluginData.data())) {
            // The parameters are copied while the old id is still active, and the id follows, so
            // that it changes when the matching values are in place.
            YmMavoClumpHelpers::updateSetAttributeByClumpData(setNode, value);
            last = setFn.findPlug("activeIds", true).setValue(setId);
            YMAVO_REPORT_STATUS(last);
            if (tool) {
                // Has to be set before the evaluate() below, which is the evaluation it is meant
                // for.
                tool->skipNextClumping = true;
                tool->updateFreezing();
                last = tool->updateActiveClumpColors();
                // The evaluation the copied parameters bring about is the one the mark skips, here and
                // not at the next one a script's edit of the set brings about with nothing evaluated
                // between, which would then move nothing.
                evaluate();
            }
        }
    }
    return last;
}

MStatus YmMavoClumpCmd::switchToCurveSet(const int& setId) {
    MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select one YmMavoClumpCurveSet node" << std::endl;
        return MStatus::kFailure;
    }
    // The typed id is refused by its flag: the set node keeps one entry of parameters for each of its sets.
    const unsigned sets = MFnDependencyNode(setNode).findPlug("clumpAttributes", true).numElements();
    // With 3 sets the valid ids are 0 to 2, so 3 is refused and the message says so. The negative
    // test comes first, because a negative id turned unsigned would be a huge number.
    if (setId < 0 || unsigned(setId) >= sets) {
        yMavoMsg << yMavoError << "YmMavoClump: -switchToClumpCurveSet " << setId
                 << " names no set of the clump curve set node " << MFnDependencyNode(setNode).name().asChar()
                 << ", which has " << sets << " (ids 0 to " << int(sets) - 1 << ")." << std::endl;
        return MStatus::kFailure;
    }
    return switchToCurveSet(setNode, setId);
}

// Finds the set from a selected curve: the curve's own attribute gives the id, and the way from
// curve to tool node to set node gives the node it counts on.
MStatus YmMavoClumpCmd::switchToClumpSetWithSelectedCurve() {
    MDagPath curve;
    bool found = false;
    // Stops at the first curve; further ones in the selection are not looked at.
    for (unsigned i = 0; i < m_selection.length() && !found; ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeName() == "nurbsCurve") {
            curve = path;
            found = true;
        }
    }
    int id = -1;
    if (found) {
        MFnDependencyNode fn(curve.node());
        if (fn.hasAttribute(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute))
            YMAVO_REPORT_STATUS(
                fn.findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true).getValue(id));
    }
    // An id of -1 stands for a curve that belongs to no set, whether the attribute is missing or
    // says so.
    if (!found || id == -1) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a clump curve." << std::endl;
        return MStatus::kFailure;
    }
    MObject toolNode, setNode;
    YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(curve.node(), toolNode);
    // The second lookup starts from what the first one found. If either leads nowhere, the set
    // node stays null and is refused below.
    YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(toolNode, setNode);
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a clump curve." << std::endl;
        return MStatus::kFailure;
    }
    return switchToCurveSet(setNode, id);
}

// Adds the selected free curves to the set with the typed id. A set group has to be selected as
// well, since it tells which set node the id belongs to.
MStatus YmMavoClumpCmd::addSelectedCurvesToClumpSet(int setIndex) {
    std::vector<int> setIds = {setIndex};
    MDagPathArray curves;
    MObject setNode;
    bool haveGroup = false;
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        MObject groupSet;
        int groupId = -1;
        if (setGroupOf(path, groupSet, groupId)) {
            // The last selected group decides the set node. The ids of the groups that differ from
            // the typed one are kept so that those sets are updated too.
            setNode = groupSet;
            haveGroup = true;
            if (groupId != setIndex) setIds.push_back(groupId);
            continue;
        }
        path.extendToShape();
        MFnDependencyNode fn(path.node());
        if (fn.typeName() != "nurbsCurve") continue;
        // A curve whose world-space output already drives something is taken as being in use and
        // is not added a second time.
        if (fn.findPlug("worldSpace", true).elementByLogicalIndex(0).isConnected()) continue;
        curves.append(path);
    }
    if (curves.length() == 0 || !haveGroup || setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump : please select a bunch of clump curves and a right set group"
                 << std::endl;
        return MStatus::kFailure;
    }
    // An index of -1 succeeds without adding anything, but only once the selection has been found
    // valid.
    if (setIndex == -1) return MStatus::kSuccess;
    if (!setIdNamesASet("-addCurvesToClump", setNode, setIndex)) return MStatus::kFailure;
    MDagPathArray usable;
    // Lets the helper sort out the curves that can be used before any of them is moved.
    YmMavoHelpers::checkNurbsCurves(curves, usable);
    addCurvesToClump(usable, setNode, setIds);
    return MStatus::kSuccess;
}

// Deletes the set groups that hold no curves. The set groups are the transforms beside the set
// shape under its parent, and a group counts as used when some child of it has a curve shape. The
// deletion is recorded in m_pruneModifier so that undoIt and redoIt can replay it.
MStatus YmMavoClumpCmd::pruneClumpSet() {
    const MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a ymMavoClumpCurveSet node" << std::endl;
        return MStatus::kFailure;
    }
    MFnDagNode shape(setNode);
    if (shape.parentCount() == 0) return MStatus::kSuccess;
    MFnDagNode transform(shape.parent(0));
    bool any = false;
    for (unsigned i = 0; i < transform.childCount(); ++i) {
        const MObject group = transform.child(i);
        MFnDagNode groupFn(group);
        // The set node's own shape is a child of the same transform and is passed over here.
        if (groupFn.typeName() != "transform") continue;
        // A group holding a clump curve (a transform over a curve shape) is in use, however many
        // curves it holds.
        bool holdsCurve = false;
        for (unsigned c = 0; c < groupFn.childCount() && !holdsCurve; ++c) {
            MFnDagNode child(groupFn.child(c));
            for (unsigned k = 0; k < child.childCount() && !holdsCurve; ++k)
                holdsCurve = child.child(k).hasFn(MFn::kNurbsCurve);
        }
        if (holdsCurve) continue;
        yMavoMsg << yMavoWarn << " YmMavoClump: remove empty clump set group: " << groupFn.name().asChar()
                 << std::endl;
        // The deletion is only queued. The groups stay in place until the loop is over, so the
        // child indices it counts through do not shift.
        YMAVO_REPORT_STATUS(m_pruneModifier.deleteNode(group));
        any = true;
    }
    // With nothing to remove, m_pruneDone stays false and there is no modifier to undo.
    if (!any) return MStatus::kSuccess;
    const MStatus s = m_pruneModifier.doIt();
    YMAVO_REPORT_STATUS(s);
    // From now on undoIt and redoIt go through the modifier. After a failed run the flag stays
    // false.
    m_pruneDone = bool(s);
    return s;
}

// Deletes the clump curves that no strand is bound to. The selected set node leads to the tool
// node, which knows its connected curves and counts the strands of each.
MStatus YmMavoClumpCmd::pruneClumpCurve() {
    const MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a ymMavoClumpCurveSet node" << std::endl;
        return MStatus::kFailure;
    }
    MObject toolNode;
    YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    YmMavoClumpToolNode* tool = toolOf(toolNode);
    // A set node that no tool uses has no bound curves to judge, so there is nothing to do.
    if (!tool) return MStatus::kSuccess;
    MDagPathArray connected, empty;
    tool->getConnectedClumpCurves(connected);
    for (unsigned i = 0; i < connected.length(); ++i)
        if (tool->numberOfBoundStrandsForCurve(connected[i]) < 1) empty.append(connected[i]);
    if (empty.length() == 0) return MStatus::kSuccess;
    // The tool lets go of the clumps while their curves still exist, as it is given the curves'
    // paths. Deleting the nodes first would leave those paths pointing at nothing.
    YMAVO_REPORT_STATUS(tool->deleteClump(empty, 1.0, true));
    MDagModifier modifier;
    for (unsigned i = 0; i < empty.length(); ++i) {
        const MObject transform = transformOf(empty[i]).node();
        // Clump curves are kept locked, and Maya refuses to delete a locked node.
        YMAVO_REPORT_STATUS(MFnDependencyNode(transform).setLocked(false));
        YMAVO_REPORT_STATUS(modifier.deleteNode(transform));
        yMavoMsg << yMavoWarn
                 << " YmMavoClump: remove empty clump curve: " << empty[i].partialPathName().asChar()
                 << std::endl;
    }
    // Deletes the curves together after the loop, so the paths used in its messages are still
    // valid there.
    YMAVO_REPORT_STATUS(modifier.doIt());
    return MStatus::kSuccess;
}

// Moves the selected curves to the selected set group. Two things change for a curve: the setIDs
// element that drives its set attribute, and the group its transform lies under. The curve stays
// connected to its tool node.
MStatus YmMavoClumpCmd::moveCurveToSet() {
    std::vector<MObject> curves;
    MObject setNode, group;
    int target = -1;
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        MObject groupSet;
        int groupId = -1;
        if (setGroupOf(path, groupSet, groupId)) {
            // With several groups selected, the last one is the target.
            setNode = groupSet;
            target = groupId;
            group = path.node();
            continue;
        }
        // Shape nodes are kept instead of paths, because a path would go stale when the transform
        // moves to another group.
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeName() == "nurbsCurve") curves.push_back(path.node());
    }
    if (curves.empty() || group.isNull() || setNode.isNull() || target == -1) {
        yMavoMsg << yMavoError << "YmMavoClump : please select a bunch of clump curves and a right set group"
                 << std::endl;
        return MStatus::kFailure;
    }
    MFnDependencyNode setFn(setNode);
    int active = -1;
    YMAVO_REPORT_STATUS(setFn.findPlug("activeIds", true).getValue(active));
    // A warning and no refusal: the move is made, but the tool shows the active set.
    if (target != active)
        yMavoMsg << yMavoWarn << "YmMavoClump : move curves to Non-Active set " << target
                 << ", you won't see immediate results" << std::endl;
    const MPlug targetElement = setFn.findPlug("setIDs", true).elementByLogicalIndex(unsigned(target));
    const MString groupName = MFnDependencyNode(group).name();
    for (const MObject& shape : curves) {
        MFnDagNode shapeFn(shape);
        if (shapeFn.parentCount() == 0) continue;
        const MObject transform = shapeFn.parent(0);
        // The transform was locked when its curve became a clump curve, and a locked node cannot
        // be moved to another parent.
        YMAVO_REPORT_STATUS(MFnDependencyNode(transform).setLocked(false));
        if (shapeFn.hasAttribute(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute)) {
            const MPlug setId = shapeFn.findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true);
            MPlugArray sources;
            if (setId.connectedTo(sources, true, false) && sources.length() > 0) {
                int from = -1;
                // The plug that drives the attribute holds the id of the set the curve is in now.
                YMAVO_REPORT_STATUS(sources[0].getValue(from));
                if (from == target) continue;
                // The old connection is removed and carried out before the new one is made, as a
                // plug takes one incoming connection at a time.
                MDagModifier modifier;
                YMAVO_REPORT_STATUS(modifier.disconnect(sources[0], setId));
                YMAVO_REPORT_STATUS(modifier.doIt());
                MDagModifier connect;
                YMAVO_REPORT_STATUS(connect.connect(targetElement, setId));
                YMAVO_REPORT_STATUS(connect.doIt());
            }
        }
        // The parent command moves the selected nodes under the one selected last, so the curve is
        // named first and the group second.
        const std::string parent = "select -r " +
                                   yMavoMelQuoted(MFnDependencyNode(transform).name().asChar()) + " " +
                                   yMavoMelQuoted(groupName.asChar()) + "; parent ";
        YMAVO_REPORT_STATUS(MGlobal::executeCommand(parent.c_str(), false, false));
        // Locked again once it lies in its new group, like the other clump curves.
        YMAVO_REPORT_STATUS(MFnDependencyNode(transform).setLocked(true));
    }
    MObject toolNode;
    YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    // The colours follow the sets, so they are refreshed after the last curve has moved.
    if (YmMavoClumpToolNode* tool = toolOf(toolNode)) YMAVO_REPORT_STATUS(tool->updateActiveClumpColors());
    return MStatus::kSuccess;
}

// Carries out one operation on each group of selected clump curves, a group being the curves of
// one tool node. After the edit the tool is made to evaluate again, which brings the change to the
// fur.
MStatus YmMavoClumpCmd::runOnClumpCurveGroups(std::int32_t operation) {
    using namespace YmMavoClumpCore;
    MStatus result;
    for (std::size_t g = 0; g < m_clumpCurveGroups.size(); ++g) {
        // Showing clumps by curve uses the first tool node alone; the curves of others are not
        // looked at.
        if (operation == kSetEnabledByClumpCurves && g > 0) break;
        const MObject& toolNode = m_clumpCurveGroups[g].first;
        const MDagPathArray& curves = m_clumpCurveGroups[g].second;
        YmMavoClumpToolNode* tool = toolOf(toolNode);
        // A node that is no clump tool is reported and the loop goes on with the next group.
        if (!tool) {
            YMAVO_REPORT_STATUS(MStatus::kFailure);
            result = MStatus::kFailure;
            continue;
        }
        switch (operation) {
            case kRebindMembership:
                tool->rebuildMemberShipForSelectedClumpCurves(curves);
                // The colours are drawn from the memberships, so they come after the rebuild.
                YMAVO_REPORT_STATUS(tool->updateActiveClumpColors());
                break;
            case kUpdateOriginalShapes:
                for (unsigned i = 0; i < curves.length(); ++i) {
                    MDagPath curve = curves[i];
                    // The curve's transformation is frozen into its points before the tool takes
                    // over the strand shapes, so the update below finds the curves with clean
                    // transforms.
                    YMAVO_REPORT_STATUS(YmMavoHelpers::freezeCurveTransformation(curve));
                    yMavoMsg << yMavoInfo << " original shapes of strands in clump curve "
                             << curves[i].partialPathName().asChar() << " has been updated " << std::endl;
                }
                tool->updateOriginalStrandShapes(curves);
                continue;  // the shapes are the strands' own now: nothing to re-evaluate
            case kResetClumpStrandLength:
                tool->resetClumpStrands(curves);
                break;
            case kJitterClumpStrands:
                tool->jitterClumpStrands(curves, m_parameters.jitterLow, m_parameters.jitterHigh,
                                         m_parameters.jitterEffect);
                break;
            case kEditClumpsWithinRadius:
                // The one typed radius serves for both radius arguments, while the last argument
                // is the limit given with -clumpEffectRadius.
                YMAVO_REPORT_STATUS(tool->editClumps(curves, m_parameters.radius, m_parameters.radius, 0.0,
                                                     m_parameters.clumpEffectRadius));
                break;
            case kSetEnabledByClumpCurves:
                tool->maskSelectedClumps(curves);
                break;
            default:
                break;
        }
        // The same for each case that ends in break. Without it the tool would hold new data while
        // the fur still showed the old result.
        result = toggleClumpEdited(toolNode);
    }
    return result;
}

// Brings each selected curve to the length of the longest strand around it or bound to it. The
// curve is cut, extended or scaled, and afterwards the strands of the selected clump curves are
// reset to match. Exactly one fur node must be selected.
MStatus YmMavoClumpCmd::resizeCurvesFromStrands(double radius, bool noScale, bool searchBindStrands,
                                                bool growOrTrim) {
    MDagPathArray furs, curves;
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        const MString type = MFnDependencyNode(path.node()).typeName();
        if (type == "ymMavoFurNode")
            furs.append(path);
        else if (type == "nurbsCurve")
            curves.append(path);
    }
    if (furs.length() != 1 || curves.length() == 0) {
        MGlobal::displayError("YmMavoClump: please select a Fur node and one or more NURBS curves.");
        return MStatus::kFailure;
    }
    YmMavoFurNode* node = YmMavoFurNode::furNode(furs[0].node());
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MStatus::kFailure;
    MStatus result;
    for (unsigned i = 0; i < curves.length(); ++i) {
        MDagPath curve = curves[i];
        MFnNurbsCurve fn(curve);
        // The root in world space, where the strand search looks.
        const MPoint root = curveRoot(fn);
        MObject toolNode;
        YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(curve.node(), toolNode);
        YmMavoClumpToolNode* tool = toolOf(toolNode);
        double target = 0.0;
        // There are two sources for the length: the strands bound to the curve when that is asked
        // for and the curve has a tool node, otherwise the strands within the radius of its root.
        // A free curve thus falls back to the radius search.
        if (tool && searchBindStrands) {
            target = tool->longestStrandLength(curve.node());
        } else {
            std::vector<YMavoStrand*> found;
            fur->nearestStrandsWorld(Yvec3<float>(float(root.x), float(root.y), float(root.z)), float(radius),
                                     -1, found, YMavoSelectAllStrands, false);
            // Keeps the greatest length. With no strand found the target stays 0, which the next
            // test refuses.
            for (const YMavoStrand* s : found) target = std::max(target, double(s->length()));
        }
        // The curve is left as it is and the command will fail, but the other curves are still
        // resized.
        if (!(target > 0.0)) {
            MGlobal::displayError("Failed to find any strands for curve : " +
                                  MFnDependencyNode(curve.node()).name());
            result = MStatus::kFailure;
            continue;
        }
        const double current = fn.length(0.001);
        if (target / current != 1.0) {
            if (growOrTrim) {
                // For a curve of length 10, a target of 12 has the ratio 1.2 and extends it by 2,
                // while a target of 8 has the ratio 0.8 and trims it by 2. Without growOrTrim the
                // whole curve is scaled to the target.
                if (target / current <= 1.0)
                    YMAVO_REPORT_STATUS(YmMavoHelpers::trimNurbsCurve(curve, std::fabs(target - current)));
                else
                    YMAVO_REPORT_STATUS(YmMavoHelpers::extendNurbsCurve(curve, std::fabs(target - current)));
            } else {
                YMAVO_REPORT_STATUS(YmMavoClumpHelpers::scaleNurbsCurve(curve, target));
            }
        }
        // Stores the new length as the curve's original one, so that the tool does not take the
        // resizing for a stretch to be passed on to the strands. A new function set measures the
        // curve as it is after the change.
        if (noScale && tool) tool->updateClumpCurveOriginalLength(curve, MFnNurbsCurve(curve).length(0.001));
    }
    // Runs after all the curves are resized, so that each tool resets its strands once for its
    // whole group and not once per curve.
    std::vector<std::pair<MObject, MDagPathArray>> groups;
    YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(m_selection, groups);
    for (const auto& [toolNode, groupCurves] : groups) {
        if (YmMavoClumpToolNode* tool = toolOf(toolNode)) {
            tool->resetClumpStrands(groupCurves);
            toggleClumpEdited(toolNode);
        }
    }
    return result;
}

// Shows just the strands of one set's clumps. The set's curves are collected through the
// connections of its setIDs element, and the tool then masks the strands by them.
MStatus YmMavoClumpCmd::setEnabledClumpsByClumpSets(int setIndex) {
    const MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a YmMavoClumpCurveSet node" << std::endl;
        return MStatus::kFailure;
    }
    // -1 asks for no set's clumps; any other id must name a set, or the fur would show no clump while the
    // command said it showed the set's.
    if (setIndex != -1 &&
        !setIdNamesASet("-setEnabledClumps", setNode, setIndex, "the clumps shown stay as they were"))
        return MStatus::kFailure;
    MDagPathArray curves;
    // For -1 the list stays empty, and the mask below is made from no curve.
    if (setIndex >= 0) {
        MPlugArray destinations;
        MFnDependencyNode(setNode)
            .findPlug("setIDs", true)
            .elementByLogicalIndex(unsigned(setIndex))
            .connectedTo(destinations, false, true);
        for (unsigned d = 0; d < destinations.length(); ++d) {
            // The set's group listens to the same plug as the curves and is left out here.
            if (MFnDependencyNode(destinations[d].node()).typeName() != "nurbsCurve") continue;
            MDagPath path;
            if (MDagPath::getAPathTo(destinations[d].node(), path)) curves.append(path);
        }
    }
    MObject toolNode;
    YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    YmMavoClumpToolNode* tool = toolOf(toolNode);
    if (!tool) {
        yMavoMsg << yMavoWarn << " YmMavoCmd: selected clump curve is not connected to clump " << std::endl;
        return MStatus::kFailure;
    }
    tool->maskSelectedClumps(curves);
    return toggleClumpEdited(toolNode);
}

// Switches the masking off and shows all strands again. Either the tool node or the set node may
// be selected; with a set node the tool is looked up, and from the tool the fur.
MStatus YmMavoClumpCmd::clearEnabledClumps() {
    MObject toolNode, setNode;
    for (unsigned i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path)) continue;
        path.extendToShape();
        const MTypeId id = MFnDependencyNode(path.node()).typeId();
        if (id == YmMavoClumpToolNode::id) toolNode = path.node();
        if (id == YmMavoClumpCurveSet::id) setNode = path.node();
    }
    if (toolNode.isNull() && setNode.isNull()) {
        yMavoMsg << yMavoError
                 << "YmMavoClump: please select a ymMavoClumpToolNode or a ymMavoClumpCurveSet node."
                 << std::endl;
        return MStatus::kFailure;
    }
    // A selected tool node is used directly, even when a set node is selected as well.
    if (toolNode.isNull()) YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    MObject fur;
    if (!toolNode.isNull()) YmMavoClumpHelpers::findFurByConnectedClumpNode(toolNode, fur);
    // A clump with no fur has no mask to clear, which counts as done.
    if (fur.isNull()) return MStatus::kSuccess;
    if (YmMavoFurNode* node = YmMavoFurNode::furNode(fur)) node->fur(true);
    MFnDependencyNode furFn(fur);
    // The switch is turned off before the list is emptied: in the other order an empty mask would
    // be in force for a moment.
    MStatus last = furFn.findPlug("useMaskStrands", true).setValue(false);
    YMAVO_REPORT_STATUS(last);
    MFnIntArrayData empty;
    // The attribute holds array data, so emptying it means setting a new data object with no
    // entries.
    last = furFn.findPlug("maskStrands", true).setValue(empty.create(MIntArray()));
    YMAVO_REPORT_STATUS(last);
    return last;
}

// Works out the strand memberships again for all the curves connected to the tool, where the
// rebind operation does so for the selected ones.
MStatus YmMavoClumpCmd::recalculateClumpStrandsMembership() {
    const MObject setNode = selectedSetNode();
    if (setNode.isNull()) {
        yMavoMsg << yMavoError << "YmMavoClump: please select a YmMavoClumpCurveSet node." << std::endl;
        return MStatus::kFailure;
    }
    MObject toolNode;
    YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(setNode, toolNode);
    if (YmMavoClumpToolNode* tool = toolOf(toolNode)) {
        MDagPathArray curves;
        tool->getConnectedClumpCurves(curves);
        tool->rebuildMemberShipForSelectedClumpCurves(curves);
        YMAVO_REPORT_STATUS(tool->updateActiveClumpColors());
    }
    // Also the answer for a set node without a tool: the null object fails inside and its status
    // becomes the command's.
    return toggleClumpEdited(toolNode);
}

/*
 * Runs one strand operation per call on the grooms behind the selected fur nodes: repair, density,
 * enablement, masking, texture UVs, locators or directional rebuilding. parseArguments turns the
 * flags into an operation number and its arguments, and doIt switches on that number after
 * collecting the nodes into m_furs. Some operations change the groom or a plug directly and cannot
 * be undone. Locating, masking and density recalculation instead queue node and plug changes in
 * modifiers, which take effect when doIt runs them. Those set m_undoable when there is something
 * to take back, and undoIt and redoIt replay the modifiers that belong to the same operation
 * number.
 */
#include "YmMavoStrandsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItSelectionList.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandOperations.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

using namespace YMavoStrandOperations;

const MString YmMavoStrandsCmd::cmdString("ymMavoStrands");

namespace {

// Kept in step with syntaxCreator by hand. Two accepted flags, -fixGroom and -byInterpolation, are
// not listed here.
const char* const kHelp =
    "ymMavoStrands\n"
    "\n"
    "    Command to manipulate strands.\n"
    "\n"
    "    Use with selected Fur node(s).\n"
    "\n"
    "Flags -\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "\n"
    "General -\n"
    "    -optimizeDensity/-odn\n"
    "        Normalizes the strand density scales so that the largest is 1.0, and moves\n"
    "        the common factor into the master density.\n"
    "    -recalculateDensity/-rd\n"
    "        Recalculates the master density from the strands present and the surface area.\n"
    "    -recalculateEnablement/-re\n"
    "        Recalculates the root enablement of every strand from its density scale.\n"
    "    -reinterpolateDisabled/-rid\n"
    "        Re-shapes the disabled strands by interpolation from the enabled ones.\n"
    "    -fixAll/-fix\n"
    "        Repairs bad strands (bad or collapsed vertices or root frames) from their\n"
    "        nearest good neighbours.\n"
    "        -show/-sh\n"
    "            With -fixAll: colours the groom so that the repaired strands stand out.\n"
    "    -rootEnableAll/-rea <bool enablement>\n"
    "        Root-enables or root-disables every strand. Warning: Dangerous.\n"
    "    -randomlyColourAll/-rca\n"
    "        Gives every strand a random colour.\n"
    "    -unKinkAll/-uka <float unKinkPower:0..1>\n"
    "        Straightens the parts of strands that double back on themselves. Warning: Dangerous.\n"
    "        0.0 changes nothing, 1.0 makes the strands almost straight; values above 0.5\n"
    "        are rarely needed. This is not smoothing.\n"
    "\n"
    "Locating strands -\n"
    "    -locateRoot/-lr <long strandID>\n"
    "        Places a locator at the root of the strand on every selected Fur node.\n"
    "    -locateTip/-lt <long strandID>\n"
    "        Places a locator at the tip of the strand on every selected Fur node.\n"
    "\n"
    "Masking -\n"
    "    Masking operation flags -\n"
    "        -maskByIndexList/-mil <string strandIDs>\n"
    "            Mask-enables the listed strands (indices separated by blanks).\n"
    "        -maskByFaceSelection/-mf\n"
    "            Mask-enables the strands rooted on the selected faces.\n"
    "        -maskBySurfaceIntersection/-msi\n"
    "            Mask-enables the strands that re-intersect the Fur node's surface mesh.\n"
    "        -maskByLengthRange/-mlr <float minLength> <float maxLength>\n"
    "            Mask-enables the strands whose length lies in the range.\n"
    "        -maskInvert/-mi\n"
    "            Inverts the mask.\n"
    "        -maskClear/-mc\n"
    "            Clears the mask.\n"
    "    Masking boolean flags -\n"
    "        -maskAddToExisting/-mae\n"
    "            Unites the chosen strands with the existing mask.\n"
    "        -maskConfineToExisting/-mce\n"
    "            Intersects the chosen strands with the existing mask.\n"
    "\n"
    "Textures and UVs -\n"
    "    -checkTextureUVs/-cuv\n"
    "        Counts the strands whose texture UV differs from the surface.\n"
    "    -resetTextureUVs/-ruv\n"
    "        Resets the strand texture UVs to the surface's.\n"
    "\n"
    "Directional processing -\n"
    "    -rebuildAwayFromPosition/-rap\n"
    "        Rebuilds every strand straight, pointing away from the selected locator.\n"
    "    -rebuildTowardsPosition/-rtp\n"
    "        Rebuilds every strand straight, pointing towards the selected locator.\n"
    "    -enableAwayFromPosition/-eap\n"
    "        Root-enables the strands whose root faces away from the selected locator.\n"
    "    -enableTowardsPosition/-etp\n"
    "        Root-enables the strands whose root faces towards the selected locator.\n";

const char* const kSelectAtLeastOne = "You must select at least one Fur node";

std::string text(const MString& s) { return std::string(s.asChar()); }

// Passing true asks for a networked plug. No status is requested, so a name the node lacks yields
// a null plug rather than an error at this point.
MPlug nodePlug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(MString(name), true);
}

// A std::set iterates in ascending order without duplicates, so the array written to the node is
// sorted and unique whatever order the strands were chosen in: 7, 2, 7 becomes 2, 7.
MIntArray toIntArray(const std::set<int>& mask) {
    MIntArray out;
    for (int i : mask) out.append(i);
    return out;
}

// Compares type names, so it needs the shape itself; a transform above a fur node gives false.
// This is why mask extends each path to its shape first.
bool isFurNodeShape(const MObject& shape) {
    return MFnDependencyNode(shape).typeName() == YmMavoFurNode::typeName;
}

}  // namespace

YmMavoStrandsCmd::YmMavoStrandsCmd() { setCommandString(cmdString); }

YmMavoStrandsCmd::~YmMavoStrandsCmd() {}

// Maya calls this for each invocation and takes ownership of the object, so the members start from
// their defaults in every call. An undoable command is kept alive with its modifiers for later
// undo and redo.
void* YmMavoStrandsCmd::creator() { return new YmMavoStrandsCmd; }

// The long names registered here are the strings parseArguments queries, and the argument types
// must match the members that getFlagArgument fills there. A renamed or retyped flag has to change
// in both places.
MSyntax YmMavoStrandsCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-sh", "-show", __LINE__);
    yMavoAddCommandFlag(s, "-lr", "-locateRoot", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-lt", "-locateTip", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-fix", "-fixAll", __LINE__);
    yMavoAddCommandFlag(s, "-rca", "-randomlyColourAll", __LINE__);
    yMavoAddCommandFlag(s, "-uka", "-unKinkAll", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-rd", "-recalculateDensity", __LINE__);
    yMavoAddCommandFlag(s, "-re", "-recalculateEnablement", __LINE__);
    yMavoAddCommandFlag(s, "-rid", "-reinterpolateDisabled", __LINE__);
    yMavoAddCommandFlag(s, "-rea", "-rootEnableAll", __LINE__, MSyntax::kBoolean);
    yMavoAddCommandFlag(s, "-mil", "-maskByIndexList", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-mf", "-maskByFaceSelection", __LINE__);
    yMavoAddCommandFlag(s, "-msi", "-maskBySurfaceIntersection", __LINE__);
    // Takes two doubles, which parseArguments reads back by position: index 0 is the minimum
    // length and index 1 the maximum.
    yMavoAddCommandFlag(s, "-mlr", "-maskByLengthRange", __LINE__, MSyntax::kDouble, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mi", "-maskInvert", __LINE__);
    yMavoAddCommandFlag(s, "-mc", "-maskClear", __LINE__);
    yMavoAddCommandFlag(s, "-mae", "-maskAddToExisting", __LINE__);
    yMavoAddCommandFlag(s, "-mce", "-maskConfineToExisting", __LINE__);
    yMavoAddCommandFlag(s, "-odn", "-optimizeDensity", __LINE__);
    yMavoAddCommandFlag(s, "-cuv", "-checkTextureUVs", __LINE__);
    yMavoAddCommandFlag(s, "-ruv", "-resetTextureUVs", __LINE__);
    yMavoAddCommandFlag(s, "-rap", "-rebuildAwayFromPosition", __LINE__);
    yMavoAddCommandFlag(s, "-rtp", "-rebuildTowardsPosition", __LINE__);
    yMavoAddCommandFlag(s, "-eap", "-enableAwayFromPosition", __LINE__);
    yMavoAddCommandFlag(s, "-etp", "-enableTowardsPosition", __LINE__);
    yMavoAddCommandFlag(s, "-fg", "-fixGroom", __LINE__);
    yMavoAddCommandFlag(s, "-itp", "-byInterpolation", __LINE__, MSyntax::kDouble);
    yMavoFinishCommandSyntax(s);
    return s;
}

// Maya asks this after doIt has run, so the answer can depend on what the call really did. False
// means the command does not enter the undo queue.
bool YmMavoStrandsCmd::isUndoable() const { return m_undoable; }

void YmMavoStrandsCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

// Translates the flags into m_operation and its arguments. The tests are independent ifs, not an
// else chain, so when a call carries several operation flags the last one tested here wins,
// whatever their order on the command line: -fixAll with -maskClear sets 4 and then 14, and only
// the mask is cleared.
MStatus YmMavoStrandsCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    // Names the three flags that syntaxCreator declares with kDouble. The check comes before -help
    // is looked at, so a rejected number fails the call even when help was asked for as well.
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-uka", "-mlr", "-itp"})) return MS::kFailure;
    // Returns before the selection is read, so asking for help needs no objects.
    if (db.isFlagSet("-help")) {
        m_operation = 1;
        return MS::kSuccess;
    }
    // The comma operator keeps the assignment and the argument read together under one if without
    // braces. Splitting them into two statements would make the read unconditional. The same form
    // is used for the other flags below.
    if (db.isFlagSet("-locateRoot")) m_operation = 2, db.getFlagArgument("-locateRoot", 0, m_strandIndex);
    if (db.isFlagSet("-locateTip")) m_operation = 3, db.getFlagArgument("-locateTip", 0, m_strandIndex);
    if (db.isFlagSet("-fixAll")) m_operation = 4;
    if (db.isFlagSet("-randomlyColourAll")) m_operation = 5;
    if (db.isFlagSet("-unKinkAll")) m_operation = 23, db.getFlagArgument("-unKinkAll", 0, m_unkinkPower);
    if (db.isFlagSet("-recalculateDensity")) m_operation = 6;
    if (db.isFlagSet("-recalculateEnablement")) m_operation = 7;
    if (db.isFlagSet("-reinterpolateDisabled")) m_operation = 8;
    // Only a modifier of -fixAll: it sets no operation number, so on its own it makes the call do
    // nothing.
    if (db.isFlagSet("-show")) m_show = true;
    if (db.isFlagSet("-fixGroom")) {
        yMavoMsg << yMavoWarn << cmdString.asChar()
                 << " -- The  -fixGroom / -fg flag is deprecated, and will disappear in a future release."
                 << std::endl;
        m_operation = 4;
    }
    // Accepted so that calls carrying the flag still parse; its value is read and dropped and has
    // no influence on the operation.
    if (db.isFlagSet("-byInterpolation")) {
        double ignored = 0.0;
        db.getFlagArgument("-byInterpolation", 0, ignored);
    }
    // Shared by the four flags that choose strands; -maskInvert and -maskClear do not call it,
    // since they have nothing to combine. Giving both booleans reports an error and falls back to
    // replacing the mask, while parsing goes on. With neither flag m_maskBoolean keeps its initial
    // value.
    const auto readBoolean = [&]() {
        const bool add = db.isFlagSet("-maskAddToExisting");
        const bool confine = db.isFlagSet("-maskConfineToExisting");
        if (add && confine) {
            yMavoCommandError(cmdString, "Cannot choose both \"-maskAddToExisting\" and \"-maskConfineToExisting\"");
            m_maskBoolean = kMaskReplace;
        } else if (add) {
            m_maskBoolean = kMaskAddToExisting;
        } else if (confine) {
            m_maskBoolean = kMaskConfineToExisting;
        }
    };
    if (db.isFlagSet("-maskByIndexList")) {
        m_operation = 10;
        m_maskOperation = kMaskByIndexList;
        MString list;
        db.getFlagArgument("-maskByIndexList", 0, list);
        std::string bad;
        // A piece that is not a number would be read as 0 and mask in strand 0: refuse the call.
        if (!parseIndexList(text(list), m_indexList, &bad)) {
            yMavoCommandError(cmdString, "The strand index \"" + bad + "\" of -maskByIndexList is not an integer.");
            return MS::kFailure;
        }
        readBoolean();
    }
    if (db.isFlagSet("-maskByFaceSelection")) m_operation = 9, m_maskOperation = kMaskByFaceSelection, readBoolean();
    if (db.isFlagSet("-maskBySurfaceIntersection"))
        m_operation = 11, m_maskOperation = kMaskBySurfaceIntersection, readBoolean();
    if (db.isFlagSet("-maskByLengthRange")) {
        m_operation = 12;
        m_maskOperation = kMaskByLengthRange;
        db.getFlagArgument("-maskByLengthRange", 0, m_minLength);
        db.getFlagArgument("-maskByLengthRange", 1, m_maxLength);
        readBoolean();
    }
    if (db.isFlagSet("-maskInvert")) m_operation = 13, m_maskOperation = kMaskInvert;
    if (db.isFlagSet("-maskClear")) m_operation = 14, m_maskOperation = kMaskClear;
    if (db.isFlagSet("-rootEnableAll")) m_operation = 15, db.getFlagArgument("-rootEnableAll", 0, m_rootEnablement);
    if (db.isFlagSet("-optimizeDensity")) m_operation = 16;
    if (db.isFlagSet("-checkTextureUVs")) m_operation = 17;
    if (db.isFlagSet("-resetTextureUVs")) m_operation = 18;
    if (db.isFlagSet("-rebuildAwayFromPosition")) m_operation = 19;
    if (db.isFlagSet("-rebuildTowardsPosition")) m_operation = 20;
    if (db.isFlagSet("-enableAwayFromPosition")) m_operation = 21;
    if (db.isFlagSet("-enableTowardsPosition")) m_operation = 22;
    // The status of reading the objects becomes the result of parsing, so a failure here makes
    // doIt print the help and fail.
    return db.getObjects(m_objects);
}

MStatus YmMavoStrandsCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    // Starts as not undoable; the branches below turn it on only after a modifier has received
    // something to take back.
    m_undoable = false;
    switch (m_operation) {
    case 1:
        printHelp();
        break;
    case 2:
    case 3:
        // The order matters: locatePre queues the new nodes, the first doIt creates and names
        // them, and only then can locatePost read their final names and queue their positions for
        // the second modifier.
        findFurNodes();
        locatePre();
        YMAVO_REPORT_STATUS(m_creationModifier.doIt());
        if (locatePost()) {
            YMAVO_REPORT_STATUS(m_placementModifier.doIt());
            // A negative strand index or an empty selection creates nothing, so such a call leaves
            // no empty entry in the undo queue.
            m_undoable = m_createdTransforms.length() > 0;
        } else {
            // A placement that failed takes back the nodes this call made.
            YMAVO_REPORT_STATUS(m_creationModifier.undoIt());
        }
        break;
    case 4:
        findFurNodes();
        fixAll();
        break;
    case 5:
        findFurNodes();
        randomlyColourAll();
        break;
    case 6:
        findFurNodes();
        recalculateDensity();
        // recalculateDensity only queues the new values and sets m_undoable itself; the plugs
        // change here, once for all nodes.
        YMAVO_REPORT_STATUS(m_densityModifier.doIt());
        break;
    case 7:
        findFurNodes();
        recalculateEnablement();
        break;
    case 8:
        findFurNodes();
        reinterpolateDisabled();
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        findFurNodes();
        mask(m_maskOperation, m_maskBoolean);
        // The mask methods read the plugs while their changes are still queued, so they see the
        // values from before the call until this line applies them together.
        YMAVO_REPORT_STATUS(m_maskModifier.doIt());
        m_undoable = !m_maskedNodes.empty();
        break;
    case 15:
        findFurNodes();
        rootEnableAll();
        break;
    case 16:
        findFurNodes();
        optimizeDensity();
        break;
    case 17:
    case 18:
        findFurNodes();
        // Both operations count the differing UVs; only 18 also asks for them to be reset.
        resetTextureUVs(m_operation == 18);
        break;
    case 19:
    case 20:
    case 21:
    case 22:
        findFurNodes();
        findLocatorNodes();
        processUsingPosition();
        break;
    case 23:
        findFurNodes();
        unKinkAll();
        break;
    // Reached when no operation flag was given. The call then does nothing and still succeeds.
    default:
        break;
    }
    return MS::kSuccess;
}

// Relies on m_operation and the modifiers as doIt left them. Neither undo nor redo parses the
// arguments or looks at the selection again, so they act on the nodes of the original call even if
// the selection has changed since.
MStatus YmMavoStrandsCmd::undoIt() {
    replayModifiers(false);
    return MS::kSuccess;
}

MStatus YmMavoStrandsCmd::redoIt() {
    replayModifiers(true);
    return MS::kSuccess;
}

// Picks the modifiers by operation number, using the same numbers as doIt. An operation that doIt
// makes undoable needs a case here too, because an unlisted number leaves the list empty and
// nothing is replayed.
void YmMavoStrandsCmd::replayModifiers(bool forwards) {
    // Locators are made before they are placed, and taken away after they are put back.
    std::vector<MDagModifier*> modifiers;
    switch (m_operation) {
    case 2:
    case 3:
        modifiers = {&m_creationModifier, &m_placementModifier};
        break;
    case 6:
        modifiers = {&m_densityModifier};
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        modifiers = {&m_maskModifier};
        break;
    default:
        break;
    }
    if (!forwards) std::reverse(modifiers.begin(), modifiers.end());
    for (MDagModifier* m : modifiers) YMAVO_REPORT_STATUS(forwards ? m->doIt() : m->undoIt());
}

// Fills the parallel lists of m_furs (nodes, shapes, transforms and paths), which the operations
// read with one common index. It has to run before any of them.
void YmMavoStrandsCmd::findFurNodes() { yMavoFindFurNodes(m_objects, m_furs); }

// Collects the selected locators, each shape once. Selecting both a locator's transform and its
// shape leads to the same shape object and counts as one, which matters because
// processUsingPosition insists on exactly one.
void YmMavoStrandsCmd::findLocatorNodes() {
    m_locatorPaths.clear();
    m_locatorShapes.clear();
    m_locatorTransforms.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        // Entries without a DAG path, or with no shape that the path can be extended to, are
        // passed over silently.
        if (!m_objects.getDagPath(i, path) || !path.isValid() || !path.extendToShape()) continue;
        const MObject shape = path.node();
        if (MFnDependencyNode(shape).typeName() != "locator") continue;
        bool seen = false;
        for (unsigned int k = 0; k < m_locatorShapes.length() && !seen; ++k) seen = m_locatorShapes[k] == shape;
        if (seen) continue;
        // pop shortens the path in place, so it works on a copy; the full path to the shape is
        // still needed for the locator's world matrix.
        MDagPath transform(path);
        transform.pop();
        m_locatorPaths.append(path);
        m_locatorShapes.append(shape);
        m_locatorTransforms.append(transform.node());
    }
}

// Reports the error itself, so callers just return on false. Operations that skip this check do
// nothing, without a message, when no fur node is selected.
bool YmMavoStrandsCmd::haveFurNodes() const {
    if (m_furs.length() > 0) return true;
    yMavoCommandError(cmdString, kSelectAtLeastOne);
    return false;
}

// Gives null when there is no node or no groom behind it, so callers test the result before use.
// The index must lie below m_furs.length().
YMavoFur* YmMavoStrandsCmd::furOf(unsigned int i) const {
    YmMavoFurNode* node = m_furs.nodes[i];
    return node ? node->fur(true) : nullptr;
}

// ---- Small operations ----

void YmMavoStrandsCmd::randomlyColourAll() {
    // The namespace qualifier is needed: inside the class the member of the same name hides the
    // free function, despite the using directive, and an unqualified call would not find it. The
    // same holds for the other operations that share a name with their method.
    for (unsigned int i = 0; i < m_furs.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandOperations::randomlyColourAll(*fur);
}

void YmMavoStrandsCmd::resetTextureUVs(bool reset) {
    if (m_furs.length() != 1) {
        yMavoCommandError(cmdString, "You must select one Fur node - to check texture UVs on.");
        return;
    }
    YMavoFur* fur = furOf(0);
    if (!fur) return;
    // The count covers the strands that differed from the surface, and it becomes the result of
    // the command whether or not they were reset.
    const int count = fur->resetStrandUVs(reset);
    yMavoMsg << yMavoInfo << cmdString.asChar() << " - There were " << count
             << " with UVs different from the surface." << std::endl;
    setResult(static_cast<unsigned int>(count));
}

void YmMavoStrandsCmd::rootEnableAll() {
    if (!haveFurNodes()) return;
    for (unsigned int i = 0; i < m_furs.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandOperations::rootEnableAll(*fur, m_rootEnablement);
}

void YmMavoStrandsCmd::reinterpolateDisabled() {
    for (unsigned int i = 0; i < m_furs.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandOperations::reinterpolateDisabled(*fur);
}

// ---- Masks ----

bool YmMavoStrandsCmd::getMaskStrands(MObject furNode, std::set<int>& mask) {
    // The return value says whether the mask is in use, which the set alone cannot tell. False
    // means no mask applies; true with an empty set means a mask that enables no strand. Callers
    // must keep the two apart.
    mask.clear();
    const bool inUse = nodePlug(furNode, "useMaskStrands").asBool();
    if (!inUse) return false;
    MObject data;
    // A plug that holds no data leaves the set empty but still counts as a mask in use.
    if (nodePlug(furNode, "maskStrands").getValue(data) && !data.isNull()) {
        MFnIntArrayData fn(data);
        const MIntArray values = fn.array();
        for (unsigned int i = 0; i < values.length(); ++i) mask.insert(values[i]);
    }
    return true;
}

// Queues both the index list and the switch that makes the node use it; writing the list alone
// would have no effect on a node whose mask is off. Nothing changes until doIt runs
// m_maskModifier.
void YmMavoStrandsCmd::setMaskStrands(MObject furNode, const std::set<int>& mask, bool setResultToo) {
    const MIntArray values = toIntArray(mask);
    MFnIntArrayData fn;
    const MObject data = fn.create(values);
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValue(nodePlug(furNode, "maskStrands"), data));
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValueBool(nodePlug(furNode, "useMaskStrands"), true));
    // This list serves twice: mask consults it to treat each node once, and doIt uses it to decide
    // whether the call can be undone.
    m_maskedNodes.push_back(furNode);
    if (setResultToo) setResult(values);
}

void YmMavoStrandsCmd::clearMaskStrands(MObject furNode) {
    MFnIntArrayData fn;
    // Empties the list as well as switching the mask off, so no old indices remain stored behind
    // the disabled switch.
    const MObject data = fn.create(MIntArray());
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValue(nodePlug(furNode, "maskStrands"), data));
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValueBool(nodePlug(furNode, "useMaskStrands"), false));
    m_maskedNodes.push_back(furNode);
}

// Inverts within the mask-in-use state and never returns to the unused one. On a groom of three
// strands without a mask, the first call stores an empty list in use, and a second call stores 0,
// 1, 2, still in use.
void YmMavoStrandsCmd::invertMaskStrands(MObject furNode) {
    std::set<int> current;
    if (getMaskStrands(furNode, current)) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(furNode);
        YMavoFur* fur = node ? node->fur(true) : nullptr;
        // The strand count bounds the complement: with five strands, a mask of 1 and 3 becomes 0,
        // 2, 4. The mask is already in use on this path, so only the list has to be queued.
        const std::set<int> inverted = invertMask(current, fur ? fur->numStrands() : 0);
        MFnIntArrayData fn;
        YMAVO_REPORT_STATUS(
            m_maskModifier.newPlugValue(nodePlug(furNode, "maskStrands"), fn.create(toIntArray(inverted))));
        m_maskedNodes.push_back(furNode);
        return;
    }
    // A mask not in use holds every strand: its complement mask-disables them all.
    MFnIntArrayData fn;
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValue(nodePlug(furNode, "maskStrands"), fn.create(MIntArray())));
    YMAVO_REPORT_STATUS(m_maskModifier.newPlugValueBool(nodePlug(furNode, "useMaskStrands"), true));
    m_maskedNodes.push_back(furNode);
}

// Merges the chosen strands with the node's mask as the boolean flag asks, then queues the result
// through setMaskStrands.
void YmMavoStrandsCmd::combineMask(MObject furNode, const std::set<int>& chosen, bool setResultToo) {
    MaskBoolean boolean = m_maskBoolean;
    std::set<int> existing;
    // A mask that is not in use has no list to combine with, so the chosen strands are taken as
    // they are. The existing mask is read only when the boolean needs it.
    if (boolean != kMaskReplace && !getMaskStrands(furNode, existing)) boolean = kMaskReplace;
    // With an existing mask of 1, 2, 3 and chosen strands 3, 4, replacing gives 3, 4, adding gives
    // 1, 2, 3, 4 and confining gives 3.
    const std::set<int> result =
        boolean == kMaskReplace ? chosen : boolean == kMaskAddToExisting ? existing | chosen : existing & chosen;
    setMaskStrands(furNode, result, setResultToo);
}

std::vector<MObject> YmMavoStrandsCmd::furNodesFedBy(const MObject& mesh) const { return yMavoFurNodesFedBy(mesh); }

// Walks the selection itself rather than m_furs, because a fur node can also be reached through
// the mesh that feeds it and because face components are only available from the selection items.
void YmMavoStrandsCmd::mask(MaskOperation operation, MaskBoolean) {
    m_maskedNodes.clear();
    // One node can turn up several times, for example when both it and its mesh are selected. The
    // first visit counts and later ones are skipped, so each node gets one set of queued changes.
    const auto handled = [&](const MObject& node) {
        for (const MObject& o : m_maskedNodes)
            if (o == node) return true;
        return false;
    };
    for (MItSelectionList it(m_objects); !it.isDone(); it.next()) {
        MDagPath path;
        MObject component;
        // An item that is not in the DAG ends the walk. Changes already queued for earlier items
        // remain and are still applied by doIt.
        if (it.getDagPath(path, component).statusCode() == MS::kFailure) {
            yMavoCommandError(cmdString, "You must select either a fur node or the fur geo to apply or clear mask.");
            return;
        }
        path.extendToShape();
        const MObject shape = path.node();
        const bool isMesh = shape.hasFn(MFn::kMesh);
        const bool isFur = isFurNodeShape(shape);
        // Inside the switch, a break with this still true skips the item quietly; setting it to
        // false first produces the error after the switch. Later items are processed either way.
        bool sensible = true;
        switch (operation) {
        case kMaskByIndexList:
        case kMaskByLengthRange: {
            // Index lists and length ranges refer to the strands of one groom, so these operations
            // accept a fur node only, not its mesh.
            if (!isFur) {
                sensible = false;
                break;
            }
            if (handled(shape)) break;
            YmMavoFurNode* node = YmMavoFurNode::furNode(shape);
            YMavoFur* fur = node ? node->fur(true) : nullptr;
            if (!fur) break;
            const std::set<int> chosen = operation == kMaskByIndexList
                                             ? std::set<int>(m_indexList.begin(), m_indexList.end())
                                             : strandsInLengthRange(*fur, m_minLength, m_maxLength);
            combineMask(shape, chosen, true);
            break;
        }
        case kMaskByFaceSelection:
        case kMaskBySurfaceIntersection: {
            // Selecting the mesh as a whole carries no face component, so it is refused for the
            // face operation but is enough for the intersection test.
            if (!isMesh || (operation == kMaskByFaceSelection && component.isNull())) {
                sensible = false;
                break;
            }
            // Collected once per selected mesh and then tested against every groom the mesh feeds.
            // It stays empty for the intersection operation, which does not use it.
            std::set<int> faces;
            if (operation == kMaskByFaceSelection)
                for (MItMeshPolygon poly(path, component); !poly.isDone(); poly.next()) faces.insert(poly.index());
            const std::vector<MObject> fed = furNodesFedBy(shape);
            for (const MObject& furShape : fed) {
                if (handled(furShape)) continue;
                YmMavoFurNode* node = YmMavoFurNode::furNode(furShape);
                YMavoFur* fur = node ? node->fur(true) : nullptr;
                if (!fur) continue;
                const std::set<int> chosen = operation == kMaskByFaceSelection ? strandsOnFaces(*fur, faces)
                                                                               : strandsReintersectingSurface(*fur);
                // The command returns a strand list only if the mesh feeds exactly one fur node;
                // with several, a plain list could not say which node its indices belong to.
                combineMask(furShape, chosen, fed.size() == 1);
            }
            break;
        }
        case kMaskInvert:
        case kMaskClear: {
            // A mesh stands for all the fur nodes it feeds, a fur node for itself; both then go
            // through the same loop.
            std::vector<MObject> targets;
            if (isMesh)
                targets = furNodesFedBy(shape);
            else if (isFur)
                targets.push_back(shape);
            else
                sensible = false;
            for (const MObject& furShape : targets) {
                if (handled(furShape)) continue;
                if (operation == kMaskInvert)
                    invertMaskStrands(furShape);
                else
                    clearMaskStrands(furShape);
            }
            break;
        }
        default:
            sensible = false;
            break;
        }
        if (!sensible) yMavoCommandError(cmdString, "Selection does not make sense for operation.");
    }
}

// ---- Repair ----

void YmMavoStrandsCmd::fixAll() {
    if (!haveFurNodes()) return;
    for (unsigned int i = 0; i < m_furs.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        // m_show is passed on so the repaired strands are coloured in the same pass. An empty list
        // of bad strands means the groom needed no repair, and the loop moves on to the next node.
        const RepairReport report = YMavoStrandOperations::fixAll(*fur, m_show);
        if (report.bad.empty()) {
            yMavoCommandInfo(cmdString, "No fixes necessary, groom was fine.");
            continue;
        }
        yMavoMsg << yMavoInfo << repairReportText(report, text(cmdString) + " -- ") << std::flush;
    }
}

void YmMavoStrandsCmd::unKinkAll() {
    // Works on exactly one node; an empty selection and a selection of several are both refused
    // with the same message.
    if (m_furs.length() != 1) {
        yMavoCommandError(cmdString, "You must select one fur node.");
        return;
    }
    if (YMavoFur* fur = furOf(0)) YMavoStrandOperations::unkinkAll(*fur, m_unkinkPower);
}

// ---- Density and enablement ----

void YmMavoStrandsCmd::recalculateDensity() {
    if (!haveFurNodes()) return;
    for (unsigned int i = 0; i < m_furs.length(); ++i) {
        std::printf("%s\n", m_furs.paths[i].fullPathName().asChar());
        std::fflush(stdout);
        const MObject& shape = m_furs.shapes[i];
        const double M = nodePlug(shape, "masterDensity").asDouble();
        const double S = nodePlug(shape, "groomDensityScale").asDouble();
        // Written as a negated comparison so that a NaN product is caught along with zero and
        // negative ones; with M * S <= 0.0 a NaN would pass.
        if (!(M * S > 0.0)) {
            setResult(0.0);
            return;
        }
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        double newMaster = 0.0, ratio = 0.0;
        if (!recalculatedMasterDensity(M, S, fur->calculateTotalArea(), fur->numStrands(), newMaster, ratio)) {
            // A surface without area gives no density: the node keeps the one it has.
            yMavoCommandError(cmdString, "The surface of '" + text(m_furs.paths[i].partialPathName()) +
                                             "' has no area - master density not changed.");
            continue;
        }
        // Only queued here, with M read before the change; the message below already reports the
        // new value that doIt then applies.
        YMAVO_REPORT_STATUS(m_densityModifier.newPlugValueDouble(nodePlug(shape, "masterDensity"), newMaster));
        m_undoable = true;
        // The cast truncates towards zero: a ratio of 1.25 prints 25, 0.5 prints -50, and 0.994
        // prints 0.
        yMavoMsg << yMavoInfo << cmdString.asChar() << " - Master density was changed from " << M << " to "
                 << newMaster << " - (about a " << static_cast<int>(100.0 * ratio - 100.0) << "% change)"
                 << std::endl;
    }
}

void YmMavoStrandsCmd::optimizeDensity() {
    if (m_furs.length() != 1) {
        yMavoCommandError(cmdString, "You must select one Fur node - to optimize density on.");
        return;
    }
    YMavoFur* fur = furOf(0);
    if (!fur) return;
    // Rescales the strands and returns the largest scale found, which has to go into the master
    // density to keep the overall density. With a master of 200 and a largest scale of 0.5, the
    // new master is 100; a strand at 0.25 goes to 0.5, and its product stays 50.
    const float D = normaliseDensityScales(*fur);
    MPlug plug = nodePlug(m_furs.shapes[0], "masterDensity");
    const float M = plug.asFloat();
    // Without a positive scale there is no factor to move, and the master density becomes 0.
    const float newMaster = D > 0.0f ? M * D : 0.0f;
    // Written straight to the plug, not through m_densityModifier, so this operation leaves
    // m_undoable false.
    YMAVO_REPORT_STATUS(plug.setValue(newMaster));
    yMavoMsg << yMavoInfo << cmdString.asChar() << " - Max density scale was " << D
             << ", strand density scales were normalized, and master density was changed from " << M << " to "
             << newMaster << std::endl;
    setResult(static_cast<double>(D));
}

void YmMavoStrandsCmd::recalculateEnablement() {
    if (!haveFurNodes()) return;
    for (unsigned int i = 0; i < m_furs.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        const std::string name = text(MFnDependencyNode(m_furs.shapes[i]).name());
        if (fur->numStrands() == 0) {
            // Percentages of no strands mean nothing; there is nothing to enable either.
            yMavoCommandError(cmdString, "'" + name + "' has no strands - enablement not recalculated.");
            continue;
        }
        // Changes the groom itself and returns the counts for the message; no modifier takes part,
        // so the call is not undoable.
        const EnablementChanges c = YMavoStrandOperations::recalculateEnablement(*fur);
        yMavoCommandInfo(cmdString, "Enablement changes for '" + name + "' -- strand-count:" +
                                        std::to_string(c.numStrands) + " changed:" + std::to_string(c.changed) +
                                        " (" + std::to_string(wholePercent(c.changed, c.numStrands)) +
                                        "%) enabled-to-disabled:" + std::to_string(c.enabledToDisabled) + " (" +
                                        std::to_string(wholePercent(c.enabledToDisabled, c.numStrands)) +
                                        "%) disabled-to-enabled:" + std::to_string(c.disabledToEnabled) + " (" +
                                        std::to_string(wholePercent(c.disabledToEnabled, c.numStrands)) + "%)");
    }
}

// ---- Locators and positions ----

void YmMavoStrandsCmd::locatePre() {
    // Clears both lists before any early return, since doIt judges from m_createdTransforms
    // whether the call made anything.
    m_createdTransforms.clear();
    m_createdLocators.clear();
    if (m_strandIndex < 0) return;
    if (!haveFurNodes()) return;
    // Marks the new nodes with the end and the strand: operation 2 with index 12 gives the suffix
    // _strandRoot12, operation 3 gives _strandTip12.
    const std::string suffix =
        std::string(m_operation == 2 ? "_strandRoot" : "_strandTip") + std::to_string(unsigned(m_strandIndex));
    for (unsigned int i = 0; i < m_furs.length(); ++i) {
        furOf(i);
        MStatus status;
        const MObject transform = m_creationModifier.createNode("transform", MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        // The locator shape is created under the new transform, so the transform has to be
        // requested first.
        const MObject locator = m_creationModifier.createNode("locator", transform, &status);
        YMAVO_REPORT_STATUS(status);
        YMAVO_REPORT_STATUS(m_creationModifier.renameNode(
            transform, MString((text(MFnDependencyNode(m_furs.transforms[i]).name()) + suffix).c_str())));
        YMAVO_REPORT_STATUS(m_creationModifier.renameNode(
            locator, MString((text(MFnDependencyNode(m_furs.shapes[i]).name()) + suffix).c_str())));
        // One entry per fur node in the order of m_furs, so that locatePost can pair
        // m_createdTransforms[i] with node i.
        m_createdTransforms.append(transform);
        m_createdLocators.append(locator);
    }
}

// Returns false only for an index outside some groom, which makes doIt remove the nodes of all
// grooms, including those where the index was valid. A negative index or an empty selection is a
// success with nothing to place.
bool YmMavoStrandsCmd::locatePost() {
    if (m_strandIndex < 0) return true;
    if (m_furs.length() == 0) {
        setResult(MStringArray());
        return true;
    }
    MStringArray names;
    for (unsigned int i = 0; i < m_furs.length(); ++i) {
        YMavoFur* fur = furOf(i);
        // A missing groom counts as having no strands, so the bounds test below also rejects it
        // before fur is dereferenced. With ten strands, index 9 passes and index 10 fails.
        const std::size_t N = fur ? fur->numStrands() : 0;
        if (std::size_t(m_strandIndex) >= N) {
            yMavoCommandError(cmdString, "Strand index " + std::to_string(m_strandIndex) + " out of bounds [0," +
                                             std::to_string(N) + ").");
            m_createdTransforms.clear();
            m_createdLocators.clear();
            return false;
        }
        const YMavoStrand& strand = *fur->strand(std::size_t(m_strandIndex));
        // Vertices run from root to tip: the first is the root and the last is the tip.
        const Yvec3<float>& local = strand.vertices()[m_operation == 2 ? 0 : strand.numVertices() - 1];
        // The new transform has no parent: its translation is a world position, where the groom's
        // vertex lies after the surface transformation.
        const Yvec3<double> world = Yvec3<double>(local.x, local.y, local.z) * fur->surfaceMatrix();
        MFnDependencyNode fn(m_createdTransforms[i]);
        // Read after the creation modifier has run, so the result carries the names Maya actually
        // gave, which can differ from the requested ones when those were taken.
        names.append(fn.name());
        YMAVO_REPORT_STATUS(m_placementModifier.newPlugValueDouble(fn.findPlug("translateX", true), world.x));
        YMAVO_REPORT_STATUS(m_placementModifier.newPlugValueDouble(fn.findPlug("translateY", true), world.y));
        YMAVO_REPORT_STATUS(m_placementModifier.newPlugValueDouble(fn.findPlug("translateZ", true), world.z));
    }
    setResult(names);
    return true;
}

void YmMavoStrandsCmd::processUsingPosition() {
    // The sign is the only difference between away (19 and 21, positive) and towards (20 and 22,
    // negative); the rebuilding and enabling functions take it as a factor.
    const float sign = (m_operation == 19 || m_operation == 21) ? 1.0f : -1.0f;
    if (m_furs.length() != 1) {
        yMavoCommandError(cmdString, "You must select one Fur node - to rebuild strands on.");
        return;
    }
    if (m_locatorShapes.length() != 1) {
        yMavoCommandError(cmdString, "You must select one locator node - to chose your position.");
        return;
    }
    YMavoFur* fur = furOf(0);
    if (!fur) return;
    // The locator's world position, carried into the groom's own space where its strands lie.
    const MMatrix m = m_locatorPaths[0].inclusiveMatrix();
    // Maya matrices act on row vectors, so the translation sits in row 3, columns 0 to 2.
    const Yvec3<float> P = worldToFur(*fur, Yvec3<double>(m(3, 0), m(3, 1), m(3, 2)));
    // doIt sends only operations 19 to 22 here, so up to 20 means rebuilding the strands and the
    // other two mean root enablement.
    if (m_operation <= 20)
        rebuildFromPosition(*fur, P, sign);
    else
        enableFromPosition(*fur, P, sign);
}

/*
 * Runs one operation per call on the per-strand properties of fur nodes: editing the property
 * table, reading or writing values and flags, deriving properties from the strands, masking
 * strands, and building clumps and their curves. parseArguments turns the flags into one Operation
 * and a few shared argument members, doIt collects the fur nodes, and redoIt dispatches to the
 * method that does the work. Methods that read or write one property's values or flags, or clone
 * it, demand exactly one fur node; the others go through the nodes and skip those without fur.
 */
#include "YmMavoStrandAttrCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MFnCamera.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "YMavoClump.h"
#include "YMavoClumpCurves.h"
#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandProperties.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"
#include "YmMavoText.h"

using namespace YMavoStrandProperties;

const MString YmMavoStrandAttrCmd::cmdString("ymMavoStrandAttr");

namespace {

// Set by parseArguments and switched on in redoIt, so a new operation needs an entry in both.
// kNone must differ from the rest, as it tells that no operation flag has been met yet. Two flags
// may share a value: -isolateFlyAways and -maskFromAttrLow both become kMaskLow.
enum Operation {
    kNone = 0,
    kHelpOperation = 1,
    kAddProperty = 2,
    kRemoveProperty = 3,
    kGetValues = 4,
    kSetValues = 5,
    kGetFlags = 6,
    kSetFlags = 7,
    kClone = 8,
    kTransfer = 9,
    kAddIntrinsic = 10,
    kRemoveIntrinsic = 11,
    kFlood = 12,
    kDetectClumps = 13,
    kClumpCurves = 14,
    kFlyAways = 15,
    kSaliencies = 16,
    kLength = 17,
    kLocalDensities = 18,
    kLighting = 19,
    kMaskLow = 20,
    kMaskHigh = 21,
};

const char* const kHelp =
    "ymMavoStrandAttr\n"
    "\n"
    "    Add or remove attributes on the strands.\n"
    "\n"
    "    Use with selected Fur node(s).\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "\n"
    "    -addProp/-ap <name>\n"
    "        Adds a property to the groom of every selected Fur node.\n"
    "\n"
    "    -remProp/-rp <name>\n"
    "        Removes a property from every selected Fur node.\n"
    "\n"
    "    -type/-t <type>\n"
    "        Type of the property that -addProp adds: int, float, double or vector.\n"
    "\n"
    "    -dimension/-dim <dimension>\n"
    "        Values per strand of the property that -addProp adds (default 1).\n"
    "\n"
    "    -getPropValues/-gpv <name>\n"
    "        Returns all values of a property.\n"
    "\n"
    "    -setPropValues/-spv <name> <values>\n"
    "        Sets all values of a property from space separated numbers; their expected\n"
    "        number is the dimension times the number of strands.\n"
    "\n"
    "    -getPropFlags/-gpf <name>\n"
    "        Returns the flags word of a property:\n"
    "            1    GroomFile     Store in the groom file\n"
    "            2    BakeExport    Export in Bake files\n"
    "            4    Paintable     Can be painted in Maya\n"
    "            8    PaintDirty    Marks an attribute modified by the Maya paint tool (internal only)\n"
    "            16   Interpolated  Marks an attribute that can be interpolated\n"
    "            32   Displayable   Can be displayed in Maya ( by coloring the strands )\n"
    "            64   Renderable    Exported as a primvar in prman/katana\n"
    "            128  Serialize     Exported in the archive ( overrides groom file values )\n"
    "\n"
    "    -setPropFlags/-spf <name> <flags>\n"
    "        Sets the flags word of a property.\n"
    "\n"
    "    -cloneProperty/-cp <srcProperty> <dstProperty>\n"
    "        Copies the values of one property onto another.\n"
    "\n"
    "    -transferProperties/-tp <properties>\n"
    "        Gives Fur nodes that lack listed properties values from the other Fur nodes.\n"
    "\n"
    "    -addIntrProps/-aip\n"
    "        Adds the intrinsic hair properties (natural curvature and twist, bending and twisting\n"
    "        stiffness, root frame) that are missing and refreshes every strand's root frame.\n"
    "\n"
    "    -remIntrProps/-rip\n"
    "        Removes the intrinsic hair properties.\n"
    "\n"
    "    -updateRootCurvature/-urc\n"
    "        With -addIntrProps: also derives each strand's root frame angle from its curvature.\n"
    "\n"
    "    -detectClumps/-dc <numClumps>\n"
    "        Detects clumps among the enabled strands into the property ClumpID.\n"
    "\n"
    "    -detectClumpsRadius/-dcr <radius>\n"
    "        With -detectClumps: the radius within which strands are compared (default 1.0).\n"
    "\n"
    "    -detectClumpsNgbs/-dcn <num_ngbs>\n"
    "        With -detectClumps: the number of neighbouring strands compared (default 8).\n"
    "\n"
    "    -buildClumpCurves/-bcc\n"
    "        Builds one curve per clump recorded in the property ClumpID.\n"
    "\n"
    "    -flood/-fld <name> <value>\n"
    "        Gives every enabled strand one value of a property; may be given many times.\n"
    "\n"
    "    -findFlyAways/-ffa <radius>\n"
    "        Computes the property FlyAwayness: low for strands that leave their neighbours.\n"
    "\n"
    "    -isolateFlyAways/-ifa <ratio>\n"
    "        Masks the given ratio of enabled strands with the lowest FlyAwayness values.\n"
    "\n"
    "    -computeSaliencies/-csl <radius>\n"
    "        Computes the property Saliency: how far a strand's length stands out among its neighbours.\n"
    "\n"
    "    -computeLength/-cl\n"
    "        Computes the property Length.\n"
    "\n"
    "    -computeLocalDensities/-cld <radius>\n"
    "        Computes the properties LocalDensity and LocalDensityGradient.\n"
    "\n";

const char* const kNoFurNode = "No fur node has been selected.";
const char* const kManyFurNodes = "More than 1 fur node have been selected.";

MString str(const std::string& s) { return MString(s.c_str()); }
std::string text(const MString& s) { return s.asChar(); }

}  // namespace

YmMavoStrandAttrCmd::YmMavoStrandAttrCmd() { setCommandString(cmdString); }

YmMavoStrandAttrCmd::~YmMavoStrandAttrCmd() {}

void* YmMavoStrandAttrCmd::creator() { return new YmMavoStrandAttrCmd; }

MSyntax YmMavoStrandAttrCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-ap", "-addProp", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-rp", "-remProp", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-t", "-type", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-dim", "-dimension", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-gpv", "-getPropValues", __LINE__, MSyntax::kString);
    // A Maya flag takes a fixed, small number of arguments, so the values travel as one string
    // that setPropertyValues splits into numbers.
    yMavoAddCommandFlag(s, "-spv", "-setPropValues", __LINE__, MSyntax::kString, MSyntax::kString);
    yMavoAddCommandFlag(s, "-gpf", "-getPropFlags", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-spf", "-setPropFlags", __LINE__, MSyntax::kString, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-tp", "-transferProperties", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-cp", "-cloneProperty", __LINE__, MSyntax::kString, MSyntax::kString);
    yMavoAddCommandFlag(s, "-aip", "-addIntrProps", __LINE__);
    yMavoAddCommandFlag(s, "-rip", "-remIntrProps", __LINE__);
    yMavoAddCommandFlag(s, "-urc", "-updateRootCurvature", __LINE__);
    yMavoAddCommandFlag(s, "-dc", "-detectClumps", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-dcr", "-detectClumpsRadius", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-dcn", "-detectClumpsNgbs", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-bcc", "-buildClumpCurves", __LINE__);
    yMavoAddCommandFlag(s, "-ffa", "-findFlyAways", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ifa", "-isolateFlyAways", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-csl", "-computeSaliencies", __LINE__, MSyntax::kDouble);
    // The value is a string because the property's type is known only once the property is found
    // on a fur node.
    yMavoAddCommandFlag(s, "-fld", "-flood", __LINE__, MSyntax::kString, MSyntax::kString);
    // Lets one call flood several properties; parseArguments reads each use by its index.
    YMAVO_REPORT_STATUS(s.makeFlagMultiUse("-flood"));
    yMavoAddCommandFlag(s, "-cl", "-computeLength", __LINE__);
    yMavoAddCommandFlag(s, "-cld", "-computeLocalDensities", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-bsl", "-bakeSimpleLighting", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mal", "-maskFromAttrLow", __LINE__, MSyntax::kString, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mah", "-maskFromAttrHigh", __LINE__, MSyntax::kString, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-wpv", "-widthPerVertex", __LINE__);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoStrandAttrCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

// Tests the flags in a fixed order, whatever their order in the call, and fails when more than one
// asks for an operation. Modifiers such as -type or -detectClumpsRadius select nothing themselves;
// a call with only modifiers leaves m_operation at kNone. Several operations share the members
// m_propertyName, m_secondText, m_unsignedArgument, m_realArgument and m_ratio, which works
// because just one operation survives parsing.
MStatus YmMavoStrandAttrCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    // The listed flags are those whose syntax has a double argument; a new flag of that kind
    // belongs here too.
    if (!yMavoRealFlagsAreNumbers(cmdString, db,
                                  {"-dcr", "-ffa", "-ifa", "-csl", "-cld", "-bsl", "-mal", "-mah"}))
        return MS::kFailure;
    if (db.isFlagSet("-help")) {
        m_operation = kHelpOperation;
        return MS::kSuccess;
    }
    bool conflict = false;
    // Records an operation and notes a conflict when one was chosen before. With -addProp a
    // -remProp b the second call finds kAddProperty already set. The tests that follow look at
    // conflict first, so parsing goes on to the single error message further down.
    const auto choose = [&](int operation) {
        if (m_operation != kNone) conflict = true;
        m_operation = operation;
    };
    const auto readString = [&](const char* flag, unsigned int i, MString& out) {
        YMAVO_REPORT_STATUS(db.getFlagArgument(flag, i, out));
    };
    // A negative argument wraps around: -1 becomes 4294967295. The reader does not reject it, so
    // range checks are left to the method that uses the value.
    const auto readUnsigned = [&](const char* flag, unsigned int i, unsigned int& out) {
        int value = 0;
        YMAVO_REPORT_STATUS(db.getFlagArgument(flag, i, value));
        out = static_cast<unsigned int>(value);
        return value;
    };
    const std::pair<const char*, int> named[] = {
        {"-addProp", kAddProperty}, {"-remProp", kRemoveProperty}, {"-getPropValues", kGetValues},
        {"-setPropValues", kSetValues}, {"-getPropFlags", kGetFlags}, {"-setPropFlags", kSetFlags},
        {"-transferProperties", kTransfer}, {"-cloneProperty", kClone},
    };
    for (const auto& [flag, operation] : named) {
        // -type has to be read before -setPropValues and -cloneProperty get their turn, since all
        // three write m_secondText. In -cloneProperty a b -type int the type is stored first and
        // then replaced by b; read later, it would become the name of the clone's destination.
        if (std::string(flag) == "-getPropValues") {
            // The modifiers of -addProp sit between -remProp and -getPropValues in the order of tests.
            if (db.isFlagSet("-type")) readString("-type", 0, m_secondText);
            // Checked where a property is added, the one operation that uses it.
            if (db.isFlagSet("-dimension")) readUnsigned("-dimension", 0, m_dimension);
        }
        if (!db.isFlagSet(flag)) continue;
        choose(operation);
        if (conflict) break;
        // For -transferProperties this is the whole list of names in one string; transferProps
        // splits it.
        readString(flag, 0, m_propertyName);
        if (operation == kSetValues || operation == kClone) readString(flag, 1, m_secondText);
        if (operation == kSetFlags) readUnsigned(flag, 1, m_unsignedArgument);
    }
    // For operations with a single real argument. It goes to m_realArgument, which
    // -detectClumpsRadius also fills.
    const auto radiusFlag = [&](const char* flag, int operation) {
        if (conflict || !db.isFlagSet(flag)) return;
        choose(operation);
        YMAVO_REPORT_STATUS(db.getFlagArgument(flag, 0, m_realArgument));
    };
    for (const auto& [flag, operation] : {std::pair<const char*, int>{"-addIntrProps", kAddIntrinsic},
                                          std::pair<const char*, int>{"-remIntrProps", kRemoveIntrinsic}}) {
        if (conflict || !db.isFlagSet(flag)) continue;
        choose(operation);
    }
    if (!conflict && db.isFlagSet("-detectClumps")) {
        choose(kDetectClumps);
        readUnsigned("-detectClumps", 0, m_unsignedArgument);
    }
    // Stands before the radiusFlag calls on purpose: if -findFlyAways 2 and -detectClumpsRadius 3
    // are given together, the 3 is stored first and the operation's own 2 replaces it.
    if (db.isFlagSet("-detectClumpsRadius"))
        YMAVO_REPORT_STATUS(db.getFlagArgument("-detectClumpsRadius", 0, m_realArgument));
    if (db.isFlagSet("-detectClumpsNgbs")) readUnsigned("-detectClumpsNgbs", 0, m_neighbours);
    if (!conflict && db.isFlagSet("-buildClumpCurves")) choose(kClumpCurves);
    radiusFlag("-findFlyAways", kFlyAways);
    if (!conflict && db.isFlagSet("-isolateFlyAways")) {
        std::fprintf(stderr, "flag isolateFlyAways set\n");
        // Shorthand for -maskFromAttrLow with the property name filled in. The property must
        // already have been computed, for instance by an earlier call with -findFlyAways, because
        // the mask only ranks stored values.
        choose(kMaskLow);
        YMAVO_REPORT_STATUS(db.getFlagArgument("-isolateFlyAways", 0, m_ratio));
        m_propertyName = "FlyAwayness";
    }
    radiusFlag("-computeSaliencies", kSaliencies);
    if (!conflict && db.isFlagSet("-computeLength")) choose(kLength);
    radiusFlag("-computeLocalDensities", kLocalDensities);
    radiusFlag("-bakeSimpleLighting", kLighting);
    for (const auto& [flag, operation] : {std::pair<const char*, int>{"-maskFromAttrLow", kMaskLow},
                                          std::pair<const char*, int>{"-maskFromAttrHigh", kMaskHigh}}) {
        if (conflict || !db.isFlagSet(flag)) continue;
        choose(operation);
        readString(flag, 0, m_propertyName);
        YMAVO_REPORT_STATUS(db.getFlagArgument(flag, 1, m_ratio));
    }
    // Flood is handled last and without choose: each use sets m_operation to kFlood, so choose
    // would take the second use for a conflict. The check against kNone is therefore made once,
    // before the loop.
    const unsigned int floods = db.numberOfFlagUses("-flood");
    if (!conflict && floods > 0) {
        if (m_operation != kNone) conflict = true;
        for (unsigned int use = 0; use < floods && !conflict; ++use) {
            MArgList pair;
            YMAVO_REPORT_STATUS(db.getFlagArgumentList("-flood", use, pair));
            m_operation = kFlood;
            // Both lists grow together, so name and value of one use share an index. The uses keep
            // their order, and a property flooded twice is written twice, the later value last.
            m_floodNames.append(pair.asString(0));
            m_floodValues.append(pair.asString(1));
        }
    }
    // Reported before doIt looks for fur nodes, so a conflicting call changes nothing.
    if (conflict) {
        MGlobal::displayError("Only one operation can be executed at a time.");
        return MS::kFailure;
    }
    // Read with any operation, but only addIntrinsicProps looks at it.
    m_updateRootCurvature = db.isFlagSet("-updateRootCurvature");
    return db.getObjects(m_objects);
}

MStatus YmMavoStrandAttrCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelpOperation) {
        printHelp();
        return MS::kSuccess;
    }
    // Without an operation flag the call succeeds and does nothing, and the help is not shown.
    if (m_operation == kNone) return MS::kSuccess;
    findFurNodes();
    return redoIt();
}

MStatus YmMavoStrandAttrCmd::undoIt() { return MS::kSuccess; }

// Does the work for doIt as well. It relies on the members and the node list that doIt has filled.
// Help and kNone are dealt with in doIt and would fall into the failing default here.
MStatus YmMavoStrandAttrCmd::redoIt() {
    switch (m_operation) {
    case kAddProperty: return addProperty();
    case kRemoveProperty: return removeProperty();
    case kGetValues: return getPropertyValues();
    case kSetValues: return setPropertyValues();
    case kGetFlags: return getPropertyFlags();
    case kSetFlags: return setPropertyFlags();
    case kClone: return cloneProperty();
    case kTransfer: return transferProps();
    case kAddIntrinsic: return addIntrinsicProps();
    case kRemoveIntrinsic: return removeIntrinsicProps();
    case kFlood: return floodPropertyValues();
    case kLength: return computeStrandLength();
    case kFlyAways: return findFlyAways();
    case kSaliencies: return computeStrandSaliencies();
    case kLocalDensities: return computeLocalDensities();
    case kDetectClumps: return detectClumps();
    case kClumpCurves: return makeClumpCurves();
    case kLighting: return bakeSimpleLighting();
    case kMaskLow: return maskFromAttr(true);
    case kMaskHigh: return maskFromAttr(false);
    default: return MS::kFailure;
    }
}

void YmMavoStrandAttrCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes = found.shapes;
}

// Null when the object yields no fur node or the node yields no fur, so each caller has to test
// the result. The index must lie below m_furNodes.length().
YMavoFur* YmMavoStrandAttrCmd::furOf(unsigned int i) const {
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[i]);
    return node ? node->fur(false) : nullptr;
}

// Prefers the shortest path that identifies the node, since several nodes below different parents
// can share a plain name. The plain name serves as fallback when no DAG path is found.
std::string YmMavoStrandAttrCmd::furNodeName(unsigned int i) const {
    MDagPath path;
    if (MDagPath::getAPathTo(m_furNodes[i], path)) return text(path.partialPathName());
    return text(MFnDependencyNode(m_furNodes[i]).name());
}

// Gate for the operations that need one unambiguous node. It displays an error for none or for
// several nodes; a single node without fur gives null with no message.
YMavoFur* YmMavoStrandAttrCmd::singleFur() {
    if (m_furNodes.length() == 0) {
        MGlobal::displayError(kNoFurNode);
        return nullptr;
    }
    if (m_furNodes.length() > 1) {
        MGlobal::displayError(kManyFurNodes);
        return nullptr;
    }
    return furOf(0);
}

// ---- One property ----

Attribute* YmMavoStrandAttrCmd::singleAttribute() {
    YMavoFur* fur = singleFur();
    if (!fur) return nullptr;
    // The pointer leads into the node's property table. Use it before anything adds entries to
    // that table, as adding may move them; cloneProperty shows the case.
    Attribute* a = fur->attributes().findAttribute(m_propertyName.asChar());
    if (!a) MGlobal::displayError(str("Could not find attribute: " + text(m_propertyName)));
    return a;
}

// Dimension and type are checked before the first node is touched, so a bad argument adds nothing
// anywhere. A call without -type is judged by whatever m_secondText holds by default.
MStatus YmMavoStrandAttrCmd::addProperty() {
    // A negative dimension was read as a huge one.
    if (m_dimension < 1 || m_dimension > kMaxDimension) {
        MGlobal::displayError(str("The dimension must lie between 1 and " + std::to_string(kMaxDimension) + "."));
        return MS::kFailure;
    }
    unsigned int typeId = 0;
    if (!typeIdFromName(text(m_secondText), typeId)) {
        MGlobal::displayError(str("Unknown type: \"" + text(m_secondText) + "\"."));
        return MS::kFailure;
    }
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        // The strand count is passed along because a property stores its values per strand. A
        // refusal concerns this node only: it gives a warning, the loop goes on, and the command
        // still succeeds.
        if (!YMavoStrandProperties::addProperty(fur->attributes(), text(m_propertyName), typeId, m_dimension,
                                                fur->numStrands())) {
            MGlobal::displayWarning(str("Ignoring attribute '" + text(m_propertyName) + "'."));
            continue;
        }
        MGlobal::displayInfo(str("Created attribute '" + text(m_propertyName) + "'."));
    }
    return MS::kSuccess;
}

MStatus YmMavoStrandAttrCmd::removeProperty() {
    // The built-in properties are referred to directly by the groom; the table keeps them.
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        YMavoStrandAttributes& table = fur->attributes();
        const Attribute* a = table.findAttribute(m_propertyName.asChar());
        // A built-in name ends the whole command with an error. Nodes earlier in the list have
        // been dealt with by then and are not put back.
        if (a && table.isBuiltIn(a)) {
            MGlobal::displayError(str("Cannot remove the built-in attribute '" + text(m_propertyName) + "'."));
            return MS::kFailure;
        }
        table.deleteAttribute(m_propertyName.asChar());
    }
    return MS::kSuccess;
}

// Returns the values as an integer or a double array, depending on the property's type.
// exportValues fills one of two vectors, and the exchange form tells which one to hand to Maya.
MStatus YmMavoStrandAttrCmd::getPropertyValues() {
    Attribute* a = singleAttribute();
    if (!a) return MS::kFailure;
    std::vector<int> ints;
    std::vector<double> reals;
    if (!exportValues(*a, ints, reals)) return MS::kFailure;
    if (exchangeForm(a->typeId()) == Form::Integer) {
        MIntArray out(unsigned(ints.size()));
        for (unsigned int i = 0; i < out.length(); ++i) out[i] = ints[i];
        setResult(out);
    } else {
        MDoubleArray out(unsigned(reals.size()));
        for (unsigned int i = 0; i < out.length(); ++i) out[i] = reals[i];
        setResult(out);
    }
    return MS::kSuccess;
}

// Replaces all values or none of the text's numbers reach the property: the text has to parse
// completely before importValues is called.
MStatus YmMavoStrandAttrCmd::setPropertyValues() {
    Attribute* a = singleAttribute();
    if (!a) return MS::kFailure;
    // Numbers expected in the text: 100 strands with dimension 2 and a type of three numbers per
    // value need 100 * 2 * 3 = 600. The first factor is widened so that the product is not formed
    // in 32 bits on a 64-bit platform.
    const std::size_t count = std::size_t(a->numStrands()) * a->dim() * numbersPerValue(a->typeId());
    std::vector<double> numbers;
    // A type with zero numbers per value has no text form and is turned down first; the || chain
    // then parses before it imports, as importValues needs the parsed numbers.
    if (numbersPerValue(a->typeId()) == 0 ||
        !parseNumbers(text(m_secondText), count, exchangeForm(a->typeId()) == Form::Integer, numbers) ||
        !importValues(*a, numbers)) {
        MGlobal::displayError("Could not import values from string.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus YmMavoStrandAttrCmd::getPropertyFlags() {
    Attribute* a = singleAttribute();
    if (!a) return MS::kFailure;
    setResult(static_cast<int>(a->flags()));
    return MS::kSuccess;
}

MStatus YmMavoStrandAttrCmd::setPropertyFlags() {
    Attribute* a = singleAttribute();
    if (!a) return MS::kFailure;
    // Replaces the whole word and merges nothing. To make a property with flags 1 (GroomFile)
    // paintable as well, pass 1 + 4 = 5; passing 4 alone drops the groom file bit.
    a->setFlags(m_unsignedArgument);
    return MS::kSuccess;
}

// Copies within one fur node. A missing destination is created with the source's dimension, type
// and flags, while an existing one keeps its own flags and has to match the source.
MStatus YmMavoStrandAttrCmd::cloneProperty() {
    YMavoFur* fur = singleFur();
    if (!fur) return MS::kFailure;
    YMavoStrandAttributes& table = fur->attributes();
    const Attribute* source = table.findAttribute(m_propertyName.asChar());
    if (!source) {
        MGlobal::displayError(str("Could not find attribute: " + text(m_propertyName)));
        return MS::kFailure;
    }
    Attribute* destination = table.findAttribute(m_secondText.asChar());
    if (!destination) {
        MGlobal::displayInfo(str("Creating new attribute: " + text(m_secondText)));
        // Takes dimension and type from the source, so that the new property fits the copy that
        // follows.
        destination = table.createAttributeFromTypeId(m_secondText.asChar(), source->dim(), source->typeId());
        if (!destination) {
            MGlobal::displayError("Attribute type mismatch.");
            return MS::kFailure;
        }
        destination->setFlags(source->flags());
        // The table may have moved its entries: look the source up again.
        source = table.findAttribute(m_propertyName.asChar());
    }
    // Mismatches arise with a destination that existed before. If the copy fails after a new
    // destination was made, that property stays in the table.
    switch (cloneValues(*source, *destination)) {
    case CloneResult::Done:
        return MS::kSuccess;
    case CloneResult::DimensionMismatch:
        MGlobal::displayError("Attribute dimension mismatch.");
        return MS::kFailure;
    case CloneResult::TypeMismatch:
        MGlobal::displayError("Attribute type mismatch.");
        return MS::kFailure;
    default:
        MGlobal::displayError("Could not copy attribute values.");
        return MS::kFailure;
    }
}

// Goes through the name and value pairs in the order given and applies each to every fur node. A
// node lacking the property gets a warning and is passed over; the command still succeeds.
MStatus YmMavoStrandAttrCmd::floodPropertyValues() {
    for (unsigned int p = 0; p < m_floodNames.length() && p < m_floodValues.length(); ++p) {
        for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
            YMavoFur* fur = furOf(i);
            if (!fur) continue;
            Attribute* a = fur->attributes().findAttribute(m_floodNames[p].asChar());
            if (!a) {
                MGlobal::displayWarning(str("Fur node '" + text(MFnDependencyNode(m_furNodes[i]).name()) +
                                            "' has no attribute named '" + text(m_floodNames[p]) + "'."));
                continue;
            }
            // The value is passed on as text, to be read according to the type of this node's
            // property, which may differ from node to node.
            flood(*fur, *a, text(m_floodValues[p]));
        }
    }
    return MS::kSuccess;
}

// ---- Transfer, length, masks ----

MStatus YmMavoStrandAttrCmd::transferProps() {
    // Nodes without fur are dropped first, so the minimum of two counts usable furs: two selected
    // nodes of which one has no fur still give the error.
    std::vector<YMavoFur*> furs;
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) furs.push_back(fur);
    switch (transfer(furs, splitNames(text(m_propertyName)))) {
    case TransferResult::TooFewFurs:
        MGlobal::displayError("Need at least 2 fur nodes.");
        return MS::kFailure;
    case TransferResult::TooManyNames:
        MGlobal::displayError(str("At most " + std::to_string(kMaxTransferNames) +
                                  " properties can be transferred at a time."));
        return MS::kFailure;
    default:
        return MS::kSuccess;
    }
}

MStatus YmMavoStrandAttrCmd::computeStrandLength() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) computeLength(*fur);
    return MS::kSuccess;
}

// The namespace has to be spelled out in the call, because inside the class the plain name finds
// this member function, which takes no arguments. The same holds for the other methods that share
// a name with the function they call.
MStatus YmMavoStrandAttrCmd::findFlyAways() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandProperties::findFlyAways(*fur, float(m_realArgument));
    return MS::kSuccess;
}

// Unlike the fly-aways and densities, which are computed node by node, this hands all furs over in
// one call, so the computation sees the selected nodes together.
MStatus YmMavoStrandAttrCmd::computeStrandSaliencies() {
    std::vector<YMavoFur*> furs;
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) furs.push_back(fur);
    YMavoStrandProperties::computeSaliencies(furs, float(m_realArgument));
    return MS::kSuccess;
}

MStatus YmMavoStrandAttrCmd::computeLocalDensities() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandProperties::computeLocalDensities(*fur, float(m_realArgument));
    return MS::kSuccess;
}

// Ranks each node's strands by the property and masks the chosen share: the lowest values when low
// is true, the highest otherwise. The ratio applies to each node separately, not to the selection
// as a whole. A node that cannot be ranked is skipped without ending the command.
MStatus YmMavoStrandAttrCmd::maskFromAttr(bool low) {
    std::fprintf(stderr, "maskFromAttr: '%s' (%f)\n", m_propertyName.asChar(), m_ratio);
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        std::vector<unsigned int> strands;
        if (!fur || !rankByProperty(*fur, text(m_propertyName), m_ratio, low, strands)) continue;
        // Each index is preceded by a space: strands 3 and 7 give the text " 3 7", which the MEL
        // command receives as one quoted argument.
        std::string list;
        for (unsigned int s : strands) list += " " + std::to_string(s);
        // The mask goes to the fur node ranked here, named in the text, whatever the selection holds.
        MDagPath path;
        MDagPath::getAPathTo(m_furNodes[i], path);
        // The full path keeps the command on this node even if another node in the scene has the
        // same short name; quoting keeps the path a single MEL word.
        const std::string mel =
            "ymMavoStrands -mil \"" + list + "\" " + yMavoMelQuoted(text(path.fullPathName()));
        // The last two arguments turn off echoing and undo recording, so the masking does not
        // enter Maya's undo queue through this call.
        MGlobal::executeCommand(str(mel), false, false);
    }
    return MS::kSuccess;
}

// Works on each fur node by itself; m_updateRootCurvature carries the -updateRootCurvature
// modifier into the update.
MStatus YmMavoStrandAttrCmd::addIntrinsicProps() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        YMavoStrandProperties::addIntrinsicProperties(*fur, m_updateRootCurvature);
        MGlobal::displayInfo(str("Updated intrinsic hair properties on node '" + furNodeName(i) + "'."));
    }
    return MS::kSuccess;
}

MStatus YmMavoStrandAttrCmd::removeIntrinsicProps() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        YMavoStrandProperties::removeIntrinsicProperties(*fur);
        MGlobal::displayInfo(str("Deleted intrinsic hair properties on node '" + furNodeName(i) + "'."));
    }
    return MS::kSuccess;
}

// ---- Clumps and lighting ----

MStatus YmMavoStrandAttrCmd::detectClumps() {
    // A negative count was read as a huge one: a long argument holds no larger positive count.
    if (m_neighbours > unsigned(std::numeric_limits<int>::max())) {
        // Recovers the number the user typed for the message: -1 was stored as 4294967295, and
        // 4294967295 - 4294967296 = -1. The arithmetic is done in long long, because 2^32 does not
        // fit in 32 bits.
        const long long given = static_cast<long long>(m_neighbours) - (1ll << 32);
        MGlobal::displayError(
            str("The number of neighbours (-detectClumpsNgbs) cannot be negative: " + std::to_string(given)));
        return MS::kFailure;
    }
    // The cluster count comes from -detectClumps itself, the radius and the neighbour count from
    // its two modifiers. Each node is clustered on its own.
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i))
            YMavoClump::UpdateClumpsSpectral(*fur, m_unsignedArgument, float(m_realArgument), m_neighbours, 0.0f, 0,
                                             true, "");
    return MS::kSuccess;
}

// Creates one cubic NURBS curve in the scene for each clump that buildClumpCurves returns, then
// writes the clump's values back to the strands. The clumps must have been recorded in ClumpID
// beforehand, for example with -detectClumps.
MStatus YmMavoStrandAttrCmd::makeClumpCurves() {
    for (unsigned int i = 0; i < m_furNodes.length(); ++i) {
        YMavoFur* fur = furOf(i);
        if (!fur) continue;
        for (const YMavoClumpCurves::ClumpCurve& clump : YMavoClumpCurves::buildClumpCurves(*fur)) {
            // The knot vector has to match the point count. For a curve of degree 3 Maya expects
            // points + 3 - 1 knots, so 5 points need 7 knots; another count makes the creation
            // below fail.
            const std::vector<double> knots = YMavoClumpCurves::knots(unsigned(clump.points.size()));
            MPointArray points;
            for (const Yvec3<float>& p : clump.points) points.append(MPoint(p.x, p.y, p.z, 1.0));
            MDoubleArray knotArray;
            for (double k : knots) knotArray.append(k);
            MStatus status;
            MFnNurbsCurve curve;
            // With a null parent Maya creates a new transform to hold the curve. The degree given
            // here belongs to the knots made above, so the two must change together.
            curve.create(points, knotArray, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
            if (!status) {
                // A failed curve costs only its own clump: the error names it and the loop goes
                // on, so the command can succeed with some curves missing.
                MGlobal::displayError(str("Could not create curve for clump " +
                                          std::to_string(std::uint32_t(clump.id))));
                continue;
            }
            // Only a clump that has its curve hands the rod's values to its strands.
            YMavoClumpCurves::writeRodValues(*fur, clump);
        }
    }
    return MS::kSuccess;
}

// Lights every fur from one eye point taken from a camera among the command's objects. Cameras are
// looked up in m_objects, because m_furNodes holds only fur nodes.
MStatus YmMavoStrandAttrCmd::bakeSimpleLighting() {
    // Stays at the world origin when there is no camera among the objects. With several cameras
    // the last one wins, as each overwrites the point.
    Yvec3<float> eye(0.0f, 0.0f, 0.0f);
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        // Selecting a camera usually gives its transform, while the eye point is read from the
        // camera shape below it.
        path.extendToShape();
        MStatus status;
        MFnCamera camera(path, &status);
        // This is how objects that are not cameras, the fur nodes among them, are passed over.
        if (!status) continue;
        const MPoint p = camera.eyePoint(MSpace::kWorld);
        eye = Yvec3<float>(float(p.x), float(p.y), float(p.z));
    }
    // All nodes get the same world-space eye point, and m_realArgument holds the number given with
    // -bakeSimpleLighting.
    for (unsigned int i = 0; i < m_furNodes.length(); ++i)
        if (YMavoFur* fur = furOf(i)) YMavoStrandProperties::bakeSimpleLighting(*fur, eye, float(m_realArgument));
    return MS::kSuccess;
}

#include "YmMavoCreateCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MFileObject.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <ymaya/Ymaya.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "MavoAlembicIO.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoVertex.h"
#include "YmMavoHelpers.h"
#include "YmMavoText.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoCreateCmd_proxy.h"
#include "YMavoSubdPartition.h"
#include "YmMavoFurNode.h"

const MString YmMavoCreateCmd::cmdString("ymMavoCreate");

namespace {

const char* const kHelpText =
    "ymMavoCreate\n\n    Create Fur nodes on selected meshes.\n\n    Use with selected mesh node(s).\n\nFlags -\n\n"
    "    For normal execution, no flags are needed.\n\n    -name/-n\n    Sets the name of a created Fur node - used "
    "with several other command flags.\n\n    -createOnMesh/-cm\n    Make new fur on a selected mesh.\n\n"
    "        -density/-dns\n        Specify the strand density to use. If not set, defaults to 10.\n        NOTE: Only "
    "works with -createOnMesh\n\n\n        -cvsPerStrand/-cvs\n        How many CVs per strand. If not set, defaults "
    "to 12.\n        NOTE: Only works with -createOnMeshFromCurves\n\n   -createOnMeshFromCurves/-cmc\n    Given a "
    "group where children are nurbs curves generate a fur node on provided mesh.\n\n   -createOnMeshFromAbc/-cma\n"
    "    Given an Alembic file path containing curves generate a fur node on provided mesh.\n\n      "
    "-abcFilePath/-abc\n       ABC absolute file path, this file is expected to contain curves(potentially "
    "animated/simulated).\n\n   -createOnMeshFromUsd/-cmu\n    Given a USD file path containing Nurbs curves "
    "generate a fur node on provided mesh.\n\n      -usdFilePath/-usd\n       USD absolute file path, this file is "
    "expected to contain curves(potentially animated/simulated).\n\n    -createProxy/-cp <ratio>\n    Must also be "
    "used with -createOnMesh/-cm\n    Create a fur node on the selected mesh by extracting strands from the "
    "selected fur nodes.\n\n       -maxRerootDistance/-mrd <value>\n       To be used with the -createProxy/-cp "
    "option.\n       Set the maximal distance that is allowed between the root of a strand and the skin surface.\n"
    "       If the distance is larger than this value then the corresponding source strand will be ignored.\n"
    "       The default value is 0.01.\n\n       -shuffleSrcStrands/-sss\n       To be used with the "
    "-createProxy/-cp option.\n       Shuffle the strands before extracting them from the selected source fur "
    "nodes.\n       This may be useful if for some reason the source strands are not randomly scattered across\n"
    "       the skin surface.\n\n    -splitPerMask/-spm\n    Create a couple new fur nodes, one containing the "
    "masked strands and the other containing\n    the unmasked strands.\n\n    -help/-h\n    Shows this help.\n\n"
    "Examples -\n\n    // Shows this help text \n    ymMavoCreate -h;\n\n    // Creates a FurNode on the object "
    "pCube1\n    ymMavoCreate -createOnMesh pCube1;\n\n    // Creates two FurNodes - one on pCube4, one on pCube2\n"
    "    ymMavoCreate -createOnMesh pCube4 pCube2;\n\n    // Creates a FurNode on the currently selected geo \n"
    "    ymMavoCreate -createOnMesh;\n\n    // Creates a FurNode on the currently selected geo, with density 30 \n"
    "    ymMavoCreate -createOnMesh -dns 30;\n";

const char* const kUDimAttribute = "rmanF__mapUDim";

// A whole number, with spaces around it allowed; false for any other text or one beyond long long.
bool wholeNumber(const MString& text, long long& value) {
    const std::string all = text.asChar();
    const std::size_t first = all.find_first_not_of(" \t"), last = all.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string digits = all.substr(first, last - first + 1);
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(digits.c_str(), &end, 10);
    return errno == 0 && end != digits.c_str() && *end == '\0';
}

MObject doubleTriple(double a, double b, double c) {
    MFnNumericData fn;
    MStatus status;
    MObject data = fn.create(MFnNumericData::k3Double, &status);
    YMAVO_REPORT_STATUS(status);
    if (status) YMAVO_REPORT_STATUS(fn.setData(a, b, c));
    return data;
}

}  // namespace

YmMavoCreateCmd::YmMavoCreateCmd() { setCommandString(cmdString); }

YmMavoCreateCmd::~YmMavoCreateCmd() {}

void* YmMavoCreateCmd::creator() { return new YmMavoCreateCmd; }

MSyntax YmMavoCreateCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-n", "-name", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-cm", "-createOnMesh", __LINE__);
    yMavoAddCommandFlag(s, "-cvs", "-cvsPerStrand", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-cmc", "-createOnMeshFromCurves", __LINE__);
    yMavoAddCommandFlag(s, "-cma", "-createOnMeshFromAbc", __LINE__);
    yMavoAddCommandFlag(s, "-abc", "-abcFilePath", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-cmu", "-createOnMeshFromUsd", __LINE__);
    yMavoAddCommandFlag(s, "-usd", "-usdFilePath", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-dns", "-density", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-cp", "-createProxy", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mrd", "-maxRerootDistance", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-sss", "-shuffleSrcStrands", __LINE__);
    yMavoAddCommandFlag(s, "-spm", "-splitPerMask", __LINE__);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoCreateCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoCreateCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kNoMode;
    m_density = 10.0;
    m_name.clear();
    if (db.isFlagSet("-help")) {
        m_operation = kHelp;
        return MS::kSuccess;
    }
    m_cvsPerStrand = -1;
    m_abcFilePath.clear();
    m_usdFilePath.clear();
    m_proxyRatio = 1.0;
    m_maxRerootDistance = 0.01;
    m_shuffleSourceStrands = false;
    if (db.isFlagSet("-createOnMesh")) {
        m_operation = kCreateOnMesh;
    } else if (db.isFlagSet("-createOnMeshFromCurves")) {
        m_operation = kFromCurves;
        m_density = 0.0;
    } else if (db.isFlagSet("-createOnMeshFromUsd")) {
        m_operation = kFromUsd;
        m_density = 0.0;
    } else if (db.isFlagSet("-createOnMeshFromAbc")) {
        m_operation = kFromAbc;
        m_density = 0.0;
    } else if (db.isFlagSet("-createProxy")) {
        m_operation = kProxy;
        m_density = 0.0;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-createProxy", 0, m_proxyRatio));
        // The share of the source strands taken (0 and more than 1 take all of them).
        if (!yMavoFlagNumberFits(cmdString, "-createProxy", m_proxyRatio, 0.0)) return MS::kFailure;
    } else if (db.isFlagSet("-splitPerMask")) {
        m_operation = kSplitPerMask;
    }
    if (db.isFlagSet("-density")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-density", 0, m_density));
        if (!yMavoFlagNumberFits(cmdString, "-density", m_density, 0.0)) return MS::kFailure;
    }
    if (db.isFlagSet("-name")) YMAVO_REPORT_STATUS(db.getFlagArgument("-name", 0, m_name));
    const auto existingFile = [&](const char* flag, int mode, MString& path, const char* onlyWith,
                                  const char* invalid) {
        if (!db.isFlagSet(flag)) return true;
        if (m_operation != mode) {
            MGlobal::displayError(onlyWith);
            return false;
        }
        YMAVO_REPORT_STATUS(db.getFlagArgument(flag, 0, path));
        MFileObject file;
        file.setRawFullName(path);
        if (!file.exists()) {
            MGlobal::displayError(invalid);
            return false;
        }
        return true;
    };
    if (!existingFile("-abcFilePath", kFromAbc, m_abcFilePath,
                      "The -abcFilePath/-abc option can only be used with -createOnMeshFromAbc.",
                      "The -abcFilePath/-abc needs to reference a valid alembic file path"))
        return MS::kFailure;
    if (!existingFile("-usdFilePath", kFromUsd, m_usdFilePath,
                      "The -usdFilePath/-usd option can only be used with -createOnMeshFromUsd.",
                      "The -usdFilePath/-usd needs to reference a valid usd file path"))
        return MS::kFailure;
    if (db.isFlagSet("-cvsPerStrand")) {
        if (m_operation != kFromCurves) {
            MGlobal::displayError("The -cvsPerStrand/-cvs option can only be used with -createOnMeshFromCurves.");
            return MS::kFailure;
        }
        YMAVO_REPORT_STATUS(db.getFlagArgument("-cvsPerStrand", 0, m_cvsPerStrand));
        // The fur node's own least count: a strand of fewer vertices has no shape to take.
        if (m_cvsPerStrand < 3) {
            yMavoCommandError(cmdString, "-cvsPerStrand " + std::to_string(m_cvsPerStrand) +
                                             ": a strand takes at least 3 CVs.");
            return MS::kFailure;
        }
    }
    if (db.isFlagSet("-maxRerootDistance")) {
        if (m_operation != kProxy) {
            MGlobal::displayError("The -maxRerootDistance/-mrd option can only be used with -createProxy.");
            return MS::kFailure;
        }
        YMAVO_REPORT_STATUS(db.getFlagArgument("-maxRerootDistance", 0, m_maxRerootDistance));
        if (!yMavoFlagNumberFits(cmdString, "-maxRerootDistance", m_maxRerootDistance, 0.0))
            return MS::kFailure;
    }
    if (db.isFlagSet("-shuffleSrcStrands")) {
        if (m_operation != kProxy) {
            MGlobal::displayError("The -shuffleSrcStrands/-sss option can only be used with -createProxy.");
            return MS::kFailure;
        }
        m_shuffleSourceStrands = true;
    }
    return db.getObjects(m_objects);
}

MStatus YmMavoCreateCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    switch (m_operation) {
    case kHelp: printHelp(); return MS::kSuccess;
    case kCreateOnMesh:
    case kFromCurves:
    case kFromAbc:
    case kFromUsd:
    case kProxy: {
        MStatus status;
        // The host keeps no undo step for a failed command: what it made goes again here, so that a
        // refusal, or a step that could not finish (memory ran out), leaves the scene as it was.
        try {
            if (m_operation == kProxy) findInputFurNodes();
            status = findMeshCreateFurOnMesh();
            if (status && m_operation == kProxy) status = addStrandsFromFurNodes();
            if (status && m_operation == kFromCurves) status = addStrandsFromSelectedCurves();
            if (status && m_operation == kFromAbc) status = addStrandsFromAbcFile();
            if (status && m_operation == kFromUsd) status = addStrandsFromUsdFile();
        } catch (const std::exception& e) {
            yMavoCommandError(
                cmdString, std::string("The fur could not be made (") + e.what() + "); nothing was created.");
            status = MS::kFailure;
        }
        if (!status) YMAVO_REPORT_STATUS(undoIt());
        return status;
    }
    case kSplitPerMask:
        findMeshNodes();
        findInputFurNodes();
        if (m_meshPaths.length() == 0) {
            yMavoCommandError(cmdString, "Please select an input mesh.");
            return MS::kFailure;
        }
        return splitPerMask();
    default: return MS::kSuccess;
    }
}

MStatus YmMavoCreateCmd::undoIt() {
    if (m_operation == kSplitPerMask) {
        YMAVO_REPORT_STATUS(m_creation.undoIt());
        return MS::kSuccess;
    }
    if (m_operation >= kCreateOnMesh) {
        YMAVO_REPORT_STATUS(m_finishing.undoIt());
        YMAVO_REPORT_STATUS(m_connection.undoIt());
        YMAVO_REPORT_STATUS(m_creation.undoIt());
    }
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::redoIt() {
    // The split's script is kept by its modifier, which replays what the script did.
    if (m_operation == kSplitPerMask) return m_creation.doIt();
    if (m_operation >= kCreateOnMesh) {
        YMAVO_REPORT_STATUS(m_creation.doIt());
        YMAVO_REPORT_STATUS(m_connection.doIt());
        YMAVO_REPORT_STATUS(m_finishing.doIt());
    }
    // The copies live in the recreated nodes' grooms, outside the modifiers: they are made again from
    // the sources, which undo left as they were.
    if (m_operation == kProxy) return addStrandsFromFurNodes();
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::findMeshCreateFurOnMesh() {
    findMeshNodes();
    MStatus status = createFurNodesOnMesh();
    if (!status) return status;
    m_creation.doIt();
    m_connection.doIt();
    status = createFurNodesOnMeshPost();
    if (!status) return status;
    YMAVO_REPORT_STATUS(m_finishing.doIt());
    return MS::kSuccess;
}

void YmMavoCreateCmd::findMeshNodes() {
    m_meshPaths.clear();
    m_meshTransforms.clear();
    m_meshShapes.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path) || !path.isValid()) continue;
        path.extendToShape();
        MStatus status;
        MFnMesh mesh(path, &status);
        if (!status) continue;
        // A mesh named by its transform and its shape gets one fur node.
        bool seen = false;
        for (unsigned int k = 0; k < m_meshPaths.length() && !seen; ++k) seen = m_meshPaths[k] == path;
        if (seen) continue;
        m_meshPaths.append(path);
        m_meshTransforms.append(path.transform());
        m_meshShapes.append(path.node());
    }
}

MStatus YmMavoCreateCmd::createFurNodesOnMesh() {
    if (m_meshPaths.length() == 0) {
        yMavoCommandError(cmdString, "Please select at least one mesh node.");
        return MS::kFailure;
    }
    m_furPaths.clear();
    m_furTransforms.clear();
    m_furShapes.clear();
    const MString name = m_name.length() > 0 ? m_name : YmMavoFurNode::typeName;
    MSelectionList time;
    const bool haveTime = MGlobal::getSelectionListByName("time1", time) && time.length() > 0;
    MObject timeNode;
    if (haveTime) YMAVO_REPORT_STATUS(time.getDependNode(0, timeNode));
    for (unsigned int m = 0; m < m_meshPaths.length(); ++m) {
        MStatus status;
        MFnMesh mesh(m_meshPaths[m], &status);
        YMAVO_REPORT_STATUS(status);
        const MPlug worldMesh = mesh.findPlug("worldMesh", true, &status);
        YMAVO_REPORT_STATUS(status);
        MFnDependencyNode meshNode(m_meshShapes[m]);
        if (!meshNode.hasAttribute(kUDimAttribute)) {
            MFnNumericAttribute numeric;
            const MObject attribute =
                numeric.create(kUDimAttribute, kUDimAttribute, MFnNumericData::kFloat, 10.0, &status);
            YMAVO_REPORT_STATUS(status);
            YMAVO_REPORT_STATUS(m_creation.addAttribute(m_meshShapes[m], attribute));
        }
        MObject noParent, transform, shape;
        YMAVO_REPORT_STATUS(
            Ymaya::CreateDagNode(name.asChar(), YmMavoFurNode::typeName.asChar(), noParent, &transform, &shape, &m_creation));
        if (shape.isNull()) continue;
        MDagPath furPath;
        YMAVO_REPORT_STATUS(MFnDagNode(shape).getPath(furPath));
        m_furPaths.append(furPath);
        m_furTransforms.append(transform);
        m_furShapes.append(shape);

        MFnDependencyNode fur(shape), xform(transform);
        YMAVO_REPORT_STATUS(m_connection.connect(worldMesh.elementByLogicalIndex(m_meshPaths[m].instanceNumber()),
                                                 fur.findPlug("inputMesh", true)));
        YMAVO_REPORT_STATUS(m_connection.newPlugValueBool(xform.findPlug("inheritsTransform", true), false));
        YMAVO_REPORT_STATUS(m_connection.connect(xform.findPlug("visibility", true), fur.findPlug("visibility", true)));
        if (haveTime) {
            YMAVO_REPORT_STATUS(m_connection.connect(MFnDependencyNode(timeNode).findPlug("outTime", true),
                                                     fur.findPlug("time", true)));
        } else {
            std::fputs("Coudln't find a proper global time1 node in the scene \n", stdout);
        }
        YMAVO_REPORT_STATUS(m_connection.newPlugValue(fur.findPlug("displayRootColour", true), doubleTriple(0.8, 0.5, 0.2)));
        YMAVO_REPORT_STATUS(m_connection.newPlugValue(fur.findPlug("displayTipColour", true), doubleTriple(0.0, 0.0, 0.0)));
        YMAVO_REPORT_STATUS(m_connection.newPlugValueDouble(fur.findPlug("masterDensity", true), m_density));
    }
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::createFurNodesOnMeshPost() {
    if (m_furPaths.length() == 0) {
        yMavoCommandError(cmdString, "Please select at least one Fur node.");
        return MS::kFailure;
    }
    clearResult();
    MString select = "select ";
    for (unsigned int f = 0; f < m_furPaths.length(); ++f) {
        MFnDependencyNode fur(m_furShapes[f]), xform(m_furTransforms[f]);
        bool grown = false;
        YMAVO_REPORT_STATUS(fur.findPlug("update", true).getValue(grown));
        for (const char* locked : {"translate", "scale", "rotate", "shear"})
            YMAVO_REPORT_STATUS(xform.findPlug(locked, true).setLocked(true));
        for (const char* locked : {"localPosition", "localScale"})
            YMAVO_REPORT_STATUS(fur.findPlug(locked, true).setLocked(true));
        const MString name = MFnDagNode(m_furTransforms[f]).partialPathName();
        appendToResult(name);
        select += name + " ";
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[f]);
        const YMavoFur* groom = node ? node->fur(true) : nullptr;
        const double md = fur.findPlug("masterDensity", true).asDouble();
        const double gds = fur.findPlug("groomDensityScale", true).asDouble();
        if (groom && md * gds > 0.0) {
            const double strands = double(groom->numStrands());
            const double area = double(groom->calculateTotalArea());
            // The density the node states then times its scale and area gives the strands it grew.
            if (area > 0.0)
                YMAVO_REPORT_STATUS(m_finishing.newPlugValueDouble(fur.findPlug("masterDensity", true),
                                                                   strands / area / (md * gds) * md));
        }
    }
    YMAVO_REPORT_STATUS(m_finishing.commandToExecute(select));
    return MS::kSuccess;
}

// ---- Strands made elsewhere ----

namespace {

void warnPlacedElsewhere() {
    yMavoMsg << yMavoWarn << "ymMavoCreate -- "
             << "You have just created a new Fur node, with the strands placed by other software. "
             << "This means that the strands are now placed where Mavo was not expecting them. "
             << "Future changes to the density will behave unexpectedly. " << std::endl;
}

}  // namespace

bool YmMavoCreateCmd::singleCreatedFurNode() const {
    if (m_furShapes.length() == 1) return true;
    yMavoCommandError(cmdString, "Please select a single Fur node.");
    return false;
}

MStatus YmMavoCreateCmd::addStrandsFromSelectedCurves() {
    if (!singleCreatedFurNode()) return MS::kFailure;
    MDagPathArray curves;
    YmMavoHelpers::filterSelectionByType(m_objects, MFn::kNurbsCurve, true, curves);
    if (curves.length() == 0) {
        yMavoCommandError(cmdString, "Please select one or more curves.");
        return MS::kFailure;
    }
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[0]);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MS::kFailure;
    const bool cvsGiven = m_cvsPerStrand != -1;
    if (!cvsGiven) {
        MFnNurbsCurve first(curves[0]);
        m_cvsPerStrand = first.numCVs();
    }
    // Every curve becomes a strand of that many vertices, and each curve of another count a rebuilt
    // copy of it first (a host point and a knot a CV): weighed before either is made.
    std::string why;
    if (std::size_t(curves.length()) > YMavoFurGrowth::maxStrands(std::size_t(std::max(m_cvsPerStrand, 1))))
        why = "a groom of that vertex count holds at most " +
              std::to_string(YMavoFurGrowth::maxStrands(std::size_t(std::max(m_cvsPerStrand, 1)))) +
              " strands.";
    const std::uint64_t rebuiltBytes =
        std::uint64_t(curves.length()) * std::uint64_t(m_cvsPerStrand) * (32 + 8);
    if (!why.empty() || !YMavoFurGrowth::fitsNode(std::size_t(std::max(m_cvsPerStrand, 1)), curves.length(),
                                                  rebuiltBytes, YMavoFurGrowth::processMemoryBound(), why)) {
        yMavoCommandError(cmdString, (cvsGiven ? "-cvsPerStrand " : "The curves' CV count ") +
                                         std::to_string(m_cvsPerStrand) + ": " + why);
        return MS::kFailure;
    }
    std::vector<std::string> rebuilt;
    for (unsigned int c = 0; c < curves.length(); ++c) {
        MStatus status;
        MFnNurbsCurve curve(curves[c], &status);
        if (!status) continue;
        if (curve.numCVs() == m_cvsPerStrand) continue;
        // A copy rebuilt to the strand's CV count stands in for the curve, which stays as it is.
        const std::string text = "rebuildCurve -ch 1 -rpo 0 -rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0 -s " +
                                 std::to_string(m_cvsPerStrand - curve.degree()) + " -d " +
                                 std::to_string(curve.degree()) + " -tol 0.01 " +
                                 yMavoMelQuoted(curve.fullPathName().asChar()) + ";";
        MStringArray made;
        status = MGlobal::executeCommand(MString(text.c_str()), made, false, true);
        YMAVO_REPORT_STATUS(status);
        if (!status || made.length() == 0) continue;
        MSelectionList list;
        MDagPath copy;
        if (list.add(made[0]) && list.getDagPath(0, copy)) {
            rebuilt.push_back(copy.fullPathName().asChar());
            copy.extendToShape();
            curves[c] = copy;
        }
    }
    yMavoCommandInfo(cmdString, "Adding " + std::to_string(curves.length()) + " strands");
    const float density = float(double(curves.length()) / double(fur->calculateTotalArea()));
    MFnDependencyNode fn(m_furShapes[0]);
    YMAVO_REPORT_STATUS(fn.findPlug("cvsPerStrand", true).setValue(m_cvsPerStrand));
    YMAVO_REPORT_STATUS(fn.findPlug("masterDensity", true).setValue(double(density)));
    fur->shouldGrowTotallyFresh() = false;
    fur->numVerticesPerStrand(std::size_t(m_cvsPerStrand > 0 ? m_cvsPerStrand : 0));
    fur->reserveStrands(curves.length());
    fur->startUpdatingStrands();
    std::size_t added = 0;
    for (unsigned int c = 0; c < curves.length(); ++c) {
        MStatus status;
        MFnNurbsCurve curve(curves[c], &status);
        if (!status) continue;
        const MMatrix world = curves[c].inclusiveMatrix();
        MPointArray cvs;
        YMAVO_REPORT_STATUS(curve.getCVs(cvs, MSpace::kObject));
        std::vector<YMavoVertex> vertices(cvs.length(), YMavoVertex());
        for (unsigned int k = 0; k < cvs.length(); ++k) {
            const MPoint p = cvs[k] * world;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) break;
            vertices[k].position = Yvec3<float>(float(p.x), float(p.y), float(p.z));
        }
        if (!vertices.empty() && fur->addStrand(vertices, 0x1B, 1.0f, 1.0f)) ++added;
    }
    fur->stopUpdatingStrands(3);
    fur->rebuildStrandFaces(false);
    if (curves.length() == 0) {
        yMavoCommandError(cmdString, "No strands were added.");
        return MS::kFailure;
    }
    for (const std::string& copy : rebuilt)
        YMAVO_REPORT_STATUS(MGlobal::executeCommand(MString(("delete " + yMavoMelQuoted(copy) + " ;").c_str()), false, true));
    warnPlacedElsewhere();
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::addStrandsFromAbcFile() {
    if (!singleCreatedFurNode()) return MS::kFailure;
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[0]);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MS::kFailure;
    MFnDependencyNode fn(m_furShapes[0]);
    std::function<void(float, int)> settings = [&fn](float density, int vertices) {
        YMAVO_REPORT_STATUS(fn.findPlug("cvsPerStrand", true).setValue(vertices));
        YMAVO_REPORT_STATUS(fn.findPlug("masterDensity", true).setValue(double(density)));
    };
    const bool imported = MavoAlembicIO::ImportFurNode(m_abcFilePath.asChar(), 0, settings, *fur);
    // Scripts see a failed import as a failure, not as a fur node without strands, and the error
    // says which file it was.
    if (!imported) {
        yMavoCommandError(cmdString,
                          "Failed to import fur from alembic file '" + std::string(m_abcFilePath.asChar()) + "'.");
        return MS::kFailure;
    }
    warnPlacedElsewhere();
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::addStrandsFromUsdFile() {
    if (!singleCreatedFurNode()) return MS::kFailure;
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[0]);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MS::kFailure;
    // The path and the node name are quoted MEL strings, so no text in them can end the statement.
    const std::string arguments = " -usdFilePath " + yMavoMelQuoted(m_usdFilePath.asChar()) + " " +
                                  yMavoMelQuoted(m_furPaths[0].fullPathName().asChar()) + " ;";
    MStatus status;
    const MString answer =
        MGlobal::executeCommandStringResult(MString(("MavoUsdToMavo  -q" + arguments).c_str()), false, false, &status);
    MStringArray parts;
    if (status) status = answer.split(',', parts);
    if (!status) {
        YMAVO_REPORT_STATUS(status);
        return status;
    }
    if (parts.length() != 2) {
        yMavoCommandError(cmdString, "Failed to query usd file for groom information.");
        return MS::kFailure;
    }
    // The answer is another plug-in's text: each number is checked before it sizes the groom.
    long long vertices = 0, count = 0;
    if (!wholeNumber(parts[0], vertices) || !wholeNumber(parts[1], count)) {
        yMavoCommandError(cmdString, std::string("The usd file's groom information \"") + answer.asChar() +
                                         "\" is not a vertex count and a strand count.");
        return MS::kFailure;
    }
    if (vertices < 1 || count < 1) {
        yMavoCommandError(cmdString, "The usd file's groom information gives " + std::to_string(vertices) +
                                         " vertices per strand and " + std::to_string(count) +
                                         " strands; both must be at least 1.");
        return MS::kFailure;
    }
    const std::size_t limit = vertices > 0xFFFFFFFFll ? 0 : YMavoFurGrowth::maxStrands(std::size_t(vertices));
    if (static_cast<unsigned long long>(count) > limit) {
        yMavoCommandError(cmdString, "The usd file asks for " + std::to_string(count) + " strands of " +
                                         std::to_string(vertices) + " vertices; a groom of that vertex count holds " +
                                         "at most " + std::to_string(limit) + " strands.");
        return MS::kFailure;
    }
    const float area = fur->calculateTotalArea();
    const double density = double(float(double(count) / double(area)));
    if (!(area > 0.0f) || !std::isfinite(density)) {
        yMavoCommandError(cmdString, "The mesh's surface area is " + std::to_string(area) +
                                         ": no density gives its " + std::to_string(count) + " strands.");
        return MS::kFailure;
    }
    MFnDependencyNode fn(m_furShapes[0]);
    YMAVO_REPORT_STATUS(fn.findPlug("cvsPerStrand", true).setValue(int(vertices)));
    YMAVO_REPORT_STATUS(fn.findPlug("masterDensity", true).setValue(density));
    fur->shouldGrowTotallyFresh() = false;
    fur->numVerticesPerStrand(std::size_t(vertices));
    // No room is reserved from the counts: the import adds a strand only for points the file holds,
    // while the counts alone could ask for far more than that.
    fur->startUpdatingStrands();
    const bool imported = MGlobal::executeCommand(MString(("MavoUsdToMavo " + arguments).c_str()), false, false);
    fur->stopUpdatingStrands(3);
    fur->rebuildStrandFaces(false);
    // Scripts see a failed import as a failure, as with Alembic files.
    if (!imported) {
        yMavoCommandError(cmdString, "Failed to import fur from usd file '" + std::string(m_usdFilePath.asChar()) + "'.");
        return MS::kFailure;
    }
    warnPlacedElsewhere();
    return MS::kSuccess;
}

void YmMavoCreateCmd::findInputFurNodes() { yMavoFindFurNodes(m_objects, m_sources); }

MStatus YmMavoCreateCmd::addStrandsFromFurNodes() {
    if (m_furShapes.length() == 0) {
        yMavoCommandError(cmdString, "Please select an input mesh.");
        return MS::kFailure;
    }
    if (m_sources.length() == 0) {
        yMavoCommandError(cmdString, "Please select an input fur node.");
        return MS::kFailure;
    }
    const float squaredLimit = float(m_maxRerootDistance * m_maxRerootDistance);
    std::vector<YmMavoProxy::Destination> destinations;
    std::vector<MObject> destinationShapes;
    for (unsigned int d = 0; d < m_furShapes.length(); ++d) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[d]);
        YMavoFur* fur = node ? node->fur(true) : nullptr;
        if (!fur) continue;
        fur->subdPartition().update();
        YmMavoProxy::Destination dest;
        dest.fur = fur;
        dest.toWorld = YmMavoProxy::Affine::from(fur->surfaceMatrix());
        dest.toWorld.inverse(dest.toLocal);
        destinations.push_back(dest);
        destinationShapes.push_back(m_furShapes[d]);
    }
    std::vector<YmMavoProxy::Source> sources;
    std::vector<MDagPath> sourcePaths;
    for (unsigned int s = 0; s < m_sources.length(); ++s) {
        YMavoFur* fur = m_sources.nodes[s] ? m_sources.nodes[s]->fur(true) : nullptr;
        if (!fur) continue;
        YmMavoProxy::Source source;
        source.fur = fur;
        source.toWorld = YmMavoProxy::Affine::from(fur->surfaceMatrix());
        sources.push_back(source);
        sourcePaths.push_back(m_sources.paths[s]);
    }
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const std::size_t skipped = YmMavoProxy::distribute(sources, s, destinations, m_proxyRatio, squaredLimit,
                                                            m_shuffleSourceStrands);
        if (skipped > 0)
            MGlobal::displayWarning(sourcePaths[s].fullPathName() + ": skipped " + MString(std::to_string(skipped).c_str()) +
                                    " strands.");
    }
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        YmMavoProxy::Destination& dest = destinations[d];
        MFnDependencyNode fn(destinationShapes[d]);
        YmMavoProxy::Settings settings;
        // A destination that received nothing keeps the settings it was made with.
        const bool received = YmMavoProxy::averagedSettings(sources, dest, settings);
        if (received) {
            YMAVO_REPORT_STATUS(fn.findPlug("cvsPerStrand", true).setValue(int(settings.vertexCount)));
            YMAVO_REPORT_STATUS(fn.findPlug("width", true).setValue(settings.width));
            YMAVO_REPORT_STATUS(fn.findPlug("tipScale", true).setValue(settings.tipScale));
            YMAVO_REPORT_STATUS(fn.findPlug("widthResizingScale", true).setValue(settings.widthResizingScale));
            YMAVO_REPORT_STATUS(fn.findPlug("tipScaleOffset", true).setValue(settings.tipScaleOffset));
        }
        const float density = YmMavoProxy::densityForCount(dest.fur->calculateTotalArea(), dest.records.size());
        YMAVO_REPORT_STATUS(fn.findPlug("masterDensity", true).setValue(double(density)));
        if (received) YmMavoProxy::addStrands(sources, dest, settings.vertexCount);
    }
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::splitPerMask() {
    if (m_sources.length() == 0) return MS::kSuccess;
    // The sources and meshes are selected by the script itself, so that objects named on the command
    // line are the ones split; every name goes into the script quoted.
    std::string sources, meshes;
    for (unsigned int s = 0; s < m_sources.length(); ++s) {
        MDagPath transform(m_sources.paths[s]);
        transform.pop();
        sources += " " + yMavoMelQuoted(transform.fullPathName().asChar());
    }
    for (unsigned int m = 0; m < m_meshPaths.length(); ++m)
        meshes += " " + yMavoMelQuoted(MDagPath::getAPathTo(m_meshTransforms[m]).fullPathName().asChar());
    MDagPath first(m_sources.paths[0]);
    first.pop();
    const std::string base = first.partialPathName().asChar();
    const std::string script = "select -r" + sources + meshes + ";\n" +
                               "ymMavoCreate -cp 1.0;\n" +
                               "rename " + yMavoMelQuoted(base + "_A") + ";\n" +
                               "select -clear;\nselect -add" + sources + ";\n" +
                               "ymMavoStrands -mi;\n" +
                               "select -add" + meshes + ";\n" +
                               "ymMavoCreate -cp 1.0;\n" +
                               "rename " + yMavoMelQuoted(base + "_B") + ";\n" +
                               "select -clear;\nselect -add" + sources + ";\n" +
                               "ymMavoStrands -mi;\n";
    // One script in the modifier: undo reverses all of it, and redo replays it as it ran.
    YMAVO_REPORT_STATUS(m_creation.commandToExecute(MString(script.c_str())));
    const MStatus status = m_creation.doIt();
    YMAVO_REPORT_STATUS(status);
    return status;
}

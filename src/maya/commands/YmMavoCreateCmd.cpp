#include "YmMavoCreateCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <ymaya/Ymaya.h>

#include <cstdio>
#include <string>

#include "YMavoFur.h"
#include "YmMavoCommandFrame.h"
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
    yMavoAddCommandFlag(s, "-dns", "-density", __LINE__, MSyntax::kDouble);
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
    if (db.isFlagSet("-createOnMesh")) m_operation = kCreateOnMesh;
    if (db.isFlagSet("-density")) YMAVO_REPORT_STATUS(db.getFlagArgument("-density", 0, m_density));
    if (db.isFlagSet("-name")) YMAVO_REPORT_STATUS(db.getFlagArgument("-name", 0, m_name));
    return db.getObjects(m_objects);
}

MStatus YmMavoCreateCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    switch (m_operation) {
    case kHelp: printHelp(); return MS::kSuccess;
    case kCreateOnMesh: return findMeshCreateFurOnMesh();
    default: return MS::kSuccess;
    }
}

MStatus YmMavoCreateCmd::undoIt() {
    if (m_operation == kCreateOnMesh) {
        YMAVO_REPORT_STATUS(m_finishing.undoIt());
        YMAVO_REPORT_STATUS(m_connection.undoIt());
        YMAVO_REPORT_STATUS(m_creation.undoIt());
    }
    return MS::kSuccess;
}

MStatus YmMavoCreateCmd::redoIt() {
    if (m_operation == kCreateOnMesh) {
        YMAVO_REPORT_STATUS(m_creation.doIt());
        YMAVO_REPORT_STATUS(m_connection.doIt());
        YMAVO_REPORT_STATUS(m_finishing.doIt());
    }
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

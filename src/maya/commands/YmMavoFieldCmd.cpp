#include "YmMavoFieldCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <ymaya/Ymaya.h>
#include <ytext/Ymel.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "YMavoMsg.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldNode.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

namespace {

const MString kHelp(
    "ymMavoField\n\n    Command to create and manipulate a field solver. Field solver can be used to groom a large "
    "number of \n    strands of a Fur node by directing their behaviour. The solver can use curves to affect the "
    "flow. \n    The workflow is to create the Field node, with a surface which will be used for solving. Then "
    "connecting curves \n    to control the solving and pressing Solve Field node in the attribute editor or "
    "invoking ymMavoHarmonicSolver command. \n    You can also add greater solving control by painting attributes "
    "across the proxy mesh node.\n\nFlags -\n\n    -help/-h\n    Prints this help.\n\n"
    "    -createFieldSolverNode/-cfn \n    Given a FurNode or a Mesh create a FieldSolver node connected to it.\n\n"
    "    -createFieldCurveNode/-cfc \n    Given a Curve and a FieldSolver node bounds both together.\n\n"
    "    -subdivideMesh/-sdm\n    Given a FieldSolver node will subdivide its input proxy mesh.\n\n"
    "    -createPaintableMesh/-cpm <string name>\n    Given a FieldSolver with a connected mesh, will create a "
    "paintable attribute map on the proxy mesh and connect it to the FieldSolver node. \n    You can create "
    "paintable attribute map for the following: \n    - FollicleAngle\n    - WaveLengthMin\n    - Amplitude\n"
    "    - HelixDirection\n    - NormalRotation\n    - SelfRotation\n    - NormalFlowRotation\n    - WaveLengthMax\n"
    "    - StrandLengthMap\n\nExamples -\n\n    // Creates a FieldSolver node for ymMavoFurNode1.\n"
    "    ymMavoField -createFieldSolverNode \"ymMavoFurNode1\";\n\n    // Creates a paintable attribute map "
    "FollicleAngle for the selected FieldNode object .\n    ymMavoField -createPaintableMesh \"FollicleAngle\" "
    "\"ymMavoFieldSolve1\"");

struct MapRow {
    const char* name;
    const char* attribute;
};
const MapRow kMaps[] = {
    {"FollicleAngle", "paintedFollicleAngle"},     {"WaveLengthMin", "paintedWaveLength"},
    {"Amplitude", "paintedAmplitude"},             {"HelixDirection", "paintedHelix"},
    {"NormalRotation", "paintedNormalRotation"},   {"SelfRotation", "paintedSelfRotation"},
    {"NormalFlowRotation", "paintedNormalFlowRotation"}, {"WaveLengthMax", "paintedWaveLengthRangeMap"},
    {"StrandLengthMap", "paintedStrandLengthMap"},
};

void error(const std::string& text) {
    yMavoCommandError(YmMavoFieldCmd::cmdString, text);
}

// The shape of a DAG item (the node itself for a dependency node), or null.
MObject shapeOf(const MSelectionList& list, unsigned int i, MDagPath* pathOut = nullptr) {
    MDagPath path;
    if (list.getDagPath(i, path) && path.isValid()) {
        path.extendToShape();
        if (pathOut) *pathOut = path;
        return path.node();
    }
    MObject node;
    list.getDependNode(i, node);
    return node;
}

MPlug plugOf(const MObject& node, const char* name) {
    MStatus status;
    MPlug plug = MFnDependencyNode(node).findPlug(MString(name), true, &status);
    YMAVO_REPORT_STATUS(status);
    return plug;
}

}  // namespace

const MString YmMavoFieldCmd::cmdString("ymMavoField");

YmMavoFieldCmd::YmMavoFieldCmd() = default;
YmMavoFieldCmd::~YmMavoFieldCmd() = default;

void* YmMavoFieldCmd::creator() {
    return new YmMavoFieldCmd;
}

MSyntax YmMavoFieldCmd::syntaxCreator() {
    MSyntax syntax = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(syntax, "-cfn", "-createFieldSolverNode", __LINE__);
    yMavoAddCommandFlag(syntax, "-cfc", "-createFieldCurveNode", __LINE__);
    yMavoAddCommandFlag(syntax, "-sdm", "-subdivideMesh", __LINE__);
    yMavoAddCommandFlag(syntax, "-cpm", "-createPaintableMesh", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(syntax);
    syntax.enableEdit(true);
    return syntax;
}

MStatus YmMavoFieldCmd::doIt(const MArgList& args) {
    MStatus status;
    m_args = std::make_unique<MArgDatabase>(syntax(), args, &status);
    m_parsed = bool(status);
    m_pending = true;
    return redoIt();
}

MSelectionList YmMavoFieldCmd::objects() const {
    MSelectionList list;
    if (m_args) m_args->getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    return list;
}

MStatus YmMavoFieldCmd::redoIt() {
    if (!m_pending) return MStatus::kSuccess;
    m_pending = false;
    if (!m_args) return MStatus::kFailure;
    const MArgDatabase& db = *m_args;
    if (db.isFlagSet("-cfn")) return createFieldSolveNode();
    if (db.isFlagSet("-cfc")) return createFieldCurveNode();
    if (db.isFlagSet("-sdm")) return subdivideProxyMesh();
    if (db.isFlagSet("-cpm")) {
        MString name;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-cpm", 0, name));
        return createPaintableMesh(name);
    }
    if (db.isFlagSet("-h")) {
        yMavoShowCommandHelp(kHelp);
        return MStatus::kSuccess;
    }
    // A line the host could not parse has had its error; one that names no operation gets this one.
    if (m_parsed)
        error("no operation given: use -createFieldSolverNode, -createFieldCurveNode, -subdivideMesh, "
              "-createPaintableMesh or -help.");
    return MStatus::kFailure;
}

MStatus YmMavoFieldCmd::duplicateInputMesh(const MDagPath& source, MDagPath& result) {
    if (!source.isValid()) return MStatus::kFailure;
    MStatus status;
    MFnMesh fn(source, &status);
    if (!status) return status;
    MIntArray triangleCounts, triangleVertices;
    YMAVO_REPORT_STATUS(fn.getTriangles(triangleCounts, triangleVertices));
    MPointArray points;
    YMAVO_REPORT_STATUS(fn.getPoints(points, MSpace::kWorld));
    const int triangles = int(triangleVertices.length() / 3);
    MIntArray counts(unsigned(triangles), 3);
    MFnMesh made;
    const MObject transform =
        made.create(int(points.length()), triangles, points, counts, triangleVertices, MObject::kNullObj, &status);
    YMAVO_REPORT_STATUS(status);
    if (!status) return status;
    status = MDagPath::getAPathTo(made.object(), result);
    YMAVO_REPORT_STATUS(status);
    MDagModifier rename;
    YMAVO_REPORT_STATUS(rename.renameNode(transform, MFnDagNode(source).name() + "_fieldProxy"));
    return rename.doIt();
}

MStatus YmMavoFieldCmd::createFieldSolveNode() {
    const MSelectionList list = objects();
    MObject furNode, mesh;
    MDagPath meshPath;
    for (unsigned int i = 0; i < list.length(); ++i) {
        MDagPath path;
        const MObject node = shapeOf(list, i, &path);
        if (node.isNull()) continue;
        const MFnDependencyNode fn(node);
        if (fn.typeId() == YmMavoFurNode::id) furNode = node;
        if (fn.typeName() == "mesh") {
            mesh = node;
            meshPath = path;
        }
    }
    MObject noParent;
    if (!furNode.isNull()) {
        if (mesh.isNull()) YMAVO_REPORT_STATUS(YmMavoHelpers::findMeshNodeFromFurNode(furNode, meshPath));
        MDagPath proxy;
        MStatus status = duplicateInputMesh(meshPath, proxy);
        if (!status || !proxy.isValid()) {
            error("the fur node's mesh could not be copied as the field's proxy mesh");
            return MStatus::kFailure;
        }
        MObject fieldTransform, field;
        YMAVO_REPORT_STATUS(Ymaya::CreateDagNode(YmMavoFieldNode::typeName.asChar(), YmMavoFieldNode::typeName.asChar(),
                                                 noParent, &fieldTransform, &field, nullptr));
        if (field.isNull()) return MStatus::kFailure;
        MFnNumericAttribute numeric;
        const MObject attribute =
            numeric.create("fieldNode", "fn", MFnNumericData::kInt, double(MFnMesh(proxy).numPolygons()), &status);
        YMAVO_REPORT_STATUS(status);
        MDagModifier add;
        status = add.addAttribute(proxy.node(), attribute);
        if (!status)
            yMavoMsg << yMavoWarn << " dynamic attribute fieldNode is NOT added!!" << std::endl;
        else
            YMAVO_REPORT_STATUS(add.doIt());
        // The next free element, so that no other tool's connection is replaced.
        MPlug furElement;
        MObject furNodeCopy = furNode;
        YMAVO_REPORT_STATUS(
            YmMavoHelpers::findValidPlugElement(furNodeCopy, plugOf(furNode, "furChanged").attribute(), furElement));
        MDagModifier connect;
        YMAVO_REPORT_STATUS(connect.connect(plugOf(proxy.node(), "fieldNode"), plugOf(field, "fieldInputMesh")));
        YMAVO_REPORT_STATUS(connect.connect(plugOf(field, "furChanged"), furElement));
        status = connect.doIt();
        YMAVO_REPORT_STATUS(status);
        if (status) setResult(MFnDagNode(field).name());
        return status;
    }
    if (!mesh.isNull()) {
        MObject fieldTransform, field;
        YMAVO_REPORT_STATUS(Ymaya::CreateDagNode(YmMavoFieldNode::typeName.asChar(), YmMavoFieldNode::typeName.asChar(),
                                                 noParent, &fieldTransform, &field, nullptr));
        if (field.isNull()) return MStatus::kFailure;
        MDagModifier connect;
        YMAVO_REPORT_STATUS(
            connect.connect(plugOf(mesh, "worldMesh").elementByLogicalIndex(0), plugOf(field, "originalMesh")));
        const MStatus status = connect.doIt();
        YMAVO_REPORT_STATUS(status);
        if (status) setResult(MFnDagNode(field).name());
        return status;
    }
    error(" please select a Fur node node or a mesh node ! ");
    return MStatus::kFailure;
}

MStatus YmMavoFieldCmd::createFieldCurveNode() {
    const MSelectionList list = objects();
    MObject field;
    std::vector<MDagPath> curves;
    for (unsigned int i = 0; i < list.length(); ++i) {
        MDagPath path;
        const MObject node = shapeOf(list, i, &path);
        if (node.isNull()) continue;
        const MFnDependencyNode fn(node);
        if (fn.typeId() == YmMavoFieldNode::id) field = node;
        if (fn.typeName() == "nurbsCurve") curves.push_back(path);
    }
    if (field.isNull() || curves.empty()) {
        error(" please select a curve and a field node! ");
        return MStatus::kFailure;
    }
    MObject noParent;
    for (const MDagPath& curve : curves) {
        MDagModifier mod;
        MObject curveTransform, curveNode;
        YMAVO_REPORT_STATUS(Ymaya::CreateDagNode(YmMavoFieldCurveNode::typeName.asChar(),
                                                 YmMavoFieldCurveNode::typeName.asChar(), noParent, &curveTransform,
                                                 &curveNode, &mod));
        if (curveNode.isNull()) continue;
        YMAVO_REPORT_STATUS(
            mod.connect(plugOf(curve.node(), "worldSpace").elementByLogicalIndex(0), plugOf(curveNode, "inputCurve")));
        MPlug element;
        YMAVO_REPORT_STATUS(YmMavoHelpers::findValidPlugElement(field, YmMavoFieldNode::ia_curveArray, element));
        YMAVO_REPORT_STATUS(mod.connect(plugOf(curveNode, "curveChanged"), element));
        YMAVO_REPORT_STATUS(mod.doIt());
        MDagPath transform(curve);
        transform.pop();
        MDagModifier reparent;
        YMAVO_REPORT_STATUS(reparent.reparentNode(transform.node(), curveTransform));
        YMAVO_REPORT_STATUS(reparent.doIt());
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFieldCmd::createPaintableMesh(const MString& mapName) {
    const MSelectionList list = objects();
    const MObject field = list.length() ? shapeOf(list, 0) : MObject();
    if (field.isNull() || MFnDependencyNode(field).typeId() != YmMavoFieldNode::id) {
        error(" please select a ymMavoFieldNode! ");
        return MStatus::kFailure;
    }
    const MPlug source = plugOf(field, "fieldInputMesh").source();
    if (source.isNull() || MFnDependencyNode(source.node()).typeName() != "mesh") {
        error(" no mesh connected to ymMavoFieldNode! ");
        return MStatus::kFailure;
    }
    const MObject mesh = source.node();
    MStatus status;
    MDagPath meshPath;
    YMAVO_REPORT_STATUS(MDagPath::getAPathTo(mesh, meshPath));
    const int vertices = MFnMesh(meshPath).numVertices();
    MFnDoubleArrayData data;
    const MObject value = data.create(MDoubleArray(unsigned(vertices), 1.0), &status);
    YMAVO_REPORT_STATUS(status);
    const char* target = nullptr;
    for (const MapRow& row : kMaps)
        if (mapName == row.name) target = row.attribute;
    if (!target) {
        error("no painted map is named \"" + std::string(mapName.asChar()) + "\"");
        return MStatus::kFailure;
    }
    const MFnDependencyNode meshFn(mesh);
    MPlug map = meshFn.findPlug(mapName, true, &status);
    const MPlug solverPlug = plugOf(field, target);
    if (!status || map.isNull() || !map.isConnected()) {
        if (!status || map.isNull()) {
            MFnTypedAttribute typed;
            const MObject attribute = typed.create(mapName, mapName, MFnData::kDoubleArray, value, &status);
            YMAVO_REPORT_STATUS(status);
            MDagModifier add;
            YMAVO_REPORT_STATUS(add.addAttribute(mesh, attribute));
            YMAVO_REPORT_STATUS(add.doIt());
            map = meshFn.findPlug(mapName, true, &status);
        }
        YMAVO_REPORT_STATUS(map.setValue(value));
    } else {
        MDagModifier disconnect;
        YMAVO_REPORT_STATUS(disconnect.disconnect(map, solverPlug));
        YMAVO_REPORT_STATUS(disconnect.doIt());
        YMAVO_REPORT_STATUS(map.setValue(value));
        yMavoMsg << yMavoWarn << "YmMavoFieldCmd: create a new map for the proxy mesh" << std::endl;
    }
    MDagModifier connect;
    YMAVO_REPORT_STATUS(connect.connect(map, solverPlug));
    status = connect.doIt();
    YMAVO_REPORT_STATUS(status);
    return status;
}

MStatus YmMavoFieldCmd::subdivideProxyMesh() {
    const MSelectionList list = objects();
    const MObject field = list.length() ? shapeOf(list, 0) : MObject();
    if (field.isNull() || MFnDependencyNode(field).typeId() != YmMavoFieldNode::id) {
        error(" please select a ymMavoFieldNode! ");
        return MStatus::kFailure;
    }
    const double faceArea = plugOf(field, "faceArea").asDouble();
    const MPlug source = plugOf(field, "fieldInputMesh").source();
    if (source.isNull()) return MStatus::kSuccess;
    MDagPath path;
    YMAVO_REPORT_STATUS(MDagPath::getAPathTo(source.node(), path));
    int count = -1;
    const MStatus status = adaptiveSubdivide(path, faceArea, count);
    const int current = plugOf(field, "fieldInputMesh").asInt();
    if (count != current && count != -1) {
        YMAVO_REPORT_STATUS(plugOf(source.node(), "fieldNode").setValue(count));
        plugOf(field, "fieldOutput").asBool();
    }
    return status;
}

MStatus YmMavoFieldCmd::adaptiveSubdivide(MDagPath& path, double areaLimit, int& polygonCount) {
    if (areaLimit < 0.001) return MStatus::kSuccess;
    MStatus status;
    MIntArray faces;
    int divisions = 0;
    float largest = 0.0f;
    MItMeshPolygon it(path, MObject::kNullObj, &status);
    YMAVO_REPORT_STATUS(status);
    for (; status && !it.isDone(); it.next()) {
        double area = 1000.0;
        YMAVO_REPORT_STATUS(it.getArea(area, MSpace::kObject));
        largest = std::max(largest, float(area));
        if (area > areaLimit) {
            const double r = area / (4.0 * areaLimit);
            const int level = r > 1.0 ? int(r) : 1;
            faces.append(it.index());
            divisions = std::max(divisions, level);
        }
    }
    if (faces.length() == 0 && largest > 0.0f) {
        std::ostringstream text;
        text << "YmMavoFieldCmd::adaptiveSubdivide() -- No faces met the face area selection criteria of " << areaLimit
             << "\nThe largest face on the mesh is " << largest;
        yMavoMsg << yMavoError << text.str() << std::endl;
        return MStatus::kFailure;
    }
    MFnMesh mesh(path, &status);
    status = mesh.subdivideFaces(faces, divisions);
    if (status == MStatus::kInvalidParameter) {
        std::ostringstream text;
        text << "YmMavoFieldCmd::adaptiveSubdivide() -- One of the following resulted in an error - \n"
             << "- the given subdivision count (" << divisions << ") is less than 1; \n"
             << "- the given faceIDs are not on the mesh; \n- the given face list (size " << faces.length()
             << ") is empty; \n- or the given information cannot produce a valid subdivision of the faces.";
        yMavoMsg << yMavoError << text.str() << std::endl;
        return MStatus::kFailure;
    }
    YMAVO_REPORT_STATUS(mesh.updateSurface());
    MDagPath transform(path);
    if (transform.node().hasFn(MFn::kMesh)) transform.pop();
    const MString name(yMavoMelQuoted(MFnDagNode(transform).fullPathName().asChar()).c_str());
    YMAVO_REPORT_STATUS(MGlobal::executeCommand("polyTriangulate -ch 1 " + name, false, false));
    YMAVO_REPORT_STATUS(MGlobal::executeCommand("delete -ch " + name, false, false));
    path = transform;
    MDagPath shape(transform);
    YMAVO_REPORT_STATUS(shape.extendToShape());
    MFnMesh after(shape, &status);
    polygonCount = after.numPolygons(&status);
    return status;
}

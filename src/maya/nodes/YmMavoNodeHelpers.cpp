#include "YmMavoNodeHelpers.h"

#include <maya/M3dView.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlugArray.h>

#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoNodeHelpers";

bool connections(const MPlug& plug, YmMavoNodeHelpers::ConnectionType type, MPlugArray& out, MStatus* status) {
    const bool asDestination = type == YmMavoNodeHelpers::kAsDestination ||
                               type == YmMavoNodeHelpers::kAsDestinationOrSource;
    const bool asSource = type == YmMavoNodeHelpers::kAsSource || type == YmMavoNodeHelpers::kAsDestinationOrSource;
    out.clear();
    if (!asDestination && !asSource) return false;
    return plug.connectedTo(out, asDestination, asSource, status) && out.length() > 0;
}

}  // namespace

MStatus YmMavoNodeHelpers::findFurNodesBySelection(std::vector<YmMavoFurNode*>& furNodes) {
    furNodes.clear();
    std::vector<MDagPath> paths;
    if (YmMavoHelpers::findSelectedDagNodesByTypeName(YmMavoFurNode::typeName, paths)) {
        for (const MDagPath& path : paths)
            if (YmMavoFurNode* node = YmMavoFurNode::furNode(path.node())) furNodes.push_back(node);
    }
    return furNodes.empty() ? MStatus::kFailure : MStatus::kSuccess;
}

MStatus YmMavoNodeHelpers::findMeshNodesFromSelectedFurNodes(std::vector<MDagPath>& meshPaths) {
    meshPaths.clear();
    std::vector<YmMavoFurNode*> furNodes;
    if (!findFurNodesBySelection(furNodes)) return MStatus::kFailure;
    for (YmMavoFurNode* furNode : furNodes) {
        MObject node = furNode->thisMObject();
        MDagPath path;
        const MStatus status = YmMavoHelpers::findMeshNodeFromFurNode(node, path);
        if (!status) return status;
        meshPaths.push_back(path);
    }
    return MStatus::kSuccess;
}

MStatus YmMavoNodeHelpers::findFurNodesByConnection(const MObject& node, const MString& plugName,
                                                    std::vector<YmMavoFurNode*>& furNodes, ConnectionType type) {
    furNodes.clear();
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return status;
    MPlug plug = fn.findPlug(plugName, true, &status);
    if (!status) return status;
    MPlugArray connected;
    if (!connections(plug, type, connected, nullptr)) return MStatus::kFailure;
    for (unsigned i = 0; i < connected.length(); ++i)
        if (YmMavoFurNode* furNode = YmMavoFurNode::furNode(connected[i].node())) furNodes.push_back(furNode);
    return furNodes.empty() ? MStatus::kFailure : MStatus::kSuccess;
}

MStatus YmMavoNodeHelpers::findFurNodesFromSelectedConnectedNode(MString typeName, MString plugName,
                                                                 std::vector<YmMavoFurNode*>& furNodes,
                                                                 ConnectionType type, unsigned long index) {
    furNodes.clear();
    std::vector<MDagPath> paths;
    YmMavoHelpers::findSelectedDagNodesByTypeName(typeName, paths);
    if (index >= paths.size() || !paths[index].isValid()) return MStatus::kFailure;
    return findFurNodesByConnection(paths[index].node(), plugName, furNodes, type);
}

MStatus YmMavoNodeHelpers::deleteNodeByConnection(MPlug& plug, ConnectionType type) {
    MPlugArray connected;
    MStatus status;
    const bool any = connections(plug, type, connected, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    if (!any) return MStatus::kFailure;
    for (unsigned i = 0; i < connected.length(); ++i) {
        MDagModifier modifier;
        status = modifier.deleteNode(connected[i].node());
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        status = modifier.doIt();
        if (!status) status.pAPIerror(kThisFile, __LINE__);
    }
    return MStatus::kSuccess;
}

MStatus YmMavoNodeHelpers::findRayAndFurNodeMeshIntersection(MPoint& raySource, MVector& rayDirection,
                                                             MPoint& hitPoint, MVector& hitNormal,
                                                             MDagPath* meshPath) {
    MDagPath path;
    if (meshPath) {
        path = *meshPath;
    } else {
        std::vector<MDagPath> meshes;
        if (!findMeshNodesFromSelectedFurNodes(meshes) || meshes.empty()) return MStatus::kFailure;
        path = meshes.front();
    }
    MStatus status;
    MFnMesh mesh(path, &status);
    if (!status) return status;
    const MPoint source(float(raySource.x), float(raySource.y), float(raySource.z), 1.0);
    const MVector direction(float(rayDirection.x), float(rayDirection.y), float(rayDirection.z));
    return YmMavoHelpers::findPointOnMesh(mesh, source, direction, hitPoint, hitNormal);
}

MStatus YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(short x, short y, MPoint& hitPoint,
                                                                MVector& hitNormal, MObject& furNode,
                                                                Reflection reflection) {
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (!status) return status;
    MPoint source(0.0, 0.0, 0.0, 1.0);
    MVector direction(0.0, 0.0, 0.0);
    status = view.viewToWorld(x, y, source, direction);
    if (!status) return status;
    switch (reflection) {
    case kReflectX: source.x = -source.x; direction.x = -direction.x; break;
    case kReflectY: source.y = -source.y; direction.y = -direction.y; break;
    case kReflectZ: source.z = -source.z; direction.z = -direction.z; break;
    default: break;
    }
    if (furNode.isNull()) return findRayAndFurNodeMeshIntersection(source, direction, hitPoint, hitNormal, nullptr);
    MDagPath mesh;
    status = YmMavoHelpers::findMeshNodeFromFurNode(furNode, mesh);
    if (!status) return status;
    return findRayAndFurNodeMeshIntersection(source, direction, hitPoint, hitNormal, &mesh);
}

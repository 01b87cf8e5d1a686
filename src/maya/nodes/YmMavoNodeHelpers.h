#pragma once

// Finding the fur nodes a tool or command acts on: selected ones, ones connected to another node, and
// the point of a fur's growth mesh under the mouse.

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <vector>

class YmMavoFurNode;

class YmMavoNodeHelpers {
public:
    /// Which connections of a plug are followed.
    enum ConnectionType : int { kAsDestination = 1, kAsSource = 2, kAsDestinationOrSource = 3 };
    /// Mirroring of a picking ray in a world plane through the origin.
    enum Reflection : int { kNoReflection = 0, kReflectX = 1, kReflectY = 2, kReflectZ = 3 };

    // Success means something was found, failure that nothing was; failing host calls pass their
    // status on. Output vectors are cleared first.
    static MStatus findFurNodesBySelection(std::vector<YmMavoFurNode*>& furNodes);
    static MStatus findMeshNodesFromSelectedFurNodes(std::vector<MDagPath>& meshPaths);
    static MStatus findFurNodesByConnection(const MObject& node, const MString& plugName,
                                            std::vector<YmMavoFurNode*>& furNodes, ConnectionType type);
    static MStatus findFurNodesFromSelectedConnectedNode(MString typeName, MString plugName,
                                                         std::vector<YmMavoFurNode*>& furNodes, ConnectionType type,
                                                         unsigned long index);
    /// Deletes every node connected to the plug (not undoable).
    static MStatus deleteNodeByConnection(MPlug& plug, ConnectionType type);
    /// The nearest hit of the world-space ray on the given mesh, or on the first selected fur node's.
    static MStatus findRayAndFurNodeMeshIntersection(MPoint& raySource, MVector& rayDirection, MPoint& hitPoint,
                                                     MVector& hitNormal, MDagPath* meshPath);
    /// The point of the fur node's growth mesh (the first selected fur node's for the null object)
    /// under the active view's port coordinates.
    static MStatus findPointOnFurMeshFrom2dScreenCoords(short x, short y, MPoint& hitPoint, MVector& hitNormal,
                                                        MObject& furNode, Reflection reflection);
};

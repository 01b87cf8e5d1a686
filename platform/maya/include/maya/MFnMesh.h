#pragma once
// Function set for polygon meshes: a mesh shape (by node or DAG path) or mesh data.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVector.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MUintArray.h>
#include <maya/MVectorArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDGModifier;
class MSelectionList;

// The instance argument's value for "the instance the function set was attached through".
#define kMFnMeshInstanceUnspecified -1

// Settings of the acceleration structure of mesh intersections; results do not depend on them.
class MMeshIsectAccelParams {
public:
    MMeshIsectAccelParams() = default;
    MMeshIsectAccelParams(int x, int y, int z) : fDivisions{x, y, z} {}
    int divisions(unsigned int axis) const { return axis < 3 ? fDivisions[axis] : 0; }
    bool isAutomatic() const { return fDivisions[0] <= 0; }

private:
    int fDivisions[3] = {0, 0, 0};
};

class MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    MFnMesh(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMesh(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnMesh(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kMesh; }

    // Makes a mesh: filled into mesh data when parentOrOwner is mesh data, a new shape under a transform
    // when it is one, else a new shape under a new transform (which is returned). The u and v arrays go
    // into the current UV set unassigned (see assignUVs).
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MFloatArray& uArray, const MFloatArray& vArray,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MFloatArray& uArray, const MFloatArray& vArray,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject copy(const MObject& source, MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

    int numVertices(MStatus* status = nullptr) const;
    int numEdges(MStatus* status = nullptr) const;
    int numPolygons(MStatus* status = nullptr) const;
    int numFaceVertices(MStatus* status = nullptr) const;
    int polygonVertexCount(int polygonId, MStatus* status = nullptr) const;

    // Points in object space, or in world space through the DAG path or the matrix mesh data carries.
    MStatus getPoints(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    MStatus getPoints(MFloatPointArray& points, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoints(MPointArray& points, MSpace::Space space = MSpace::kObject);
    MStatus setPoints(MFloatPointArray& points, MSpace::Space space = MSpace::kObject);
    MStatus getPoint(int vertexId, MPoint& point, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoint(int vertexId, const MPoint& point, MSpace::Space space = MSpace::kObject);
    // The vertices as the host stores them: x, y, z floats per vertex.
    const float* getRawPoints(MStatus* status) const;

    MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;
    MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
    MStatus getEdgeVertices(int edgeId, int2& vertexList) const;
    // Per polygon its triangle count, and three vertex ids per triangle (a fan from the first corner).
    MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;
    MStatus getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const;
    MStatus getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus getVertexNormals(bool angleWeighted, MFloatVectorArray& normals,
                             MSpace::Space space = MSpace::kObject) const;
    MStatus getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space = MSpace::kObject) const;

    bool closestIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                             const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted,
                             MSpace::Space space, float maxParam, bool testBothDirections,
                             MMeshIsectAccelParams* accelParams, MFloatPoint& hitPoint, float* hitRayParam,
                             int* hitFace, int* hitTriangle, float* hitBary1, float* hitBary2,
                             float tolerance = 1e-6f, MStatus* status = nullptr);
    bool allIntersections(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                          const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted,
                          MSpace::Space space, float maxParam, bool testBothDirections,
                          MMeshIsectAccelParams* accelParams, bool sortHits, MFloatPointArray& hitPoints,
                          MFloatArray* hitRayParams, MIntArray* hitFaces, MIntArray* hitTriangles,
                          MFloatArray* hitBary1s, MFloatArray* hitBary2s, float tolerance = 1e-6f,
                          MStatus* status = nullptr);
    bool anyIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                         const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted,
                         MSpace::Space space, float maxParam, bool testBothDirections,
                         MMeshIsectAccelParams* accelParams, MFloatPoint& hitPoint, float* hitRayParam,
                         int* hitFace, int* hitTriangle, float* hitBary1, float* hitBary2,
                         float tolerance = 1e-6f, MStatus* status = nullptr);
    static MMeshIsectAccelParams autoUniformGridParams();
    static MMeshIsectAccelParams uniformGridParams(int xDivs, int yDivs, int zDivs);
    MStatus freeCachedIntersectionAccelerator() { return MStatus::kSuccess; }

    int numUVSets(MStatus* status = nullptr) const;
    int numUVs(MStatus* status = nullptr) const;
    int numUVs(const MString& uvSet, MStatus* status = nullptr) const;
    MStatus getUVSetNames(MStringArray& setNames) const;
    MString currentUVSetName(MStatus* status = nullptr, int instance = kMFnMeshInstanceUnspecified) const;
    MStatus setCurrentUVSetName(const MString& setName, MDGModifier* modifier = nullptr,
                                MSelectionList* currentSelection = nullptr);
    MString createUVSetWithName(const MString& setName, MDGModifier* modifier = nullptr,
                                MStatus* status = nullptr, const MUintArray* instances = nullptr);
    MStatus deleteUVSet(const MString& setName, MDGModifier* modifier = nullptr,
                        MSelectionList* currentSelection = nullptr);
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr) const;
    MStatus setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet = nullptr);
    MStatus clearUVs(const MString* uvSet = nullptr);
    // Per polygon the number of corners with coordinates (0 or the corner count) and their ids.
    MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet = nullptr);
    MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet = nullptr) const;
    MStatus getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet = nullptr) const;
    MStatus getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                         const MString* uvSet = nullptr) const;

    MStatus getCreaseEdges(MUintArray& edgeIds, MDoubleArray& creaseData) const;
    MStatus setCreaseEdges(const MUintArray& edgeIds, const MDoubleArray& creaseData);
    MStatus getCreaseVertices(MUintArray& vertexIds, MDoubleArray& creaseData) const;
    // Edge shading; the edges of a new mesh are hard.
    MStatus setEdgeSmoothing(int edgeId, bool smooth = true);
    bool isEdgeSmooth(int edgeId, MStatus* status = nullptr) const;
    MStatus cleanupEdgeSmoothing();

    // Splits each listed polygon into quads about its centre, `divisions` times; neighbours take the new
    // edge points.
    MStatus subdivideFaces(const MIntArray& faceList, int divisions);
    MStatus updateSurface();
};

OPENMAYA_NAMESPACE_CLOSE

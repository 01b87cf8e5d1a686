#pragma once
// Walks the polygons of a mesh (all, or those of a face component) in order.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MString;

class MItMeshPolygon {
public:
    MItMeshPolygon(const MObject& polyObject, MStatus* status = nullptr);
    MItMeshPolygon(const MDagPath& polyObject, MObject& component = MObject::kNullObj,
                   MStatus* status = nullptr);
    virtual ~MItMeshPolygon() = default;

    bool isDone(MStatus* status = nullptr);
    MStatus next();
    MStatus reset();
    int count(MStatus* status = nullptr);
    int index(MStatus* status = nullptr);
    MStatus setIndex(int index, int& prevIndex);

    unsigned int polygonVertexCount(MStatus* status = nullptr);
    int vertexIndex(int index, MStatus* status = nullptr);
    MStatus getVertices(MIntArray& vertices);
    // Side edge ids: edge i joins corner i and corner i + 1.
    MStatus getEdges(MIntArray& edges);
    // The mean of the polygon's vertices.
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MPoint point(int index, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus getPoints(MPointArray& points, MSpace::Space space = MSpace::kObject);
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject);
    MStatus numTriangles(int& count);
    // The polygon's surface area; area is left untouched on failure.
    MStatus getArea(double& area, MSpace::Space space = MSpace::kObject);
    bool hasUVs(MStatus* status = nullptr);
    bool hasUVs(const MString& uvSet, MStatus* status = nullptr);
    MStatus getUVIndex(int vertex, int& index, const MString* uvSet = nullptr);
    bool onBoundary(MStatus* status = nullptr);

private:
    MStatus start();
    int current() const;
    MObject fObject;
    MDagPath fPath;
    std::vector<int> fFaces;  // the faces of the component, or empty for all
    bool fAll = true;
    int fPos = 0;
    int fCount = 0;
};

OPENMAYA_NAMESPACE_CLOSE

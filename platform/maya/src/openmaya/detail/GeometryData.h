#pragma once
// Geometry data objects: polygon meshes, NURBS curves and NURBS surfaces, as shapes and data handles
// carry them.
#include <maya/MPoint.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detail/DataObject.h"

namespace MayaInternal {

// One UV set: coordinates, and per polygon the number of assigned corners and their coordinate ids.
struct UVSetData {
    std::string name;
    std::vector<float> u, v;
    std::vector<int> counts, ids;
};

// A polygon mesh: single-precision vertices as the host keeps them, polygons, numbered edges, creases
// and UV sets.
struct MeshGeom {
    std::vector<float> points;  // x, y, z per vertex
    std::vector<int> counts;    // corners per polygon
    std::vector<int> connects;  // vertex ids, polygon after polygon
    std::vector<int> offsets;   // first face-vertex of each polygon, plus the total
    std::vector<std::array<int, 2>> edges;
    std::vector<int> fvEdges;  // per face-vertex: the edge from this corner to the next
    std::map<int, double> creases;
    std::map<int, double> vertexCreases;
    // Per edge, 1 where the edge is soft; shorter than the edge list when the rest are hard.
    std::vector<unsigned char> smoothEdges;
    std::vector<UVSetData> uvSets{UVSetData{"map1", {}, {}, {}, {}}};
    int currentUVSet = 0;
    // The face-vertices of each vertex (CSR: start per vertex, then face-vertex ids), made on first use.
    mutable std::vector<int> vertexCornerStart, vertexCorners;

    int numVertices() const { return static_cast<int>(points.size() / 3); }
    int numPolygons() const { return static_cast<int>(counts.size()); }
    int numEdges() const { return static_cast<int>(edges.size()); }
    int numFaceVertices() const { return static_cast<int>(connects.size()); }
    MPoint point(int i) const { return MPoint(points[3 * i], points[3 * i + 1], points[3 * i + 2]); }
    // Sets polygons and numbers the edges in the order their first side appears; false for ids out
    // of range, polygons of fewer than three corners, or a corner count that does not add up.
    bool setTopology(const std::vector<int>& polygonCounts, const std::vector<int>& polygonConnects);
    // Makes the vertex-to-corner lists when the topology has none yet.
    void buildVertexCorners() const;
    UVSetData* uvSet(const std::string& name);
    const UVSetData* uvSet(const std::string& name) const;
};

// A NURBS curve in Maya's knot convention (numCVs + degree - 1 knots); rational CVs keep their weight in w.
struct CurveGeom {
    std::vector<MPoint> cvs;
    std::vector<double> knots;
    int degree = 3;
    int form = 1;
    bool rational = false;
    bool twoD = false;
};

// A NURBS surface; CV (u, v) is entry u * numV + v.
struct SurfaceGeom {
    std::vector<MPoint> cvs;
    std::vector<double> knotsU, knotsV;
    int numU = 0, numV = 0;
    int degreeU = 3, degreeV = 3;
    int formU = 1, formV = 1;
    bool rational = false;
};

// Geometry data; its objects also take the shape's function set (SHAPE), as the host's do.
template <class G, MFn::Type FN, MFnData::Type DT, MFn::Type SHAPE>
class GeometryData : public DataObject {
public:
    MFn::Type apiType() const override { return FN; }
    std::vector<MFn::Type> fnChain() const override {
        return {MFn::kBase, MFn::kData, MFn::kGeometryData, FN, SHAPE};
    }
    MFnData::Type dataType() const override { return DT; }
    DataPtr clone() const override { return std::make_shared<GeometryData>(*this); }
    DataPtr transformedCopy() const override;
    G geom;
};

using MeshData = GeometryData<MeshGeom, MFn::kMeshData, MFnData::kMesh, MFn::kMesh>;
using CurveData = GeometryData<CurveGeom, MFn::kNurbsCurveData, MFnData::kNurbsCurve, MFn::kNurbsCurve>;
using SurfaceData =
    GeometryData<SurfaceGeom, MFn::kNurbsSurfaceData, MFnData::kNurbsSurface, MFn::kNurbsSurface>;

}  // namespace MayaInternal

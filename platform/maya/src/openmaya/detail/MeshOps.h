#pragma once
// Mesh computations the host offers: normals, triangulation, ray intersection, face subdivision.
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "detail/GeometryData.h"

namespace MayaInternal {
namespace meshops {

// How many times MFnMesh::getPoints has copied a mesh's point array out, for the test controls.
std::atomic<std::size_t>& pointArrayCopies();

// A vertex in the given space (object space when `m` is null).
MPoint vertex(const MeshGeom& g, int v, const MMatrix* m);
// Unit normal of a polygon by Newell's method; zero for a degenerate polygon.
MVector faceNormal(const MeshGeom& g, int face);
// Unit normals of every vertex: the mean of the unit normals of its polygons, or weighted by the corner
// angles when asked.
std::vector<MVector> vertexNormals(const MeshGeom& g, bool angleWeighted);
MVector vertexNormal(const MeshGeom& g, int v, bool angleWeighted);
// A normal carried into the space of `m` (inverse transpose) and made unit length.
MVector toSpace(const MVector& n, const MMatrix* m);

// Triangles of a polygon: a fan from its first corner, (0, i + 1, i + 2).
int triangleCount(const MeshGeom& g, int face);
void triangleVertices(const MeshGeom& g, int face, int tri, int out[3]);

struct Hit {
    double t;
    int face, triangle;
    double b1, b2;  // weights of the triangle's first and second vertex
    MPoint point;
};

struct Ray {
    MPoint source;
    MVector direction;
    double maxParam;
    bool bothDirections;
    double tolerance;
};

// Every hit of the ray with the mesh's triangles (optionally only listed faces, or listed face and
// triangle pairs), parameters measured in units of the direction vector.
std::vector<Hit> intersect(const MeshGeom& g, const MMatrix* m, const Ray& ray, const std::vector<int>* faces,
                           const std::vector<int>* triangles);

// Splits the listed faces into quads about their centres, `divisions` times; false for an empty list,
// a count below 1 or face ids not on the mesh.
bool subdivideFaces(MeshGeom& g, const std::vector<int>& faces, int divisions);

}  // namespace meshops
}  // namespace MayaInternal

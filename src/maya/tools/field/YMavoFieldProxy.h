#pragma once
// The field's proxy mesh: a triangle copy of a polygon mesh as the host triangulates it. Quads come
// first in polygon order, so their two triangles stay side by side; every other polygon's triangles
// fill the array from its end. Maya-free: the node hands in the host's triangulation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace YMavoMesh {
class Mesh;
}

namespace YMavoFieldProxy {

// Places the triangles of each polygon (triangleCounts[i] triangles of polygon i, three vertex
// numbers each in triangleVertices, polygon after polygon) into out, three numbers per slot.
// False, with why filled and out emptied, when the counts do not account for the vertex list
// exactly or a count is negative.
bool placeTriangles(const int* triangleCounts, std::size_t polygons, const int* triangleVertices,
                    std::size_t vertexNumbers, std::vector<std::uint32_t>& out, std::string& why);

// Fills the mesh: positions (3 floats per vertex), triangles placed as above, angle-weighted vertex
// normals; edge data is emptied. False, with the mesh emptied and why filled, for a triangulation
// that does not fit the vertices.
bool fillMesh(YMavoMesh::Mesh& mesh, const float* points, std::size_t numVertices, const int* triangleCounts,
              std::size_t polygons, const int* triangleVertices, std::size_t vertexNumbers, std::string& why);

}  // namespace YMavoFieldProxy

#include "core/Mesh.h"

#include <orvo/YTriangleEdges.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvo::trelix {

void Mesh::setNumVertices(std::size_t n) {
    vertices.resize(3 * n, 0.0);
}

void Mesh::setNumTriangles(std::size_t n) {
    triangles.resize(3 * n, 0u);
    if (!edges.empty()) triangleEdges.resize(3 * n, 0u);
}

void Mesh::setNumEdges(std::size_t n) {
    edges.resize(n, 0u);
}

bool Mesh::computeEdgeData() {
    const std::size_t n = numTriangles();
    triangleEdges.clear();
    edges.clear();
    if (n == 0) return true;
    // The keys pack vertex indices into 20 bits and triangle indices into 22: beyond that, two edges
    // would share a key and the neighbour codes would name the wrong triangles.
    if (n > MaxEdgeDataTriangles) {
        std::fprintf(stderr, "[Trelix] Mesh error: %zu triangles exceed the edge data limit\n", n);
        return false;
    }
    for (std::uint32_t v : triangles)
        if (v >= MaxEdgeDataVertices) {
            std::fprintf(stderr, "[Trelix] Mesh error: vertex index %u exceeds the edge data limit\n", v);
            return false;
        }

    YTriangleEdges::BuildTables(triangles, triangleEdges, edges);
    return true;
}

void Mesh::getVertexNeighbours(std::vector<std::uint32_t>& out, std::uint32_t h) const {
    // Half-edge codes are the shared tables' corner codes; a mesh without edge data has no fans.
    if (edges.empty()) {
        out.clear();
        return;
    }
    YTriangleEdges::VertexNeighbours(out, h, triangleEdges, edges);
}

void Mesh::computeBBox(double min[3], double max[3]) const {
    for (int a = 0; a < 3; ++a) {
        min[a] = std::numeric_limits<double>::max();
        max[a] = -std::numeric_limits<double>::max();
    }
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], vertices[i + a]);
            max[a] = std::max(max[a], vertices[i + a]);
        }
}

bool ExportMeshOBJ(const char* path, const Mesh& mesh) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    bool ok = true;
    for (std::size_t i = 0; ok && i < mesh.numVertices(); ++i)
        ok = std::fprintf(f, "v %f %f %f\n", mesh.vertices[3 * i], mesh.vertices[3 * i + 1],
                          mesh.vertices[3 * i + 2]) > 0;
    for (std::size_t i = 0; ok && i < mesh.numTriangles(); ++i)
        ok = std::fprintf(f, "f %u %u %u\n", mesh.triangles[3 * i] + 1, mesh.triangles[3 * i + 1] + 1,
                          mesh.triangles[3 * i + 2] + 1) > 0;
    // A full disk shows only when the buffered text is flushed: the close decides too.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace orvo::trelix

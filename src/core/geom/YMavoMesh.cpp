#include "YMavoMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "YMavoMsg.h"
#include <orvo/YTriangleEdges.h>

namespace YMavoMesh {

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

void Mesh::setNumVertices(std::size_t n) {
    vertices.resize(6 * n, 0.0f);
}

void Mesh::setNumTriangles(std::size_t m) {
    triangles.resize(3 * m, 0u);
    if (!edges.empty()) triangleEdges.resize(3 * m, 0u);
}

void Mesh::setNumEdges(std::size_t count) {
    edges.resize(count, 0u);
}

void Mesh::computeVertexNormals() {
    const std::size_t n = numVertices();
    const std::size_t m = numTriangles();
    float* pos = vertices.data();
    float* nrm = pos + 3 * n;
    std::fill(nrm, nrm + 3 * n, 0.0f);
    auto at = [pos](std::uint32_t v) { return Yvec3<float>(pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]); };
    for (std::size_t t = 0; t < m; ++t) {
        const std::uint32_t* tri = &triangles[3 * t];
        if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
        const Yvec3<float> p0 = at(tri[0]), p1 = at(tri[1]), p2 = at(tri[2]);
        const Yvec3<float> e01 = p1 - p0, e12 = p2 - p1, e20 = p0 - p2;
        const Yvec3<float> cross = y_cross(e20, e01);
        const float len = cross.length();
        // A triangle of zero area has no normal; it adds nothing.
        if (!(len > 0.0f)) continue;
        const Yvec3<float> unit = cross / len;
        // The cross product's length is the same at every corner, so atan2 gives each corner's angle.
        const double angle[3] = {std::atan2(double(len), double(y_dot(e01, -e20))),
                                 std::atan2(double(len), double(y_dot(e12, -e01))),
                                 std::atan2(double(len), double(y_dot(e20, -e12)))};
        for (int k = 0; k < 3; ++k) {
            float* out = nrm + 3 * std::size_t(tri[k]);
            const float w = static_cast<float>(angle[k]);
            out[0] += unit.x * w;
            out[1] += unit.y * w;
            out[2] += unit.z * w;
        }
    }
    for (std::size_t v = 0; v < n; ++v) {
        float* out = nrm + 3 * v;
        const Yvec3<float> unit = y_normalize(Yvec3<float>(out[0], out[1], out[2]));
        out[0] = unit.x;
        out[1] = unit.y;
        out[2] = unit.z;
    }
}

bool Mesh::computeEdgeData() {
    return ComputeEdgeData(triangles, triangleEdges, edges);
}

void Mesh::getVertexNeighbours(std::vector<std::uint32_t>& out, const std::uint32_t c) const {
    GetVertexNeighbours(out, c, triangleEdges, edges);
}

bool ComputeEdgeData(const std::vector<std::uint32_t>& triangles, std::vector<std::uint32_t>& triangleEdges,
                     std::vector<std::uint32_t>& edges) {
    const std::size_t m = triangles.size() / 3;
    const std::uint32_t largest =
        triangles.empty() ? 0u : *std::max_element(triangles.begin(), triangles.end());
    if (m >= EdgeDataMaxTriangles || largest >= EdgeDataMaxVertices) {
        yMavoMsg << yMavoError << "YMavoMesh::ComputeEdgeData() - refused: " << m
                 << " triangles, vertex numbers up to " << largest << "; the limits are "
                 << (EdgeDataMaxTriangles - 1) << " and " << (EdgeDataMaxVertices - 1) << std::endl;
        triangleEdges.clear();
        edges.clear();
        return false;
    }
    YTriangleEdges::BuildTables(triangles, triangleEdges, edges);
    return true;
}

void GetVertexNeighbours(std::vector<std::uint32_t>& out, std::uint32_t c,
                         const std::vector<std::uint32_t>& triangleEdges,
                         const std::vector<std::uint32_t>& edges) {
    YTriangleEdges::VertexNeighbours(out, c, triangleEdges, edges);
}

bool ExportMeshOBJ(const char* path, const Mesh& mesh) {
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    const std::size_t n = mesh.numVertices();
    for (std::size_t v = 0; v < n; ++v) {
        const float* p = mesh.position(v);
        std::fprintf(file, "v %f %f %f\n", double(p[0]), double(p[1]), double(p[2]));
    }
    const std::size_t m = mesh.numTriangles();
    for (std::size_t t = 0; t < m; ++t) {
        const std::uint32_t* tri = &mesh.triangles[3 * t];
        std::fprintf(file, "f %u %u %u\n", tri[0] + 1, tri[1] + 1, tri[2] + 1);
    }
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

}  // namespace YMavoMesh

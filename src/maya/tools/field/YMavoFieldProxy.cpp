#include "YMavoFieldProxy.h"

#include "YMavoMesh.h"

#include <algorithm>

namespace YMavoFieldProxy {

bool placeTriangles(const int* triangleCounts, std::size_t polygons, const int* triangleVertices,
                    std::size_t vertexNumbers, std::vector<std::uint32_t>& out, std::string& why) {
    out.clear();
    std::size_t total = 0;
    for (std::size_t i = 0; i < polygons; ++i) {
        if (triangleCounts[i] < 0) {
            why = "polygon " + std::to_string(i) + " has a negative triangle count";
            return false;
        }
        total += std::size_t(triangleCounts[i]);
    }
    if (vertexNumbers % 3 != 0 || total != vertexNumbers / 3) {
        why = "triangle counts give " + std::to_string(total) + " triangles for " + std::to_string(vertexNumbers) +
              " vertex numbers";
        return false;
    }
    for (std::size_t i = 0; i < vertexNumbers; ++i) {
        if (triangleVertices[i] < 0) {
            why = "triangle vertex " + std::to_string(i) + " is negative";
            return false;
        }
    }
    out.resize(vertexNumbers);
    std::size_t front = 0;       // next quad slot
    std::size_t back = total;    // one past the last free slot at the end
    std::size_t source = 0;      // next triangle of the host's list
    for (std::size_t i = 0; i < polygons; ++i) {
        const std::size_t count = std::size_t(triangleCounts[i]);
        for (std::size_t k = 0; k < count; ++k, ++source) {
            const std::size_t slot = count == 2 ? front++ : --back;
            for (int c = 0; c < 3; ++c) out[3 * slot + c] = std::uint32_t(triangleVertices[3 * source + c]);
        }
    }
    return true;
}

bool fillMesh(YMavoMesh::Mesh& mesh, const float* points, std::size_t numVertices, const int* triangleCounts,
              std::size_t polygons, const int* triangleVertices, std::size_t vertexNumbers, std::string& why) {
    mesh.triangleEdges.clear();
    mesh.edges.clear();
    std::vector<std::uint32_t> triangles;
    bool ok = placeTriangles(triangleCounts, polygons, triangleVertices, vertexNumbers, triangles, why);
    if (ok && (numVertices != 0 && points == nullptr)) {
        why = "the mesh has no points";
        ok = false;
    }
    if (ok) {
        const auto past = std::find_if(triangles.begin(), triangles.end(),
                                       [numVertices](std::uint32_t v) { return v >= numVertices; });
        if (past != triangles.end()) {
            why = "a triangle names vertex " + std::to_string(*past) + " of " + std::to_string(numVertices);
            ok = false;
        }
    }
    if (!ok) {
        mesh.setNumVertices(0);
        mesh.setNumTriangles(0);
        return false;
    }
    mesh.setNumVertices(numVertices);
    std::copy(points, points + 3 * numVertices, mesh.vertices.begin());
    mesh.setNumTriangles(triangles.size() / 3);
    mesh.triangles = std::move(triangles);
    mesh.computeVertexNormals();
    return true;
}

}  // namespace YMavoFieldProxy

#include "YmMavoMeshFaces.h"

#include <maya/MIntArray.h>

namespace YmMavoMeshFaces {

bool read(const MFnMesh& mesh, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& indices) {
    counts.clear();
    indices.clear();
    const int numVertices = mesh.numVertices();
    MIntArray faceCounts, corners;
    if (numVertices <= 0 || !mesh.getVertices(faceCounts, corners)) return false;
    std::size_t total = 0;
    for (unsigned int f = 0; f < faceCounts.length(); ++f) {
        if (faceCounts[f] < 0) return false;
        total += static_cast<std::size_t>(faceCounts[f]);
    }
    if (total != corners.length()) return false;
    for (unsigned int c = 0; c < corners.length(); ++c)
        if (corners[c] < 0 || corners[c] >= numVertices) return false;
    counts.assign(faceCounts.length(), 0u);
    indices.assign(corners.length(), 0u);
    for (unsigned int f = 0; f < faceCounts.length(); ++f) counts[f] = static_cast<std::uint32_t>(faceCounts[f]);
    for (unsigned int c = 0; c < corners.length(); ++c) indices[c] = static_cast<std::uint32_t>(corners[c]);
    return true;
}

}  // namespace YmMavoMeshFaces

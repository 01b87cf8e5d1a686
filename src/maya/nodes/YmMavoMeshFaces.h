#pragma once
// The faces of a Maya mesh as a subdivision surface takes them. Meshes come from the scene, so every
// face is checked against the mesh's own vertex count before a surface is built from it.
#include <maya/MFnMesh.h>

#include <cstdint>
#include <vector>

namespace YmMavoMeshFaces {

/// The corner count of every face and the vertex index of every corner, face after face; false (and
/// both lists empty) when the mesh has no vertices, a negative count, counts that do not add up to the
/// corners, or a corner outside the vertices.
bool read(const MFnMesh& mesh, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& indices);

}  // namespace YmMavoMeshFaces

#pragma once
// Braid meshes from bake files: every node of a bake scene with a usable mesh attribute becomes a
// braid mesh (a triangle mesh, or a polygon mesh with texture coordinates); the grouping of the
// meshes under the scene's nodes can be described as a small tree for the braid debris format.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Mesh.h"

namespace orvo::trelix {

/// A polygon mesh with optional face-varying texture coordinates. The arrays are allocated with
/// array new and owned by the mesh; an absent array is null with its count 0.
struct SubdMesh {
    std::uint32_t* faceVertexCounts = nullptr;   ///< one per face
    std::uint32_t* faceVertexIndices = nullptr;  ///< the faces' corners, concatenated
    float* points = nullptr;                     ///< three per point
    std::uint32_t* uvIndices = nullptr;          ///< one per face corner, or none
    float* uvs = nullptr;                        ///< two per texture coordinate, or none
    std::uint64_t numFaces = 0;
    std::uint64_t numFaceVertexIndices = 0;
    std::uint64_t numPoints = 0;
    std::uint64_t numUVs = 0;
    std::string name;

    SubdMesh() = default;
    ~SubdMesh();
    SubdMesh(const SubdMesh&) = delete;
    SubdMesh& operator=(const SubdMesh&) = delete;

    /// Frees the five arrays and zeroes the counts.
    void clear();
};

/// One group of the scene. `children` is null until the first child arrives; then element 0 is
/// the count n and elements 1..n the children: with bit 31 set, the index of a mesh in the
/// caller's mesh list (bit cleared); otherwise the index of another entry of the same list.
struct SceneNode {
    std::uint32_t* children = nullptr;
    std::string name;

    SceneNode() = default;
    ~SceneNode() { delete[] children; }
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    std::uint32_t childCount() const { return children ? children[0] : 0; }
};

/// The mesh used when nothing could be loaded: an octahedron of radius 0.1 named "default", with
/// one texture coordinate (0, 0) for all 24 face corners. The mesh's former arrays are freed.
void MakeDefaultMesh(SubdMesh& mesh);

namespace bake {

/// The outcome of a load, returned as a 32-bit value.
enum LoadMeshesResult : std::uint32_t {
    LoadMeshesOk = 0,
    LoadMeshesCannotOpen = 1,    ///< no file name, or opening or playing the file raised
    LoadMeshesNoSuchNode = 2,    ///< the named node does not exist
    LoadMeshesCollectFailed = 3  ///< an exception while the meshes were collected
};

/// Appends the meshes of the bake file at `filePath` to `meshes`, played at the first time of the
/// scene's takes. With a non-empty `nodeName` (a full path such as |root|child) only the subtree
/// of that node is looked at, else every root. With `sceneNodes` the grouping of the meshes is
/// appended too (for all roots, an entry named after the scene comes first). Whatever was
/// appended belongs to the caller, also on a failure. Nothing is written to any stream.
/// A group named by `nodeName` whose entry is the first of an empty list has index 0, which as a
/// child value would read as "no child"; only the top of the walk can be that entry, and its own
/// value is never stored anywhere.
///
/// Mesh data from the file are checked before use: negative counts, counts that do not add up to
/// the face-vertex indices, and indices outside the points or texture coordinates they address
/// raise inside the load, which then answers LoadMeshesCollectFailed.
LoadMeshesResult LoadMeshes(std::vector<std::unique_ptr<SubdMesh>>& meshes,
                            std::vector<std::unique_ptr<SceneNode>>* sceneNodes, const char* filePath,
                            const char* nodeName);
/// The same, producing triangle meshes (quads as two triangles, other polygons as fans).
LoadMeshesResult LoadMeshes(std::vector<std::unique_ptr<Mesh>>& meshes,
                            std::vector<std::unique_ptr<SceneNode>>* sceneNodes, const char* filePath,
                            const char* nodeName);

}  // namespace bake
}  // namespace orvo::trelix

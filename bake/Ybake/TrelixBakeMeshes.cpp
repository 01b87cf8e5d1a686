#include "TrelixBakeMeshes.h"

#include <algorithm>
#include <type_traits>

#include "BakeMeshValues.h"
#include "ScenePlayer.h"
#include "YbakeException.h"

namespace orvo::trelix {

void SubdMesh::clear() {
    delete[] faceVertexCounts;
    delete[] faceVertexIndices;
    delete[] points;
    delete[] uvIndices;
    delete[] uvs;
    faceVertexCounts = faceVertexIndices = uvIndices = nullptr;
    points = uvs = nullptr;
    numFaces = numFaceVertexIndices = numPoints = numUVs = 0;
}

SubdMesh::~SubdMesh() {
    clear();
}

void MakeDefaultMesh(SubdMesh& mesh) {
    static const float points[18] = {-0.1f, 0,    0, 0.1f, 0, 0,     0, -0.1f, 0,
                                     0,     0.1f, 0, 0,    0, -0.1f, 0, 0,     0.1f};
    static const std::uint32_t faces[24] = {0, 4, 2, 4, 1, 2, 1, 5, 2, 5, 0, 2,
                                            4, 0, 3, 1, 4, 3, 5, 1, 3, 0, 5, 3};
    mesh.clear();
    mesh.faceVertexCounts = new std::uint32_t[8];
    std::fill(mesh.faceVertexCounts, mesh.faceVertexCounts + 8, 3u);
    mesh.faceVertexIndices = new std::uint32_t[24];
    std::copy(faces, faces + 24, mesh.faceVertexIndices);
    mesh.points = new float[18];
    std::copy(points, points + 18, mesh.points);
    mesh.uvIndices = new std::uint32_t[24]();
    mesh.uvs = new float[2]();
    mesh.numFaces = 8;
    mesh.numFaceVertexIndices = 24;
    mesh.numPoints = 6;
    mesh.numUVs = 1;
    mesh.name = "default";
}

namespace bake {

namespace {

using Ybake::InternalException;
using Ybake::MeshAttr;
using Ybake::Node;
using Ybake::SceneFilePlayer;
using Ybake::TypedDataAttr;

constexpr std::uint32_t MeshBit = 0x80000000u;

/// The values of a mesh member. The loader was built on reading packed members in place, so a
/// member interleaved with others (a record wider than its element) is refused as it always was.
template <typename T>
std::vector<T> memberValues(SceneFilePlayer& player, const TypedDataAttr<T>* attr) {
    // The conversion of a strided iterator to a plain pointer is what refuses a wider record.
    if (attr) (void)static_cast<const T*>(typename TypedDataAttr<T>::const_iterator(attr->getStride(), nullptr));
    return Ybake::meshvalues::valuesOf(player, attr);
}

/// A node's mesh data, every count and index checked against what it addresses.
struct MeshData {
    std::vector<std::uint32_t> counts, corners, uvCorners;
    std::vector<Yvec3<float>> points;
    std::vector<Yvec2<float>> uvs;
};

/// Reads the mesh of a node when it has one with points, faces and corners; false otherwise. Data
/// that would send a consumer outside the mesh's own arrays raise. The first texture coordinate
/// set is read (and its members held to the packing rule) even when `wantUVs` is false; only then
/// are its indices left unchecked, since nothing will follow them.
bool readMesh(SceneFilePlayer& player, const Node& node, bool wantUVs, MeshData& out) {
    const auto* mesh = dynamic_cast<const MeshAttr*>(node.findAttributeByName("outMesh"));
    if (!mesh) return false;
    out.points = memberValues(player, mesh->cvsAttr);
    const std::vector<int> counts = memberValues(player, mesh->faceVertexCountsAttr);
    const std::vector<int> corners = memberValues(player, mesh->verticesAttr);
    if (out.points.empty() || counts.empty() || corners.empty()) return false;
    const char* name = node.getName().c_str();
    if (!Ybake::meshvalues::toCounts(counts, corners.size(), out.counts))
        throw InternalException(
            "Mesh of node '%s': face vertex counts do not add up to its %zu face-vertex indices", name,
            corners.size());
    if (!Ybake::meshvalues::toIndices(corners, out.points.size(), out.corners))
        throw InternalException("Mesh of node '%s': a face-vertex index lies outside its %zu points", name,
                                out.points.size());

    // The first texture coordinate set counts only when it has one index per face corner.
    if (mesh->uvSets.empty()) return true;
    out.uvs = memberValues(player, mesh->uvSets.front().second);
    const std::vector<int> uvCorners = memberValues(player, mesh->uvSets.front().first);
    if (!wantUVs || uvCorners.size() != corners.size()) {
        out.uvs.clear();
        return true;
    }
    if (!Ybake::meshvalues::toIndices(uvCorners, out.uvs.size(), out.uvCorners))
        throw InternalException(
            "Mesh of node '%s': a texture coordinate index lies outside its %zu coordinates", name,
            out.uvs.size());
    return true;
}

template <typename T>
T* copyOf(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* out = new T[v.size()];
    std::copy(v.begin(), v.end(), out);
    return out;
}

std::unique_ptr<SubdMesh> makeMesh(MeshData& d, const std::string& name, SubdMesh*) {
    auto m = std::make_unique<SubdMesh>();
    std::vector<float> xyz(3 * d.points.size()), uv(2 * d.uvs.size());
    for (std::size_t i = 0; i < d.points.size(); ++i)
        for (int a = 0; a < 3; ++a) xyz[3 * i + a] = d.points[i][a];
    for (std::size_t i = 0; i < d.uvs.size(); ++i)
        for (int a = 0; a < 2; ++a) uv[2 * i + a] = d.uvs[i][a];
    m->faceVertexCounts = copyOf(d.counts);
    m->faceVertexIndices = copyOf(d.corners);
    m->points = copyOf(xyz);
    m->numFaces = d.counts.size();
    m->numFaceVertexIndices = d.corners.size();
    m->numPoints = d.points.size();
    if (!d.uvCorners.empty()) {
        m->uvIndices = copyOf(d.uvCorners);
        m->uvs = copyOf(uv);
        m->numUVs = d.uvs.size();
    }
    m->name = name;
    return m;
}

std::unique_ptr<Mesh> makeMesh(MeshData& d, const std::string&, Mesh*) {
    auto m = std::make_unique<Mesh>();
    m->buildTrianglesFromBuffers(d.counts.data(), d.corners.data(), d.counts.size(), false);
    m->setNumVertices(d.points.size());
    for (std::size_t i = 0; i < d.points.size(); ++i)
        for (int a = 0; a < 3; ++a) m->vertices[3 * i + a] = static_cast<double>(d.points[i][a]);
    return m;
}

/// One walk over a bake scene, appending meshes of one type and, optionally, grouping entries.
template <typename MeshT>
struct Collector {
    std::vector<std::unique_ptr<MeshT>>& meshes;
    std::vector<std::unique_ptr<SceneNode>>* sceneNodes;
    SceneFilePlayer& player;

    /// A mesh node's tagged mesh index (its children are not visited), a group's entry index
    /// when a mesh lies below it and entries are kept, else 0.
    std::uint32_t GetMeshesFromBakeSubTree(const Node* node) {
        if (!node) return 0;
        MeshData data;
        if (readMesh(player, *node, std::is_same<MeshT, SubdMesh>::value, data)) {
            // Bit 31 tells meshes from entries: a list that long could not be told apart.
            if (meshes.size() >= MeshBit) throw InternalException("too many braid meshes in one load");
            meshes.push_back(makeMesh(data, node->getName(), static_cast<MeshT*>(nullptr)));
            return static_cast<std::uint32_t>(meshes.size() - 1) | MeshBit;
        }
        return group(
            node->getChildCount(), [node](std::size_t i) { return node->getChild(i); }, node->getName());
    }

    /// Gives a group a placeholder entry, visits its n children in order and keeps the entry only
    /// when something lies below it. A dropped placeholder is always the list's last: every
    /// entry after it belonged to a descendant that was dropped before it.
    template <typename ChildAt>
    std::uint32_t group(std::size_t n, ChildAt childAt, const std::string& name) {
        std::size_t index = 0;
        if (sceneNodes) {
            index = sceneNodes->size();
            if (index >= MeshBit) throw InternalException("too many scene nodes in one load");
            sceneNodes->push_back(std::make_unique<SceneNode>());
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = GetMeshesFromBakeSubTree(childAt(i));
            if (sceneNodes && c) Ybake::meshvalues::addChild(*(*sceneNodes)[index], c, n - i);
        }
        if (!sceneNodes) return 0;
        SceneNode& entry = *(*sceneNodes)[index];
        if (entry.children) {
            entry.name = name;
            return static_cast<std::uint32_t>(index);
        }
        sceneNodes->pop_back();
        return 0;
    }
};

template <typename MeshT>
LoadMeshesResult LoadMeshesGeneric(std::vector<std::unique_ptr<MeshT>>& meshes,
                                   std::vector<std::unique_ptr<SceneNode>>* sceneNodes, const char* filePath,
                                   const char* nodeName) {
    if (!filePath || !*filePath) return LoadMeshesCannotOpen;
    SceneFilePlayer player;
    try {
        player.open(filePath);
        // Animated attributes hold the values of the scene's first time. A file whose frames
        // cannot be played is a file that cannot be read.
        if (const Ybake::Scene* scene = player.getScene()) {
            Ybake::MayaTime start, end;
            scene->getTakes().getTimeBounds(start, end);
            player.playTime(start);
        }
    } catch (...) {
        return LoadMeshesCannotOpen;
    }
    try {
        const Ybake::Scene* scene = player.getScene();
        Collector<MeshT> collector{meshes, sceneNodes, player};
        if (nodeName && *nodeName) {
            const Node* node = scene ? scene->findNodeByName(nodeName) : nullptr;
            if (!node) return LoadMeshesNoSuchNode;
            collector.GetMeshesFromBakeSubTree(node);
            return LoadMeshesOk;
        }
        if (!scene) return LoadMeshesOk;
        collector.group(
            scene->getRootCount(), [scene](std::size_t i) { return scene->getRoot(i); }, scene->getName());
        return LoadMeshesOk;
    } catch (...) {
        return LoadMeshesCollectFailed;
    }
}

}  // namespace

LoadMeshesResult LoadMeshes(std::vector<std::unique_ptr<SubdMesh>>& meshes,
                            std::vector<std::unique_ptr<SceneNode>>* sceneNodes, const char* filePath,
                            const char* nodeName) {
    return LoadMeshesGeneric(meshes, sceneNodes, filePath, nodeName);
}

LoadMeshesResult LoadMeshes(std::vector<std::unique_ptr<Mesh>>& meshes,
                            std::vector<std::unique_ptr<SceneNode>>* sceneNodes, const char* filePath,
                            const char* nodeName) {
    return LoadMeshesGeneric(meshes, sceneNodes, filePath, nodeName);
}

}  // namespace bake
}  // namespace orvo::trelix

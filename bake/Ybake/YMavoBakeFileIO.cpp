#include "YMavoBakeFileIO.h"

#include <new>

#include <algorithm>

#include "YMavoDebrisSubdKit.h"
#include "BakeMeshValues.h"
#include "ScenePlayer.h"

namespace YMavoBakeFileIO {

using namespace Ybake;

SceneNode& SceneNode::operator=(SceneNode&& o) noexcept {
    if (this != &o) {
        delete[] children;
        name = std::move(o.name);
        children = o.children;
        o.children = nullptr;
    }
    return *this;
}

namespace {

using meshvalues::toCounts;
using meshvalues::toIndices;
using meshvalues::valuesOf;

/// The first child also names the entry.
void addChild(SceneNode& entry, std::uint64_t value, std::size_t stillToCome, const std::string& name) {
    if (!entry.children) entry.name = name;
    meshvalues::addChild(entry, value, stillToCome);
}

}  // namespace

YMavoDebrisSubdKit* GetPrototypeFromBakeNode(SceneFilePlayer& player, const Node* node) {
    if (!node) return nullptr;
    const auto* mesh = dynamic_cast<const MeshAttr*>(node->findAttributeByName("outMesh"));
    if (!mesh) return nullptr;
    const auto* crefAttr = dynamic_cast<const TypedDataAttr<Yvec3<float>>*>(node->findAttributeByName("rmanC__Cref"));
    const auto* mapUDimAttr = dynamic_cast<const TypedDataAttr<int>*>(node->findAttributeByName("rmanF__mapUDim"));
    if (!mapUDimAttr) return nullptr;

    if (mesh->uvSets.empty()) return nullptr;
    const MeshAttr::UVSet& firstSet = mesh->uvSets.front();
    const std::vector<int> faceCounts = valuesOf(player, mesh->faceVertexCountsAttr);
    const std::vector<int> faceVertices = valuesOf(player, mesh->verticesAttr);
    const std::vector<int> uvIndices = valuesOf(player, firstSet.first);
    if (uvIndices.size() != faceVertices.size()) return nullptr;
    const std::vector<Yvec3<float>> points = valuesOf(player, mesh->cvsAttr);
    const std::vector<Yvec2<float>> uvs = valuesOf(player, firstSet.second);

    // Every count and index is checked against the lists it addresses, so a damaged file yields
    // no prototype instead of a surface read past its points or texture coordinates.
    std::vector<std::uint32_t> counts, corners, uvCorners;
    if (faceCounts.empty() || !toCounts(faceCounts, faceVertices.size(), counts)) return nullptr;
    if (!toIndices(faceVertices, points.size(), corners) || !toIndices(uvIndices, uvs.size(), uvCorners))
        return nullptr;
    YMavoSubd surface;
    if (!surface.rebuildTopology(counts.data(), corners.data(), counts.size())) return nullptr;
    std::vector<float> xyz(points.size() * 3), u(uvs.size()), v(uvs.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int c = 0; c < 3; ++c) xyz[3 * i + c] = points[i][c];
    for (std::size_t i = 0; i < uvs.size(); ++i) {
        u[i] = uvs[i][0];
        v[i] = uvs[i][1];
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    surface.updateVertices(xyz.data(), 3, origin);
    surface.updateUVs(uvCorners.data(), uvs.size(), u.data(), v.data(), 1, 1);

    auto* kit = new YMavoDebrisSubdKit(node->getName());
    const std::vector<int> mapUDim = valuesOf(player, mapUDimAttr);
    // A negative dimension is no dimension at all: the default stays.
    if (!mapUDim.empty() && mapUDim[0] >= 0) kit->mapUDim = static_cast<std::uint32_t>(mapUDim[0]);
    kit->referencePositions = valuesOf(player, crefAttr);
    kit->surface = std::move(surface);
    if (!kit->referencePositions.empty() && kit->surface.hasPositions()) {
        const Yvec3<float>* l1 = kit->surface.vl1();
        kit->secondPositions.assign(l1, l1 + kit->surface.numLevel1Points());
    }
    kit->computeBoundingBox();
    return kit;
}

namespace {

/// Gives a group an entry in the list, visits its n children in order and keeps the entry only
/// when a prototype lies below it: then 2 x its index, else 0 (and the entry, the list's last, goes).
template <typename ChildAt>
std::uint64_t collectGroup(std::vector<YMavoDebrisSubdKit*>& prototypes, std::vector<SceneNode>* sceneNodes,
                           SceneFilePlayer& player, std::size_t n, ChildAt childAt, const std::string& name) {
    std::size_t index = 0;
    if (sceneNodes) {
        index = sceneNodes->size();
        sceneNodes->emplace_back();
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t c = TraverseBakeSceneAndCollectPrototypes(prototypes, sceneNodes, player, childAt(i));
        if (sceneNodes && c) addChild((*sceneNodes)[index], c, n - i, name);
    }
    if (!sceneNodes) return 0;
    if ((*sceneNodes)[index].children) return 2u * static_cast<std::uint64_t>(index);
    sceneNodes->pop_back();
    return 0;
}

}  // namespace

std::uint64_t TraverseBakeSceneAndCollectPrototypes(std::vector<YMavoDebrisSubdKit*>& prototypes,
                                                    std::vector<SceneNode>* sceneNodes, SceneFilePlayer& player,
                                                    const Node* node) {
    if (!node) return 0;
    if (YMavoDebrisSubdKit* kit = GetPrototypeFromBakeNode(player, node)) {
        prototypes.push_back(kit);
        return reinterpret_cast<std::uint64_t>(kit) | 1u;
    }
    return collectGroup(prototypes, sceneNodes, player, node->getChildCount(),
                        [node](std::size_t i) { return node->getChild(i); }, node->getName());
}

bool LoadPrototypesFromFile(std::vector<YMavoDebrisSubdKit*>& prototypes, std::vector<SceneNode>* sceneNodes,
                            const char* path) {
    // A null path is a caller's mistake, answered as a file that could not be read.
    if (!path) return false;
    // Only the entries of this call hold child values still to be turned into addresses.
    const std::size_t firstEntry = sceneNodes ? sceneNodes->size() : 0;
    bool ok = true;
    try {
        SceneFilePlayer player;
        player.open(path);
        if (const Scene* scene = player.getScene())
            collectGroup(prototypes, sceneNodes, player, scene->getRootCount(),
                         [scene](std::size_t i) { return scene->getRoot(i); }, scene->getName());
    } catch (const std::exception&) {
        ok = false;
    }
    if (sceneNodes) {
        // Entries were named by index while the list could still move; now it is final.
        for (std::size_t e = firstEntry; e < sceneNodes->size(); ++e) {
            SceneNode& entry = (*sceneNodes)[e];
            for (std::uint64_t k = 1; k <= entry.childCount(); ++k)
                if ((entry.children[k] & 1u) == 0)
                    entry.children[k] = reinterpret_cast<std::uint64_t>(&(*sceneNodes)[entry.children[k] / 2]);
        }
    }
    return ok;
}

}  // namespace YMavoBakeFileIO

#pragma once
// Debris prototypes from bake files: every scene node carrying a textured mesh and a map U
// dimension becomes one Catmull-Clark prototype; the grouping of the prototypes under the scene's
// nodes can be described as a small tree for the debris file format.
#include <cstdint>
#include <string>
#include <vector>

class YMavoDebrisSubdKit;

namespace Ybake {
class Node;
class SceneFilePlayer;
}  // namespace Ybake

namespace YMavoBakeFileIO {

/// One group of the scene. `children` is null until the first child arrives; then element 0 is the
/// count n and elements 1..n the children: a prototype's address with bit 0 set, or (bit 0 clear)
/// the address of another entry of the same list. The array is owned by the entry.
struct SceneNode {
    std::string name;
    std::uint64_t* children = nullptr;

    SceneNode() = default;
    ~SceneNode() { delete[] children; }
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    // Moves keep the array with its entry, since the list grows while it is filled.
    SceneNode(SceneNode&& o) noexcept : name(std::move(o.name)), children(o.children) { o.children = nullptr; }
    SceneNode& operator=(SceneNode&& o) noexcept;

    std::uint64_t childCount() const { return children ? children[0] : 0; }
};

/// Appends the prototypes of the file at `path` (a C string, never null) to `prototypes`; they
/// belong to the caller. With `sceneNodes` (which must be empty) the root entry comes first.
/// False when opening or reading the file failed; what was appended before stays with the caller.
/// An empty path loads nothing and gives true.
bool LoadPrototypesFromFile(std::vector<YMavoDebrisSubdKit*>& prototypes, std::vector<SceneNode>* sceneNodes,
                            const char* path);

/// A new prototype from the node's static data, or null when the node is not a usable prototype.
YMavoDebrisSubdKit* GetPrototypeFromBakeNode(Ybake::SceneFilePlayer& player, const Ybake::Node* node);

/// Collects the prototypes below `node`; the node's tagged child value, or 0.
std::uint64_t TraverseBakeSceneAndCollectPrototypes(std::vector<YMavoDebrisSubdKit*>& prototypes,
                                                    std::vector<SceneNode>* sceneNodes,
                                                    Ybake::SceneFilePlayer& player, const Ybake::Node* node);

}  // namespace YMavoBakeFileIO

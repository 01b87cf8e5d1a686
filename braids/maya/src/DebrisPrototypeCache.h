#pragma once
// Numbers the debris prototypes of one braid core node by their file path and keeps the GL meshes
// its viewport instances them with. The key is the path text as given; the file is never opened
// here: the owner hands over the meshes it loaded for an id, and without an owner's meshes every
// prototype is drawn with the braid library's default debris mesh.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvo::trelix {
struct Mesh;
}
namespace orvo::trelix::gl {
class MeshGL;
}

class DebrisPrototypeCache {
public:
    DebrisPrototypeCache();
    ~DebrisPrototypeCache();
    DebrisPrototypeCache(const DebrisPrototypeCache&) = delete;
    DebrisPrototypeCache& operator=(const DebrisPrototypeCache&) = delete;

    /// The path's id; a new path gets the next id, no meshes and the rebuild mark.
    std::uint32_t getPrototypeId(const char* path);
    /// Number of meshes of the id, 0 for an id out of range.
    std::uint32_t getNumMeshes(unsigned id) const;
    /// The id's first mesh drawer, null while it has none or for an id out of range.
    const orvo::trelix::gl::MeshGL* getGLMeshes(unsigned id) const;
    /// Number of ids handed out.
    std::uint32_t getNumPrototypes() const;
    /// The path of an id, null for an id out of range.
    const char* getPath(unsigned id) const;
    /// Releases the GL buffers of every drawer (the drawers stay) and marks every entry for rebuilding.
    void clearGL();
    /// The meshes an id is drawn with, in order; an empty list leaves the id without meshes.
    using MeshSource = std::function<std::vector<const orvo::trelix::Mesh*>(std::uint32_t id)>;
    /// Rebuilds the marked entries: from the meshes `source` gives for each id, or without a source
    /// from one default debris mesh.
    void updateGL(const MeshSource& source = MeshSource());

private:
    struct Internals;
    std::unique_ptr<Internals> m;
};

/*
 * Gives each distinct path a dense id and keeps an array of GL mesh drawers per id. Ids index the
 * entry and path lists, which grow together and never shrink, so an id stays valid for the cache's
 * lifetime. New or cleared entries carry a rebuild mark, and `updateGL` turns marked entries into
 * drawers. Until it has run, a new id reports no meshes.
 */
#include "DebrisPrototypeCache.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GLDrawers.h"
#include "core/Mesh.h"

namespace {

constexpr std::uint64_t kMeshCountMask = 0x3FFFFFFFu;
constexpr std::uint64_t kRebuild = 0x40000000u;

}  // namespace

struct DebrisPrototypeCache::Internals {
    struct Entry {
        /// Bits 0-29 the mesh count, bit 30 the rebuild mark.
        std::uint64_t state = kRebuild;
        std::unique_ptr<orvo::trelix::gl::MeshGL[]> meshes;
    };
    std::unordered_map<std::string, std::uint32_t> idsByPath;
    std::vector<Entry> prototypes;
    /// The path of each id, for the owners that load what the path names.
    std::vector<const std::string*> paths;
};

DebrisPrototypeCache::DebrisPrototypeCache() : m(std::make_unique<Internals>()) { m->idsByPath.max_load_factor(1.0f); }

DebrisPrototypeCache::~DebrisPrototypeCache() = default;

std::uint32_t DebrisPrototypeCache::getPrototypeId(const char* path) {
    // A null path shares the id of the empty path.
    const std::string key = path ? path : "";
    const auto found = m->idsByPath.find(key);
    if (found != m->idsByPath.end()) return found->second;
    const std::uint32_t id = static_cast<std::uint32_t>(m->prototypes.size());
    const auto inserted = m->idsByPath.emplace(key, id).first;
    m->prototypes.emplace_back();
    // The map's keys keep their address when it rehashes and are never erased, so the stored
    // pointer stays valid.
    m->paths.push_back(&inserted->first);
    return id;
}

std::uint32_t DebrisPrototypeCache::getNumMeshes(unsigned id) const {
    return id < m->prototypes.size() ? static_cast<std::uint32_t>(m->prototypes[id].state & kMeshCountMask) : 0;
}

const orvo::trelix::gl::MeshGL* DebrisPrototypeCache::getGLMeshes(unsigned id) const {
    return id < m->prototypes.size() ? m->prototypes[id].meshes.get() : nullptr;
}

std::uint32_t DebrisPrototypeCache::getNumPrototypes() const { return static_cast<std::uint32_t>(m->prototypes.size()); }

const char* DebrisPrototypeCache::getPath(unsigned id) const {
    return id < m->paths.size() ? m->paths[id]->c_str() : nullptr;
}

void DebrisPrototypeCache::clearGL() {
    for (Internals::Entry& entry : m->prototypes) {
        const std::uint64_t count = entry.state & kMeshCountMask;
        for (std::uint64_t k = 0; k < count && entry.meshes; ++k) entry.meshes[k].clearGL();
        // The count survives the mark: three meshes become 0x40000003, and `getNumMeshes` still
        // gives 3.
        entry.state |= kRebuild;
    }
}

void DebrisPrototypeCache::updateGL(const MeshSource& source) {
    for (const auto& item : m->idsByPath) {
        Internals::Entry& entry = m->prototypes[item.second];
        if (!(entry.state & kRebuild)) continue;
        orvo::trelix::Mesh placeholder;
        std::vector<const orvo::trelix::Mesh*> meshes;
        if (source) {
            // The source must not call `getPrototypeId` with a new path: that could invalidate
            // both this loop's iterator and `entry`.
            meshes = source(item.second);
            // The count field holds 30 bits; a longer list keeps what fits.
            if (meshes.size() > kMeshCountMask) meshes.resize(kMeshCountMask);
        } else {
            orvo::trelix::MakeDefaultMesh(placeholder);
            meshes.push_back(&placeholder);
        }
        entry.meshes = meshes.empty() ? nullptr : std::make_unique<orvo::trelix::gl::MeshGL[]>(meshes.size());
        for (std::size_t i = 0; i < meshes.size(); ++i) entry.meshes[i].updateGL(*meshes[i], nullptr);
        // Storing the bare count also drops the mark. An empty list gives 0, and the source is not
        // asked again until `clearGL`.
        entry.state = meshes.size();
    }
}

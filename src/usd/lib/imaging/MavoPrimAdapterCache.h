#ifndef MAVOUSD_MAVOPRIMADAPTERCACHE_H
#define MAVOUSD_MAVOPRIMADAPTERCACHE_H

#include <pxr/usd/sdf/path.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "imaging/MavoEvaluationGate.h"
#include "imaging/MavoTaggedEntryPtr.h"
#include "procedural/MavoAnimPrimvarCache.h"
#include "procedural/MavoProcedural.h"

namespace jentra {
class MavoUsdFurNode;
}

/// The adapter's record of one fur-node prim: its procedural and motion samples, the instancer it
/// was populated under, and every Hydra path it inserted. One entry serves all of them.
struct alignas(16) MavoCacheEntry : MavoEvaluationGate {
    MavoCacheEntry(const jentra::MavoUsdFurNode& furNode, unsigned primvarFlags);
    ~MavoCacheEntry();
    MavoCacheEntry(const MavoCacheEntry&) = delete;
    MavoCacheEntry& operator=(const MavoCacheEntry&) = delete;

    std::size_t prototypeCount() const { return debrisPathCount ? std::size_t(debrisPathCount - 1) : 0; }
    const PXR_NS::SdfPath& debrisInstancerPath() const { return debrisPaths[0]; }
    const PXR_NS::SdfPath& prototypeCachePath(std::size_t k) const { return debrisPaths[k + 1]; }
    const PXR_NS::SdfPath& prototypeUsdPath(std::size_t k) const { return debrisPaths[debrisPathCount + k]; }

    // What the shared scene-path and selection functions read (imaging/MavoScenePaths.h).
    const PXR_NS::UsdImagingPrimAdapterSharedPtr& sceneInstancerAdapter() const { return parentInstancerAdapter; }
    const PXR_NS::SdfPath& sceneInstancerPath() const { return instancerPath; }
    const PXR_NS::SdfPath& sceneRprimPath() const { return cachePath; }
    /// The adapter of prototype k; null when it has none.
    const PXR_NS::UsdImagingPrimAdapterSharedPtr& debrisAdapter(std::size_t k) const {
        return debrisAdapters[k];
    }
    /// The debris instances of prototype k in one fur node.
    std::size_t prototypeInstanceCount(std::size_t k) const;
    /// A prototype without instances cannot be selected.
    static constexpr bool kSelectsPrototypesWithoutInstances = false;

    std::unique_ptr<MavoProcedural> procedural;
    MavoAnimPrimvarCache animPrimvarCache;
    PXR_NS::UsdImagingPrimAdapterSharedPtr parentInstancerAdapter;
    PXR_NS::SdfPath parentInstancerPath;
    PXR_NS::SdfPath instancerPath;
    PXR_NS::SdfPath cachePath;
    PXR_NS::SdfPath furGeoDependency;
    PXR_NS::SdfPath skinningDependency;
    PXR_NS::SdfPath intersectorDependency;
    PXR_NS::SdfPath cameraDependency;
    std::unique_ptr<PXR_NS::SdfPath[]> debrisPaths;
    std::unique_ptr<PXR_NS::UsdImagingPrimAdapterSharedPtr[]> debrisAdapters;
    std::uint64_t debrisPathCount = 0;
};

/// One slot of the prim cache: an entry address and the role the slot's path plays, in one word.
/// The word is the address shifted left by 4 with the tag in the low 8 bits; a slot whose tag is
/// FurRprim owns its entry, every other slot only refers to it.
class MavoCacheEntryPtr : public MavoTaggedEntryPtr<MavoCacheEntry, 254> {
public:
    enum Role : unsigned {
        DebrisPrototypeLast = 248,  // tags 0 to 248: debris prototype number tag
        DebrisInstancer = 249,
        CameraDependency = 250,
        IntersectorDependency = 251,
        SkinningDependency = 252,
        FurGeoDependency = 253,
        FurRprim = 254,
        FurInstancer = 255
    };
    static constexpr std::size_t kMaxPrototypes = DebrisPrototypeLast + 1;

    using MavoTaggedEntryPtr::MavoTaggedEntryPtr;
};

/// Every Hydra path the adapter inserted for its fur nodes, each pointing at its fur node's entry.
class MavoPrimAdapterCache {
public:
    using Map = std::unordered_map<PXR_NS::SdfPath, MavoCacheEntryPtr, PXR_NS::SdfPath::Hash>;

    /// The slot of a path, or null when the path is none of this adapter's or has no entry.
    const MavoCacheEntryPtr* find(const PXR_NS::SdfPath& path) const;
    /// Points the slot of `path` at `entry` under `tag` (an owning entry found there is freed).
    void set(const PXR_NS::SdfPath& path, MavoCacheEntry* entry, unsigned tag);
    void erase(const PXR_NS::SdfPath& path);

    /// Erases the slots of the entry's four dependency placeholders and empties their paths.
    void clearDependencies(MavoCacheEntry& entry);
    /// Replaces the entry's debris paths and adapters with the debris instancer and n prototypes.
    /// Prototypes without a cache path (no adapter) keep their number but get no slot.
    void updateDebrisDependencies(MavoCacheEntry& entry, const PXR_NS::SdfPath& debrisInstancer,
                                  const PXR_NS::SdfPath* cachePaths, const PXR_NS::SdfPath* usdPaths,
                                  const PXR_NS::UsdImagingPrimAdapterSharedPtr* adapters, std::size_t n);
    /// Erases the slots of the entry's debris paths and frees them.
    void clearDebris(MavoCacheEntry& entry);
    /// Erases every slot of the entry; the owning slot last, which frees the entry.
    void eraseEntry(MavoCacheEntry& entry);

    std::size_t size() const { return m_map.size(); }
    const Map& slots() const { return m_map; }

private:
    Map m_map;
};

#endif

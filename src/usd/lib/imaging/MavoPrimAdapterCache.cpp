/*
 * Keeps the map from Hydra paths to fur-node entries consistent as paths are added and removed.
 * One entry is reached through many slots but owned by the FurRprim slot alone, so the cleanup
 * methods drop the referring slots first and eraseEntry removes the owner last.
 */
#include "imaging/MavoPrimAdapterCache.h"

#include <schema/furNode.h>

PXR_NAMESPACE_USING_DIRECTIVE

MavoCacheEntry::MavoCacheEntry(const jentra::MavoUsdFurNode& furNode, unsigned primvarFlags)
    : procedural(new MavoProcedural(furNode, primvarFlags)) {}

MavoCacheEntry::~MavoCacheEntry() = default;

std::size_t MavoCacheEntry::prototypeInstanceCount(std::size_t k) const {
    const std::vector<std::size_t>& counts = procedural->prototypeInstanceCounts;
    // The procedural's list may be shorter than the prototype list; a number beyond it counts as
    // having no instances.
    return k < counts.size() ? counts[k] : 0;
}

const MavoCacheEntryPtr* MavoPrimAdapterCache::find(const SdfPath& path) const {
    auto it = m_map.find(path);
    return it == m_map.end() || !it->second ? nullptr : &it->second;
}

void MavoPrimAdapterCache::set(const SdfPath& path, MavoCacheEntry* entry, unsigned tag) {
    m_map[path].reset(entry, tag);
}

void MavoPrimAdapterCache::erase(const SdfPath& path) { m_map.erase(path); }

void MavoPrimAdapterCache::clearDependencies(MavoCacheEntry& e) {
    for (SdfPath* p : {&e.furGeoDependency, &e.skinningDependency, &e.intersectorDependency, &e.cameraDependency}) {
        if (p->IsEmpty()) continue;
        // A placeholder path that another role of the same entry still uses keeps no stale slot.
        auto it = m_map.find(*p);
        // The slot may have been given to another entry since, so only one still pointing here is
        // erased. An owning slot is spared, as erasing it would free the entry in use.
        if (it != m_map.end() && it->second.get() == &e && it->second.tag() != MavoCacheEntryPtr::FurRprim)
            m_map.erase(it);
        *p = SdfPath();
    }
}

void MavoPrimAdapterCache::clearDebris(MavoCacheEntry& e) {
    // The count covers the instancer and the prototypes' cache paths; the USD paths stored after
    // them have no slots.
    for (std::uint64_t i = 0; i < e.debrisPathCount; ++i) {
        auto it = m_map.find(e.debrisPaths[i]);
        if (it != m_map.end() && it->second.get() == &e && it->second.tag() != MavoCacheEntryPtr::FurRprim)
            m_map.erase(it);
    }
    e.debrisPaths.reset();
    e.debrisAdapters.reset();
    e.debrisPathCount = 0;
}

void MavoPrimAdapterCache::updateDebrisDependencies(MavoCacheEntry& e, const SdfPath& instancer,
                                                    const SdfPath* cachePaths, const SdfPath* usdPaths,
                                                    const UsdImagingPrimAdapterSharedPtr* adapters, std::size_t n) {
    // Frees the old arrays, so the arguments must not point into them.
    clearDebris(e);
    // For n = 2 the five paths are the instancer, two cache paths and two USD paths; the count is
    // 3, where the USD paths begin.
    e.debrisPaths.reset(new SdfPath[2 * n + 1]);
    e.debrisAdapters.reset(new UsdImagingPrimAdapterSharedPtr[n]);
    e.debrisPathCount = n + 1;
    e.debrisPaths[0] = instancer;
    set(instancer, &e, MavoCacheEntryPtr::DebrisInstancer);
    for (std::size_t i = 0; i < n; ++i) {
        e.debrisPaths[1 + i] = cachePaths[i];
        e.debrisPaths[n + 1 + i] = usdPaths[i];
        e.debrisAdapters[i] = adapters[i];
        if (!cachePaths[i].IsEmpty()) set(cachePaths[i], &e, unsigned(i));
    }
}

void MavoPrimAdapterCache::eraseEntry(MavoCacheEntry& e) {
    clearDebris(e);
    clearDependencies(e);
    if (!e.instancerPath.IsEmpty()) {
        auto it = m_map.find(e.instancerPath);
        if (it != m_map.end() && it->second.get() == &e && it->second.tag() != MavoCacheEntryPtr::FurRprim)
            m_map.erase(it);
    }
    // Last: the owning slot, which frees the entry (and its paths, so copy first).
    const SdfPath cachePath = e.cachePath;
    m_map.erase(cachePath);
}

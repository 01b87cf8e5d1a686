#pragma once

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <memory>
#include <vector>

#include "YMavoSelectMode.h"
#include "YMavoStrandRootBVH.h"

class YMavoFur;
class YMavoStrand;

/// A fur's two root trees, over all strands and over the enabled strands, each rebuilt on the
/// next query after the fur's dirty flag for it was set (strandRootBVHIsDirty(),
/// enabledStrandBVHIsDirty()), and the nearest-strand queries that pick a tree by select mode.
///
/// Local queries take points in the fur's space and report squared distances there. World queries
/// take points and radii in world space (through the fur's surface transformation) and report
/// world-space squared distances, so that a scaled groom finds the strands a world radius covers.
/// The queries may rebuild a tree, so they run on the thread that owns the fur.
class YMavoFurRootTrees {
public:
    explicit YMavoFurRootTrees(YMavoFur& fur);
    ~YMavoFurRootTrees();
    YMavoFurRootTrees(const YMavoFurRootTrees&) = delete;
    YMavoFurRootTrees& operator=(const YMavoFurRootTrees&) = delete;

    /// Rebuilds the all-strands tree when its flag is set, and clears the flag. Both updates also
    /// take the world-to-fur mapping of the current surface transformation, which world queries
    /// then reuse instead of deriving it per query while the transformation stays the same.
    void updateStrandRootBVH();
    /// Rebuilds the enabled-strands tree when its flag is set, and clears the flag.
    void updateEnabledStrandRootBVH();
    /// The enabled strands, in the enabled tree's leaf order (not fur order).
    const std::vector<YMavoStrand*>& enabledStrands();
    /// The up-to-date tree of a mode and the density scale it searches with (-1 for none).
    const YMavoStrandRootBVH& tree(YMavoSelectMode mode, float& densityScale);

    /// Appends the strands whose roots lie nearest to the fur-space point p (no limit for a
    /// radius of 0 or less or a count below 1); true when any was found.
    bool nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode, bool sort);
    /// The strand whose root is nearest to the fur-space point p; null and false when none.
    bool nearestStrandLocal(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode);

    /// As the local forms for a world-space point and a world-space radius.
    bool nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                             std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode, bool sort);
    bool nearestStrandWorld(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode);

    /// The fur-space point of a world-space point: (p - t / m) · A⁻¹ in double precision, with A
    /// the upper-left 3 x 3 block of the transformation, t its translation row and m its last
    /// element.
    static Yvec3<float> WorldToLocal(const Yhmat3<double>& transformation, const Yvec3<float>& p);

private:
    struct WorldFrame;

    void rebuildAllStrands();
    void rebuildEnabledStrands();
    void refreshWorldFrame();
    bool worldSearch(std::vector<YMavoStrandSearchResult>& out, const Yvec3<float>& p, float radius,
                     int maxCount, YMavoSelectMode mode, bool sort);
    bool worldSearch(std::vector<YMavoStrandSearchResult>& out, const WorldFrame& frame, const Yvec3<float>& p,
                     float radius, int maxCount, YMavoSelectMode mode, bool sort);

    YMavoFur& m_fur;
    YMavoStrandRootBVH m_allStrands;
    YMavoStrandRootBVH m_enabledStrands;
    /// The mapping of the transformation at the last update; written only by the updates, so that
    /// queries running in parallel after one only read it.
    std::unique_ptr<WorldFrame> m_worldFrame;
};

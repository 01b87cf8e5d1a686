#pragma once

// The clumps' root points in the groom's local space: the tree the nearest-clump searches go
// through, the overlap check of a rebuild, and whether a new clump may start at a position.

#include <cstdint>
#include <limits>
#include <vector>

#include "YMavoBVH.h"
#include "orvo/Yvec3.h"

/// A points tree whose 32-bit payload indexes a list of 64-bit keys (clump ids or strand indices), for
/// the searches over a subset of roots that one operation builds and drops.
class YMavoClumpKeyedPoints {
public:
    void add(const Yvec3<float>& p, std::uint64_t key) {
        m_tree.points.emplace_back(p, static_cast<std::uint32_t>(m_keys.size()));
        m_keys.push_back(key);
    }
    /// Builds with leaf size 16; a tree that cannot be built stays empty.
    void build() {
        if (!m_tree.points.empty() && !m_tree.build(16)) m_tree = YMavoBVH::PointsPartition();
    }
    bool empty() const { return m_tree.bvh.nodes.empty(); }
    /// The key of the nearest point; false on an empty tree.
    bool nearest(const Yvec3<float>& q, std::uint64_t& key, float& distSq) const {
        if (empty()) return false;
        YMavoBVH::SearchRecord found;
        if (!YMavoBVH::FindNearest(found, m_tree, m_tree.bvh, &q.x)) return false;
        key = m_keys[m_tree.points[static_cast<std::size_t>(found.index)].second];
        distSq = found.distSq;
        return true;
    }

private:
    YMavoBVH::PointsPartition m_tree;
    std::vector<std::uint64_t> m_keys;
};

class YMavoClumpRoots {
public:
    /// One clump's root as gathered from its curve, in ascending clump id.
    struct Root {
        std::uint64_t clumpId;
        Yvec3<double> point;
    };
    /// Index into the rebuild's roots of the clump whose root lies on an earlier one, or none.
    static constexpr std::size_t kNoOverlap = std::numeric_limits<std::size_t>::max();

    /// Rebuilds the tree over the roots (leaf size 16). Two roots closer than 0.001 (squared distance
    /// below 1e-6 in single precision) overlap: the tree is left empty and the later root's index
    /// is answered; kNoOverlap on success.
    std::size_t rebuild(const std::vector<Root>& roots);
    /// Empties the tree and the roots.
    void clear();
    bool empty() const { return m_tree.empty(); }

    /// The clump whose root is nearest to `position`; false on an empty tree.
    bool nearest(const Yvec3<float>& position, std::uint64_t& clumpId, float& distSq) const;

    /// False when a clump root lies within 1e-4 of `position`. The roots of the last rebuild count also
    /// when it failed on an overlap, so that an occupied root stays occupied until the overlap is mended.
    bool isPositionValidForClumping(const Yvec3<float>& position) const;

private:
    YMavoClumpKeyedPoints m_tree;
    std::vector<Yvec3<float>> m_occupied;
};


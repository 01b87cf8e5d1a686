#include "YMavoClumpRoots.h"

std::size_t YMavoClumpRoots::rebuild(const std::vector<Root>& roots) {
    clear();
    // Every root given stays occupied for new clumps, also when the rebuild fails on an overlap.
    for (const Root& r : roots) m_occupied.emplace_back(r.point);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const Yvec3<float>& p = m_occupied[i];
        for (std::size_t j = 0; j < i; ++j) {
            const Yvec3<float> d = p - m_occupied[j];
            if (double(d.length2()) < 1e-6) {
                m_tree = YMavoBVH::PointsPartition();
                m_ids.clear();
                return i;
            }
        }
        m_tree.points.emplace_back(p, static_cast<std::uint32_t>(m_ids.size()));
        m_ids.push_back(roots[i].clumpId);
    }
    if (!m_tree.points.empty() && !m_tree.build(16)) {
        m_tree = YMavoBVH::PointsPartition();
        m_ids.clear();
    }
    return kNoOverlap;
}

void YMavoClumpRoots::clear() {
    m_tree = YMavoBVH::PointsPartition();
    m_ids.clear();
    m_occupied.clear();
}

bool YMavoClumpRoots::nearest(const Yvec3<float>& position, std::uint64_t& clumpId, float& distSq) const {
    if (empty()) return false;
    YMavoBVH::SearchRecord found;
    if (!YMavoBVH::FindNearest(found, m_tree, m_tree.bvh, &position.x)) return false;
    clumpId = m_ids[m_tree.points[static_cast<std::size_t>(found.index)].second];
    distSq = found.distSq;
    return true;
}

bool YMavoClumpRoots::isPositionValidForClumping(const Yvec3<float>& position) const {
    const float limit = 1e-4f * 1e-4f;
    if (!empty()) {
        std::uint64_t id;
        float d;
        return !(nearest(position, id, d) && d < limit);
    }
    // After a failed rebuild the tree is empty; the roots it was given still hold their places.
    for (const Yvec3<float>& p : m_occupied)
        if ((p - position).length2() < limit) return false;
    return true;
}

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
                m_tree = YMavoClumpKeyedPoints();
                return i;
            }
        }
        m_tree.add(p, roots[i].clumpId);
    }
    m_tree.build();
    return kNoOverlap;
}

void YMavoClumpRoots::clear() {
    m_tree = YMavoClumpKeyedPoints();
    m_occupied.clear();
}

bool YMavoClumpRoots::nearest(const Yvec3<float>& position, std::uint64_t& clumpId, float& distSq) const {
    return m_tree.nearest(position, clumpId, distSq);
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

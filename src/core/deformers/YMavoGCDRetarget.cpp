#include "YMavoGCDRetarget.h"

#include <algorithm>

#include "YMavoBVH.h"

std::vector<std::vector<std::uint64_t>> yMavoRetargetClumpLists(const std::vector<YMavoRetargetSource>& sources,
                                                               const std::vector<Yvec3<float>>& targetRoots) {
    int largest = -1;
    YMavoBVH::PointsPartition roots;
    roots.points.reserve(sources.size());
    for (const YMavoRetargetSource& s : sources) {
        roots.points.emplace_back(s.first, static_cast<std::uint32_t>(s.second));
        largest = std::max(largest, s.second);
    }
    if (largest < 0) return {};
    roots.build(16);
    std::vector<std::vector<std::uint64_t>> lists(std::size_t(largest) + 1);
    for (std::size_t t = 0; t < targetRoots.size(); ++t) {
        YMavoBVH::SearchRecord found;
        if (!YMavoBVH::FindNearest(found, roots, roots.bvh, targetRoots[t].data()) || found.index < 0) continue;
        const int clump = static_cast<int>(roots.points[std::size_t(found.index)].second);
        if (clump >= 0) lists[std::size_t(clump)].push_back(t);
    }
    return lists;
}

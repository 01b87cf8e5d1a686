#pragma once
// The bumpy quad surface the groom benchmarks grow strands on.

#include <cstdint>
#include <vector>

#include "YMavoSubd.h"

namespace mavobench {

/// An n x n grid of unit quads in x and z, its heights varying between 0 and 0.4, with UVs.
inline void makeGrid(YMavoSubd& s, unsigned n) {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> points, u, v;
    for (unsigned z = 0; z <= n; ++z)
        for (unsigned x = 0; x <= n; ++x) {
            points.insert(points.end(), {float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z)});
            u.push_back(float(x) / float(n));
            v.push_back(float(z) / float(n));
        }
    for (unsigned z = 0; z < n; ++z)
        for (unsigned x = 0; x < n; ++x) {
            counts.push_back(4);
            const unsigned a = z * (n + 1) + x;
            indices.insert(indices.end(), {a, a + n + 1, a + n + 2, a + 1});
        }
    s.rebuildTopology(counts.data(), indices.data(), counts.size());
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateLimitVertices();
    s.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
}

}  // namespace mavobench

#pragma once
// The bumpy quad surface the groom benchmarks grow strands on.

#include <cstdint>
#include <vector>

#include "YMavoSubd.h"

namespace mavobench {

/// A grid of quadsX x quadsZ unit quads in x and z starting at corner (x0, z0), its heights varying
/// between 0 and 0.4 with the position, and UVs spanning [0, 1] over the grid itself.
inline void makeGrid(YMavoSubd& s, unsigned quadsX, unsigned quadsZ, unsigned x0, unsigned z0) {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> points, u, v;
    for (unsigned z = 0; z <= quadsZ; ++z)
        for (unsigned x = 0; x <= quadsX; ++x) {
            const unsigned gx = x0 + x, gz = z0 + z;
            points.insert(points.end(), {float(gx), 0.1f * float((gx * 7 + gz * 3) % 5), float(gz)});
            u.push_back(float(x) / float(quadsX));
            v.push_back(float(z) / float(quadsZ));
        }
    for (unsigned z = 0; z < quadsZ; ++z)
        for (unsigned x = 0; x < quadsX; ++x) {
            counts.push_back(4);
            const unsigned a = z * (quadsX + 1) + x;
            indices.insert(indices.end(), {a, a + quadsX + 1, a + quadsX + 2, a + 1});
        }
    s.rebuildTopology(counts.data(), indices.data(), counts.size());
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateLimitVertices();
    s.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
}

/// An n x n grid of unit quads in x and z from the origin.
inline void makeGrid(YMavoSubd& s, unsigned n) {
    makeGrid(s, n, n, 0, 0);
}

}  // namespace mavobench

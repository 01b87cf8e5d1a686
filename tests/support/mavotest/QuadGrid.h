#pragma once
// The faces of a grid surface for tests: quads over a lattice of points.

#include <cstdint>
#include <vector>

namespace mavotest {

/// The quads over a lattice of (nx + 1) x (nz + 1) points stored row by row, x fastest. Each quad
/// runs counter-clockwise seen from +y (a flat lattice in x and z faces up), and point (x, z)
/// carries the texture coordinates (x / nx, z / nz).
struct QuadGrid {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> u, v;

    QuadGrid(unsigned nx, unsigned nz) {
        for (unsigned z = 0; z <= nz; ++z)
            for (unsigned x = 0; x <= nx; ++x) {
                u.push_back(float(x) / float(nx));
                v.push_back(float(z) / float(nz));
            }
        for (unsigned z = 0; z < nz; ++z)
            for (unsigned x = 0; x < nx; ++x) {
                const std::uint32_t a = z * (nx + 1) + x;
                counts.push_back(4);
                indices.insert(indices.end(), {a, a + nx + 1, a + nx + 2, a + 1});
            }
    }
};

}  // namespace mavotest

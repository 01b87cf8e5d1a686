#pragma once

// Meshes for the pelt tests and benchmark: a flat square of quads with per-vertex texture
// coordinates, and a cube pushed onto a sphere, loaded into a Ypelt as shape and reference mesh.

#include <pelt/Ypelt.h>
#include <ysubd/Ysubd_mesh.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace pelttest {

/// A polygon mesh with positions and per-vertex texture coordinates.
struct Mesh {
    Ysubd_mesh mesh;
    std::vector<double> xyz;
    std::vector<float> us, vs;  ///< one pair per vertex; empty for none
};

/// nx by ny quads over [0, side] x [0, side] in the plane z = 0, texture (x / side, y / side).
inline Mesh square(int nx, int ny, double side) {
    Mesh m;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            m.xyz.insert(m.xyz.end(), {side * i / nx, side * j / ny, 0.0});
            m.us.push_back(float(double(i) / nx));
            m.vs.push_back(float(double(j) / ny));
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            m.mesh.addface({a, a + 1, a + nx + 2, a + nx + 1});
        }
    m.mesh.numberedges();
    return m;
}

/// A cube whose faces are split into k x k quads, pushed onto a sphere of the given radius.
inline Mesh sphere(int k, double radius) {
    Mesh m;
    std::vector<int> id(size_t((k + 1) * (k + 1) * (k + 1)), -1);
    auto at = [&](int x, int y, int z) {
        int& i = id[size_t((z * (k + 1) + y) * (k + 1) + x)];
        if (i < 0) {
            i = int(m.xyz.size() / 3);
            const double p[3] = {2.0 * x / k - 1, 2.0 * y / k - 1, 2.0 * z / k - 1};
            const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double c : p) m.xyz.push_back(c / len * radius);
        }
        return i;
    };
    // Each cube face as (axis, side): a lattice over the two other axes, outward orientation.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int a = 0; a < k; ++a)
                for (int b = 0; b < k; ++b) {
                    int c[4][3];
                    const int da[4] = {0, 1, 1, 0}, db[4] = {0, 0, 1, 1};
                    for (int v = 0; v < 4; ++v) {
                        int q[3];
                        q[axis] = side * k;
                        q[(axis + 1) % 3] = a + da[v];
                        q[(axis + 2) % 3] = b + db[v];
                        for (int t = 0; t < 3; ++t) c[v][t] = q[t];
                    }
                    int f[4];
                    for (int v = 0; v < 4; ++v) f[v] = at(c[v][0], c[v][1], c[v][2]);
                    if (side == 1)
                        m.mesh.addface({f[0], f[1], f[2], f[3]});
                    else
                        m.mesh.addface({f[0], f[3], f[2], f[1]});
                }
    m.mesh.numberedges();
    return m;
}

/// New shape-mesh positions (the reference mesh stays).
inline void setShape(Ypelt& pelt, const std::vector<double>& xyz) {
    pelt.vh0_fromarray(pelt.GetSVH0(), pelt.GetSVH0_tdvs(), xyz.data(), int(xyz.size() / 3), nullptr, true, true);
    pelt.calc_vh1_from_vh0(pelt.GetSVH1(), pelt.GetSVH1_tdvs(), pelt.GetSVH0(), pelt.GetSVH0_tdvs());
}

/// Loads the mesh's topology, positions (as shape and reference mesh) and texture coordinates.
inline void load(Ypelt& pelt, const Mesh& m) {
    pelt.buildtopo(m.mesh.desc());
    setShape(pelt, m.xyz);
    const int nv = int(m.xyz.size() / 3);
    pelt.vh0_fromarray(pelt.GetRVH0(), pelt.GetRVH0_tdvs(), m.xyz.data(), nv, nullptr, true, true);
    pelt.calc_vh1_from_vh0(pelt.GetRVH1(), pelt.GetRVH1_tdvs(), pelt.GetRVH0(), pelt.GetRVH0_tdvs());
    if (!m.us.empty()) {
        pelt.uv0_fromarrays(pelt.GetSUV0M(), m.us.data(), m.vs.data(), int(m.us.size()), m.mesh.fvcounts.data(),
                            m.mesh.fvverts.data(), int(m.mesh.fvverts.size()), true);
        pelt.calc_uv1_from_uv0(pelt.GetSUV1M(), pelt.GetSUV0M());
        pelt.Getuvpt().attach(pelt, pelt.GetSUV1M());
        pelt.Getuvpt().build(nullptr, false);
    }
}

}  // namespace pelttest

#pragma once
// Edge tables of a triangle list and the walk around a vertex through them, shared by the triangle
// meshes of the geometry kernels and of the braid library (header-only, since the braid library is
// compiled alone into programs that carry no other kernels).
//
// A corner code names corner k of triangle t and its side from corner k to corner k + 1: k in bits
// 30-31, t in bits 0-29. Per triangle side the table `triangleEdges` holds its edge number; per
// edge, `edges` holds the exclusive or of its two sides' corner codes (the side across from c is
// c ^ code), or 0 for an edge with one side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace YTriangleEdges {

/// Builds both tables from the triangles with one sort of packed 64-bit keys. Edges are numbered
/// in ascending order of their (smaller, larger) vertex pair; the sides on one pair are paired two
/// by two in order of corner, then triangle, and an odd one out is an edge of its own. The keys
/// hold vertex numbers in 20 bits and triangle numbers in 22: callers check their meshes fit.
inline void BuildTables(const std::vector<std::uint32_t>& triangles,
                        std::vector<std::uint32_t>& triangleEdges, std::vector<std::uint32_t>& edges) {
    const std::size_t m = triangles.size() / 3;
    triangleEdges.assign(3 * m, 0xFFFFFFFFu);
    edges.clear();
    if (m == 0) return;
    std::vector<std::uint64_t> keys(3 * m);
    for (std::size_t t = 0; t < m; ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint64_t a = triangles[3 * t + k], b = triangles[3 * t + (k + 1) % 3];
            keys[3 * t + k] = std::min(a, b) << 44 | std::max(a, b) << 24 | std::uint64_t(k) << 22 | t;
        }
    std::sort(keys.begin(), keys.end());

    // One pass; the per-edge codes are written over the front of the key array, which never
    // overtakes the read position since each key makes at most one edge. The pending key is
    // tracked apart from its value: a key of 0 (triangle 0, a degenerate side on vertex 0) is an
    // edge like any other.
    auto side = [](std::uint64_t key) { return static_cast<std::uint32_t>(key & 0x3FFFFFu); };
    auto corner = [](std::uint64_t key) { return static_cast<std::uint32_t>((key >> 22) & 3u); };
    auto setSide = [&](std::uint64_t key, std::size_t e) {
        triangleEdges[3 * std::size_t(side(key)) + corner(key)] = static_cast<std::uint32_t>(e);
    };
    std::size_t e = 0;
    std::uint64_t p = keys[0];
    bool pending = true;
    for (std::size_t j = 1; j < keys.size(); ++j) {
        const std::uint64_t q = keys[j];
        if (pending && (p >> 24) == (q >> 24)) {
            setSide(p, e);
            setSide(q, e);
            keys[e++] = std::uint64_t(corner(p) ^ corner(q)) << 30 | (side(p) ^ side(q));
            pending = false;
            continue;
        }
        if (pending) {
            setSide(p, e);
            keys[e++] = 0;
        }
        p = q;
        pending = true;
    }
    if (pending) {
        setSide(p, e);
        keys[e++] = 0;
    }
    edges.resize(e);
    for (std::size_t i = 0; i < e; ++i) edges[i] = static_cast<std::uint32_t>(keys[i]);
}

/// Replaces `out` by corner codes whose corners are the neighbours of the vertex at corner c: the
/// forward fan from c's triangle, then, after a boundary, the backward fan from it. Nothing for a
/// c outside the tables. Sides whose table entries lead outside the mesh count as boundaries, and
/// a fan that has not closed after as many steps as there are triangles ends the walk.
inline void VertexNeighbours(std::vector<std::uint32_t>& out, std::uint32_t c,
                             const std::vector<std::uint32_t>& triangleEdges,
                             const std::vector<std::uint32_t>& edges) {
    out.clear();
    const std::size_t m = triangleEdges.size() / 3;
    const std::uint32_t t0 = c & 0x3FFFFFFFu, c0 = c >> 30;
    if (t0 >= m || c0 > 2) return;

    auto across = [&](std::uint32_t t, std::uint32_t k, std::uint32_t& t1, std::uint32_t& k1) {
        const std::uint32_t e = triangleEdges[3 * std::size_t(t) + k];
        if (e >= edges.size() || edges[e] == 0) return false;
        const std::uint32_t code = (k << 30 | t) ^ edges[e];
        t1 = code & 0x3FFFFFFFu;
        k1 = code >> 30;
        return t1 < m && k1 <= 2;
    };
    std::uint32_t t = t0, k = c0, t1 = 0, k1 = 0;
    bool boundary = false;
    for (std::size_t step = 0; step <= m; ++step) {
        out.push_back(((k + 1) % 3) << 30 | t);
        if (!across(t, k, t1, k1)) {
            boundary = true;
            break;
        }
        if (t1 == t0) break;
        t = t1;
        k = (k1 + 1) % 3;
    }
    if (!boundary) return;
    t = t0;
    k = (c0 + 2) % 3;
    for (std::size_t step = 0; step <= m; ++step) {
        out.push_back(k << 30 | t);
        if (!across(t, k, t1, k1) || t1 == t0) break;
        t = t1;
        k = (k1 + 2) % 3;
    }
}

}  // namespace YTriangleEdges

#include "core/Mesh.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvo::trelix {

void Mesh::setNumVertices(std::size_t n) {
    vertices.resize(3 * n, 0.0);
}

void Mesh::setNumTriangles(std::size_t n) {
    triangles.resize(3 * n, 0u);
    if (!edges.empty()) triangleEdges.resize(3 * n, 0u);
}

void Mesh::setNumEdges(std::size_t n) {
    edges.resize(n, 0u);
}

namespace {

constexpr std::uint64_t PairMask = ~((std::uint64_t(1) << 24) - 1);  // bits 24-63: the vertex pair

inline std::uint32_t keyTriangle(std::uint64_t key) {
    return static_cast<std::uint32_t>(key & 0x3FFFFFu);
}
inline std::uint32_t keyCorner(std::uint64_t key) {
    return static_cast<std::uint32_t>((key >> 22) & 3u);
}

}  // namespace

bool Mesh::computeEdgeData() {
    const std::size_t n = numTriangles();
    triangleEdges.clear();
    edges.clear();
    if (n == 0) return true;
    // The keys pack vertex indices into 20 bits and triangle indices into 22: beyond that, two edges
    // would share a key and the neighbour codes would name the wrong triangles.
    if (n > MaxEdgeDataTriangles) {
        std::fprintf(stderr, "[Trelix] Mesh error: %zu triangles exceed the edge data limit\n", n);
        return false;
    }
    for (std::uint32_t v : triangles)
        if (v >= MaxEdgeDataVertices) {
            std::fprintf(stderr, "[Trelix] Mesh error: vertex index %u exceeds the edge data limit\n", v);
            return false;
        }

    triangleEdges.assign(3 * n, 0xFFFFFFFFu);
    std::vector<std::uint64_t> keys(3 * n);
    for (std::size_t t = 0; t < n; ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint64_t a = triangles[3 * t + k], b = triangles[3 * t + (k + 1) % 3];
            keys[3 * t + k] = std::min(a, b) << 44 | std::max(a, b) << 24 | std::uint64_t(k) << 22 | t;
        }
    std::sort(keys.begin(), keys.end());

    // One pass over the sorted keys; the per-edge codes are written over the front of the key
    // array, which never overtakes the read position since each key makes at most one edge. The
    // pending key is tracked apart from its value, so that a key of 0 (triangle 0 with a
    // degenerate corner on vertex 0) is an edge like any other.
    std::size_t e = 0;
    std::uint64_t p = keys[0];
    bool pending = true;
    auto setCorner = [this](std::uint64_t key, std::size_t edge) {
        triangleEdges[3 * std::size_t(keyTriangle(key)) + keyCorner(key)] = static_cast<std::uint32_t>(edge);
    };
    for (std::size_t j = 1; j < keys.size(); ++j) {
        const std::uint64_t q = keys[j];
        if (pending && (p & PairMask) == (q & PairMask)) {
            setCorner(p, e);
            setCorner(q, e);
            keys[e++] = std::uint64_t(keyCorner(p) ^ keyCorner(q)) << 30 | (keyTriangle(p) ^ keyTriangle(q));
            pending = false;
            continue;
        }
        if (pending) {
            setCorner(p, e);
            keys[e++] = 0;
        }
        p = q;
        pending = true;
    }
    if (pending) {
        setCorner(p, e);
        keys[e++] = 0;
    }
    edges.resize(e);
    for (std::size_t i = 0; i < e; ++i) edges[i] = static_cast<std::uint32_t>(keys[i]);
    return true;
}

void Mesh::getVertexNeighbours(std::vector<std::uint32_t>& out, std::uint32_t h) const {
    out.clear();
    const std::size_t n = numTriangles();
    const std::uint32_t t0 = HalfEdgeTriangle(h), c0 = HalfEdgeCorner(h);
    if (edges.empty() || triangleEdges.size() != 3 * n || t0 >= n || c0 > 2) return;

    // The code across a half-edge, or 0 when the edge data do not describe it (stale data are
    // treated as a boundary rather than followed out of the mesh).
    auto across = [&](std::uint32_t t, std::uint32_t k, std::uint32_t& tOut, std::uint32_t& kOut) {
        const std::uint32_t edge = triangleEdges[3 * std::size_t(t) + k];
        if (edge >= edges.size() || edges[edge] == 0) return false;
        const std::uint32_t other = HalfEdge(t, k) ^ edges[edge];
        tOut = HalfEdgeTriangle(other);
        kOut = HalfEdgeCorner(other);
        return tOut < n && kOut <= 2;
    };

    // Each step enters one triangle; a walk that has not closed after as many steps as there are
    // triangles is going round a fan that never comes back.
    std::size_t steps = 0;
    std::uint32_t t = t0, k = c0, tn = 0, kn = 0;
    for (;;) {
        out.push_back(HalfEdge(t, (k + 1) % 3));
        if (!across(t, k, tn, kn) || ++steps > n) break;
        if (tn == t0) return;
        t = tn;
        k = (kn + 1) % 3;
    }
    t = t0;
    std::uint32_t j = (c0 + 2) % 3;
    for (;;) {
        out.push_back(HalfEdge(t, j));
        if (!across(t, j, tn, kn) || tn == t0 || ++steps > 2 * n) return;
        t = tn;
        j = (kn + 2) % 3;
    }
}

void Mesh::computeBBox(double min[3], double max[3]) const {
    for (int a = 0; a < 3; ++a) {
        min[a] = std::numeric_limits<double>::max();
        max[a] = -std::numeric_limits<double>::max();
    }
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], vertices[i + a]);
            max[a] = std::max(max[a], vertices[i + a]);
        }
}

bool ExportMeshOBJ(const char* path, const Mesh& mesh) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    bool ok = true;
    for (std::size_t i = 0; ok && i < mesh.numVertices(); ++i)
        ok = std::fprintf(f, "v %f %f %f\n", mesh.vertices[3 * i], mesh.vertices[3 * i + 1],
                          mesh.vertices[3 * i + 2]) > 0;
    for (std::size_t i = 0; ok && i < mesh.numTriangles(); ++i)
        ok = std::fprintf(f, "f %u %u %u\n", mesh.triangles[3 * i] + 1, mesh.triangles[3 * i + 1] + 1,
                          mesh.triangles[3 * i + 2] + 1) > 0;
    // A full disk shows only when the buffered text is flushed: the close decides too.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace orvo::trelix

// Building braid triangle meshes from polygon buffers, with or without clipping by a per-vertex mask.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Mesh.h"

namespace orvo::trelix {

namespace {

/// A triangle slot whose vertex is not yet decided: a cut slot, or the marker in slot 0 of the
/// first triangle of a pair (filled from slot 2 of the triangle after it).
constexpr std::uint32_t Placeholder = 0xFFFFFFFFu;
constexpr std::uint64_t CutVertexLimit = std::uint64_t(1) << 20;
constexpr std::uint64_t CutSlotLimit = std::uint64_t(1) << 24;
constexpr std::uint64_t CutPairMask = ~(CutSlotLimit - 1);

/// The polygon's corners in the order triangulation reads them.
struct PolygonCorners {
    const std::uint32_t* i;
    std::uint32_t n;
    bool reverse;
    std::uint32_t operator[](std::uint32_t j) const { return reverse ? i[n - 1 - j] : i[j]; }
};

/// Appends the clipped triangles of every polygon to `triangles` (input vertex indices and
/// placeholders) and one cut record per cut slot: min(a, b) << 44 | max(a, b) << 24 | slot. False
/// when a cut falls beyond the record's limits.
bool ComputeClippedGeo(std::vector<std::uint64_t>& cuts, std::vector<std::uint32_t>& triangles,
                       const std::uint32_t* counts, const std::uint32_t* indices, const std::uint32_t* keep,
                       std::size_t numPolygons, bool reverse) {
    cuts.clear();
    triangles.clear();
    bool ok = true;
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    };
    // The new vertex of edge (a, b), called as the argument of the push that fills its slot.
    auto cut = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t slot = triangles.size();
        const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
        if (hi >= CutVertexLimit || slot >= CutSlotLimit) ok = false;
        cuts.push_back(lo << 44 | hi << 24 | (slot & (CutSlotLimit - 1)));
        return Placeholder;
    };
    // The two shapes every clipped piece is made of: the corner x alone with the cuts toward y and
    // z; and a pair (M, cut(a, b), x), (x, y, cut(c, d)) whose marker M later takes the pair's
    // last vertex.
    auto corner = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        triangles.push_back(x);
        triangles.push_back(cut(x, y));
        triangles.push_back(cut(x, z));
    };
    auto pair = [&](std::uint32_t a, std::uint32_t b, std::uint32_t x, std::uint32_t y, std::uint32_t c,
                    std::uint32_t d) {
        triangles.push_back(Placeholder);
        triangles.push_back(cut(a, b));
        triangles.push_back(x);
        triangles.push_back(x);
        triangles.push_back(y);
        triangles.push_back(cut(c, d));
    };

    std::size_t offset = 0;
    for (std::size_t p = 0; p < numPolygons && ok; ++p) {
        const std::uint32_t n = counts[p];
        const PolygonCorners c{indices + offset, n, reverse};
        offset += n;
        if (n < 3) continue;
        if (n == 4) {
            const std::uint32_t Q[4] = {c[0], c[1], c[2], c[3]};
            auto q = [&Q](std::uint32_t k) { return Q[k & 3u]; };
            const std::uint32_t mask = keep[Q[0]] | keep[Q[1]] << 1 | keep[Q[2]] << 2 | keep[Q[3]] << 3;
            switch (mask) {
                case 0:
                    break;
                case 1:
                case 2:
                case 4:
                case 8: {  // only Qk inside
                    const std::uint32_t k = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : 3;
                    corner(q(k), q(k + 1), q(k + 3));
                    break;
                }
                case 3:
                case 6:
                case 12:
                case 9: {  // Qk and Qk+1 inside
                    const std::uint32_t k = mask == 3 ? 0 : mask == 6 ? 1 : mask == 12 ? 2 : 3;
                    pair(q(k), q(k + 3), q(k), q(k + 1), q(k + 1), q(k + 2));
                    break;
                }
                case 5:
                case 10: {
                    // Opposite corners A and C inside stay joined across the diagonal A-C: a hexagon.
                    const std::uint32_t u = mask == 5 ? 0 : 1;
                    const std::uint32_t A = q(u), B = q(u + 1), C = q(u + 2), D = q(u + 3);
                    pair(B, C, C, A, A, B);
                    pair(D, A, A, C, C, D);
                    break;
                }
                case 14:
                case 13:
                case 11:
                case 7: {  // all but Qk inside
                    const std::uint32_t k = mask == 14 ? 0 : mask == 13 ? 1 : mask == 11 ? 2 : 3;
                    const std::uint32_t N = q(k + 1), R = q(k + 2), P = q(k + 3);
                    tri(R, P, N);
                    pair(q(k), N, N, P, q(k), P);
                    break;
                }
                default:  // 15: the whole quad
                    tri(Placeholder, Q[1], Q[2]);
                    tri(Q[2], Q[3], Q[0]);
                    break;
            }
            continue;
        }
        // Every other polygon is fanned, each fan triangle clipped by itself; cuts on the fan's
        // diagonals are shared by the triangles on either side through their records.
        for (std::uint32_t k = 0; k + 2 < n && ok; ++k) {
            const std::uint32_t F[3] = {c[0], c[k + 1], c[k + 2]};
            auto f = [&F](std::uint32_t j) { return F[j % 3]; };
            const std::uint32_t mask = keep[F[0]] | keep[F[1]] << 1 | keep[F[2]] << 2;
            switch (mask) {
                case 0:
                    break;
                case 7:
                    tri(F[0], F[1], F[2]);
                    break;
                case 1:
                case 2:
                case 4: {  // only Fj inside
                    const std::uint32_t j = mask == 1 ? 0 : mask == 2 ? 1 : 2;
                    corner(f(j), f(j + 1), f(j + 2));
                    break;
                }
                default: {  // 6, 5, 3: all but Fo inside
                    const std::uint32_t o = mask == 6 ? 0 : mask == 5 ? 1 : 2;
                    pair(f(o), f(o + 1), f(o + 1), f(o + 2), f(o), f(o + 2));
                    break;
                }
            }
        }
    }
    return ok;
}

/// Where a cut needs the clip value of its outer vertex and the vertex has none (beyond the clip
/// list, or NaN), it counts as 0: fully outside.
template <typename T>
T clipValueOf(const T* clip, std::size_t numClip, std::uint64_t v) {
    if (v >= numClip || std::isnan(clip[v])) return T(0);
    return clip[v];
}

template <typename T>
void buildClipped(Mesh& mesh, const std::uint32_t* counts, const std::uint32_t* indices,
                  std::size_t numPolygons, const T* clip, std::size_t numClip, const T* positions,
                  std::size_t numVertices, std::size_t stride, bool reverse) {
    mesh.triangleEdges.clear();
    mesh.edges.clear();
    auto refuse = [&mesh](const char* why) {
        std::fprintf(stderr, "[Trelix] Mesh error: %s; the clipped mesh is left empty\n", why);
        mesh.vertices.clear();
        mesh.triangles.clear();
    };
    // Every polygon index is checked first: the keep flags and positions are read through them.
    std::size_t total = 0;
    for (std::size_t p = 0; p < numPolygons; ++p) total += counts[p];
    for (std::size_t i = 0; i < total; ++i)
        if (indices[i] >= numVertices) return refuse("a polygon index lies beyond the vertices");

    std::vector<std::uint32_t> keep(numVertices, 0u);
    std::size_t kept = 0;
    for (std::size_t v = 0; v < numVertices && v < numClip; ++v)
        if (clip[v] > T(0.5)) {  // strictly above; NaN is outside
            keep[v] = 1;
            ++kept;
        }

    std::vector<std::uint64_t> cuts;
    std::vector<std::uint32_t>& tris = mesh.triangles;
    if (!ComputeClippedGeo(cuts, tris, counts, indices, keep.data(), numPolygons, reverse))
        return refuse("a cut edge lies beyond the limits of the cut records");

    auto P = [&](std::uint64_t v, int a) { return positions[v * stride + a]; };
    mesh.vertices.clear();
    mesh.vertices.reserve(3 * kept);
    for (std::size_t v = 0, next = 0; v < numVertices; ++v)
        if (keep[v]) {
            for (int a = 0; a < 3; ++a) mesh.vertices.push_back(static_cast<double>(P(v, a)));
            keep[v] = static_cast<std::uint32_t>(next++);
        }
    for (std::uint32_t& e : tris)
        if (e != Placeholder) e = keep[e];

    // One new vertex per cut edge, however many slots (polygons, fan triangles) share it.
    std::sort(cuts.begin(), cuts.end());
    std::uint32_t newIndex = static_cast<std::uint32_t>(kept);
    for (std::size_t r = 0; r < cuts.size();) {
        const std::uint64_t a = cuts[r] >> 44, b = (cuts[r] >> 24) & (CutVertexLimit - 1);
        const T ca = clipValueOf(clip, numClip, a) - T(0.5), cb = clipValueOf(clip, numClip, b) - T(0.5);
        T t = ca / (ca - cb);
        // Only an infinite clip value gets here: the cut then lies on the finite end's side.
        if (!std::isfinite(t)) t = std::isinf(ca) ? T(1) : T(0);
        for (int ax = 0; ax < 3; ++ax) {
            const T pa = P(a, ax), pb = P(b, ax);
            const T x = pa + t * (pb - pa);
            mesh.vertices.push_back(static_cast<double>(x));
        }
        const std::uint64_t pair = cuts[r] & CutPairMask;
        for (; r < cuts.size() && (cuts[r] & CutPairMask) == pair; ++r)
            tris[cuts[r] & (CutSlotLimit - 1)] = newIndex;
        ++newIndex;
    }

    // Pairs resolve their marker from the second triangle's slot 2 and move to the front, in the
    // order they were made.
    const std::size_t numTris = tris.size() / 3;
    auto swapTriangles = [&tris](std::size_t x, std::size_t y) {
        for (int s = 0; s < 3; ++s) std::swap(tris[3 * x + s], tris[3 * y + s]);
    };
    for (std::size_t j = 0, f = 0; j < numTris;) {
        if (tris[3 * j] == Placeholder && j + 1 < numTris) {
            tris[3 * j] = tris[3 * (j + 1) + 2];
            swapTriangles(f, j);
            swapTriangles(f + 1, j + 1);
            f += 2;
            j += 2;
        } else {
            ++j;
        }
    }
}

}  // namespace

void Mesh::buildTrianglesFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices,
                                     std::size_t numPolygons, bool reverse) {
    std::size_t total = 0;
    for (std::size_t p = 0; p < numPolygons; ++p)
        if (counts[p] >= 3) total += counts[p] - 2;
    setNumTriangles(total);
    if (total == 0) return;

    std::uint32_t* out = triangles.data();
    std::size_t front = 0, back = total, offset = 0;
    auto put = [out](std::size_t t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        out[3 * t] = a;
        out[3 * t + 1] = b;
        out[3 * t + 2] = c;
    };
    for (std::size_t p = 0; p < numPolygons; ++p) {
        const std::uint32_t n = counts[p];
        const PolygonCorners c{indices + offset, n, reverse};
        offset += n;
        if (n < 3) continue;
        if (n == 4) {
            put(front++, c[0], c[1], c[2]);
            put(front++, c[2], c[3], c[0]);
        } else {
            for (std::uint32_t k = 0; k + 2 < n; ++k) put(--back, c[0], c[k + 1], c[k + 2]);
        }
    }
}

void Mesh::buildFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices,
                            std::size_t numPolygons, const double* clip, std::size_t numClip,
                            const double* positions, std::size_t numVertices, std::size_t stride,
                            bool reverse) {
    buildClipped(*this, counts, indices, numPolygons, clip, numClip, positions, numVertices, stride, reverse);
}

void Mesh::buildFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices,
                            std::size_t numPolygons, const float* clip, std::size_t numClip,
                            const float* positions, std::size_t numVertices, std::size_t stride,
                            bool reverse) {
    buildClipped(*this, counts, indices, numPolygons, clip, numClip, positions, numVertices, stride, reverse);
}

void MakeDefaultMesh(Mesh& mesh) {
    static const double points[6][3] = {{-0.1, 0, 0}, {0.1, 0, 0},  {0, -0.1, 0},
                                        {0, 0.1, 0},  {0, 0, -0.1}, {0, 0, 0.1}};
    static const std::uint32_t counts[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    static const std::uint32_t faces[24] = {0, 4, 2, 4, 1, 2, 1, 5, 2, 5, 0, 2,
                                            4, 0, 3, 1, 4, 3, 5, 1, 3, 0, 5, 3};
    // Edge data of the former triangles would describe the wrong mesh to the next walk.
    mesh.triangleEdges.clear();
    mesh.edges.clear();
    mesh.setNumVertices(6);
    for (int v = 0; v < 6; ++v)
        for (int a = 0; a < 3; ++a) mesh.vertices[3 * v + a] = points[v][a];
    mesh.buildTrianglesFromBuffers(counts, faces, 8, false);
}

}  // namespace orvo::trelix

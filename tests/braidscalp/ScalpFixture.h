#pragma once
// Scalp fixtures: a hemisphere head and braids whose child strands turn about their root strand,
// so they cross one another along it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Mesh.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"
#include "core/Strand.h"

namespace scalpfixture {

using orvo::trelix::Mesh;
using orvo::trelix::Strand;

/// The upper half of the unit sphere as `rings` rings of `segments` quads (2 x rings x segments
/// triangles), faces outward.
inline Mesh hemisphere(int rings, int segments) {
    Mesh s;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const double th = 0.5 * M_PI * (0.02 + 0.98 * i / rings), ph = 2 * M_PI * j / segments;
            s.vertices.insert(s.vertices.end(),
                              {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments, c = a + segments,
                                d = b + segments;
            s.triangles.insert(s.triangles.end(), {a, c, d, a, d, b});
        }
    return s;
}

/// One braid: a root strand leaving the unit sphere along `dir` and `n` child strands at radius
/// `rho` about it, turning by `turn` radians per sample, each with ring size `ring`; samples are
/// `step` apart along the root.
struct Braid {
    Strand root;
    std::vector<Strand> children;
    std::vector<Strand*> childPointers;

    Braid(const double dir[3], int n, int samples, double rho, double turn, std::uint32_t ring,
          double step = 0.02)
        : children(n) {
        double d[3] = {dir[0], dir[1], dir[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& x : d) x /= l;
        // A normal across the root: d x (a non-parallel axis).
        double a[3] = {0, 0, 1};
        if (std::fabs(d[2]) > 0.9) a[0] = 1, a[2] = 0;
        double N[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
        const double ln = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        for (double& x : N) x /= ln;
        const double B[3] = {d[1] * N[2] - d[2] * N[1], d[2] * N[0] - d[0] * N[2], d[0] * N[1] - d[1] * N[0]};
        auto fill = [&](Strand& s, int c) {
            s.setNumSamples(static_cast<std::uint32_t>(samples));
            for (int i = 0; i < samples; ++i) {
                const double r = 0.97 + step * i;
                const double th = 2 * M_PI * c / n + turn * i;
                const double off = c < 0 ? 0.0 : rho;
                for (int k = 0; k < 3; ++k) {
                    s.positions()[3 * i + k] = r * d[k] + off * (std::cos(th) * N[k] + std::sin(th) * B[k]);
                    s.tangents()[3 * i + k] = d[k];
                    s.normals()[3 * i + k] = 0.05 * N[k];
                    s.binormals()[3 * i + k] = 0.05 * B[k];
                }
            }
            if (c >= 0) s.setHullTypes(1);
            s.setNumHullVertices(ring);
            if (c < 0) return;
            // Elliptic cross-sections in both local ring sets, the second slightly smaller.
            for (int i = 0; i < samples; ++i)
                for (std::uint32_t q = 0; q < ring; ++q) {
                    const double a = 2 * M_PI * q / ring;
                    double* r1 = s.localHull(false) + 2 * (ring * i + q);
                    double* r2 = s.localHull(true) + 2 * (ring * i + q);
                    r1[0] = 0.45 * std::cos(a);
                    r1[1] = 0.3 * std::sin(a);
                    r2[0] = 0.4 * std::cos(a);
                    r2[1] = 0.27 * std::sin(a);
                }
        };
        fill(root, -1);
        for (int c = 0; c < n; ++c) {
            fill(children[c], c);
            childPointers.push_back(&children[c]);
        }
    }
};

inline void hashBytes(std::uint64_t& hash, const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ c[i]) * 1099511628211ull;
}

template <class T>
void hashVector(std::uint64_t& hash, const std::vector<T>& v) {
    const std::uint64_t n = v.size();
    hashBytes(hash, &n, sizeof n);
    if (n) hashBytes(hash, v.data(), sizeof(T) * v.size());
}

/// Everything an update of `scalp` leaves behind: the connections a scene stores, the partition,
/// the patch strands, the colliders and the child strands of `braids` (pointers to Braid) they
/// were written back into.
template <class BraidPointers>
std::uint64_t hashOfUpdate(const orvo::trelix::Scalp& scalp, const BraidPointers& braids) {
    std::uint64_t hash = 1469598103934665603ull;
    std::vector<std::vector<double>> stored;
    scalp.getSerializedConnectionData(stored);
    for (const auto& a : stored) hashVector(hash, a);
    const auto& in = scalp.internals();
    const auto& d = in.diagram;
    std::size_t loopTotal = 0;
    for (std::size_t k = 0; k < d.numSites; ++k) loopTotal += d.loopCounts[k];
    hashBytes(hash, d.sites, sizeof(double) * 3 * d.numSites);
    hashBytes(hash, d.siteTriangles, sizeof(std::uint64_t) * d.numSites);
    hashBytes(hash, d.loopPoints, sizeof(double) * 3 * loopTotal);
    hashBytes(hash, d.loopTriangles, sizeof(std::uint64_t) * loopTotal);
    hashBytes(hash, d.spheres, sizeof(double) * 5 * d.numSites);
    hashVector(hash, in.siteAreas);
    for (const std::vector<Strand>* set : {&in.patchStrands, &in.colliders})
        for (const Strand& s : *set) {
            hashVector(hash, s.sampleData);
            hashVector(hash, s.hullData);
        }
    for (const auto& b : braids)
        for (const Strand& s : b->children) {
            hashVector(hash, s.sampleData);
            hashVector(hash, s.hullData);
        }
    return hash;
}

}  // namespace scalpfixture

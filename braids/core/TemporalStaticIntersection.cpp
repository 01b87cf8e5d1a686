#include <algorithm>
#include <cmath>

#include "core/Strand.h"
#include "core/TemporalIntersection.h"
#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

using detail::Cross3;
using detail::Dot3;

// Clips [lo, hi] to the parameters at which o + parameter d lies in the box (min xyz, max xyz).
bool clipSlab(double& lo, double& hi, const double* o, const double* d, const double* box) {
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0.0) {
            if (o[a] < box[a] || o[a] > box[3 + a]) return false;
            continue;
        }
        double t0 = (box[a] - o[a]) / d[a], t1 = (box[3 + a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    return hi >= lo;
}

// Moller-Trumbore against both faces: the hull's rings may wind either way, so the ray may
// enter from either side.
void intersectTriangle(double& t, const double* o, const double* d, const double* v0, const double* v1,
                       const double* v2) {
    double e1[3], e2[3], p[3], s[3], q[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = v1[a] - v0[a];
        e2[a] = v2[a] - v0[a];
        s[a] = o[a] - v0[a];
    }
    Cross3(p, d, e2);
    const double det = Dot3(e1, p);
    if (!(det != 0.0) || !std::isfinite(det)) return;  // the ray runs in the triangle's plane
    const double inv = 1.0 / det;
    const double u = Dot3(s, p) * inv;
    if (u < 0.0 || u > 1.0) return;
    Cross3(q, s, e1);
    const double v = Dot3(d, q) * inv;
    if (v < 0.0 || u + v > 1.0) return;
    const double tau = Dot3(e2, q) * inv;
    if (tau > 0.0 && tau < t) t = tau;
}

}  // namespace

void IntersectStaticStrandMesh(double& t, const double o[3], const double d[3],
                               const TemporalStrandData& data) {
    if (!data.strand || data.bvh.nodes.empty()) return;
    // Without its own node boxes (built for moving casts) the hierarchy cannot cull a standing
    // cast, and a guess at them would miss hits.
    if (data.bvh.bboxes.size() != 6 * data.bvh.nodes.size()) return;
    const std::size_t h = data.strand->numHullVertices;
    if (h == 0 || data.hull.size() < 3 * h * data.strand->numSamples) return;
    {
        double lo = 0.0, hi = t;
        if (!clipSlab(lo, hi, o, d, &data.bvh.bboxes[0])) return;
    }
    // No path has more than 30 inner nodes, so the stack never holds more than 31 entries.
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const BVHNode& node = data.bvh.nodes[stack[--top]];
        if (node.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t slot = node.leftOrBegin & ~kBVHLeafBit; slot < node.rightOrEnd; ++slot) {
                const HullQuad q = HullQuadOf(data.hull, data.bvh.primitives[slot], h);
                intersectTriangle(t, o, d, q.a0, q.a1, q.b1);  // (v-1, v at s; v at s+1)
                intersectTriangle(t, o, d, q.b1, q.b0, q.a0);  // (v, v-1 at s+1; v-1 at s)
            }
            continue;
        }
        double lo[2] = {0.0, 0.0}, hi[2] = {t, t};
        bool pass[2];
        const std::uint32_t children[2] = {node.leftOrBegin, node.rightOrEnd};
        for (int c = 0; c < 2; ++c) pass[c] = clipSlab(lo[c], hi[c], o, d, &data.bvh.bboxes[6 * children[c]]);
        // The child entered later goes on the stack first, so the nearer one is visited first.
        const int first = lo[0] >= lo[1] ? 0 : 1;
        for (int c : {first, 1 - first})
            if (pass[c] && top < 64) stack[top++] = children[c];
    }
}

}  // namespace orvo::trelix

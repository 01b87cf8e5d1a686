/*
 * Finds the first time at which a point moving along a ray meets a strand's hull while that hull
 * grows linearly from the centreline at time 0 to its full shape at time 1. BuildTemporalData must
 * come first: it lays out the vertices and builds a tree over the quads between neighbouring
 * samples, and IntersectStrandMesh then walks that tree through its moving boxes.
 * UpdateTemporalScalingFromIsectTimes blends the resulting times into one scale per vertex, and
 * ApplyScalingToTemporalHulls moves the vertices to those scales and refits the boxes for the next
 * round. The hull array is shared by these steps: 3 doubles per vertex come first, then one scale
 * per vertex. InitTopLevelBVH reads the root boxes, so it needs them filled beforehand.
 */
#include "core/TemporalIntersection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Strand.h"
#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

using detail::Cross3;
using detail::Dot3;

// The box steps and the moving tests below run once per primitive and ray: they are forced inline
// because the checked builds' pointer checks would otherwise leave each a call.
[[gnu::always_inline]] inline void emptyBox(double* b) {
    // Inverted infinite bounds are the neutral start: the first point or box merged in replaces
    // them completely.
    for (int a = 0; a < 3; ++a) {
        b[a] = std::numeric_limits<double>::infinity();
        b[3 + a] = -std::numeric_limits<double>::infinity();
    }
}
[[gnu::always_inline]] inline void grow(double* b, const double* p) {
    for (int a = 0; a < 3; ++a) {
        b[a] = std::min(b[a], p[a]);
        b[3 + a] = std::max(b[3 + a], p[a]);
    }
}
[[gnu::always_inline]] inline void unite(double* b, const double* o) {
    for (int a = 0; a < 3; ++a) {
        b[a] = std::min(b[a], o[a]);
        b[3 + a] = std::max(b[3 + a], o[3 + a]);
    }
}

// A missing strand counts as zero vertices and zero samples, so the loops sized from these two
// helpers do nothing.
std::size_t ringSize(const TemporalStrandData& d) {
    return d.strand ? d.strand->numHullVertices : 0;
}
std::size_t sampleCount(const TemporalStrandData& d) {
    return d.strand ? d.strand->numSamples : 0;
}

// Per primitive: the box of its two sample positions (time 0) and of its four vertices (time 1).
void computePrimBBoxes(std::vector<double>& boxes0, std::vector<double>& boxes1, const TemporalStrandData& d) {
    // Testing N first keeps the unsigned N - 1 from wrapping when there are no samples. With N = 3
    // and h = 6 there are 12 primitives, and primitive 8 is the quad at s = 1, v = 2.
    const std::size_t h = ringSize(d), N = sampleCount(d);
    const std::size_t count = N >= 2 ? (N - 1) * h : 0;
    boxes0.resize(6 * count);
    boxes1.resize(6 * count);
    if (count == 0) return;
    const double* P = d.strand->positions();
    const double* H = d.hull.data();
    double* out0 = boxes0.data();
    double* out1 = boxes1.data();
    for (std::size_t s = 0; s + 1 < N; ++s)
        for (std::size_t v = 0; v < h; ++v) {
            const std::size_t p = s * h + v;
            double* b0 = out0 + 6 * p;
            double* b1 = out1 + 6 * p;
            emptyBox(b0);
            grow(b0, P + 3 * s);
            grow(b0, P + 3 * (s + 1));
            // Each corner travels in a straight line from its sample position to its place at time
            // 1. Interpolating between the two boxes therefore encloses the quad at every time in
            // between, which is what lets clipMoving reject it.
            emptyBox(b1);
            const HullQuad q = HullQuadOf(H, p, h);
            for (const double* corner : {q.a0, q.a1, q.b0, q.b1}) grow(b1, corner);
        }
}

// b widened on every side by 1e-9 of its largest coordinate magnitude.
[[gnu::always_inline]] inline void widen(double* out, const double* b) {
    double m = 0.0;
    for (int a = 0; a < 6; ++a) m = std::max(m, std::fabs(b[a]));
    // The added smallest normal double keeps the margin above zero even when every coordinate is
    // zero. For a largest magnitude of 50 the margin is about 5e-8.
    const double e = 1e-9 * m + std::numeric_limits<double>::min();
    for (int a = 0; a < 3; ++a) {
        out[a] = b[a] - e;
        out[3 + a] = b[3 + a] + e;
    }
}

// The moving boxes of every node: leaves from their primitives, inner nodes from their children.
// Children follow their parents in the node array, so a backward sweep sees them first.
void updateTemporalBoxes(TemporalStrandData& d, const std::vector<double>& boxes0, const std::vector<double>& boxes1) {
    const std::size_t n = d.bvh.nodes.size();
    d.temporalBoxes.resize(n);
    // Slot boxes follow the order of the tree's primitive list, not the primitive numbers, so a
    // leaf reads its own as one contiguous run.
    d.slotBoxes.resize(d.bvh.primitives.size());
    const BVHNode* nodes = d.bvh.nodes.data();
    const std::uint64_t* prims = d.bvh.primitives.data();
    TemporalBBox* boxes = d.temporalBoxes.data();
    TemporalBBox* slots = d.slotBoxes.data();
    const double* in0 = boxes0.data();
    const double* in1 = boxes1.data();
    for (std::size_t k = n; k-- > 0;) {
        const BVHNode& node = nodes[k];
        TemporalBBox& tb = boxes[k];
        emptyBox(tb.box0);
        emptyBox(tb.box1);
        if (node.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t slot = node.leftOrBegin & ~kBVHLeafBit; slot < node.rightOrEnd; ++slot) {
                const std::size_t p = prims[slot];
                unite(tb.box0, in0 + 6 * p);
                unite(tb.box1, in1 + 6 * p);
                widen(slots[slot].box0, in0 + 6 * p);
                widen(slots[slot].box1, in1 + 6 * p);
            }
        } else {
            for (const std::uint32_t child : {node.leftOrBegin, node.rightOrEnd}) {
                unite(tb.box0, boxes[child].box0);
                unite(tb.box1, boxes[child].box1);
            }
        }
    }
}

// Sizes the scales and the frozen bits to the strand; new scales start at 1 and new bits at 0. The
// bits past the last vertex are set, so a scan for clear bits cannot produce an index outside the
// arrays. With hN = 70 there are two words, and bits 6 to 63 of the second are set.
void resizeScalesAndFrozen(TemporalStrandData& d) {
    const std::size_t hN = ringSize(d) * sampleCount(d);
    d.hull.resize(4 * hN, 1.0);
    const std::size_t words = (hN + 63) / 64;
    d.frozen.resize(words, 0);
    if (words > 0 && hN % 64 != 0) d.frozen[words - 1] |= ~((std::uint64_t(1) << (hN % 64)) - 1);
}

// Clips [lo, hi] to the times at which o + time d lies inside the box moving from b0 to b1.
[[gnu::always_inline]] inline bool clipMoving(double& lo, double& hi, const double* o, const double* d, const double* b0, const double* b1) {
    for (int a = 0; a < 3; ++a) {
        // Being past the moving lower face means time * f >= rf, so the sign of f decides whether
        // rf / f bounds the time from below or above. With o = 0, d = 1 and a face moving from 2
        // to 2.5, f = 0.5 and rf = 2 give time 4, when point and face are both at 4. If f is zero
        // the gap never changes, and a positive rf means the point stays outside.
        const double f = d[a] + b0[a] - b1[a], rf = b0[a] - o[a];
        if (f > 0.0)
            lo = std::max(lo, rf / f);
        else if (f < 0.0)
            hi = std::min(hi, rf / f);
        else if (rf > 0.0)
            return false;
        // The upper face gives time * g <= rg, so the roles of lo and hi are swapped.
        const double g = d[a] + b0[3 + a] - b1[3 + a], rg = b0[3 + a] - o[a];
        if (g > 0.0)
            hi = std::min(hi, rg / g);
        else if (g < 0.0)
            lo = std::max(lo, rg / g);
        else if (rg < 0.0)
            return false;
    }
    // The comparison is strict, so an interval shrunk to a single instant counts as a miss.
    return hi > lo;
}

// The first time in (0, t) at which the moving point lies in the moving triangle whose first two
// vertices share a ring (their edge grows with time from nothing).
[[gnu::always_inline]] inline void intersectMovingTriangle(double& t, const double* o, const double* d, const double* c0, const double* q0,
                             const double* q1, const double* c2, const double* q2) {
    double w0[3], E[3], F[3], G[3], A[3], B[3];
    for (int a = 0; a < 3; ++a) {
        w0[a] = q0[a] - c0[a];
        E[a] = q1[a] - q0[a];  // the ring edge at time 1; c1 = c0
        F[a] = c2[a] - c0[a];
        G[a] = (q2[a] - c2[a]) - w0[a];
        A[a] = o[a] - c0[a];
        B[a] = d[a] - w0[a];
    }
    double EF[3], EG[3];
    Cross3(EF, E, F);
    Cross3(EG, E, G);
    // (A + time B) . (E x (F + time G)) = 0, the common factor time divided out.
    const double qa = Dot3(B, EG), qb = Dot3(A, EG) + Dot3(B, EF), qc = Dot3(A, EF);
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return;
    // Adding the square root with the sign of qb avoids cancellation between nearly equal numbers;
    // the roots are then qc / r and r / qa. For qa = 1, qb = -3, qc = 2, r is 2 and the roots are
    // 1 and 2. With qa = 0 the equation is linear and only qc / r remains.
    const double r = -(qb + (qb >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
    double roots[2] = {r != 0.0 ? qc / r : std::numeric_limits<double>::quiet_NaN(),
                       qa != 0.0 ? r / qa : std::numeric_limits<double>::quiet_NaN()};
    // A missing root is NaN, for which this comparison and the range test below are both false, so
    // it is neither swapped nor accepted.
    if (roots[1] < roots[0]) std::swap(roots[0], roots[1]);
    for (double tau : roots) {
        if (!(tau > 0.0 && tau < t)) continue;
        double X[3], e1[3], e2[3], p[3];
        for (int a = 0; a < 3; ++a) {
            const double v0 = c0[a] + tau * w0[a];
            X[a] = o[a] + tau * d[a] - v0;
            e1[a] = tau * E[a];
            e2[a] = F[a] + tau * G[a];
            p[a] = X[a];
        }
        const double d11 = Dot3(e1, e1), d12 = Dot3(e1, e2), d22 = Dot3(e2, e2), dp1 = Dot3(p, e1), dp2 = Dot3(p, e2);
        // The Gram determinant of the two edges is zero when the triangle has collapsed to a line
        // or point; the division would then be meaningless and the root is passed over.
        const double den = d11 * d22 - d12 * d12;
        if (!(den != 0.0)) continue;
        const double u = (d22 * dp1 - d12 * dp2) / den, v = (d11 * dp2 - d12 * dp1) / den;
        // The borders count as inside, so a hit exactly on the edge shared by two triangles is
        // accepted by both tests.
        if (u >= 0.0 && v >= 0.0 && 1.0 - u - v >= 0.0) {
            t = tau;
            return;  // the roots come in ascending order
        }
    }
}

}  // namespace

void BuildTemporalData(TemporalStrandData& d, bool isStatic) {
    // Clearing before the early return leaves a strand without hull vertices with no nodes and no
    // boxes, a state IntersectStrandMesh recognises and leaves t unchanged.
    BVHClear(d.bvh);
    d.temporalBoxes.clear();
    d.slotBoxes.clear();
    if (!d.strand || d.strand->numHullVertices == 0) return;
    const Strand& s = *d.strand;
    const std::size_t h = s.numHullVertices, N = s.numSamples, hN = h * N;
    // Emptying the bits matters when the data is rebuilt: resizeScalesAndFrozen then refills them
    // with zeros, and no vertex stays frozen from an earlier run.
    d.frozen.clear();
    d.hull.assign(4 * hN, 1.0);
    if (s.hullTypes & 2) {
        std::copy(s.worldHull(false), s.worldHull(false) + 3 * hN, d.hull.begin());
    } else {
        // A local hull holds two coordinates per vertex, along the sample's normal and binormal,
        // so it is carried into world space here.
        const double* L = s.localHull(false);
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t v = 0; v < h; ++v)
                for (int a = 0; a < 3; ++a)
                    d.hull[3 * (k * h + v) + a] = s.positions()[3 * k + a] + L[2 * (k * h + v)] * s.normals()[3 * k + a] +
                                                  L[2 * (k * h + v) + 1] * s.binormals()[3 * k + a];
    }
    std::vector<double>& boxes0 = d.primitiveBoxes0;
    std::vector<double>& boxes1 = d.primitiveBoxes1;
    computePrimBBoxes(boxes0, boxes1, d);
    // The tree is shaped by the boxes at time 1, each six doubles viewed as a minimum and a
    // maximum corner.
    BVHBuildFromBBoxes(d.bvh, reinterpret_cast<const double(*)[2][3]>(boxes1.data()), boxes1.size() / 6, 8, isStatic);
    // Static data gets no moving boxes here, so IntersectStrandMesh returns at once for it.
    if (!isStatic) updateTemporalBoxes(d, boxes0, boxes1);
}

void InitTopLevelBVH(BVH& bvh, const TemporalStrandData* data, std::size_t count) {
    // One box per strand, kept even for an empty one, so that a primitive number in this tree
    // equals the index into data.
    std::vector<double> boxes(6 * count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i].temporalBoxes.empty()) continue;  // no primitives: a point box that nothing reaches
        double* b = &boxes[6 * i];
        std::copy(data[i].temporalBoxes[0].box0, data[i].temporalBoxes[0].box0 + 6, b);
        // The union of the root's boxes at both times covers everything the hull sweeps through
        // while growing.
        unite(b, data[i].temporalBoxes[0].box1);
    }
    BVHBuildFromBBoxes(bvh, reinterpret_cast<const double(*)[2][3]>(boxes.data()), count, 8, true);
}

// On entry t is the latest time of interest; it is lowered to the first hit found and is otherwise
// left alone.
void IntersectStrandMesh(double& t, const double o[3], const double d[3], const TemporalStrandData& data) {
    if (data.temporalBoxes.empty() || data.bvh.nodes.empty()) return;
    const Strand& s = *data.strand;
    const std::size_t h = s.numHullVertices;
    const double* P = s.positions();
    // Plain pointers: the checked builds would otherwise make every element access of this loop,
    // the hull pass's hottest, a call.
    const BVHNode* nodes = data.bvh.nodes.data();
    const std::uint64_t* prims = data.bvh.primitives.data();
    const TemporalBBox* boxes = data.temporalBoxes.data();
    const TemporalBBox* slots = data.slotBoxes.data();
    const double* H = data.hull.data();
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    {
        double lo = 0.0, hi = t;
        if (!clipMoving(lo, hi, o, d, boxes[0].box0, boxes[0].box1)) return;
    }
    while (top > 0) {
        const BVHNode& node = nodes[stack[--top]];
        if (node.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t slot = node.leftOrBegin & ~kBVHLeafBit; slot < node.rightOrEnd; ++slot) {
                // The limit is read from t again for every slot, so a hit already found also cuts
                // off later primitives.
                double lo = 0.0, hi = t;
                if (!clipMoving(lo, hi, o, d, slots[slot].box0, slots[slot].box1)) continue;
                const HullQuad q = HullQuadOf(H, prims[slot], h);
                const double* c0 = P + 3 * q.k;
                const double* c1 = P + 3 * (q.k + 1);
                // The two triangles split the quad along the diagonal from a0 to b1. Each call
                // must pass the two vertices of one ring first, because the test relies on them
                // starting from the same centreline point.
                intersectMovingTriangle(t, o, d, c0, q.a0, q.a1, c1, q.b1);  // (v-1, v at s; v at s+1)
                intersectMovingTriangle(t, o, d, c1, q.b1, q.b0, c0, q.a0);  // (v, v-1 at s+1; v-1 at s)
            }
            continue;
        }
        double lo[2] = {0.0, 0.0}, hi[2] = {t, t};
        bool pass[2];
        const std::uint32_t children[2] = {node.leftOrBegin, node.rightOrEnd};
        for (int c = 0; c < 2; ++c)
            pass[c] = clipMoving(lo[c], hi[c], o, d, boxes[children[c]].box0, boxes[children[c]].box1);
        // The child entered later goes on the stack first, so the nearer one is visited first.
        const int first = lo[0] >= lo[1] ? 0 : 1;
        for (int c : {first, 1 - first})
            if (pass[c] && top < 64) stack[top++] = children[c];
    }
}

void UpdateTemporalScalingFromIsectTimes(TemporalStrandData& d, const float* times, std::uint64_t i,
                                         std::uint64_t n) {
    resizeScalesAndFrozen(d);
    const std::size_t h = ringSize(d), hN = h * sampleCount(d);
    if (hN == 0) return;
    // Rows of times are padded to a multiple of four while the scales are packed. With h = 6 the
    // stride is 8, so vertex j = 13, which is vertex 1 of sample 2, reads times[17].
    const std::size_t stride = (h + 3) & ~std::size_t(3);
    double* scales = d.hull.data() + 3 * hN;
    const double L = static_cast<double>(std::max<std::uint64_t>(n, 2) - 1);
    // l is this round's blend weight and m the one used in the round before. For n = 5 and i = 2
    // they are 0.7 and 0.6, so later rounds trust the new time more. Taking n as at least 2 keeps
    // L from being zero.
    const double l = 0.5 + 0.4 * static_cast<double>(i) / L;
    const double m = i == 0 ? 0.5 : 0.5 + 0.4 * (static_cast<double>(i) - 1.0) / L;
    for (std::size_t w = 0; w < d.frozen.size(); ++w)
        for (std::uint64_t clear = ~d.frozen[w]; clear != 0; clear &= clear - 1) {
            const std::size_t j = w * 64 + static_cast<std::size_t>(__builtin_ctzll(clear));
            const double x = times[(j / h) * stride + j % h];
            double& r = scales[j];
            // Undoing the last blend recovers the previous time from the scale; if the new time
            // agrees to within 0.0001, the vertex is frozen at it. With m = 0.5 a scale of 0.7
            // gives back 0.4, so x = 0.40005 freezes, while x = 0.3 with l = 0.6 gives a new scale
            // of 0.58.
            if (std::fabs(x - (r - (1.0 - m)) / m) < 0.0001) {
                d.frozen[w] |= std::uint64_t(1) << (j % 64);
                r = x;
            } else {
                r = x * l + (1.0 - l);
            }
        }
}

void ApplyScalingToTemporalHulls(TemporalStrandData& d) {
    resizeScalesAndFrozen(d);
    if (!d.strand || d.bvh.nodes.empty()) return;
    const Strand& s = *d.strand;
    const std::size_t h = s.numHullVertices, N = s.numSamples, hN = h * N;
    const double* scales = d.hull.data() + 3 * hN;
    const double* P = s.positions();
    auto frozen = [&](std::size_t j) { return (d.frozen[j / 64] >> (j % 64)) & 1u; };
    for (std::size_t k = 0; k < N; ++k) {
        bool all = true;
        for (std::size_t v = 0; v < h && all; ++v) all = frozen(k * h + v) != 0;
        if (all && (s.hullTypes & 2)) continue;
        for (std::size_t v = 0; v < h; ++v) {
            const std::size_t j = k * h + v;
            // The offset is taken from the strand's own hull, not from the vertices already scaled
            // in d.hull, so scales of successive rounds do not multiply up.
            double g[3];
            if (s.hullTypes & 2) {
                for (int a = 0; a < 3; ++a) g[a] = s.worldHull(false)[3 * j + a] - P[3 * k + a];
            } else {
                const double* L = s.localHull(false) + 2 * j;
                for (int a = 0; a < 3; ++a) g[a] = L[0] * s.normals()[3 * k + a] + L[1] * s.binormals()[3 * k + a];
            }
            for (int a = 0; a < 3; ++a) d.hull[3 * j + a] = P[3 * k + a] + scales[j] * g[a];
        }
    }
    // Only the boxes are recomputed; the tree keeps its nodes and primitive order.
    computePrimBBoxes(d.primitiveBoxes0, d.primitiveBoxes1, d);
    updateTemporalBoxes(d, d.primitiveBoxes0, d.primitiveBoxes1);
}

}  // namespace orvo::trelix

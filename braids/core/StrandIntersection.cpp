#include "core/StrandIntersection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

inline double dot(const double* a, const double* b) {
    return detail::Dot3(a, b);
}
inline void cross(double* out, const double* a, const double* b) {
    detail::Cross3(out, a, b);
}
inline double length(const double* a) {
    return detail::Norm3(a);
}
inline void normalise(double* a) {
    detail::Normalise3(a);
}

void emptyBox(double box[6]) {
    for (int a = 0; a < 3; ++a) {
        box[a] = std::numeric_limits<double>::infinity();
        box[3 + a] = -std::numeric_limits<double>::infinity();
    }
}

void growBox(double box[6], const double* p) {
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], p[a]);
        box[3 + a] = std::max(box[3 + a], p[a]);
    }
}

struct P3 {
    double v[3];
};

// Keeps the part of the convex polygon `poly` where sign * (plane . (x - point)) >= 0, adding the
// points where its edges cross the plane, and grows the box by what remains.
void clipAndGrow(double box[6], const P3* poly, int count, const double* plane, const double* point, double sign) {
    for (int k = 0; k < count; ++k) {
        const P3& a = poly[k];
        const P3& b = poly[(k + 1) % count];
        double da[3] = {a.v[0] - point[0], a.v[1] - point[1], a.v[2] - point[2]};
        double db[3] = {b.v[0] - point[0], b.v[1] - point[1], b.v[2] - point[2]};
        const double sa = sign * dot(plane, da), sb = sign * dot(plane, db);
        if (sa >= 0.0) growBox(box, a.v);
        if ((sa < 0.0) != (sb < 0.0)) {
            const double s = sa / (sa - sb);
            const double x[3] = {a.v[0] + s * (b.v[0] - a.v[0]), a.v[1] + s * (b.v[1] - a.v[1]),
                                 a.v[2] + s * (b.v[2] - a.v[2])};
            growBox(box, x);
        }
    }
}

}  // namespace

void ComputeSegmentNormals(StrandData& S) {
    const std::uint64_t N = S.numSamples;
    for (std::uint64_t i = 0; i < N; ++i) {
        cross(S.sectionNormals[i], S.normals[i], S.binormals[i]);
        normalise(S.sectionNormals[i]);
    }
    for (std::uint64_t i = 0; i + 1 < N; ++i) {
        double d[3] = {S.positions[i + 1][0] - S.positions[i][0], S.positions[i + 1][1] - S.positions[i][1],
                       S.positions[i + 1][2] - S.positions[i][2]};
        normalise(d);
        const double* h0 = S.sectionNormals[i];
        const double* h1 = S.sectionNormals[i + 1];
        double K[3] = {h0[0] + h1[0], h0[1] + h1[1], h0[2] + h1[2]};
        normalise(K);
        const bool ahead0 = dot(d, h0) > 0.0, ahead1 = dot(d, h1) > 0.0;
        const double* r = ahead0 != ahead1 ? K : d;
        for (int a = 0; a < 3; ++a) S.segmentAxes[i][a] = r[a];
        const double Pm[3] = {S.normals[i][0] + S.normals[i + 1][0], S.normals[i][1] + S.normals[i + 1][1],
                              S.normals[i][2] + S.normals[i + 1][2]};
        double G[3];
        cross(G, K, Pm);
        const double X = length(G);
        if (X > 0.0) {
            double GK[3];
            cross(GK, G, K);
            const double meanN = 0.5 * (length(S.normals[i]) + length(S.normals[i + 1]));
            const double meanB = 0.5 * (length(S.binormals[i]) + length(S.binormals[i + 1]));
            for (int a = 0; a < 3; ++a) {
                S.segmentNormalAxes[i][a] = GK[a] / X / meanN;
                S.segmentBinormalAxes[i][a] = G[a] / X / meanB;
            }
        }
    }
}

void ComputeBBox(double box[6], double f, const StrandData& S, std::uint64_t i) {
    const double* p0 = S.positions[i];
    const double* p1 = S.positions[i + 1];
    const double* h0 = S.sectionNormals[i];
    const double* h1 = S.sectionNormals[i + 1];
    const double* r = S.segmentAxes[i];
    const double* Z = S.segmentNormalAxes[i];
    const double* Y = S.segmentBinormalAxes[i];
    // The ellipse's semi-axis vectors: Z and Y have length 1 / radius along their directions.
    const double z2 = dot(Z, Z), y2 = dot(Y, Y);
    emptyBox(box);
    if (!(z2 > 0.0) || !(y2 > 0.0)) {
        growBox(box, p0);
        growBox(box, p1);
        return;
    }
    // The octagon of the scaled ellipse, the affine image of the regular octagon around the unit
    // circle, swept along the tube's axis of projection through p0 (the leaves' test projects
    // along it, so the box must hold that prism between the two section planes).
    const double reach = f / std::cos(M_PI / 8.0);
    P3 corners[8], on0[8], on1[8];
    for (int k = 0; k < 8; ++k) {
        const double angle = M_PI / 8.0 + k * M_PI / 4.0;
        const double cz = reach * std::cos(angle) / z2, cy = reach * std::sin(angle) / y2;
        for (int a = 0; a < 3; ++a) corners[k].v[a] = p0[a] + cz * Z[a] + cy * Y[a];
    }
    const double r0 = dot(h0, r), r1 = dot(h1, r);
    for (int k = 0; k < 8; ++k) {
        const double c0[3] = {p0[0] - corners[k].v[0], p0[1] - corners[k].v[1], p0[2] - corners[k].v[2]};
        const double c1[3] = {p1[0] - corners[k].v[0], p1[1] - corners[k].v[1], p1[2] - corners[k].v[2]};
        const double l0 = std::fabs(r0) > 1e-12 ? dot(h0, c0) / r0 : 0.0;
        const double l1 = std::fabs(r1) > 1e-12 ? dot(h1, c1) / r1 : 0.0;
        for (int a = 0; a < 3; ++a) {
            on0[k].v[a] = corners[k].v[a] + l0 * r[a];
            on1[k].v[a] = corners[k].v[a] + l1 * r[a];
        }
    }
    // The face on plane 0 lies behind plane 1, the face on plane 1 in front of plane 0.
    clipAndGrow(box, on0, 8, h1, p1, -1.0);
    clipAndGrow(box, on1, 8, h0, p0, 1.0);
    if (!(box[0] <= box[3])) {
        growBox(box, p0);
        growBox(box, p1);
    }
}

std::uint64_t SegmentOfLeafNode(std::uint64_t c, std::uint64_t L) {
    std::uint64_t P = 1;
    while (P < L) P <<= 1;
    return c >= P - 1 ? c - (P - 1) : c - (P - 1) + L;
}

void ComputeAllNodeBBoxes(double (*boxes)[6], double f, const StrandData& S) {
    if (S.numSamples < 2) return;
    const std::uint64_t L = S.numSamples - 1;
    for (std::uint64_t c = L - 1; c < 2 * L - 1; ++c) ComputeBBox(boxes[c], f, S, SegmentOfLeafNode(c, L));
    for (std::uint64_t c = L - 1; c-- > 0;) {
        for (int a = 0; a < 3; ++a) {
            boxes[c][a] = std::min(boxes[2 * c + 1][a], boxes[2 * c + 2][a]);
            boxes[c][3 + a] = std::max(boxes[2 * c + 1][3 + a], boxes[2 * c + 2][3 + a]);
        }
    }
}

namespace {

bool childPasses(const double* box, const IntersectionData& q) {
    for (int a = 0; a < 3; ++a)
        if (!(box[3 + a] > q.box[a] && box[a] < q.box[3 + a])) return false;
    // The corner farthest along the plane normal and the opposite one must lie on both sides.
    double far[3], near[3];
    for (int a = 0; a < 3; ++a) {
        const bool up = q.planeNormal[a] >= 0.0;
        far[a] = (up ? box[3 + a] : box[a]) - q.origin[a];
        near[a] = (up ? box[a] : box[3 + a]) - q.origin[a];
    }
    return dot(far, q.planeNormal) * dot(near, q.planeNormal) < 0.0;
}

// Narrows [lo, up] where the ray point at t lies within elliptic distance |t| of the segment's
// axis: zp, yp are the direction's and M, Q the axis point's elliptic coordinates relative to the
// origin, and [tIn, tOut] the part of the ray the segment answers for.
void clipBounds(double& lo, double& up, double zp, double yp, double M, double Q, double tIn, double tOut) {
    const double A = 1.0 - zp * zp - yp * yp, B = zp * M + yp * Q, C = -(M * M + Q * Q);
    const double disc = B * B - A * C;
    if (disc < 0.0) return;
    const double rt = std::sqrt(disc);
    // The roots (rt - B) / A and (-rt - B) / A, each taken in the form that does not cancel:
    // a ray whose direction has elliptic length 1 (A = 0) has one finite root, which the plain
    // form would lose as 0 / 0. A = 0 is the limit of A > 0.
    const double plus = B >= 0.0 ? C / (-rt - B) : (rt - B) / A;
    const double minus = B >= 0.0 ? (-rt - B) / A : C / (rt - B);
    const double t1 = std::max(plus, tIn), t2 = std::min(minus, tOut);
    if (A >= 0.0) {
        if (tOut > t1) up = std::min(up, t1);
        if (tIn < t2) lo = std::max(lo, t2);
    } else if (t1 <= t2) {
        if (t1 > 0.0) up = std::min(up, t1);
        if (t2 < 0.0) lo = std::max(lo, t2);
    }
}

// Whether clipBounds would leave both bounds as they are because the ray stays outside the tube
// from tIn to tOut: where the tube opens (A >= 0) the inside is t <= the smaller root or t >= the
// larger, so a point outside at both ends, clearly enough that the roots' rounding cannot bring
// them to an end, lies between them throughout. Saves the square root and divisions of most
// crossings, which meet nothing.
bool outsideThroughout(double zp, double yp, double M, double Q, double tIn, double tOut) {
    const double A = 1.0 - zp * zp - yp * yp, B = zp * M + yp * Q, C = -(M * M + Q * Q);
    if (!(A >= 0.0)) return false;
    const auto clearlyOutside = [&](double t) {
        const double value = (A * t + 2.0 * B) * t + C;
        const double size = (A * std::fabs(t) + 2.0 * std::fabs(B)) * std::fabs(t) + std::fabs(C);
        return value < -1e-6 * size;
    };
    return clearlyOutside(tIn) && clearlyOutside(tOut);
}

// Depth first from the root with an explicit stack. The tree is complete, so its depth stays below
// 64 for any sample count; with one segment the root is the leaf. `leaf(node, segment)` handles a
// leaf; `children(node, push)` pushes
// the children to visit, the one to visit first last.
template <class Leaf, class Children>
void walkSegmentTree(std::uint64_t L, Leaf&& leaf, Children&& children) {
    std::uint64_t stack[64];
    int top = 0;
    stack[top++] = 0;
    const auto push = [&](std::uint64_t child) {
        if (top < 64) stack[top++] = child;
    };
    while (top > 0) {
        const std::uint64_t c = stack[--top];
        if (c >= L - 1)
            leaf(c, SegmentOfLeafNode(c, L));
        else
            children(c, push);
    }
}

void clipLeaf(IntersectionData& q, const StrandData& S, std::uint64_t s) {
    const double* Z = S.segmentNormalAxes[s];
    const double* Y = S.segmentBinormalAxes[s];
    const double* r = S.segmentAxes[s];
    const double* h0 = S.sectionNormals[s];
    const double* h1 = S.sectionNormals[s + 1];
    const double* o = q.origin;
    double e[3];
    cross(e, Z, Y);
    const double er = dot(e, r);
    if (er <= 0.0) return;
    const double w0[3] = {S.positions[s][0] - o[0], S.positions[s][1] - o[1], S.positions[s][2] - o[2]};
    const double w1[3] = {S.positions[s + 1][0] - o[0], S.positions[s + 1][1] - o[1], S.positions[s + 1][2] - o[2]};
    const double k = -dot(e, w0) / er;
    const double v[3] = {w0[0] + k * r[0], w0[1] + k * r[1], w0[2] + k * r[2]};
    const double M = dot(Z, v), Q = dot(Y, v);
    const double S0num = dot(w0, h0), S1num = dot(w1, h1);
    for (std::uint64_t j = 0; j < q.numRays; ++j) {
        const double* dj = q.directions[j];
        double& lo = q.lowerBounds[j];
        double& up = q.upperBounds[j];
        const double a0 = dot(h0, dj), S0 = S0num / a0;
        double tIn = a0 < 0.0 ? lo : std::max(S0, lo);
        double tOut = (a0 < 0.0 && S0 < up) ? S0 : up;
        const double a1 = dot(h1, dj), S1 = S1num / a1;
        if (a1 >= 0.0)
            tOut = std::min(S1, tOut);
        else
            tIn = std::max(S1, tIn);
        if (!(tIn < tOut)) continue;
        const double y = -dot(e, dj) / er;
        const double p[3] = {dj[0] + y * r[0], dj[1] + y * r[1], dj[2] + y * r[2]};
        const double zp = dot(Z, p), yp = dot(Y, p);
        if (outsideThroughout(zp, yp, M, Q, tIn, tOut)) continue;
        clipBounds(lo, up, zp, yp, M, Q, tIn, tOut);
    }
}

}  // namespace

void ComputeStrandIntersection(IntersectionData& q, const StrandData& S) {
    if (S.numSamples < 2) return;
    walkSegmentTree(
        S.numSamples - 1, [&](std::uint64_t, std::uint64_t segment) { clipLeaf(q, S, segment); },
        [&](std::uint64_t c, auto&& push) {
            for (std::uint64_t child : {2 * c + 1, 2 * c + 2})
                if (childPasses(S.nodeBoxes[child], q)) push(child);
        });
}

namespace {

double planeOffset(const StrandData& S, std::uint64_t i, const double* p) {
    return dot(S.tangents[i], p);
}

// The leaf's planes: the tangent planes of its segment's two samples.
void leafPlanes(PlnOffsets& n, const StrandData& S, std::uint64_t segment) {
    n.firstSample = segment;
    n.lastSample = segment + 1;
    n.firstOffset = planeOffset(S, segment, S.positions[segment]);
    n.lastOffset = planeOffset(S, segment + 1, S.positions[segment + 1]);
}

}  // namespace

void ComputeNodePlaneOffsets(PlnOffsets* offsets, double f, const StrandData& S, std::uint64_t c) {
    const std::uint64_t L = S.numSamples - 1;
    PlnOffsets& n = offsets[c];
    n.firstSample = offsets[2 * c + 1].firstSample;
    n.firstOffset = offsets[2 * c + 1].firstOffset;
    n.lastSample = offsets[2 * c + 2].lastSample;
    n.lastOffset = offsets[2 * c + 2].lastOffset;
    // The region between the two planes is convex, so a box lies in it when its eight corners do.
    std::uint64_t stack[64];
    int top = 0;
    stack[top++] = c;
    while (top > 0) {
        const std::uint64_t k = stack[--top];
        if (k < L - 1) {
            stack[top++] = 2 * k + 1;
            stack[top++] = 2 * k + 2;
            continue;
        }
        double box[6];
        ComputeBBox(box, f, S, SegmentOfLeafNode(k, L));
        for (int corner = 0; corner < 8; ++corner) {
            const double p[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1],
                                 box[(corner & 4) ? 5 : 2]};
            n.firstOffset = std::min(n.firstOffset, planeOffset(S, n.firstSample, p));
            n.lastOffset = std::max(n.lastOffset, planeOffset(S, n.lastSample, p));
        }
    }
}

void ComputeAllPlaneOffsets(PlnOffsets* offsets, double f, const StrandData& S) {
    if (S.numSamples < 2) return;
    const std::uint64_t L = S.numSamples - 1;
    for (std::uint64_t c = L - 1; c < 2 * L - 1; ++c) leafPlanes(offsets[c], S, SegmentOfLeafNode(c, L));
    for (std::uint64_t c = L - 1; c-- > 0;) ComputeNodePlaneOffsets(offsets, f, S, c);
}

bool RayNodeIntersection(double& lo, double& hi, const double o[3], const double d[3], const double box[6],
                         const PlnOffsets& n, const StrandData& S) {
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0.0) {
            if (!(o[a] > box[a] && o[a] < box[3 + a])) return false;
            continue;
        }
        double t0 = (box[a] - o[a]) / d[a], t1 = (box[3 + a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    // Forward of the first plane, behind the last.
    const auto half = [&](const double* normal, double offset, double sign) {
        const double rate = sign * dot(normal, d), at = sign * (offset - dot(normal, o));
        if (rate > 0.0)
            lo = std::max(lo, at / rate);
        else if (rate < 0.0)
            hi = std::min(hi, at / rate);
        else if (at > 0.0)
            return false;
        return true;
    };
    if (!half(S.tangents[n.firstSample], n.firstOffset, 1.0)) return false;
    if (!half(S.tangents[n.lastSample], n.lastOffset, -1.0)) return false;
    return lo < hi;
}

namespace {

// The leaf's tube without the projection along its axis and without its slab: the leaf node's
// box and planes cut the ray to the part this segment answers for, as the slab does in the
// other form. Without that cut the unbounded tube of a segment met behind the origin would
// clip the ray ahead of it too, and the result would hang on the order of the walk.
void clipLeafSingleRay(double& lo, double& up, const double* o, const double* dj, const StrandData& S,
                       std::uint64_t node, std::uint64_t s) {
    double tIn = lo, tOut = up;
    if (!RayNodeIntersection(tIn, tOut, o, dj, S.nodeBoxes[node], S.planeOffsets[node], S)) return;
    const double* Z = S.segmentNormalAxes[s];
    const double* Y = S.segmentBinormalAxes[s];
    const double w0[3] = {S.positions[s][0] - o[0], S.positions[s][1] - o[1], S.positions[s][2] - o[2]};
    clipBounds(lo, up, dot(Z, dj), dot(Y, dj), dot(Z, w0), dot(Y, w0), tIn, tOut);
}

}  // namespace

void ComputeStrandIntersectionSingleRay(IntersectionData& q, const StrandData& S) {
    if (S.numSamples < 2) return;
    for (std::uint64_t j = 0; j < q.numRays; ++j) {
        const double* dj = q.directions[j];
        double& lo = q.lowerBounds[j];
        double& up = q.upperBounds[j];
        walkSegmentTree(
            S.numSamples - 1,
            [&](std::uint64_t node, std::uint64_t segment) {
                clipLeafSingleRay(lo, up, q.origin, dj, S, node, segment);
            },
            [&](std::uint64_t c, auto&& push) {
                const std::uint64_t children[2] = {2 * c + 1, 2 * c + 2};
                double entry[2] = {lo, lo}, exit[2] = {up, up};
                bool pass[2];
                for (int k = 0; k < 2; ++k)
                    pass[k] = RayNodeIntersection(entry[k], exit[k], q.origin, dj, S.nodeBoxes[children[k]],
                                                  S.planeOffsets[children[k]], S);
                // The child entered later goes on the stack first, so the nearer one is visited first.
                const int first = entry[0] >= entry[1] ? 0 : 1;
                for (int k : {first, 1 - first})
                    if (pass[k]) push(children[k]);
            });
    }
}

}  // namespace orvo::trelix

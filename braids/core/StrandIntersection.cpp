#include "core/StrandIntersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/HullSeparation.h"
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
    const std::int64_t N = static_cast<std::int64_t>(S.numSamples);
    // Each sample and segment on its own: a long strand's run in parallel, as its boxes do.
#pragma omp parallel for schedule(static) if (N >= 2048)
    for (std::int64_t i = 0; i < N; ++i) {
        cross(S.sectionNormals[i], S.normals[i], S.binormals[i]);
        normalise(S.sectionNormals[i]);
    }
#pragma omp parallel for schedule(static) if (N >= 2048)
    for (std::int64_t i = 0; i < N - 1; ++i) {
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

namespace {

/// The leaf level's width of a tree over L segments: the least power of two not below L.
inline std::uint64_t leafLevelWidth(std::uint64_t L) {
    std::uint64_t P = 1;
    while (P < L) P <<= 1;
    return P;
}

/// SegmentOfLeafNode with the leaf level's width P already known.
inline std::uint64_t segmentOfLeaf(std::uint64_t c, std::uint64_t L, std::uint64_t P) {
    return c >= P - 1 ? c - (P - 1) : c - (P - 1) + L;
}

}  // namespace

std::uint64_t SegmentOfLeafNode(std::uint64_t c, std::uint64_t L) {
    return segmentOfLeaf(c, L, leafLevelWidth(L));
}

void ComputeAllNodeBBoxes(double (*boxes)[6], double f, const StrandData& S) {
    if (S.numSamples < 2) return;
    const std::uint64_t L = S.numSamples - 1;
    // The leaves on their own (a long strand's thousands of octagons would keep the other threads
    // of a hull generation waiting), then the unions.
    const std::int64_t first = static_cast<std::int64_t>(L - 1), end = static_cast<std::int64_t>(2 * L - 1);
    const std::uint64_t P = leafLevelWidth(L);
#pragma omp parallel for schedule(static) if (L >= 2048)
    for (std::int64_t c = first; c < end; ++c)
        ComputeBBox(boxes[c], f, S, segmentOfLeaf(static_cast<std::uint64_t>(c), L, P));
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
    // A walk meets thousands of leaves: the leaf level's width is worked out once for them.
    const std::uint64_t P = leafLevelWidth(L);
    std::uint64_t stack[64];
    int top = 0;
    stack[top++] = 0;
    const auto push = [&](std::uint64_t child) {
        if (top < 64) stack[top++] = child;
    };
    while (top > 0) {
        const std::uint64_t c = stack[--top];
        if (c >= L - 1)
            leaf(c, segmentOfLeaf(c, L, P));
        else
            children(c, push);
    }
}

// atan2 to within 1.7e-6 rad (measured against std::atan2 over 3e7 arguments of every size and
// quadrant), at a fraction of its cost; the fans below take a margin far wider than that.
inline double roughAtan2(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double a = (ax < ay ? ax : ay) / (ax < ay ? ay : ax);
    const double s = a * a;
    double r =
        (((((-0.0117212 * s + 0.05265332) * s - 0.11643287) * s + 0.19354346) * s - 0.33262347) * s + 0.99997726) * a;
    if (ay > ax) r = 0.5 * M_PI - r;
    if (x < 0.0) r = M_PI - r;
    return y < 0.0 ? -r : r;
}

// The rays one leaf can narrow: `count` rays from `first` on (indices taken modulo the ray count),
// then `numExtra` more.
struct RayFan {
    std::int64_t first = 0, count = 0;
    std::int64_t extra[6] = {};
    int numExtra = 0;
};

// An index within a few ray counts of [0, n) brought into it with a step rather than two integer
// divisions; anything farther out (the conversion of a value that is not finite) takes them.
inline std::int64_t wrapIndex(std::int64_t j, std::int64_t n) {
    if (j < -4 * n || j >= 4 * n) return ((j % n) + n) % n;
    while (j < 0) j += n;
    while (j >= n) j -= n;
    return j;
}

// What one sample's section plane of the strand gives a query. Two neighbouring leaves share
// their common sample's plane, and the walk meets neighbouring leaves one after the other, so a
// plane is measured once for both. Filled only by measurePlane (or its wide form), which sets
// every member a reader takes, so chunks of them are held uncleared.
struct PlaneCrossing {
    std::uint64_t sample;
    const double* h;  // the plane's unit normal
    double w[3];      // the sample's position from the origin
    double Snum;      // w . h
    // For a fanned query only: h in the section's coordinates, its length, and when that length
    // is usable (the fan takes every ray otherwise), its direction, the direction's angle and the
    // rays nearest to parallel with the plane's line that are taken whatever the rest decides.
    double n[2], L, wlen;
    bool usable;
    double c[2], phi;
    int numExtra;
    std::int64_t extra[3];
};

// What one query shares among its leaves: the fan's sizes and the last two planes measured.
struct QueryCrossing {
    bool fanned = false;
    double reach = 0.0, scale = 0.0, tiny = 0.0, perRay = 0.0;
    // The every-ray form's last two planes, by the parity of their sample.
    PlaneCrossing planes[2];
};

// The rays of the fan nearest to parallel with the plane's line, from the ray `centre` a quarter
// turn from the plane's normal (the angle is good to far better than a ray's spacing, so that ray
// is the nearest to it or one beside).
void parallelRays(PlaneCrossing& P, const QueryCrossing& qc, const IntersectionData& q, std::int64_t centre) {
    const std::int64_t n = static_cast<std::int64_t>(q.numRays);
    for (std::int64_t j = centre - 1; j <= centre + 1; ++j) {
        const std::int64_t jw = wrapIndex(j, n);
        const double rate = P.n[0] * q.cosines[jw] + P.n[1] * q.sines[jw];
        bool skip = !(std::fabs(rate) <= qc.tiny);
        for (int k = 0; k < P.numExtra; ++k) skip = skip || P.extra[k] == jw;
        if (!skip) P.extra[P.numExtra++] = jw;
    }
}

// Measures sample i's plane for the query into P.
void measurePlane(PlaneCrossing& P, const QueryCrossing& qc, const IntersectionData& q, const StrandData& S,
                  std::uint64_t i) {
    P.sample = i;
    P.h = S.sectionNormals[i];
    for (int a = 0; a < 3; ++a) P.w[a] = S.positions[i][a] - q.origin[a];
    P.Snum = dot(P.w, P.h);
    if (!qc.fanned) return;
    P.n[0] = dot(P.h, q.sectionU);
    P.n[1] = dot(P.h, q.sectionV);
    P.L = std::sqrt(P.n[0] * P.n[0] + P.n[1] * P.n[1]);
    P.wlen = length(P.w);
    P.numExtra = 0;
    P.usable = P.L > 1e-6 * qc.scale && P.L < 1e100;
    if (!P.usable) {
        P.c[0] = P.c[1] = P.phi = 0.0;
        return;
    }
    P.c[0] = P.n[0] / P.L;
    P.c[1] = P.n[1] / P.L;
    P.phi = roughAtan2(P.c[1], P.c[0]);
    // A ray parallel to the plane's line lies a quarter turn from its normal.
    parallelRays(P, qc, q, static_cast<std::int64_t>(std::floor((P.phi + 0.5 * M_PI) * qc.perRay + 0.5)));
}

const PlaneCrossing& planeCrossing(QueryCrossing& qc, const IntersectionData& q, const StrandData& S,
                                   std::uint64_t i) {
    PlaneCrossing& P = qc.planes[i & 1];
    if (P.sample != i) measurePlane(P, qc, q, S, i);
    return P;
}

// What a leaf's segment shares among the rays of one query.
struct LeafCrossing {
    const double *h0, *h1, *Z, *Y, *r;
    double e[3], er;
    double M, Q, S0num, S1num;
};

// A fan that takes every ray.
inline bool fanAll(RayFan& fan, std::int64_t n) {
    fan.first = 0;
    fan.count = n;
    fan.numExtra = 0;
    return true;
}

// The fan's extras, the rays nearest to parallel with each side of the strip, taken whatever the
// rest decides; its run empty until fanRange sets it.
inline void fanExtras(RayFan& fan, const PlaneCrossing& P0, const PlaneCrossing& P1) {
    fan.numExtra = P0.numExtra;
    for (int i = 0; i < P0.numExtra; ++i) fan.extra[i] = P0.extra[i];
    for (int k = 0; k < P1.numExtra; ++k) {
        bool skip = false;
        for (int i = 0; i < P0.numExtra; ++i) skip = skip || fan.extra[i] == P1.extra[k];
        if (!skip) fan.extra[fan.numExtra++] = P1.extra[k];
    }
    fan.count = 0;
}

// The run of rays jlo to jhi (the extras set already); false when the fan is empty.
inline bool fanRange(RayFan& fan, std::int64_t n, std::int64_t jlo, std::int64_t jhi) {
    if (jhi - jlo + 1 >= n) return fanAll(fan, n);
    fan.first = wrapIndex(jlo, n);
    fan.count = std::max<std::int64_t>(0, jhi - jlo + 1);
    // The extras the range holds already.
    int kept = 0;
    for (int i = 0; i < fan.numExtra; ++i)
        if (wrapIndex(fan.extra[i] - fan.first, n) >= fan.count) fan.extra[kept++] = fan.extra[i];
    fan.numExtra = kept;
    return fan.count > 0 || fan.numExtra > 0;
}

// Which rays of an evenly fanned query the segment can narrow; false when none. A ray narrows only
// at a point of the section plane between the segment's two section planes (its slab), within the
// query's reach of the origin, and no farther from the segment's axis (elliptically, along the
// axis of projection) than from the origin in the section's own measure. In the section's
// coordinates (a point is origin + a U + b V) ray j is the line through 0 at angle j pi / n and
// its parameter is the distance from 0, so that measure is plain distance. There the slab is a
// strip between two nearly parallel lines: the fan bounds the strip's part within reach where the
// tube can reach, by a rectangle along the strip, and takes every ray through the rectangle or
// its mirror image (a ray is a whole line, each bound one half of it).
//
// Margins, so that rounding never leaves out a ray the per-ray test narrows: the per-ray slab
// ends carry an error of a few ulps of |w0| + reach |d| (d a ray's direction), which `ms` covers a
// millionfold in the strip's width; the tube test's roots lose at worst half the digits (a grazing
// ray), about 1e-8 of the elliptic sizes involved, which `kQ` covers a thousandfold; the angles
// come within 1.7e-6 rad, and the fan takes 1e-4 rad more on each side. A ray nearly parallel to
// a side of the strip (its slab end an overflow or of the wrong sign for a signed zero) is always
// taken, and anything degenerate or not finite takes every ray.
bool sectionFan(RayFan& fan, const IntersectionData& q, const QueryCrossing& query, const LeafCrossing& x,
                const PlaneCrossing& P0, const PlaneCrossing& P1) {
    const std::int64_t n = static_cast<std::int64_t>(q.numRays);
    const auto all = [&] { return fanAll(fan, n); };
    const double* U = q.sectionU;
    const double* V = q.sectionV;
    const double reach = query.reach;
    const double scale = query.scale;
    const double* n1 = P1.n;
    const double L0 = P0.L, L1 = P1.L;
    // The projection along the axis into the ellipse's coordinates, for a point a U + b V.
    const double eU = dot(x.e, U) / x.er, eV = dot(x.e, V) / x.er;
    const double pU[3] = {U[0] - eU * x.r[0], U[1] - eU * x.r[1], U[2] - eU * x.r[2]};
    const double pV[3] = {V[0] - eV * x.r[0], V[1] - eV * x.r[1], V[2] - eV * x.r[2]};
    const double J[4] = {dot(x.Z, pU), dot(x.Z, pV), dot(x.Y, pU), dot(x.Y, pV)};
    const double normJ = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2] + J[3] * J[3]);
    const double w = P0.wlen + P1.wlen;
    // Finite and small enough that no square below overflows.
    const double size = reach + scale + L0 + L1 + normJ + w + std::fabs(x.M) + std::fabs(x.Q);
    if (!(size < 1e100) || !(reach > 0.0) || !(L0 > 1e-6 * scale) || !(L1 > 1e-6 * scale)) return all();
    // The first plane's line: c its unit normal (towards the slab), m along it, rho its distance.
    const double* c = P0.c;
    const double m[2] = {-c[1], c[0]};
    const double rho = x.S0num / L0;
    const double alpha = n1[0] * c[0] + n1[1] * c[1], beta = n1[0] * m[0] + n1[1] * m[1];
    if (!(alpha > 0.5 * L1)) return all();  // the lines cross steeply: no thin strip
    // The rays nearest to parallel with each side of the strip, taken whatever the rest decides.
    const double perRay = query.perRay;
    const double phi = P0.phi;
    fanExtras(fan, P0, P1);
    const auto none = [&] { return fan.numExtra > 0; };
    // The strip is rho + v along c, 0 <= v <= (S1num - rho alpha - u beta) / alpha at u along m.
    const double ms = 2e-9 * (w + 2.0 * reach * scale) / std::min(L0, L1);
    const double vLo = -ms, vHi = (x.S1num - rho * alpha + std::fabs(beta) * reach) / alpha + ms;
    if (vHi < vLo) return none();
    const double x1 = rho + vLo, x2 = rho + vHi;
    const double dmin = x1 > 0.0 ? x1 : (x2 < 0.0 ? -x2 : 0.0);
    if (dmin > reach) return none();
    const double ud = std::sqrt(reach * reach - dmin * dmin);
    const double rhoMax = std::max(std::fabs(x1), std::fabs(x2));
    // Elliptic coordinates E = e2 + u g + v f of the strip's points (u m + (rho + v) c). A point
    // with |E| <= |a| has |e2 + u g| <= |a| + K, and |a|^2 <= u^2 + rhoMax^2, |a| <= reach.
    const double g[2] = {J[0] * m[0] + J[1] * m[1], J[2] * m[0] + J[3] * m[1]};
    const double f[2] = {J[0] * c[0] + J[1] * c[1], J[2] * c[0] + J[3] * c[1]};
    const double e2[2] = {rho * f[0] - x.M, rho * f[1] - x.Q};
    const double kQ =
        1e-5 * (1.0 + (reach + std::fabs(rho)) * (1.0 + normJ) + std::sqrt(x.M * x.M + x.Q * x.Q));
    const double K = kQ + std::max(ms, std::fabs(vHi)) * std::sqrt(f[0] * f[0] + f[1] * f[1]);
    const double qa = g[0] * g[0] + g[1] * g[1] - 1.0, qb = e2[0] * g[0] + e2[1] * g[1];
    const double qc = e2[0] * e2[0] + e2[1] * e2[1] - rhoMax * rhoMax - (2.0 * reach + K) * K;
    // The hull [u1, u2] of where qa u^2 + 2 qb u + qc <= 0 within [-ud, ud].
    double u1 = -ud, u2 = ud;
    const double disc = qb * qb - qa * qc;
    if (qa == 0.0) {
        if (qb > 0.0)
            u2 = std::min(ud, -qc / (2.0 * qb));
        else if (qb < 0.0)
            u1 = std::max(-ud, -qc / (2.0 * qb));
        else if (qc > 0.0)
            return none();
    } else if (disc > 0.0) {
        const double big = qb >= 0.0 ? -qb - std::sqrt(disc) : -qb + std::sqrt(disc);
        const double ra = std::min(big / qa, qc / big), rb = std::max(big / qa, qc / big);
        if (qa > 0.0) {
            u1 = std::max(u1, ra);
            u2 = std::min(u2, rb);
        } else {
            // Outside (ra, rb): from -ud unless that lies inside, to ud likewise.
            const bool left = ra >= -ud, right = rb <= ud;
            if (!left && !right) return none();
            if (!left) u1 = std::max(u1, rb);
            if (!right) u2 = std::min(u2, ra);
        }
    } else if (qa > 0.0) {
        // No root, or one double root: at most that one point.
        if (disc < 0.0) return none();
        u1 = std::max(u1, -qb / qa);
        u2 = std::min(u2, -qb / qa);
    }
    if (!(u1 <= u2)) return none();
    // The rectangle's angles in the strip's frame, after turning it through the origin when that
    // brings it to the side the formulas take.
    double xa = x1, xb = x2, ua = u1, ub = u2;
    if (xb < 0.0 || (xa <= 0.0 && ub < 0.0)) {
        xa = -x2;
        xb = -x1;
        ua = -u2;
        ub = -u1;
    }
    double lo, hi;
    if (xa > 0.0) {
        lo = roughAtan2(ua, ua >= 0.0 ? xb : xa);
        hi = roughAtan2(ub, ub >= 0.0 ? xa : xb);
    } else if (ua > 0.0) {
        lo = roughAtan2(ua, xb);
        hi = roughAtan2(ua, xa);
    } else {
        return all();  // the rectangle holds the origin
    }
    if (!(hi - lo < M_PI - 0.01)) return all();
    const double margin = 1e-4;
    const std::int64_t jlo = static_cast<std::int64_t>(std::ceil((phi + lo - margin) * perRay));
    const std::int64_t jhi = static_cast<std::int64_t>(std::floor((phi + hi + margin) * perRay));
    return fanRange(fan, n, jlo, jhi);
}

// Narrows ray j against the segment: the slab's part of the ray between its bounds, then the tube.
inline void clipRay(IntersectionData& q, const LeafCrossing& x, std::uint64_t j) {
    const double* dj = q.directions[j];
    double& lo = q.lowerBounds[j];
    double& up = q.upperBounds[j];
    const double a0 = dot(x.h0, dj), S0 = x.S0num / a0;
    double tIn = a0 < 0.0 ? lo : std::max(S0, lo);
    double tOut = (a0 < 0.0 && S0 < up) ? S0 : up;
    const double a1 = dot(x.h1, dj), S1 = x.S1num / a1;
    if (a1 >= 0.0)
        tOut = std::min(S1, tOut);
    else
        tIn = std::max(S1, tIn);
    if (!(tIn < tOut)) return;
    const double y = -dot(x.e, dj) / x.er;
    const double p[3] = {dj[0] + y * x.r[0], dj[1] + y * x.r[1], dj[2] + y * x.r[2]};
    const double zp = dot(x.Z, p), yp = dot(x.Y, p);
    if (outsideThroughout(zp, yp, x.M, x.Q, tIn, tOut)) return;
    clipBounds(lo, up, zp, yp, x.M, x.Q, tIn, tOut);
}

// The leaves met by a fanned query, held until a batch is full: their fans are measured one
// after another and their rays clipped after, so that the processor overlaps the fans' long
// chains of divisions and roots, which no bound feeds, instead of waiting on each between the
// rays' hard-to-predict branches. Bounds narrow to the same values in any order.
struct LeafBatch {
    static constexpr int kSize = 16;
    LeafCrossing leaves[kSize];
    RayFan fans[kSize];
    int count = 0;
    bool wide = false;  // the fans' rays eight at a time (clipFanWide)
    // With `wide`, the rays' directions by component: x of every ray, then y, then z.
    const double* components = nullptr;
};

#if defined(__x86_64__)
#define MAVO_RAYS_WIDE __attribute__((target("avx512f,avx512dq")))

// a[0] x + a[1] y + a[2] z in each lane, summed in Dot3's order.
MAVO_RAYS_WIDE __attribute__((always_inline)) inline __m512d dotLanes(const double* a, __m512d x, __m512d y,
                                                                      __m512d z) {
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(a[0]), x), _mm512_mul_pd(_mm512_set1_pd(a[1]), y)),
                         _mm512_mul_pd(_mm512_set1_pd(a[2]), z));
}

// outsideThroughout's test of one end, value < -1e-6 size, in each lane.
MAVO_RAYS_WIDE __attribute__((always_inline)) inline __mmask8 clearlyOutsideLanes(__m512d A, __m512d B, double C,
                                                                                  __m512d t) {
    const __m512d signBit = _mm512_set1_pd(-0.0);
    const __m512d two = _mm512_set1_pd(2.0);
    const __m512d at = _mm512_andnot_pd(signBit, t);
    const __m512d value =
        _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(A, t), _mm512_mul_pd(two, B)), t), _mm512_set1_pd(C));
    const __m512d size = _mm512_add_pd(
        _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(A, at), _mm512_mul_pd(two, _mm512_andnot_pd(signBit, B))), at),
        _mm512_set1_pd(std::fabs(C)));
    return _mm512_cmp_pd_mask(value, _mm512_mul_pd(_mm512_set1_pd(-1e-6), size), _CMP_LT_OQ);
}

// clipRay for the `count` (at most eight) consecutive rays from `first` of one leaf, in the lanes
// of one register: the slab, the tube's coordinates, the outside test and clipBounds, each lane by
// the same operations in the same order as there (a ? b : c as a blend on the same comparison,
// std::max(a, b) as a < b ? b : a, each root its own division), so every bound comes out the
// same. The branches that made the one-ray form slow to vectorise become masks: the square root
// and the roots' divisions run once for the lanes that reach the tube (after the slab and the
// outside test, a few of a fan's rays), whatever their number. A ray's bounds are read before and
// written only by its own lane, so the rays narrow as they would one after another.
MAVO_RAYS_WIDE void clipEightRays(IntersectionData& q, const LeafCrossing& x, const double* components,
                                  std::int64_t first, int count) {
    const __mmask8 valid = static_cast<__mmask8>((1u << count) - 1u);
    const __m512d zero = _mm512_setzero_pd();
    // The rays' directions, each component's run of consecutive rays one register.
    const std::size_t n = static_cast<std::size_t>(q.numRays);
    const __m512d dx = _mm512_maskz_loadu_pd(valid, components + first);
    const __m512d dy = _mm512_maskz_loadu_pd(valid, components + n + first);
    const __m512d dz = _mm512_maskz_loadu_pd(valid, components + 2 * n + first);
    const __m512d lo = _mm512_maskz_loadu_pd(valid, q.lowerBounds + first);
    const __m512d up = _mm512_maskz_loadu_pd(valid, q.upperBounds + first);
    // The slab's part of the ray between its bounds.
    const __m512d a0 = dotLanes(x.h0, dx, dy, dz);
    const __m512d S0 = _mm512_div_pd(_mm512_set1_pd(x.S0num), a0);
    const __mmask8 back0 = _mm512_cmp_pd_mask(a0, zero, _CMP_LT_OQ);
    const __m512d maxS0 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(S0, lo, _CMP_LT_OQ), S0, lo);
    __m512d tIn = _mm512_mask_blend_pd(back0, maxS0, lo);
    __m512d tOut = _mm512_mask_blend_pd(back0 & _mm512_cmp_pd_mask(S0, up, _CMP_LT_OQ), up, S0);
    const __m512d a1 = dotLanes(x.h1, dx, dy, dz);
    const __m512d S1 = _mm512_div_pd(_mm512_set1_pd(x.S1num), a1);
    const __mmask8 ahead1 = _mm512_cmp_pd_mask(a1, zero, _CMP_GE_OQ);
    const __m512d minS1 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(tOut, S1, _CMP_LT_OQ), S1, tOut);
    const __m512d maxS1 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(S1, tIn, _CMP_LT_OQ), S1, tIn);
    tOut = _mm512_mask_blend_pd(ahead1, tOut, minS1);
    tIn = _mm512_mask_blend_pd(ahead1, maxS1, tIn);
    const __mmask8 live = valid & _mm512_cmp_pd_mask(tIn, tOut, _CMP_LT_OQ);
    if (!live) return;
    // The tube's elliptic coordinates of the direction, and the outside test.
    const __m512d signBit = _mm512_set1_pd(-0.0);
    const __m512d y = _mm512_div_pd(_mm512_xor_pd(dotLanes(x.e, dx, dy, dz), signBit), _mm512_set1_pd(x.er));
    const __m512d px = _mm512_add_pd(dx, _mm512_mul_pd(y, _mm512_set1_pd(x.r[0])));
    const __m512d py = _mm512_add_pd(dy, _mm512_mul_pd(y, _mm512_set1_pd(x.r[1])));
    const __m512d pz = _mm512_add_pd(dz, _mm512_mul_pd(y, _mm512_set1_pd(x.r[2])));
    const __m512d zp = dotLanes(x.Z, px, py, pz), yp = dotLanes(x.Y, px, py, pz);
    const __m512d A =
        _mm512_sub_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(zp, zp)), _mm512_mul_pd(yp, yp));
    const __m512d B = _mm512_add_pd(_mm512_mul_pd(zp, _mm512_set1_pd(x.M)), _mm512_mul_pd(yp, _mm512_set1_pd(x.Q)));
    const double C = -(x.M * x.M + x.Q * x.Q);
    const __mmask8 outside = _mm512_cmp_pd_mask(A, zero, _CMP_GE_OQ) & clearlyOutsideLanes(A, B, C, tIn) &
                             clearlyOutsideLanes(A, B, C, tOut);
    const __mmask8 need = live & static_cast<__mmask8>(~outside);
    if (!need) return;
    // clipBounds in the lanes that reach the tube, each root by its own division as there.
    const __m512d Cv = _mm512_set1_pd(C);
    const __m512d disc = _mm512_sub_pd(_mm512_mul_pd(B, B), _mm512_mul_pd(A, Cv));
    const __mmask8 roots = need & _mm512_cmp_pd_mask(disc, zero, _CMP_NLT_UQ);  // !(disc < 0)
    if (!roots) return;
    const __m512d rt = _mm512_maskz_sqrt_pd(roots, disc);
    const __m512d negRtB = _mm512_sub_pd(_mm512_xor_pd(rt, signBit), B);  // -rt - B
    const __m512d rtB = _mm512_sub_pd(rt, B);                             // rt - B
    const __mmask8 bPos = _mm512_cmp_pd_mask(B, zero, _CMP_GE_OQ);
    // plus: B >= 0 ? C / (-rt - B) : (rt - B) / A; minus: B >= 0 ? (-rt - B) / A : C / (rt - B).
    const __m512d plus = _mm512_maskz_div_pd(roots, _mm512_mask_blend_pd(bPos, rtB, Cv), _mm512_mask_blend_pd(bPos, A, negRtB));
    const __m512d minus =
        _mm512_maskz_div_pd(roots, _mm512_mask_blend_pd(bPos, Cv, negRtB), _mm512_mask_blend_pd(bPos, rtB, A));
    // t1 = std::max(plus, tIn), t2 = std::min(minus, tOut).
    const __m512d t1 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(plus, tIn, _CMP_LT_OQ), plus, tIn);
    const __m512d t2 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(tOut, minus, _CMP_LT_OQ), minus, tOut);
    const __mmask8 opens = _mm512_cmp_pd_mask(A, zero, _CMP_GE_OQ);
    const __mmask8 between = _mm512_cmp_pd_mask(t1, t2, _CMP_LE_OQ);
    const __mmask8 upper = roots & ((opens & _mm512_cmp_pd_mask(tOut, t1, _CMP_GT_OQ)) |
                                    (~opens & between & _mm512_cmp_pd_mask(t1, zero, _CMP_GT_OQ)));
    const __mmask8 lower = roots & ((opens & _mm512_cmp_pd_mask(tIn, t2, _CMP_LT_OQ)) |
                                    (~opens & between & _mm512_cmp_pd_mask(t2, zero, _CMP_LT_OQ)));
    // up = std::min(up, t1) is t1 < up ? t1 : up; lo = std::max(lo, t2) is lo < t2 ? t2 : lo.
    const __mmask8 lowerUp = upper & _mm512_cmp_pd_mask(t1, up, _CMP_LT_OQ);
    const __mmask8 raiseLo = lower & _mm512_cmp_pd_mask(lo, t2, _CMP_LT_OQ);
    _mm512_mask_storeu_pd(q.upperBounds + first, lowerUp, t1);
    _mm512_mask_storeu_pd(q.lowerBounds + first, raiseLo, t2);
}

// clipFan's run of rays eight at a time, each register's rays consecutive (a register ends where
// the run wraps round), then its extras one at a time.
MAVO_RAYS_WIDE void clipFanWide(IntersectionData& q, const LeafCrossing& x, const double* components,
                                const RayFan& fan) {
    const std::int64_t n = static_cast<std::int64_t>(q.numRays);
    for (std::int64_t i = 0, j = fan.first; i < fan.count;) {
        const int count = static_cast<int>(std::min<std::int64_t>({8, fan.count - i, n - j}));
        clipEightRays(q, x, components, j, count);
        i += count;
        j = j + count < n ? j + count : 0;
    }
    for (int i = 0; i < fan.numExtra; ++i) clipRay(q, x, static_cast<std::uint64_t>(fan.extra[i]));
}

#undef MAVO_RAYS_WIDE
#endif

void clipFan(IntersectionData& q, const LeafCrossing& x, const RayFan& fan, bool wide,
             const double* components) {
#if defined(__x86_64__)
    if (wide) {
        clipFanWide(q, x, components, fan);
        return;
    }
#else
    (void)wide;
    (void)components;
#endif
    const std::int64_t n = static_cast<std::int64_t>(q.numRays);
    for (std::int64_t i = 0, j = fan.first; i < fan.count; ++i, j = j + 1 < n ? j + 1 : 0)
        clipRay(q, x, static_cast<std::uint64_t>(j));
    for (int i = 0; i < fan.numExtra; ++i) clipRay(q, x, static_cast<std::uint64_t>(fan.extra[i]));
}

void flushLeaves(IntersectionData& q, LeafBatch& batch) {
    for (int k = 0; k < batch.count; ++k)
        clipFan(q, batch.leaves[k], batch.fans[k], batch.wide, batch.components);
    batch.count = 0;
}

// The leaf's frame, from its segment alone; false when the segment is degenerate.
bool leafFrame(LeafCrossing& x, const StrandData& S, std::uint64_t s) {
    x.Z = S.segmentNormalAxes[s];
    x.Y = S.segmentBinormalAxes[s];
    x.r = S.segmentAxes[s];
    cross(x.e, x.Z, x.Y);
    x.er = dot(x.e, x.r);
    return !(x.er <= 0.0);
}

// The leaf's slab and its axis point from its two planes.
void leafCrossing(LeafCrossing& x, const PlaneCrossing& P0, const PlaneCrossing& P1) {
    x.h0 = P0.h;
    x.h1 = P1.h;
    const double* w0 = P0.w;
    const double k = -dot(x.e, w0) / x.er;
    const double v[3] = {w0[0] + k * x.r[0], w0[1] + k * x.r[1], w0[2] + k * x.r[2]};
    x.M = dot(x.Z, v);
    x.Q = dot(x.Y, v);
    x.S0num = P0.Snum;
    x.S1num = P1.Snum;
}

// A query that is not fanned: every ray meets every leaf.
void clipLeafEveryRay(IntersectionData& q, QueryCrossing& qc, const StrandData& S, std::uint64_t s) {
    LeafCrossing x;
    if (!leafFrame(x, S, s)) return;
    leafCrossing(x, planeCrossing(qc, q, S, s), planeCrossing(qc, q, S, s + 1));
    for (std::uint64_t j = 0; j < q.numRays; ++j) clipRay(q, x, j);
}

// The leaves a fanned query meets, held until a chunk is full so that the planes they need are
// measured together (eight to a register with the wide kernels). The walk meets neighbouring
// leaves one after the other, nearly always the higher segment first, so each plane a leaf shares
// with the one before is listed once.
struct PendingLeaves {
    static constexpr int kSize = 16;
    LeafCrossing leaves[kSize];
    std::uint64_t segments[kSize];
    int slot0[kSize], slot1[kSize];
    std::uint64_t samples[2 * kSize + 1];
    PlaneCrossing planes[2 * kSize + 1];
    int count = 0;
    // The last chunk's last plane, which the next chunk's first leaf shares when the walk runs on
    // down the strand.
    PlaneCrossing carried;
    bool haveCarried = false;
};

#if defined(__x86_64__)
#define MAVO_RAYS_WIDE __attribute__((target("avx512f,avx512dq")))

// roughAtan2 in each lane, by the same operations in the same order.
MAVO_RAYS_WIDE __attribute__((always_inline)) inline __m512d roughAtan2Lanes(__m512d y, __m512d x) {
    const __m512d signBit = _mm512_set1_pd(-0.0);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d ax = _mm512_andnot_pd(signBit, x), ay = _mm512_andnot_pd(signBit, y);
    const __mmask8 lt = _mm512_cmp_pd_mask(ax, ay, _CMP_LT_OQ);
    // (ax < ay ? ax : ay) / (ax < ay ? ay : ax)
    const __m512d a = _mm512_div_pd(_mm512_mask_blend_pd(lt, ay, ax), _mm512_mask_blend_pd(lt, ax, ay));
    const __m512d s = _mm512_mul_pd(a, a);
    __m512d r = _mm512_mul_pd(_mm512_set1_pd(-0.0117212), s);
    r = _mm512_mul_pd(_mm512_add_pd(r, _mm512_set1_pd(0.05265332)), s);
    r = _mm512_mul_pd(_mm512_sub_pd(r, _mm512_set1_pd(0.11643287)), s);
    r = _mm512_mul_pd(_mm512_add_pd(r, _mm512_set1_pd(0.19354346)), s);
    r = _mm512_mul_pd(_mm512_sub_pd(r, _mm512_set1_pd(0.33262347)), s);
    r = _mm512_mul_pd(_mm512_add_pd(r, _mm512_set1_pd(0.99997726)), a);
    r = _mm512_mask_sub_pd(r, _mm512_cmp_pd_mask(ay, ax, _CMP_GT_OQ), _mm512_set1_pd(0.5 * M_PI), r);
    r = _mm512_mask_sub_pd(r, _mm512_cmp_pd_mask(x, zero, _CMP_LT_OQ), _mm512_set1_pd(M_PI), r);
    return _mm512_mask_xor_pd(r, _mm512_cmp_pd_mask(y, zero, _CMP_LT_OQ), r, signBit);
}

// measurePlane for `count` (at most eight) samples of a fanned query, one to a lane: each value by
// the same operations in the same order, so each plane comes out as measurePlane gives it.
MAVO_RAYS_WIDE void measurePlanesWide(PlaneCrossing* P, const std::uint64_t* samples, int count,
                                      const QueryCrossing& qc, const IntersectionData& q,
                                      const StrandData& S) {
    const __mmask8 valid = static_cast<__mmask8>((1u << count) - 1u);
    const __m512d zero = _mm512_setzero_pd();
    const __m512i i1 = _mm512_maskz_loadu_epi64(valid, samples);
    const __m512i i3 = _mm512_add_epi64(_mm512_add_epi64(i1, i1), i1);
    const __m512i one = _mm512_set1_epi64(1), two = _mm512_set1_epi64(2);
    const double* pos = S.positions[0];
    const double* nrm = S.sectionNormals[0];
    const __m512i ia[3] = {i3, _mm512_add_epi64(i3, one), _mm512_add_epi64(i3, two)};
    __m512d w[3], h[3];
    for (int a = 0; a < 3; ++a) {
        w[a] =
            _mm512_sub_pd(_mm512_mask_i64gather_pd(zero, valid, ia[a], pos, 8), _mm512_set1_pd(q.origin[a]));
        h[a] = _mm512_mask_i64gather_pd(zero, valid, ia[a], nrm, 8);
    }
    const __m512d Snum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(w[0], h[0]), _mm512_mul_pd(w[1], h[1])),
                                       _mm512_mul_pd(w[2], h[2]));
    const __m512d n0 = dotLanes(q.sectionU, h[0], h[1], h[2]);
    const __m512d n1 = dotLanes(q.sectionV, h[0], h[1], h[2]);
    const __m512d L =
        _mm512_maskz_sqrt_pd(valid, _mm512_add_pd(_mm512_mul_pd(n0, n0), _mm512_mul_pd(n1, n1)));
    const __m512d wlen = _mm512_maskz_sqrt_pd(
        valid, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(w[0], w[0]), _mm512_mul_pd(w[1], w[1])),
                             _mm512_mul_pd(w[2], w[2])));
    const __mmask8 usable = valid & _mm512_cmp_pd_mask(L, _mm512_set1_pd(1e-6 * qc.scale), _CMP_GT_OQ) &
                            _mm512_cmp_pd_mask(L, _mm512_set1_pd(1e100), _CMP_LT_OQ);
    const __m512d c0 = _mm512_maskz_div_pd(usable, n0, L), c1 = _mm512_maskz_div_pd(usable, n1, L);
    const __m512d phi = roughAtan2Lanes(c1, c0);
    const __m512d centreAt = _mm512_add_pd(
        _mm512_mul_pd(_mm512_add_pd(phi, _mm512_set1_pd(0.5 * M_PI)), _mm512_set1_pd(qc.perRay)),
        _mm512_set1_pd(0.5));
    const __m512i centre = _mm512_cvttpd_epi64(
        _mm512_maskz_roundscale_pd(valid, centreAt, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    // The rays beside the centre, wrapped by one step where that brings them into [0, n) (as
    // wrapIndex does there), and whether each is near enough to parallel; other lanes go through
    // parallelRays. With three rays or more the three are distinct, so none repeats another.
    const std::int64_t numRays = static_cast<std::int64_t>(q.numRays);
    const __m512i nv = _mm512_set1_epi64(numRays), twoN = _mm512_set1_epi64(2 * numRays);
    const __m512i negN = _mm512_set1_epi64(-numRays), zeroI = _mm512_setzero_si512();
    __mmask8 stepped = numRays >= 3 ? usable : 0;
    alignas(64) std::int64_t beside[3][8];
    __mmask8 taken[3];
    for (int d = 0; d < 3; ++d) {
        const __m512i j = _mm512_add_epi64(centre, _mm512_set1_epi64(d - 1));
        stepped &= _mm512_cmpge_epi64_mask(j, negN) & _mm512_cmplt_epi64_mask(j, twoN);
        const __m512i jw =
            _mm512_mask_sub_epi64(_mm512_mask_add_epi64(j, _mm512_cmplt_epi64_mask(j, zeroI), j, nv),
                                  _mm512_cmpge_epi64_mask(j, nv), j, nv);
        _mm512_store_si512(beside[d], jw);
        const __m512d cs = _mm512_mask_i64gather_pd(zero, stepped, jw, q.cosines, 8);
        const __m512d sn = _mm512_mask_i64gather_pd(zero, stepped, jw, q.sines, 8);
        const __m512d rate = _mm512_add_pd(_mm512_mul_pd(n0, cs), _mm512_mul_pd(n1, sn));
        taken[d] = _mm512_cmp_pd_mask(_mm512_andnot_pd(_mm512_set1_pd(-0.0), rate), _mm512_set1_pd(qc.tiny),
                                      _CMP_LE_OQ);
    }
    alignas(64) double out[12][8];
    alignas(64) std::int64_t centres[8];
    _mm512_store_pd(out[0], w[0]);
    _mm512_store_pd(out[1], w[1]);
    _mm512_store_pd(out[2], w[2]);
    _mm512_store_pd(out[3], Snum);
    _mm512_store_pd(out[4], n0);
    _mm512_store_pd(out[5], n1);
    _mm512_store_pd(out[6], L);
    _mm512_store_pd(out[7], wlen);
    _mm512_store_pd(out[8], c0);
    _mm512_store_pd(out[9], c1);
    _mm512_store_pd(out[10], phi);
    _mm512_store_si512(centres, centre);
    for (int k = 0; k < count; ++k) {
        PlaneCrossing& p = P[k];
        p.sample = samples[k];
        p.h = S.sectionNormals[samples[k]];
        for (int a = 0; a < 3; ++a) p.w[a] = out[a][k];
        p.Snum = out[3][k];
        p.n[0] = out[4][k];
        p.n[1] = out[5][k];
        p.L = out[6][k];
        p.wlen = out[7][k];
        p.numExtra = 0;
        p.usable = (usable >> k) & 1u;
        if (!p.usable) continue;
        p.c[0] = out[8][k];
        p.c[1] = out[9][k];
        p.phi = out[10][k];
        if ((stepped >> k) & 1u) {
            for (int d = 0; d < 3; ++d)
                if ((taken[d] >> k) & 1u) p.extra[p.numExtra++] = beside[d][k];
        } else {
            parallelRays(p, qc, q, centres[k]);
        }
    }
}

// What sectionFan decides for a leaf, with the run's ends where it takes a run.
enum FanOutcome : unsigned char { kFanAll, kFanNone, kFanRun };

// sectionFan's inputs of one chunk of leaves, a row of the chunk's leaves per value.
enum FanInput {
    kE0,
    kE1,
    kE2,
    kEr,
    kR0,
    kR1,
    kR2,
    kZ0,
    kZ1,
    kZ2,
    kY0,
    kY1,
    kY2,
    kM,
    kQ,
    kS0,
    kS1,
    kL0,
    kC0,
    kC1,
    kPhi,
    kW0,
    kN10,
    kN11,
    kL1,
    kW1,
    kFanInputs
};

#define MAVO_LANE MAVO_RAYS_WIDE __attribute__((always_inline)) inline
MAVO_LANE __m512d vAdd(__m512d a, __m512d b) {
    return _mm512_add_pd(a, b);
}
MAVO_LANE __m512d vSub(__m512d a, __m512d b) {
    return _mm512_sub_pd(a, b);
}
MAVO_LANE __m512d vMul(__m512d a, __m512d b) {
    return _mm512_mul_pd(a, b);
}
MAVO_LANE __m512d vDiv(__m512d a, __m512d b) {
    return _mm512_div_pd(a, b);
}
MAVO_LANE __m512d vNeg(__m512d a) {
    return _mm512_xor_pd(a, _mm512_set1_pd(-0.0));
}
MAVO_LANE __m512d vAbs(__m512d a) {
    return _mm512_andnot_pd(_mm512_set1_pd(-0.0), a);
}
MAVO_LANE __mmask8 vLt(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}
MAVO_LANE __mmask8 vGt(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
}
// std::min(a, b), which is b < a ? b : a, and std::max(a, b), which is a < b ? b : a.
MAVO_LANE __m512d vMin(__m512d a, __m512d b) {
    return _mm512_mask_blend_pd(vLt(b, a), a, b);
}
MAVO_LANE __m512d vMax(__m512d a, __m512d b) {
    return _mm512_mask_blend_pd(vLt(a, b), a, b);
}
// Dot3(a, b) in each lane.
MAVO_LANE __m512d vDot3(__m512d a0, __m512d a1, __m512d a2, __m512d b0, __m512d b1, __m512d b2) {
    return vAdd(vAdd(vMul(a0, b0), vMul(a1, b1)), vMul(a2, b2));
}
#undef MAVO_LANE

// sectionFan for `count` (at most eight) leaves from `first`, one to a lane, up to the run's ends:
// every value by the same operations in the same order (a ? b : c as a blend on the same
// comparison, std::min(a, b) as b < a ? b : a, std::max(a, b) as a < b ? b : a), each lane's
// outcome the first that sectionFan's order of tests reaches. What follows the ends (the extras,
// the wrap) is fanRange's, one leaf at a time.
MAVO_RAYS_WIDE void sectionFanLanes(const double (*in)[PendingLeaves::kSize], int first, int count,
                                    const QueryCrossing& qc, const IntersectionData& q,
                                    unsigned char* outcome, std::int64_t* jlo, std::int64_t* jhi) {
    const __mmask8 valid = static_cast<__mmask8>((1u << count) - 1u);
    const __m512d zero = _mm512_setzero_pd();
#define LD(f) _mm512_maskz_loadu_pd(valid, in[f] + first)
    const double reach = qc.reach, scale = qc.scale;
    __mmask8 all = 0, none = 0, decided = static_cast<__mmask8>(~valid);
    const auto decide = [&](__mmask8& into, __mmask8 lanes) {
        lanes &= static_cast<__mmask8>(~decided);
        into |= lanes;
        decided |= lanes;
    };
    if (!(reach > 0.0)) decide(all, valid);
    const double* U = q.sectionU;
    const double* V = q.sectionV;
    const __m512d E0 = LD(kE0), E1 = LD(kE1), E2 = LD(kE2), Er = LD(kEr);
    const __m512d R0 = LD(kR0), R1 = LD(kR1), R2 = LD(kR2);
    const __m512d M = LD(kM), Q = LD(kQ), L0 = LD(kL0), L1 = LD(kL1), C0 = LD(kC0), C1 = LD(kC1);
    const __m512d N10 = LD(kN10), N11 = LD(kN11);
    const __m512d eU = vDiv(dotLanes(U, E0, E1, E2), Er), eV = vDiv(dotLanes(V, E0, E1, E2), Er);
    const __m512d pU0 = vSub(_mm512_set1_pd(U[0]), vMul(eU, R0)),
                  pU1 = vSub(_mm512_set1_pd(U[1]), vMul(eU, R1)),
                  pU2 = vSub(_mm512_set1_pd(U[2]), vMul(eU, R2));
    const __m512d pV0 = vSub(_mm512_set1_pd(V[0]), vMul(eV, R0)),
                  pV1 = vSub(_mm512_set1_pd(V[1]), vMul(eV, R1)),
                  pV2 = vSub(_mm512_set1_pd(V[2]), vMul(eV, R2));
    const __m512d Z0 = LD(kZ0), Z1 = LD(kZ1), Z2 = LD(kZ2), Y0 = LD(kY0), Y1 = LD(kY1), Y2 = LD(kY2);
    const __m512d J0 = vDot3(Z0, Z1, Z2, pU0, pU1, pU2), J1 = vDot3(Z0, Z1, Z2, pV0, pV1, pV2);
    const __m512d J2 = vDot3(Y0, Y1, Y2, pU0, pU1, pU2), J3 = vDot3(Y0, Y1, Y2, pV0, pV1, pV2);
    const __m512d normJ =
        _mm512_maskz_sqrt_pd(valid, vAdd(vAdd(vAdd(vMul(J0, J0), vMul(J1, J1)), vMul(J2, J2)), vMul(J3, J3)));
    const __m512d w = vAdd(LD(kW0), LD(kW1));
    const __m512d size =
        vAdd(vAdd(vAdd(vAdd(vAdd(vAdd(_mm512_set1_pd(reach + scale), L0), L1), normJ), w), vAbs(M)), vAbs(Q));
    const __m512d tinyL = _mm512_set1_pd(1e-6 * scale);
    decide(all, static_cast<__mmask8>(~(vLt(size, _mm512_set1_pd(1e100)) & vGt(L0, tinyL) & vGt(L1, tinyL))));
    const __m512d m0 = vNeg(C1), m1 = C0;
    const __m512d rho = vDiv(LD(kS0), L0);
    const __m512d alpha = vAdd(vMul(N10, C0), vMul(N11, C1)), beta = vAdd(vMul(N10, m0), vMul(N11, m1));
    decide(all, static_cast<__mmask8>(~vGt(alpha, vMul(_mm512_set1_pd(0.5), L1))));
    const __m512d ms =
        vDiv(vMul(_mm512_set1_pd(2e-9), vAdd(w, _mm512_set1_pd(2.0 * reach * scale))), vMin(L0, L1));
    const __m512d vLo = vNeg(ms);
    const __m512d vHi =
        vAdd(vDiv(vAdd(vSub(LD(kS1), vMul(rho, alpha)), vMul(vAbs(beta), _mm512_set1_pd(reach))), alpha), ms);
    decide(none, vLt(vHi, vLo));
    const __m512d x1 = vAdd(rho, vLo), x2 = vAdd(rho, vHi);
    const __m512d dmin =
        _mm512_mask_blend_pd(vGt(x1, zero), _mm512_mask_blend_pd(vLt(x2, zero), zero, vNeg(x2)), x1);
    decide(none, vGt(dmin, _mm512_set1_pd(reach)));
    const __m512d ud = _mm512_maskz_sqrt_pd(valid, vSub(_mm512_set1_pd(reach * reach), vMul(dmin, dmin)));
    const __m512d rhoMax = vMax(vAbs(x1), vAbs(x2));
    const __m512d g0 = vAdd(vMul(J0, m0), vMul(J1, m1)), g1 = vAdd(vMul(J2, m0), vMul(J3, m1));
    const __m512d f0 = vAdd(vMul(J0, C0), vMul(J1, C1)), f1 = vAdd(vMul(J2, C0), vMul(J3, C1));
    const __m512d e20 = vSub(vMul(rho, f0), M), e21 = vSub(vMul(rho, f1), Q);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d kQ = vMul(_mm512_set1_pd(1e-5),
                            vAdd(vAdd(one, vMul(vAdd(_mm512_set1_pd(reach), vAbs(rho)), vAdd(one, normJ))),
                                 _mm512_maskz_sqrt_pd(valid, vAdd(vMul(M, M), vMul(Q, Q)))));
    const __m512d K =
        vAdd(kQ, vMul(vMax(ms, vAbs(vHi)), _mm512_maskz_sqrt_pd(valid, vAdd(vMul(f0, f0), vMul(f1, f1)))));
    const __m512d qa = vSub(vAdd(vMul(g0, g0), vMul(g1, g1)), one), qb = vAdd(vMul(e20, g0), vMul(e21, g1));
    const __m512d qc2 = vSub(vSub(vAdd(vMul(e20, e20), vMul(e21, e21)), vMul(rhoMax, rhoMax)),
                             vMul(vAdd(_mm512_set1_pd(2.0 * reach), K), K));
    // The hull [u1, u2] of where qa u^2 + 2 qb u + qc <= 0 within [-ud, ud].
    const __m512d negUd = vNeg(ud);
    __m512d u1 = negUd, u2 = ud;
    const __m512d disc = vSub(vMul(qb, qb), vMul(qa, qc2));
    const __mmask8 flat = _mm512_cmp_pd_mask(qa, zero, _CMP_EQ_OQ);
    const __mmask8 qbUp = vGt(qb, zero), qbDown = vLt(qb, zero), qaUp = vGt(qa, zero);
    {
        const __m512d t = vDiv(vNeg(qc2), vMul(_mm512_set1_pd(2.0), qb));
        u2 = _mm512_mask_mov_pd(u2, flat & qbUp, vMin(ud, t));
        u1 = _mm512_mask_mov_pd(u1, flat & ~qbUp & qbDown, vMax(negUd, t));
        decide(none, flat & ~qbUp & ~qbDown & vGt(qc2, zero));
    }
    const __mmask8 twoRoots = ~flat & vGt(disc, zero);
    {
        const __m512d root = _mm512_maskz_sqrt_pd(valid, disc), negQb = vNeg(qb);
        const __m512d big = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(qb, zero, _CMP_GE_OQ), vAdd(negQb, root),
                                                 vSub(negQb, root));
        const __m512d bq = vDiv(big, qa), cb = vDiv(qc2, big);
        const __m512d ra = vMin(bq, cb), rb = vMax(bq, cb);
        const __mmask8 opens = twoRoots & qaUp, closes = twoRoots & ~qaUp;
        const __mmask8 left = _mm512_cmp_pd_mask(ra, negUd, _CMP_GE_OQ),
                       right = _mm512_cmp_pd_mask(rb, ud, _CMP_LE_OQ);
        decide(none, closes & ~left & ~right);
        const __m512d u1a = _mm512_mask_mov_pd(u1, opens, vMax(u1, ra));
        const __m512d u2a = _mm512_mask_mov_pd(u2, opens, vMin(u2, rb));
        u1 = _mm512_mask_mov_pd(u1a, closes & ~left, vMax(u1, rb));
        u2 = _mm512_mask_mov_pd(u2a, closes & ~right, vMin(u2, ra));
    }
    {
        const __mmask8 single = ~flat & ~twoRoots & qaUp;
        decide(none, single & vLt(disc, zero));
        const __m512d t = vDiv(vNeg(qb), qa);
        u1 = _mm512_mask_mov_pd(u1, single, vMax(u1, t));
        u2 = _mm512_mask_mov_pd(u2, single, vMin(u2, t));
    }
    decide(none, static_cast<__mmask8>(~_mm512_cmp_pd_mask(u1, u2, _CMP_LE_OQ)));
    // The rectangle's angles, after turning it through the origin where sectionFan does.
    const __mmask8 turn = vLt(x2, zero) | (_mm512_cmp_pd_mask(x1, zero, _CMP_LE_OQ) & vLt(u2, zero));
    const __m512d xa = _mm512_mask_blend_pd(turn, x1, vNeg(x2)),
                  xb = _mm512_mask_blend_pd(turn, x2, vNeg(x1));
    const __m512d ua = _mm512_mask_blend_pd(turn, u1, vNeg(u2)),
                  ub = _mm512_mask_blend_pd(turn, u2, vNeg(u1));
    const __mmask8 ahead = vGt(xa, zero), above = vGt(ua, zero);
    decide(all, static_cast<__mmask8>(~ahead & ~above));  // the rectangle holds the origin
    const __m512d xLo = _mm512_mask_blend_pd(
        ahead, xb, _mm512_mask_blend_pd(_mm512_cmp_pd_mask(ua, zero, _CMP_GE_OQ), xa, xb));
    const __m512d yHi = _mm512_mask_blend_pd(ahead, ua, ub);
    const __m512d xHi = _mm512_mask_blend_pd(
        ahead, xa, _mm512_mask_blend_pd(_mm512_cmp_pd_mask(ub, zero, _CMP_GE_OQ), xb, xa));
    const __m512d lo = roughAtan2Lanes(ua, xLo), hi = roughAtan2Lanes(yHi, xHi);
    decide(all, static_cast<__mmask8>(~vLt(vSub(hi, lo), _mm512_set1_pd(M_PI - 0.01))));
    const __m512d phi = LD(kPhi), perRay = _mm512_set1_pd(qc.perRay), margin = _mm512_set1_pd(1e-4);
    const __m512d jl = _mm512_maskz_roundscale_pd(valid, vMul(vSub(vAdd(phi, lo), margin), perRay),
                                                  _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m512d jh = _mm512_maskz_roundscale_pd(valid, vMul(vAdd(vAdd(phi, hi), margin), perRay),
                                                  _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    _mm512_mask_storeu_epi64(jlo + first, valid, _mm512_cvttpd_epi64(jl));
    _mm512_mask_storeu_epi64(jhi + first, valid, _mm512_cvttpd_epi64(jh));
    for (int k = 0; k < count; ++k)
        outcome[first + k] = (all >> k) & 1u ? kFanAll : (none >> k) & 1u ? kFanNone : kFanRun;
#undef LD
}

#undef MAVO_RAYS_WIDE
#endif

// Measures the chunk's planes, then each leaf's fan, handing the leaves with a fan to the batch.
void flushPending(IntersectionData& q, QueryCrossing& qc, LeafBatch& batch, const StrandData& S,
                  PendingLeaves& pending) {
    if (pending.count == 0) return;
    int numSamples = 0;
    if (pending.haveCarried && pending.carried.sample == pending.segments[0] + 1) {
        pending.planes[0] = pending.carried;
        pending.samples[0] = pending.carried.sample;
        numSamples = 1;
    }
    const int measureFrom = numSamples;
    for (int k = 0; k < pending.count; ++k) {
        const std::uint64_t s = pending.segments[k];
        if (numSamples == 0 || pending.samples[numSamples - 1] != s + 1)
            pending.samples[numSamples++] = s + 1;
        pending.slot1[k] = numSamples - 1;
        pending.samples[numSamples++] = s;
        pending.slot0[k] = numSamples - 1;
    }
#if defined(__x86_64__)
    if (batch.wide) {
        for (int i = measureFrom; i < numSamples; i += 8)
            measurePlanesWide(pending.planes + i, pending.samples + i, std::min(8, numSamples - i), qc, q, S);
    } else
#endif
    {
        for (int i = measureFrom; i < numSamples; ++i)
            measurePlane(pending.planes[i], qc, q, S, pending.samples[i]);
    }
    pending.carried = pending.planes[numSamples - 1];
    pending.haveCarried = true;
    for (int k = 0; k < pending.count; ++k)
        leafCrossing(pending.leaves[k], pending.planes[pending.slot0[k]], pending.planes[pending.slot1[k]]);
#if defined(__x86_64__)
    if (batch.wide) {
        alignas(64) double in[kFanInputs][PendingLeaves::kSize];
        for (int k = 0; k < pending.count; ++k) {
            const LeafCrossing& x = pending.leaves[k];
            const PlaneCrossing& P0 = pending.planes[pending.slot0[k]];
            const PlaneCrossing& P1 = pending.planes[pending.slot1[k]];
            for (int a = 0; a < 3; ++a) {
                in[kE0 + a][k] = x.e[a];
                in[kR0 + a][k] = x.r[a];
                in[kZ0 + a][k] = x.Z[a];
                in[kY0 + a][k] = x.Y[a];
            }
            in[kEr][k] = x.er;
            in[kM][k] = x.M;
            in[kQ][k] = x.Q;
            in[kS0][k] = x.S0num;
            in[kS1][k] = x.S1num;
            in[kL0][k] = P0.L;
            in[kC0][k] = P0.c[0];
            in[kC1][k] = P0.c[1];
            in[kPhi][k] = P0.phi;
            in[kW0][k] = P0.wlen;
            in[kN10][k] = P1.n[0];
            in[kN11][k] = P1.n[1];
            in[kL1][k] = P1.L;
            in[kW1][k] = P1.wlen;
        }
        unsigned char outcome[PendingLeaves::kSize];
        std::int64_t jlo[PendingLeaves::kSize], jhi[PendingLeaves::kSize];
        for (int i = 0; i < pending.count; i += 8)
            sectionFanLanes(in, i, std::min(8, pending.count - i), qc, q, outcome, jlo, jhi);
        const std::int64_t n = static_cast<std::int64_t>(q.numRays);
        for (int k = 0; k < pending.count; ++k) {
            RayFan& fan = batch.fans[batch.count];
            bool keep = true;
            if (outcome[k] == kFanAll) {
                fanAll(fan, n);
            } else {
                fanExtras(fan, pending.planes[pending.slot0[k]], pending.planes[pending.slot1[k]]);
                keep = outcome[k] == kFanNone ? fan.numExtra > 0 : fanRange(fan, n, jlo[k], jhi[k]);
            }
            if (!keep) continue;
            batch.leaves[batch.count] = pending.leaves[k];
            if (++batch.count == LeafBatch::kSize) flushLeaves(q, batch);
        }
        pending.count = 0;
        return;
    }
#endif
    for (int k = 0; k < pending.count; ++k) {
        const LeafCrossing& x = pending.leaves[k];
        if (!sectionFan(batch.fans[batch.count], q, qc, x, pending.planes[pending.slot0[k]],
                        pending.planes[pending.slot1[k]]))
            continue;
        batch.leaves[batch.count] = x;
        if (++batch.count == LeafBatch::kSize) flushLeaves(q, batch);
    }
    pending.count = 0;
}

void clipLeaf(IntersectionData& q, QueryCrossing& qc, LeafBatch& batch, PendingLeaves& pending,
              const StrandData& S, std::uint64_t s) {
    if (!qc.fanned) {
        clipLeafEveryRay(q, qc, S, s);
        return;
    }
    if (!leafFrame(pending.leaves[pending.count], S, s)) return;
    pending.segments[pending.count] = s;
    if (++pending.count == PendingLeaves::kSize) flushPending(q, qc, batch, S, pending);
}

}  // namespace

void ComputeStrandIntersection(IntersectionData& q, const StrandData& S) {
    if (S.numSamples < 2) return;
    QueryCrossing qc;
    qc.planes[0].sample = qc.planes[1].sample = std::numeric_limits<std::uint64_t>::max();
    qc.fanned = q.sectionU && q.sectionV && q.cosines && q.sines && q.numRays > 0;
    if (qc.fanned) {
        qc.reach = q.reach * (1.0 + 1e-9);
        qc.scale = length(q.sectionU) + length(q.sectionV);  // no ray direction is longer
        qc.tiny = 2e-9 * qc.scale;
        qc.perRay = static_cast<double>(q.numRays) / M_PI;
    }
    LeafBatch batch;
    batch.wide = qc.fanned && WideHullKernels();
    if (batch.wide) {
        // The fans load their rays' directions a component at a time.
        thread_local std::vector<double> components;
        const std::size_t n = static_cast<std::size_t>(q.numRays);
        if (components.size() < 3 * n) components.resize(3 * n);
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t a = 0; a < 3; ++a) components[a * n + j] = q.directions[j][a];
        batch.components = components.data();
    }
    PendingLeaves pending;
    walkSegmentTree(
        S.numSamples - 1,
        [&](std::uint64_t, std::uint64_t segment) { clipLeaf(q, qc, batch, pending, S, segment); },
        [&](std::uint64_t c, auto&& push) {
            for (std::uint64_t child : {2 * c + 1, 2 * c + 2})
                if (childPasses(S.nodeBoxes[child], q)) push(child);
        });
    flushPending(q, qc, batch, S, pending);
    flushLeaves(q, batch);
}

std::uint64_t CountMetLeaves(const IntersectionData& q, const StrandData& S, std::uint64_t limit) {
    if (S.numSamples < 2) return 0;
    std::uint64_t met = 0;
    // The same walk as the rays', without their leaves' work; a count past the limit already
    // decides the caller's answer, so the rest of the tree is not visited.
    walkSegmentTree(
        S.numSamples - 1, [&](std::uint64_t, std::uint64_t) { ++met; },
        [&](std::uint64_t c, auto&& push) {
            if (met > limit) return;
            for (std::uint64_t child : {2 * c + 1, 2 * c + 2})
                if (childPasses(S.nodeBoxes[child], q)) push(child);
        });
    return std::min(met, limit == UINT64_MAX ? limit : limit + 1);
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

// Section rays against elliptic tubes checked against the closed-form equal-inflation solution, and
// the hull generator on straight strands: free samples, fixed rings, fly-away ranges and overlap.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/HullGenerator.h"
#include "core/HullSeparation.h"
#include "core/Strand.h"
#include "core/StrandIntersection.h"
#include "mavotest/BitHash.h"
#include "mavotest/Process.h"
#include "mavotest/WoundStrands.h"

namespace {

using namespace orvo::trelix;

// A straight strand along z through (x, y): N samples from z0 with spacing dz, radii a (along x)
// and b (along y), ring size h, local hulls all zero (free).
Strand StraightStrand(double x, double y, double a, double b, std::uint32_t N, double z0, double dz,
                      std::uint32_t h) {
    Strand s;
    s.setNumSamples(N);
    s.setHullTypes(1);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double p[3] = {x, y, z0 + dz * i};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = p[c];
            s.tangents()[3 * i + c] = c == 2 ? 1.0 : 0.0;
            s.normals()[3 * i + c] = c == 0 ? a : 0.0;
            s.binormals()[3 * i + c] = c == 1 ? b : 0.0;
        }
        s.params()[i] = p[2];
    }
    std::fill(s.hullData.begin(), s.hullData.end(), 0.0);
    return s;
}

struct View {
    StrandData data;
    std::vector<std::array<double, 3>> vectors;
    std::vector<std::array<double, 6>> boxes;
    std::vector<PlnOffsets> planes;
};

void MakeView(View& v, const Strand& s, double factor) {
    const std::size_t N = s.numSamples;
    v.vectors.assign(4 * N, {0, 0, 0});
    v.boxes.assign(2 * N - 3, {0, 0, 0, 0, 0, 0});
    v.planes.assign(2 * N - 3, PlnOffsets{});
    StrandData& d = v.data;
    d.positions = reinterpret_cast<const double(*)[3]>(s.positions());
    d.tangents = reinterpret_cast<const double(*)[3]>(s.tangents());
    d.normals = reinterpret_cast<const double(*)[3]>(s.normals());
    d.binormals = reinterpret_cast<const double(*)[3]>(s.binormals());
    d.numSamples = N;
    d.sectionNormals = reinterpret_cast<double(*)[3]>(v.vectors[0].data());
    d.segmentAxes = reinterpret_cast<double(*)[3]>(v.vectors[N].data());
    d.segmentNormalAxes = reinterpret_cast<double(*)[3]>(v.vectors[2 * N].data());
    d.segmentBinormalAxes = reinterpret_cast<double(*)[3]>(v.vectors[3 * N].data());
    d.nodeBoxes = reinterpret_cast<double(*)[6]>(v.boxes[0].data());
    ComputeSegmentNormals(d);
    ComputeAllNodeBBoxes(d.nodeBoxes, factor, d);
    d.planeOffsets = v.planes.data();
    ComputeAllPlaneOffsets(d.planeOffsets, factor, d);
}

// A query of the rays `dirs` (three values a ray) from `origin`, their bounds set to +-D.
IntersectionData Query(const double* box, const double* origin, const double* plane, const std::vector<double>& dirs,
                       std::vector<double>& lower, std::vector<double>& upper, double D) {
    const std::size_t n = dirs.size() / 3;
    lower.assign(n, -D);
    upper.assign(n, D);
    IntersectionData q;
    q.box = box;
    q.origin = origin;
    q.planeNormal = plane;
    q.directions = reinterpret_cast<const double(*)[3]>(dirs.data());
    q.numRays = n;
    q.lowerBounds = lower.data();
    q.upperBounds = upper.data();
    return q;
}

// Casts rays from `origin` in the plane z = origin z with directions of length `r` (the caster's
// radius) and bounds +-D against the strand, all rays in one walk or each on its own.
void Cast(std::vector<double>& lower, std::vector<double>& upper, const View& v, const double origin[3],
          const std::vector<double>& angles, double r, double D, bool singleRay = false) {
    const std::size_t n = angles.size();
    std::vector<double> dirs(3 * n);
    for (std::size_t k = 0; k < n; ++k) {
        dirs[3 * k] = r * std::cos(angles[k]);
        dirs[3 * k + 1] = r * std::sin(angles[k]);
        dirs[3 * k + 2] = 0.0;
    }
    const double plane[3] = {0, 0, 1};
    const double box[6] = {origin[0] - D * r, origin[1] - D * r, origin[2] - 1e-9,
                           origin[0] + D * r, origin[1] + D * r, origin[2] + 1e-9};
    IntersectionData q = Query(box, origin, plane, dirs, lower, upper, D);
    if (singleRay)
        ComputeStrandIntersectionSingleRay(q, v.data);
    else
        ComputeStrandIntersection(q, v.data);
}

TEST(StrandIntersection, SectionRaysMeetAtEqualInflationInClosedForm) {
    const double a = 0.8, b = 1.7, D = 6.0;
    const Strand other = StraightStrand(0, 0, a, b, 30, -7.0, 0.5, 8);
    View v;
    MakeView(v, other, D);
    std::vector<double> angles;
    for (int k = 0; k < 24; ++k) angles.push_back(k * M_PI / 12 + 0.01);
    for (bool single : {false, true}) {
        for (const auto& o : {std::array<double, 3>{3.0, 0.5, 0.25}, {-2.5, 2.0, 0.1}, {0.2, -4.0, -1.3}}) {
            for (double r : {1.0, 0.6}) {
                SCOPED_TRACE(single ? "single-ray form" : "all rays in one walk");
                std::vector<double> lower, upper;
                Cast(lower, upper, v, o.data(), angles, r, D, single);
                for (std::size_t k = 0; k < angles.size(); ++k) {
                    // (o + t d) at elliptic distance |t| from the axis: A t^2 + 2 B t + C = 0.
                    const long double dx = r * std::cos(angles[k]), dy = r * std::sin(angles[k]);
                    const long double A = dx * dx / (a * a) + dy * dy / (b * b) - 1.0L;
                    const long double B = o[0] * dx / (a * a) + o[1] * dy / (b * b);
                    const long double C = o[0] * o[0] / (a * a) + o[1] * o[1] / (b * b);
                    long double up = D, lo = -D;
                    const long double disc = B * B - A * C;
                    if (disc >= 0) {
                        for (long double t : {(-B + std::sqrt(disc)) / A, (-B - std::sqrt(disc)) / A}) {
                            if (t > 0 && t < up) up = t;
                            if (t < 0 && t > lo) lo = t;
                        }
                    }
                    EXPECT_NEAR(upper[k], static_cast<double>(up), 1e-12) << "ray " << k;
                    EXPECT_NEAR(lower[k], static_cast<double>(lo), 1e-12) << "ray " << k;
                }
            }
        }
    }
}

TEST(StrandIntersection, ParallelStrandsStopWhereBothInflationsAgree) {
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single-ray form" : "all rays in one walk");
        for (auto [r1, r2, expected] : {std::array<double, 3>{1.0, 1.0, 1.5}, {1.0, 2.0, 1.0}}) {
            const Strand other = StraightStrand(3.0, 0, r2, r2, 12, 0.0, 1.0, 8);
            View v;
            MakeView(v, other, 2.0);
            const double origin[3] = {0.0, 0.0, 4.5};  // between two of the other's samples
            std::vector<double> lower, upper;
            Cast(lower, upper, v, origin, {0.0}, r1, 2.0, single);
            EXPECT_NEAR(upper[0], expected, 1e-12);
            EXPECT_EQ(lower[0], -2.0);
            // Bounds already 0 on both sides stay.
            std::vector<double> l2, u2;
            Cast(l2, u2, v, origin, {0.0}, r1, 0.0, single);
            EXPECT_EQ(l2[0], 0.0);
            EXPECT_EQ(u2[0], 0.0);
        }
        // A strand of two samples: one segment, the root of its tree.
        const Strand two = StraightStrand(3.0, 0, 1.0, 1.0, 2, 0.0, 10.0, 8);
        View v;
        MakeView(v, two, 2.0);
        const double origin[3] = {0.0, 0.0, 5.0};
        std::vector<double> lower, upper;
        Cast(lower, upper, v, origin, {0.0}, 1.0, 2.0, single);
        EXPECT_NEAR(upper[0], 1.5, 1e-12);
    }
}

// A curved strand: a helix with frames turning along it.
Strand Helix(std::uint32_t N, double radius, double pitch, double a, double b) {
    Strand s;
    s.setNumSamples(N);
    s.setHullTypes(1);
    s.setNumHullVertices(8);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double u = 0.3 * i;
        const double p[3] = {radius * std::cos(u), radius * std::sin(u), pitch * u};
        double t[3] = {-radius * std::sin(u), radius * std::cos(u), pitch};
        const double lt = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (double& c : t) c /= lt;
        const double n[3] = {std::cos(u), std::sin(u), 0.0};  // towards the outside, normal to t
        const double bn[3] = {t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2],
                              t[0] * n[1] - t[1] * n[0]};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = p[c];
            s.tangents()[3 * i + c] = t[c];
            s.normals()[3 * i + c] = a * n[c];
            s.binormals()[3 * i + c] = b * bn[c];
        }
        s.params()[i] = u;
    }
    return s;
}

TEST(StrandIntersection, NodePlanesHoldEverySegmentBoxBelowThem) {
    for (std::uint32_t N : {2u, 3u, 9u, 40u}) {
        SCOPED_TRACE(N);
        const Strand s = Helix(N, 3.0, 0.4, 0.5, 0.8);
        View v;
        const double factor = 2.5;
        MakeView(v, s, factor);
        const std::uint64_t L = N - 1;
        auto offset = [&](std::uint64_t sample, const double* p) {
            const double* t = s.tangents() + 3 * sample;
            return t[0] * p[0] + t[1] * p[1] + t[2] * p[2];
        };
        // Leaves: the tangent planes through their samples.
        for (std::uint64_t c = L - 1; c < 2 * L - 1; ++c) {
            const std::uint64_t seg = SegmentOfLeafNode(c, L);
            EXPECT_EQ(v.planes[c].firstSample, seg);
            EXPECT_EQ(v.planes[c].lastSample, seg + 1);
            EXPECT_DOUBLE_EQ(v.planes[c].firstOffset, offset(seg, s.positions() + 3 * seg));
            EXPECT_DOUBLE_EQ(v.planes[c].lastOffset, offset(seg + 1, s.positions() + 3 * (seg + 1)));
        }
        // Inner nodes: the first plane of the first segment below, the last of the last, and every
        // corner of every segment box below between them.
        for (std::uint64_t c = 0; c + 1 < L; ++c) {
            std::vector<std::uint64_t> todo{c};
            while (!todo.empty()) {
                const std::uint64_t k = todo.back();
                todo.pop_back();
                if (k + 1 < L) {
                    todo.push_back(2 * k + 1);
                    todo.push_back(2 * k + 2);
                    continue;
                }
                const std::uint64_t seg = SegmentOfLeafNode(k, L);
                double box[6];
                ComputeBBox(box, factor, v.data, seg);
                for (int corner = 0; corner < 8; ++corner) {
                    const double p[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1],
                                         box[(corner & 4) ? 5 : 2]};
                    EXPECT_GE(offset(v.planes[c].firstSample, p), v.planes[c].firstOffset - 1e-12) << c;
                    EXPECT_LE(offset(v.planes[c].lastSample, p), v.planes[c].lastOffset + 1e-12) << c;
                }
            }
            EXPECT_EQ(v.planes[c].firstSample, v.planes[2 * c + 1].firstSample);
            EXPECT_EQ(v.planes[c].lastSample, v.planes[2 * c + 2].lastSample);
        }
    }
}

// On a curved strand every segment answers only for the part of the ray inside its own box and
// planes, so the walk ends as trying every leaf on its own does: the tree's culling keeps no ray
// from a segment it reaches, and the order of the visits does not matter.
TEST(StrandIntersection, SingleRayWalkMissesNoSegmentOfACurvedStrand) {
    const Strand s = Helix(60, 3.0, 0.4, 0.5, 0.8);
    View v;
    MakeView(v, s, 3.0);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    int clipped = 0;
    for (int k = 0; k < 300; ++k) {
        const double o[3] = {3.5 * u(rng), 3.5 * u(rng), 3.0 + 3.0 * u(rng)};
        const double d[3] = {u(rng), u(rng), 0.2 * u(rng)};
        const double plane[3] = {0, 0, 1};
        const double box[6] = {-1e9, -1e9, -1e9, 1e9, 1e9, 1e9};
        double lo = -3.0, up = 3.0;
        IntersectionData q;
        q.box = box;
        q.origin = o;
        q.planeNormal = plane;
        q.directions = &d;
        q.numRays = 1;
        q.lowerBounds = &lo;
        q.upperBounds = &up;
        ComputeStrandIntersectionSingleRay(q, v.data);
        // Every leaf on its own, in segment order: the roots of t^2 = elliptic distance^2 within
        // the part of the ray inside the leaf's box and planes.
        double blo = -3.0, bup = 3.0;
        const std::uint64_t L = 59;
        for (std::uint64_t c = L - 1; c < 2 * L - 1; ++c) {
            double tIn = blo, tOut = bup;
            if (!RayNodeIntersection(tIn, tOut, o, d, v.data.nodeBoxes[c], v.planes[c], v.data)) continue;
            const std::uint64_t seg = SegmentOfLeafNode(c, L);
            const double* p0 = v.data.positions[seg];
            const double w[3] = {p0[0] - o[0], p0[1] - o[1], p0[2] - o[2]};
            const double zp = dot(v.data.segmentNormalAxes[seg], d),
                         yp = dot(v.data.segmentBinormalAxes[seg], d);
            const double M = dot(v.data.segmentNormalAxes[seg], w),
                         Q = dot(v.data.segmentBinormalAxes[seg], w);
            const double A = 1.0 - zp * zp - yp * yp, B = zp * M + yp * Q, C = -(M * M + Q * Q);
            const double disc = B * B - A * C;
            if (disc < 0.0 || A == 0.0) continue;
            const double t1 = std::max((std::sqrt(disc) - B) / A, tIn);
            const double t2 = std::min((-std::sqrt(disc) - B) / A, tOut);
            if (A > 0.0) {
                if (tOut > t1) bup = std::min(bup, t1);
                if (tIn < t2) blo = std::max(blo, t2);
            } else if (t1 <= t2) {
                if (t1 > 0.0) bup = std::min(bup, t1);
                if (t2 < 0.0) blo = std::max(blo, t2);
            }
        }
        EXPECT_NEAR(up, bup, 1e-9) << "ray " << k;
        EXPECT_NEAR(lo, blo, 1e-9) << "ray " << k;
        clipped += up < 3.0 || lo > -3.0;
    }
    EXPECT_GT(clipped, 100);
}

// Rays fanned evenly around a section meet only the rays each segment's crossing of the section
// can narrow; the bounds must come out bit for bit as when every segment meets every ray. Sections
// around curved, straight and wound strands and one that bends away from a stretch with frames
// exactly on the axes, tilted every way, with axes of unequal length that need not be orthogonal, axis-aligned ones whose
// rays run exactly parallel to the strand's section planes (signed zeros among them), origins on
// and off the strands, short and long reaches, and ray counts from 1 to 128.
// The one-segment strand of `v`'s segment `s`: its two samples and what lies between them, its
// tree a single leaf with the segment's box. A walk over it shares nothing with any other segment.
StrandData SegmentView(const View& v, std::uint64_t s, double (*box)[6], double factor) {
    const StrandData& d = v.data;
    StrandData one;
    one.positions = d.positions + s;
    one.tangents = d.tangents + s;
    one.normals = d.normals + s;
    one.binormals = d.binormals + s;
    one.numSamples = 2;
    one.sectionNormals = d.sectionNormals + s;
    one.segmentAxes = d.segmentAxes + s;
    one.segmentNormalAxes = d.segmentNormalAxes + s;
    one.segmentBinormalAxes = d.segmentBinormalAxes + s;
    ComputeBBox(*box, factor, d, s);
    one.nodeBoxes = box;
    return one;
}

// The fanned rays narrow as the plain ones in either form of their clipping (eight rays to a
// register or one at a time), and a whole strand's walk (which measures each sample
// plane once for the two segments beside it and clips a batch of segments' rays together) as its
// segments met one at a time, in the opposite order.
TEST(StrandIntersection, FannedRaysNarrowExactlyAsWhenEverySegmentMeetsEveryRay) {
    std::vector<Strand> wound;
    mavotest::LayWoundStrands(wound, 400, 8, 1.0, 4.0);
    // Straight along z with frames exactly on the axes up to z = 0 (sample 20), then bending
    // towards +x.
    Strand bent = StraightStrand(0.1, -0.2, 0.3, 0.25, 40, -2.0, 0.1, 8);
    for (std::uint32_t i = 21; i < 40; ++i) {
        const double angle = 0.08 * (i - 20), prev = 0.08 * (i - 21);
        double* p = bent.positions() + 3 * i;
        const double* q = bent.positions() + 3 * (i - 1);
        p[0] = q[0] + 0.1 * std::sin(0.5 * (angle + prev));
        p[2] = q[2] + 0.1 * std::cos(0.5 * (angle + prev));
        const double t[3] = {std::sin(angle), 0.0, std::cos(angle)};
        for (int a = 0; a < 3; ++a) {
            bent.tangents()[3 * i + a] = t[a];
            bent.normals()[3 * i + a] = 0.3 * (a == 0 ? t[2] : a == 2 ? -t[0] : 0.0);
        }
    }
    // Likewise straight from z = 0 (sample 20) on, bending towards +x below it, so that the last
    // straight section plane is the second plane of the bent segment below it.
    Strand bentBelow = StraightStrand(0.1, -0.2, 0.3, 0.25, 40, -2.0, 0.1, 8);
    for (std::uint32_t i = 20; i-- > 0;) {
        const double angle = 0.08 * (20 - i), prev = 0.08 * (19 - i);
        double* p = bentBelow.positions() + 3 * i;
        const double* q = bentBelow.positions() + 3 * (i + 1);
        p[0] = q[0] + 0.1 * std::sin(0.5 * (angle + prev));
        p[2] = q[2] - 0.1 * std::cos(0.5 * (angle + prev));
        const double t[3] = {-std::sin(angle), 0.0, std::cos(angle)};
        for (int a = 0; a < 3; ++a) {
            bentBelow.tangents()[3 * i + a] = t[a];
            bentBelow.normals()[3 * i + a] = 0.3 * (a == 0 ? t[2] : a == 2 ? -t[0] : 0.0);
        }
    }
    const Strand strands[] = {Helix(200, 0.6, 0.05, 0.3, 0.3),
                              Helix(100, 3.0, 0.4, 0.5, 0.8),
                              StraightStrand(0.0, 0.0, 0.3, 0.3, 40, -2.0, 0.1, 8),
                              wound[1],
                              bent,
                              bentBelow};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double big[6] = {-1e9, -1e9, -1e9, 1e9, 1e9, 1e9};
    long narrowed = 0, rays = 0;
    for (std::size_t which = 0; which < std::size(strands); ++which) {
        const Strand& s = strands[which];
        View v;
        MakeView(v, s, 2.0);
        for (int k = 0; k < 240; ++k) {
            const std::uint64_t n = std::array<std::uint64_t, 6>{128, 128, 33, 7, 2, 1}[k % 6];
            const double reach = std::array<double, 3>{2.0, 0.5, 6.0}[k % 3];
            double o[3], U[3], V[3];
            const std::size_t at = std::size_t(std::uniform_int_distribution<int>(0, int(s.numSamples) - 1)(rng));
            const double* p = s.positions() + 3 * at;
            if (which == 3) {
                // The hull generator's sections: the neighbouring wound strand's samples and frames.
                const std::size_t i = (7 * std::size_t(k)) % wound[0].numSamples;
                for (int a = 0; a < 3; ++a) {
                    o[a] = wound[0].positions()[3 * i + a];
                    U[a] = wound[0].normals()[3 * i + a];
                    V[a] = wound[0].binormals()[3 * i + a];
                }
            } else if (which == 4 && k % 2 == 1) {
                // Just below where the strand starts to bend, the section tilted about x: ray 0
                // runs exactly parallel to the last straight section plane, its rate there a
                // negative zero, which lets it through that plane from the wrong side.
                const double r = 0.3, tilt = 0.2 + 0.1 * (k % 7);
                const double across[2][3] = {{-r, -0.0, -0.0}, {0.0, -r * std::cos(tilt), -r * std::sin(tilt)}};
                for (int a = 0; a < 3; ++a) {
                    U[a] = across[0][a];
                    V[a] = across[1][a];
                }
                o[0] = 0.1 + 0.3 + 0.3 * std::fabs(u(rng));
                o[1] = -0.2 + 0.05 * u(rng);
                o[2] = 0.0 - 0.01 - 0.08 * std::fabs(u(rng));
            } else if (which == 5 && k % 2 == 1) {
                // The same section just above the last straight plane, near the strand's axis: ray
                // 0 runs exactly parallel to that plane, its rate a negative zero, which lets it
                // through the plane from beyond as the second plane of the bent segment below (the
                // straight segments above let it through none of theirs).
                const double r = 0.3, tilt = 0.2 + 0.1 * (k % 7);
                const double across[2][3] = {{-r, -0.0, -0.0}, {0.0, -r * std::cos(tilt), -r * std::sin(tilt)}};
                for (int a = 0; a < 3; ++a) {
                    U[a] = across[0][a];
                    V[a] = across[1][a];
                }
                o[0] = 0.1 - 0.35 + 0.3 * std::fabs(u(rng));
                o[1] = -0.2 + 0.05 * u(rng);
                o[2] = 0.0 + 0.01 + 0.08 * std::fabs(u(rng));
            } else if (k % 4 == 0) {
                // Axis-aligned, the plane through the strand's axis or across it, some axes with
                // negative zeros.
                const double r = 0.3, z = k % 8 == 0 ? -0.0 : 0.0;
                const int axis = (k / 4) % 3;
                for (int a = 0; a < 3; ++a) {
                    U[a] = a == (axis + 1) % 3 ? -r : z;
                    V[a] = a == (axis + 2) % 3 ? -r : z;
                    o[a] = p[a] + (a == axis ? 0.0 : 0.4 * u(rng));
                }
            } else {
                for (int a = 0; a < 3; ++a) {
                    o[a] = p[a] + (k % 5 == 1 ? 0.0 : 1.5 * u(rng));
                    U[a] = u(rng);
                    V[a] = u(rng);
                }
                const double lu = std::sqrt(U[0] * U[0] + U[1] * U[1] + U[2] * U[2]) / (0.2 + 0.3 * std::fabs(u(rng)));
                const double lv = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) / (0.2 + 0.3 * std::fabs(u(rng)));
                for (int a = 0; a < 3; ++a) {
                    U[a] /= lu;
                    V[a] /= lv;
                }
            }
            std::vector<double> cosines(n), sines(n), dirs(3 * n);
            for (std::uint64_t j = 0; j < n; ++j) {
                cosines[j] = std::cos(double(j) * M_PI / double(n));
                sines[j] = std::sin(double(j) * M_PI / double(n));
                for (int a = 0; a < 3; ++a) dirs[3 * j + a] = cosines[j] * U[a] + sines[j] * V[a];
            }
            double plane[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]};
            const double pl = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            for (double& c : plane) c /= pl;
            // Every ray, the fans (their rays eight to a register where the processor has it),
            // and the fans with the wide forms turned off.
            std::vector<double> bounds[3][2];
            for (int form = 0; form < 3; ++form) {
                IntersectionData q = Query(big, o, plane, dirs, bounds[form][0], bounds[form][1], reach);
                if (form > 0) {
                    q.sectionU = U;
                    q.sectionV = V;
                    q.cosines = cosines.data();
                    q.sines = sines.data();
                    q.reach = reach;
                }
                AllowWideHullKernels(form != 2);
                ComputeStrandIntersection(q, v.data);
                AllowWideHullKernels(true);
            }
            std::vector<double> single[2];
            {
                IntersectionData q = Query(big, o, plane, dirs, single[0], single[1], reach);
                q.sectionU = U;
                q.sectionV = V;
                q.cosines = cosines.data();
                q.sines = sines.data();
                q.reach = reach;
                for (std::uint64_t seg = 0; seg + 1 < s.numSamples; ++seg) {
                    double box[1][6];
                    const StrandData one = SegmentView(v, seg, box, 2.0);
                    // The walk reaches the leaves whose boxes the section plane cuts.
                    double far = 0.0, near = 0.0;
                    for (int a = 0; a < 3; ++a) {
                        const bool up = plane[a] >= 0.0;
                        far += ((up ? box[0][3 + a] : box[0][a]) - o[a]) * plane[a];
                        near += ((up ? box[0][a] : box[0][3 + a]) - o[a]) * plane[a];
                    }
                    if (far * near < 0.0) ComputeStrandIntersection(q, one);
                }
            }
            for (int side = 0; side < 2; ++side) {
                ASSERT_EQ(0, std::memcmp(bounds[0][side].data(), bounds[1][side].data(), n * sizeof(double)))
                    << "strand " << which << " query " << k << (side ? " upper" : " lower");
                ASSERT_EQ(0, std::memcmp(bounds[0][side].data(), bounds[2][side].data(), n * sizeof(double)))
                    << "strand " << which << " query " << k << (side ? " upper" : " lower") << ", plain form";
                ASSERT_EQ(0, std::memcmp(single[side].data(), bounds[1][side].data(), n * sizeof(double)))
                    << "strand " << which << " query " << k << (side ? " upper" : " lower") << ", one segment at a time";
            }
            for (std::uint64_t j = 0; j < n; ++j) narrowed += bounds[0][0][j] > -reach || bounds[0][1][j] < reach;
            rays += long(n);
        }
    }
    // Most queries meet their strand: the comparison covers narrowed rays, not only empty ones.
    EXPECT_GT(narrowed, rays / 4);
}

TEST(StrandIntersection, RayNodeClipsToTheBoxAndBetweenThePlanes) {
    // One straight segment from z = 0 to z = 2 whose box reaches z from -1 to 3: the planes cut
    // the ray along z to [0, 2] within the box's [-1, 3].
    const Strand s = StraightStrand(0, 0, 1.0, 1.0, 2, 0.0, 2.0, 8);
    View v;
    MakeView(v, s, 1.0);
    const double box[6] = {-1, -1, -1, 1, 1, 3};
    const double o[3] = {0.2, 0.1, -5.0};
    struct Case {
        double d[3];
        bool hit;
        double lo, hi;
    };
    // Rays reach both ways: backwards, the node lies at negative parameters.
    for (const Case& k : {Case{{0, 0, 1}, true, 5.0, 7.0}, Case{{0, 0, -1}, true, -7.0, -5.0},
                          Case{{0, 0, 0.5}, true, 10.0, 14.0}, Case{{1, 0, 0}, false, 0, 0}}) {
        double lo = -100.0, hi = 100.0;
        const bool hit = RayNodeIntersection(lo, hi, o, k.d, box, v.planes[0], v.data);
        ASSERT_EQ(hit, k.hit) << k.d[0] << " " << k.d[2];
        if (!hit) continue;
        EXPECT_NEAR(lo, k.lo, 1e-12);
        EXPECT_NEAR(hi, k.hi, 1e-12);
    }
    // The entry parameter never drops below the bound it was given.
    double lo = 6.0, hi = 100.0;
    const double up[3] = {0, 0, 1};
    ASSERT_TRUE(RayNodeIntersection(lo, hi, o, up, box, v.planes[0], v.data));
    EXPECT_EQ(lo, 6.0);
    EXPECT_NEAR(hi, 7.0, 1e-12);
}

TEST(StrandIntersection, LeafNodesHoldEverySegmentOnce) {
    for (std::uint64_t L = 1; L < 70; ++L) {
        std::vector<int> seen(L, 0);
        for (std::uint64_t c = L - 1; c < 2 * L - 1; ++c) {
            const std::uint64_t s = SegmentOfLeafNode(c, L);
            ASSERT_LT(s, L) << L;
            ++seen[s];
        }
        for (int k : seen) ASSERT_EQ(k, 1) << L;
    }
}

double Ring(const Strand& s, bool set1, std::uint32_t sample, std::uint32_t v, int c) {
    return s.localHull(set1)[2 * (std::size_t(sample) * s.numHullVertices + v) + c];
}

TEST(HullGenerator, IsolatedStrandGetsNominalAndFlyAwayRings) {
    const std::uint32_t h = 12, N = 40;
    Strand s = StraightStrand(0, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    HullGenerator gen;
    Strand* list[1] = {&s};
    gen.computeHulls(list, 1, list, 1, true, nullptr, nullptr);
    const double offset = gen.getHullProperties().FlyAwayLoopOffset;
    for (std::uint32_t i = 0; i < N; ++i)
        for (std::uint32_t v = 0; v < h; ++v) {
            const double angle = 2 * M_PI * v / h;
            ASSERT_NEAR(Ring(s, false, i, v, 0), std::cos(angle), 1e-12);
            ASSERT_NEAR(Ring(s, false, i, v, 1), std::sin(angle), 1e-12);
            ASSERT_NEAR(Ring(s, true, i, v, 0), offset * std::cos(angle), 1e-12);
            ASSERT_NEAR(Ring(s, true, i, v, 1), offset * std::sin(angle), 1e-12);
        }
    // One other strand: the free stretch reaches a parameter distance of 2 pi (12 samples of 0.5).
    const double* ranges = s.flyAwayRanges();
    EXPECT_EQ(ranges[2 * (20 * h + 3)], 12.0);
    EXPECT_EQ(ranges[2 * (20 * h + 3) + 1], 12.0);
    EXPECT_EQ(ranges[2 * (0 * h + 3)], 0.0);
    EXPECT_EQ(ranges[2 * (0 * h + 3) + 1], 12.0);
    EXPECT_EQ(ranges[2 * ((N - 1) * h + 3) + 1], 0.0);
    EXPECT_EQ(ranges[2 * (5 * h + 3)], 5.0);
}

TEST(HullGenerator, TuftEndsBlendIntoTheNextRealRing) {
    // Samples 0-4 free, 5-7 the fading end of a tuft (negative zeros), 8-11 a real ring; a second
    // strand's run 9-10 ends with fewer than two samples after it and is not blended.
    const std::uint32_t h = 8, N = 12;
    Strand s = StraightStrand(0, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    auto set = [&](Strand& st, std::uint32_t i, std::uint32_t v, double x, double y) {
        st.localHull(false)[2 * (i * h + v)] = x;
        st.localHull(false)[2 * (i * h + v) + 1] = y;
        st.localHull(true)[2 * (i * h + v)] = x;
        st.localHull(true)[2 * (i * h + v) + 1] = y;
    };
    auto real = [&](std::uint32_t v) {
        const double angle = 2 * M_PI * v / h;
        return std::array<double, 2>{0.6 * std::cos(angle) + 0.05, 0.5 * std::sin(angle)};
    };
    for (std::uint32_t i = 5; i < 8; ++i)
        for (std::uint32_t v = 0; v < h; ++v) set(s, i, v, -0.0, 0.0);
    for (std::uint32_t i = 8; i < N; ++i)
        for (std::uint32_t v = 0; v < h; ++v) set(s, i, v, real(v)[0], real(v)[1]);
    Strand t = StraightStrand(40, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    for (std::uint32_t v = 0; v < h; ++v) {
        set(t, 9, v, -0.0, 0.0);
        set(t, 10, v, -0.0, 0.0);
        set(t, 11, v, real(v)[0], real(v)[1]);
    }
    // The real ring as it was set, to compare bit for bit (recomputing the circle could round differently).
    std::array<double, h> realRing{};
    for (std::uint32_t v = 0; v < h; ++v) realRing[v] = Ring(s, false, 9, v, 0);
    HullGenerator gen;
    HullProperties props;
    props.StrandsSmoothness = 0.0;
    gen.setHullProperties(props);
    Strand* list[2] = {&s, &t};
    gen.computeHulls(list, 2, list, 2, false, nullptr, nullptr);
    const double offset = props.FlyAwayLoopOffset;
    for (std::uint32_t j = 5; j < 8; ++j) {
        const double g = (j - 5) / 3.0;
        for (std::uint32_t v = 0; v < h; ++v) {
            const double angle = 2 * M_PI * v / h;
            const double u[2] = {std::cos(angle), std::sin(angle)};
            for (int c = 0; c < 2; ++c) {
                EXPECT_NEAR(Ring(s, false, j, v, c), g * real(v)[c] + (1 - g) * u[c], 1e-6) << j << " " << v;
                EXPECT_NEAR(Ring(s, true, j, v, c), g * real(v)[c] + (1 - g) * offset * u[c], 1e-6) << j << " " << v;
            }
        }
    }
    for (std::uint32_t v = 0; v < h; ++v) {
        EXPECT_EQ(Ring(s, false, 9, v, 0), realRing[v]);  // real rings untouched
        const double angle = 2 * M_PI * v / h;
        // Not blended: a plain free stretch, the circle scaled by the rays.
        EXPECT_NEAR(Ring(t, false, 9, v, 0), std::cos(angle), 1e-12);
        EXPECT_NEAR(Ring(t, true, 10, v, 1), offset * std::sin(angle), 1e-12);
    }
}

TEST(HullGenerator, FixedRingsAndStrandsWithoutHullsAreLeftAlone) {
    const std::uint32_t h = 8, N = 20;
    Strand a = StraightStrand(0, 0, 1.0, 1.0, N, 0.0, 0.5, h), b = StraightStrand(1.0, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    for (Strand* s : {&a, &b})
        for (std::size_t k = 0; k < 4 * std::size_t(h) * N; ++k) s->localHull(false)[k] = 0.3 + 0.001 * k;
    const std::vector<double> before = a.hullData;
    Strand plain = StraightStrand(0.5, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    plain.setHullTypes(0);  // a root or intermediate strand: no stored hull to fit
    const std::vector<double> plainBefore = plain.hullData;
    HullGenerator gen;
    Strand* list[3] = {&a, &b, &plain};
    gen.computeHulls(list, 3, list, 3, false, nullptr, nullptr);
    EXPECT_EQ(a.hullData, before);
    EXPECT_EQ(plain.hullData, plainBefore);
}

// Hull vertex of a straight strand in world space.
std::array<double, 3> WorldVertex(const Strand& s, std::uint32_t i, std::uint32_t v) {
    const double* P = s.positions() + 3 * i;
    const double* Nm = s.normals() + 3 * i;
    const double* B = s.binormals() + 3 * i;
    const double u = Ring(s, false, i, v, 0), w = Ring(s, false, i, v, 1);
    return {P[0] + u * Nm[0] + w * B[0], P[1] + u * Nm[1] + w * B[1], P[2] + u * Nm[2] + w * B[2]};
}

// How far (x, y) lies inside the polygon: 0 outside, else the distance to its nearest edge.
double DepthInside(double x, double y, const std::vector<std::array<double, 2>>& poly) {
    bool inside = false;
    double nearest = 1e300;
    for (std::size_t k = 0, j = poly.size() - 1; k < poly.size(); j = k++) {
        if ((poly[k][1] > y) != (poly[j][1] > y) &&
            x < (poly[j][0] - poly[k][0]) * (y - poly[k][1]) / (poly[j][1] - poly[k][1]) + poly[k][0])
            inside = !inside;
        const double ex = poly[j][0] - poly[k][0], ey = poly[j][1] - poly[k][1];
        const double s = std::clamp(((x - poly[k][0]) * ex + (y - poly[k][1]) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(x - poly[k][0] - s * ex, y - poly[k][1] - s * ey));
    }
    return inside ? nearest : 0.0;
}

// The deepest any hull vertex of one strand lies inside another strand's hull, in the section
// plane of the other strand nearest the vertex (planes z = const), as a fraction of its radius.
double DeepestOverlap(const std::vector<Strand>& strands, double spacing) {
    double worst = 0.0;
    for (std::size_t a = 0; a < strands.size(); ++a)
        for (std::size_t b = 0; b < strands.size(); ++b) {
            if (a == b) continue;
            const Strand& sa = strands[a];
            const Strand& sb = strands[b];
            const std::uint32_t N = sa.numSamples, h = sa.numHullVertices;
            for (std::uint32_t i = 0; i < N; ++i)
                for (std::uint32_t v = 0; v < h; ++v) {
                    const auto p = WorldVertex(sa, i, v);
                    // Only away from both strands' ends: an end sample's rays pass beyond the other
                    // strand's last segment, and its ring stays whole.
                    const double z0 = sb.positions()[2];
                    const long j = std::lround((p[2] - z0) / spacing);
                    if (i < 2 || i + 2 >= N || j < 2 || j + 2 >= static_cast<long>(sb.numSamples)) continue;
                    std::vector<std::array<double, 2>> poly;
                    for (std::uint32_t w = 0; w < h; ++w) {
                        const auto q = WorldVertex(sb, static_cast<std::uint32_t>(j), w);
                        poly.push_back({q[0], q[1]});
                    }
                    worst = std::max(worst, DepthInside(p[0], p[1], poly) / sb.normals()[0]);
                }
        }
    return worst;
}

std::vector<Strand> CrowdedStrands(int count, bool mixedRadii) {
    // Strands around a circle, neighbours 1.8 radii apart, with their samples offset against each other.
    const std::uint32_t h = 16, N = 30;
    std::vector<Strand> strands;
    const double ring = 0.9 / std::sin(M_PI / count);
    for (int k = 0; k < count; ++k) {
        const double angle = 2 * M_PI * k / count;
        const double radius = mixedRadii ? 1.0 + 0.15 * (k % 3) : 1.0;
        strands.push_back(StraightStrand(ring * std::cos(angle), ring * std::sin(angle), radius,
                                         mixedRadii ? radius * 0.8 : radius, N, 0.1 * k, 0.5, h));
    }
    return strands;
}

void Hull(std::vector<Strand>& strands, double smoothness) {
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator gen;
    HullProperties props;
    props.StrandsSmoothness = smoothness;
    gen.setHullProperties(props);
    gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
}

TEST(HullGenerator, CrowdedParallelStrandsDoNotOverlap) {
    for (int count : {3, 10}) {
        SCOPED_TRACE(count);
        // Equal circular strands meet on their bisector planes, where both polygons end: no vertex
        // may lie inside another hull beyond float rounding (the scales are floats).
        std::vector<Strand> equal = CrowdedStrands(count, false);
        Hull(equal, 0.0);
        EXPECT_LT(DeepestOverlap(equal, 0.5), 1e-6);
        // Unequal elliptic strands meet on a curved boundary that the other's polygon only
        // approximates by chords; smoothing only shrinks scales.
        std::vector<Strand> mixed = CrowdedStrands(count, true);
        Hull(mixed, 0.0);
        const double unsmoothed = DeepestOverlap(mixed, 0.5);
        EXPECT_LT(unsmoothed, 0.01);
        std::vector<Strand> smoothed = CrowdedStrands(count, true);
        Hull(smoothed, 1.0);
        EXPECT_LE(DeepestOverlap(smoothed, 0.5), unsmoothed + 1e-6);
        std::printf("%d strands: deepest overlap %.3g (mixed radii, no smoothing), %.3g (default smoothing)\n",
                    count, unsmoothed, DeepestOverlap(smoothed, 0.5));
    }
}

// A straight world-hull strand (hull type 2, as the scalp's patches and colliders are) along z
// through (x, 0): N samples 0.5 apart, both world rings circles of radius 1 in the xy plane.
Strand WorldStrand(double x, std::uint32_t N, std::uint32_t h) {
    Strand s = StraightStrand(x, 0, 1.0, 1.0, N, 0.0, 0.5, h);
    s.setHullTypes(2);
    for (bool set1 : {false, true}) {
        double* W = s.worldHull(set1);
        for (std::uint32_t i = 0; i < N; ++i)
            for (std::uint32_t v = 0; v < h; ++v) {
                const double angle = 2 * M_PI * v / h;
                double* q = W + 3 * (std::size_t(i) * h + v);
                q[0] = x + std::cos(angle);
                q[1] = std::sin(angle);
                q[2] = 0.5 * i;
            }
    }
    return s;
}

// The per-strand lists the scalp hands the hull generator name the pieces a strand joins (a patch
// its collider, a collider its patch and its neighbours on the same child strand): the strand is
// left out of their way and avoids every other strand. Three overlapping strands in a row: the
// middle one lists its right neighbour, so only its left side gives way.
TEST(HullGenerator, AWorldStrandAvoidsEveryStrandButThoseItsListNames) {
    const std::uint32_t N = 16, h = 8;
    std::vector<Strand> strands = {WorldStrand(0.0, N, h), WorldStrand(1.5, N, h), WorldStrand(-1.5, N, h)};
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    const std::uint64_t joined[] = {1};
    const std::uint64_t* lists[3] = {joined, nullptr, nullptr};
    const std::uint64_t counts[3] = {1, 0, 0};
    HullGenerator gen;
    gen.computeHulls(list.data(), list.size(), list.data(), list.size(), false, lists, counts);
    // Ring vertex 0 points at +x (the listed strand), vertex h / 2 at -x (the other one).
    const auto reach = [&](const Strand& s, std::uint32_t i, std::uint32_t v) {
        const double* q = s.worldHull(false) + 3 * (std::size_t(i) * h + v);
        return std::hypot(q[0] - s.positions()[3 * i], q[1] - s.positions()[3 * i + 1]);
    };
    for (std::uint32_t i = 3; i + 3 < N; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(reach(strands[0], i, 0), 1.0, 1e-6) << "toward the strand its list names";
        // Equal tubes 1.5 apart meet halfway.
        EXPECT_NEAR(reach(strands[0], i, h / 2), 0.75, 0.02) << "toward the strand it is not joined to";
        EXPECT_NEAR(reach(strands[1], i, h / 2), 0.75, 0.02) << "an unlisted strand avoids it";
    }
}

TEST(HullGenerator, SameHullsWithOneAndSixteenThreads) {
    const std::uint32_t h = 12, N = 50;
    auto build = [&](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        std::vector<Strand> strands;
        for (int k = 0; k < 5; ++k)
            strands.push_back(StraightStrand(1.7 * std::cos(k * 1.3), 1.7 * std::sin(k * 1.3), 1.0, 0.9, N, 0.05 * k,
                                             0.4, h));
        std::vector<Strand*> list;
        for (Strand& s : strands) list.push_back(&s);
        HullGenerator gen;
        gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
        omp_set_num_threads(saved);
        std::vector<double> all;
        for (const Strand& s : strands) all.insert(all.end(), s.hullData.begin(), s.hullData.end());
        return all;
    };
    EXPECT_EQ(build(1), build(16));
}

}  // namespace

namespace {

using namespace orvo::trelix;

// Three strands wound three turns around z over a length of 10.
std::vector<Strand> WoundStrands(std::uint32_t N, std::uint32_t h) {
    std::vector<Strand> strands;
    mavotest::LayWoundStrands(strands, N, h, 3.0, 10.0);
    return strands;
}

std::uint64_t HashOf(const std::vector<Strand>& strands) {
    std::uint64_t hash = mavotest::kBitHashStart;
    for (const Strand& s : strands) hash = mavotest::HashBits(s.hullData.data(), s.hullData.size(), hash);
    return hash;
}

// The hulls of three wound local strands, or of three world strands side by side (two iterations
// of their moving meshes), with fly-away ranges.
std::vector<Strand> SmoothedHulls(std::uint32_t N, std::uint32_t h, bool world) {
    std::vector<Strand> strands;
    if (world)
        for (double x : {0.0, 1.5, 3.2}) strands.push_back(WorldStrand(x, N, h));
    else
        strands = WoundStrands(N, h);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator gen;
    gen.setNumIntersectorIterations(world ? 2 : 0);
    gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
    return strands;
}

// The hulls of strands whose smoothing was never cut keep the values they had before the
// smoothing was vectorised, bit for bit, on one thread and on sixteen: local strands at ring
// sizes 5 (odd, the padding takes part), 16 and 64, and world strands (the ring pass closes the
// ring; the first and last two samples stay).
TEST(HullGenerator, SmoothedHullsKeepTheirBitsOnOneAndSixteenThreads) {
    struct Case {
        std::uint32_t N, h;
        bool world;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {300, 5, false, 0x1920542f414f9581ull},
        {300, 16, false, 0xad7b8fc4b48f9f56ull},
        {200, 64, false, 0xa543d1f3f73fcc8dull},
        {120, 12, true, 0x8b525cffdb41b6e3ull},
        // Long enough that the separation measures its sections and the fly-away sweep runs its
        // ring vertices on several threads.
        {600, 128, false, 0x22d5289a940beab4ull},
    };
    for (const Case& c : cases)
        for (int threads : {1, 16}) {
            SCOPED_TRACE(testing::Message() << c.N << " samples, ring " << c.h << (c.world ? " world" : " local")
                                            << ", " << threads << " threads");
            const int saved = omp_get_max_threads();
            omp_set_num_threads(threads);
            const std::vector<Strand> strands = SmoothedHulls(c.N, c.h, c.world);
            omp_set_num_threads(saved);
            EXPECT_EQ(HashOf(strands), c.hash);
        }
}

// A list of local strands of two ring sizes, one strand named twice in a row of its ring size (it
// is hulled again from the rings its first hulling gave), keeps its hulls' bits on one thread and
// on sixteen: three wound strands at ring size 16 and three wound the other way at ring size 12,
// interleaved.
TEST(HullGenerator, MixedRingSizesAndARepeatedStrandKeepTheirBitsOnOneAndSixteenThreads) {
    for (int threads : {1, 16}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<Strand> a, b;
        mavotest::LayWoundStrands(a, 300, 16, 3.0, 10.0);
        mavotest::LayWoundStrands(b, 240, 12, -2.0, 9.0);
        std::vector<Strand*> list = {&a[0], &a[1], &a[0], &b[0], &b[1], &a[2], &b[2]};
        std::vector<Strand*> others = {&a[0], &a[1], &a[2], &b[0], &b[1], &b[2]};
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        HullGenerator gen;
        gen.computeHulls(list.data(), list.size(), others.data(), others.size(), true, nullptr, nullptr);
        omp_set_num_threads(saved);
        std::uint64_t hash = HashOf(a);
        for (const Strand& s : b) hash = mavotest::HashBits(s.hullData.data(), s.hullData.size(), hash);
        EXPECT_EQ(hash, 0x7e87abe80f72c46bull);
    }
}

// Three wound local strands of 600 samples at ring size 64 with runs of tuft ends (negative zeros)
// in each: strand 0's run 100-104 and strand 1's run 300-303 lead into fixed rings (blended);
// strand 2's run 595-597 ends with fewer than two fixed samples after it (not blended). Fixed
// rings are ellipses of their own size, off centre.
std::vector<Strand> TuftedWoundStrands() {
    std::vector<Strand> strands;
    mavotest::LayWoundStrands(strands, 600, 64, 3.0, 10.0);
    const std::uint32_t h = 64;
    auto ring = [&](Strand& s, std::uint32_t i, double scale, bool tuft) {
        for (bool set1 : {false, true})
            for (std::uint32_t v = 0; v < h; ++v) {
                const double angle = 6.283185307179586 * v / h;
                double* p = s.localHull(set1) + 2 * (i * h + v);
                p[0] = tuft ? -0.0 : scale * (0.7 * std::cos(angle) + 0.05);
                p[1] = tuft ? 0.0 : scale * 0.6 * std::sin(angle);
            }
    };
    struct Run {
        int strand;
        std::uint32_t first, end, fixedEnd;
    };
    for (const Run& r : {Run{0, 100, 105, 111}, Run{1, 300, 304, 308}, Run{2, 595, 598, 599}}) {
        for (std::uint32_t i = r.first; i < r.end; ++i) ring(strands[std::size_t(r.strand)], i, 0.0, true);
        for (std::uint32_t i = r.end; i < r.fixedEnd; ++i)
            ring(strands[std::size_t(r.strand)], i, 0.8 + 0.02 * (i - r.end), false);
    }
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator gen;
    gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
    return strands;
}

// Strands whose tuft ends blend into fixed rings, finished together after their rays, keep their
// hulls' and fly-away ranges' bits on one thread and on sixteen (the value the strands gave when
// each one's phases ran in turn).
TEST(HullGenerator, TuftedStrandsFinishedTogetherKeepTheirBitsOnOneAndSixteenThreads) {
    for (int threads : {1, 16}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        const std::vector<Strand> strands = TuftedWoundStrands();
        omp_set_num_threads(saved);
        EXPECT_EQ(HashOf(strands), 0x4453a618008ccc0dull);
    }
}

// The smoothing and the separation have forms for the wide registers, which run where the
// processor has them; with them turned off the plain forms give the same hulls to the bit: the
// cases above (their hashes), a ring of 256, where the separation's ring blocks all take part, and
// rings whose values fill one register in part or end part way into their last. On one thread the
// passes along the strand run sixteen ring vertices side by side for every ring of 64 or more
// (the last group of lanes part filled for a ring of 250); on sixteen, for the ring of 256.
TEST(HullGenerator, PlainAndWideRegisterFormsGiveTheSameHulls) {
    struct Case {
        std::uint32_t N, h;
        bool world;
        std::uint64_t hash;  // 0: compared between the forms only
    };
    const Case cases[] = {
        {300, 5, false, 0x1920542f414f9581ull},  {300, 16, false, 0xad7b8fc4b48f9f56ull},
        {200, 64, false, 0xa543d1f3f73fcc8dull}, {120, 12, true, 0x8b525cffdb41b6e3ull},
        {600, 128, false, 0x22d5289a940beab4ull}, {400, 256, false, 0},
        // Rings that end part way into a register, and one of a single register's lanes.
        {200, 4, false, 0}, {200, 17, false, 0}, {150, 47, true, 0}, {150, 250, false, 0},
    };
    auto hulls = [](const Case& c, bool wide) {
        AllowWideHullKernels(wide);
        std::vector<Strand> strands = SmoothedHulls(c.N, c.h, c.world);
        AllowWideHullKernels(true);
        return strands;
    };
    const int saved = omp_get_max_threads();
    for (int threads : {1, 16})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.N << " samples, ring " << c.h << (c.world ? " world" : " local")
                                            << ", " << threads << " threads");
            omp_set_num_threads(threads);
            const std::vector<Strand> plain = hulls(c, false), wide = hulls(c, true);
            omp_set_num_threads(saved);
            ASSERT_EQ(plain.size(), wide.size());
            for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_TRUE(plain[k].hullData == wide[k].hullData) << k;
            if (c.hash != 0) {
                EXPECT_EQ(HashOf(plain), c.hash);
            }
        }
    const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("avx512dq");
    EXPECT_EQ(WideHullKernels(), have);
    AllowWideHullKernels(false);
    EXPECT_FALSE(WideHullKernels());
    AllowWideHullKernels(true);
}

}  // namespace

namespace {

using namespace orvo::trelix;

// Every smoothing pass runs, however many values a strand has: the scales of field A after the
// generator equal a float32 run in numpy of the passes and weights the strands ask for, from the
// scales the rays gave (the same strands hulled without smoothing). Ring size 256 asks for 64
// ring passes (and 10 or 19 passes along the strand, whose parameter grows more slowly in the
// second), and a strand whose parameter does not grow for the bounded 10,000 passes along it;
// both used to be cut, with a line on stderr, and now say nothing. A strand whose parameter grows
// 0.0074 times as fast asks for about twice those 10,000 passes, a finite count, and gets every one
// of them, at a ring size whose groups of four do not pair up evenly: only the endless count of a
// parameter that does not grow is bounded.
TEST(HullGenerator, EverySmoothingPassRunsAsAFloatRunOfThePassesShows) {
    const char* script = R"(
import sys, math, numpy as np
rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
N, h, m = int(rows[0][0]), int(rows[0][1]), int(rows[0][2])
params = np.array(rows[1])
A = np.array(rows[2:2 + N], dtype=np.float32)
def passes(x, base):
    if x < 1.0: return int(base), 0.25 * x
    total = base * x
    K = int(math.floor(total + 0.5))
    return K, 0.25 * (total / K)
span = (params[-1] - params[0]) * m / (2 * math.pi) / (N - 1)
K1, c1 = (10000, 0.25) if span == 0 else passes((0.01 / span) ** 2, 10.0)
K2, c2 = passes((h / 64.0) ** 2, 4.0)
c1, c2 = np.float32(c1), np.float32(c2)
k1, k2 = np.float32(1) - np.float32(2) * c1, np.float32(1) - np.float32(2) * c2
for _ in range(K1):
    prev = np.vstack([A[:1], A[:-1]]); nxt = np.vstack([A[1:], A[-1:]])
    A = np.minimum(c1 * (prev + nxt) + k1 * A, A)
for _ in range(K2):
    prev = np.roll(A, 1, axis=1); nxt = np.roll(A, -1, axis=1)
    A = np.minimum(np.maximum(c2 * (prev + nxt) + k2 * A, np.float32(0)), A)
print(K1, K2)
for r in A: print(' '.join('%.9g' % v for v in r))
)";
    struct Case {
        std::uint32_t N, h;
        double paramScale;  // 0: parameters that do not grow
        std::uint64_t K1, K2;
    };
    for (const Case& c : {Case{300, 256, 1.0, 10, 64}, Case{300, 256, 0.241, 19, 64},
                          Case{300, 16, 0.0, 10000, 4}, Case{300, 20, 0.0074, 20156, 4}}) {
        SCOPED_TRACE(testing::Message() << c.N << " samples, ring " << c.h << ", parameters scaled by " << c.paramScale);
        auto hull = [&](double smoothness) {
            std::vector<Strand> strands = WoundStrands(c.N, c.h);
            for (Strand& s : strands)
                for (std::uint32_t i = 0; i < c.N; ++i) s.params()[i] *= c.paramScale;
            std::vector<Strand*> list;
            for (Strand& s : strands) list.push_back(&s);
            HullGenerator gen;
            HullProperties props;
            props.StrandsSmoothness = smoothness;
            gen.setHullProperties(props);
            testing::internal::CaptureStderr();
            // Only the first strand is hulled, so nothing pulls its rings out of the others' after the
            // smoothing.
            EXPECT_TRUE(gen.computeHulls(list.data(), 1, list.data(), list.size(), false, nullptr, nullptr));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // Every sample of these strands is free, so each ring is the unit circle scaled by field A.
            std::vector<std::vector<double>> A(c.N, std::vector<double>(c.h));
            for (std::uint32_t i = 0; i < c.N; ++i)
                for (std::uint32_t v = 0; v < c.h; ++v)
                    A[i][v] = static_cast<float>(std::hypot(Ring(strands[0], false, i, v, 0),
                                                            Ring(strands[0], false, i, v, 1)));
            return std::make_pair(A, std::vector<double>(strands[0].params(), strands[0].params() + c.N));
        };
        const auto [raw, params] = hull(0.0);
        const auto smoothed = hull(1.0).first;
        std::string input = std::to_string(c.N) + " " + std::to_string(c.h) + " 3\n";
        char buf[32];
        for (double p : params) {
            std::snprintf(buf, sizeof buf, "%.17g ", p);
            input += buf;
        }
        input += "\n";
        for (const auto& row : raw) {
            for (double v : row) {
                std::snprintf(buf, sizeof buf, "%.9g ", v);
                input += buf;
            }
            input += "\n";
        }
        const auto rows = mavotest::pythonRows(script, {}, input);
        ASSERT_EQ(rows.size(), c.N + 1);
        EXPECT_EQ(rows[0], (std::vector<double>{double(c.K1), double(c.K2)}));
        double worst = 0.0, moved = 0.0;
        for (std::uint32_t i = 0; i < c.N; ++i) {
            ASSERT_EQ(rows[i + 1].size(), c.h);
            for (std::uint32_t v = 0; v < c.h; ++v) {
                // Nine digits name one float: the reference is read back as that float.
                const double expected = static_cast<float>(rows[i + 1][v]);
                worst = std::max(worst, std::fabs(smoothed[i][v] - expected));
                moved = std::max(moved, std::fabs(raw[i][v] - expected));
            }
        }
        EXPECT_EQ(worst, 0.0);  // the same float operations in the same order
        EXPECT_GT(moved, 1e-3);  // the smoothing had work to do
    }
}

// Smoothing no session waits for is refused before anything is cast: a typed smoothness of 1e12
// or an infinite one, or a strand whose parameter grows a millionth as fast (trillions of passes
// along it). Every strand is left as it was, the refusal gives the passes and the work, and the
// next call with an ordinary smoothness hulls the strands and clears the refusal.
TEST(HullGenerator, SmoothingPastTheWorkBoundIsRefusedAndLeavesTheStrandsAsTheyWere) {
    struct Case {
        double smoothness, paramScale;
        std::uint64_t leastPasses;
    };
    for (const Case& c : {Case{1e12, 1.0, 1000000000000u}, Case{INFINITY, 1.0, UINT64_MAX},
                          Case{1.0, 1e-6, 1000000000000u}}) {
        SCOPED_TRACE(testing::Message()
                     << "smoothness " << c.smoothness << ", parameters scaled by " << c.paramScale);
        std::vector<Strand> strands = WoundStrands(300, 16);
        for (Strand& s : strands)
            for (std::uint32_t i = 0; i < 300; ++i) s.params()[i] *= c.paramScale;
        const std::vector<Strand> before = strands;
        std::vector<Strand*> list;
        for (Strand& s : strands) list.push_back(&s);
        HullGenerator gen;
        HullProperties props;
        props.StrandsSmoothness = c.smoothness;
        gen.setHullProperties(props);
        EXPECT_FALSE(
            gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr));
        for (std::size_t k = 0; k < strands.size(); ++k)
            EXPECT_TRUE(strands[k].hullData == before[k].hullData) << k;
        EXPECT_GE(gen.refusedSmoothing().passes, c.leastPasses);
        EXPECT_GT(gen.refusedSmoothing().work, HullGenerator::kMaxSmoothingWork);
        props.StrandsSmoothness = 1.0;
        gen.setHullProperties(props);
        for (Strand& s : strands)
            for (std::uint32_t i = 0; i < 300; ++i) s.params()[i] /= c.paramScale;
        EXPECT_TRUE(
            gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr));
        EXPECT_EQ(gen.refusedSmoothing().work, 0u);
        EXPECT_EQ(gen.refusedSmoothing().passes, 0u);
        EXPECT_FALSE(strands[0].hullData == before[0].hullData) << "hulled this time";
    }
}

// The work is weighed over every strand handed over: three wound strands weigh the sum of what
// each weighs alone, and a strand whose parameters grow a millionth as fast is refused wherever it
// sits in the list, last included, with every strand left as it was.
TEST(HullGenerator, TheWorkIsWeighedOverEveryStrandTheLastIncluded) {
    std::vector<Strand> strands = WoundStrands(300, 16);
    std::vector<const Strand*> list;
    for (const Strand& s : strands) list.push_back(&s);
    HullGenerator gen;
    const SmoothingWork all = gen.weighSmoothing(list.data(), list.size(), list.size());
    std::uint64_t sum = 0, work = 0;
    for (const Strand* s : list) {
        const SmoothingWork alone = gen.weighSmoothing(&s, 1, list.size());
        ASSERT_GT(alone.smoothed, 0u);
        sum += alone.smoothed;
        work += alone.work;
    }
    ASSERT_EQ(all.smoothed, sum);
    ASSERT_EQ(all.work, work);
    for (std::size_t slow = 0; slow < strands.size(); ++slow) {
        SCOPED_TRACE(testing::Message() << "slow strand " << slow);
        std::vector<Strand> wound = WoundStrands(300, 16);
        for (std::uint32_t i = 0; i < 300; ++i) wound[slow].params()[i] *= 1e-6;
        const std::vector<Strand> before = wound;
        std::vector<Strand*> hulled;
        for (Strand& s : wound) hulled.push_back(&s);
        EXPECT_FALSE(gen.computeHulls(hulled.data(), hulled.size(), hulled.data(), hulled.size(), true, nullptr,
                                      nullptr));
        EXPECT_GT(gen.refusedSmoothing().work, HullGenerator::kMaxSmoothingWork);
        for (std::size_t k = 0; k < wound.size(); ++k) EXPECT_TRUE(wound[k].hullData == before[k].hullData) << k;
    }
}

// The section rays and the separation are weighed with the smoothing, from the neighbours'
// segments each sample's ray fan reaches: densely sampled strands with no smoothing (the rays grow
// with the square of the samples) and a ray reach of a million radii (every ray meets every
// segment) are refused before anything is cast, the refusal naming the rays; at the default reach
// the same strands sampled as usual are hulled. The figures grow with the reach as the meetings do.
TEST(HullGenerator, RaysAndSeparationPastTheWorkBoundAreRefusedBeforeAnythingIsCast) {
    struct Case {
        std::uint32_t samples;
        double reach, smoothness;
        bool hulled;
    };
    const Case cases[] = {{40000, 2.0, 0.0, false}, {5000, 1e6, 1.0, false}, {300, 2.0, 0.0, true},
                          {300, 1e6, 1.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, reach " << c.reach);
        std::vector<Strand> strands = WoundStrands(c.samples, 16);
        const std::vector<Strand> before = strands;
        std::vector<Strand*> list;
        for (Strand& s : strands) list.push_back(&s);
        HullGenerator gen;
        HullProperties props;
        props.FlyAwayLoopOffset = c.reach;
        props.StrandsSmoothness = c.smoothness;
        gen.setHullProperties(props);
        const SmoothingWork smoothing = gen.weighSmoothing(list.data(), list.size(), list.size());
        EXPECT_LE(smoothing.work, HullGenerator::kMaxSmoothingWork) << "the smoothing alone is admitted";
        // Weighed alone first: a refusal missed would cast rays for minutes.
        ASSERT_EQ(gen.weighHulls(list.data(), list.size(), list.data(), list.size()).work >
                      HullGenerator::kMaxSmoothingWork,
                  !c.hulled);
        const bool hulled =
            gen.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
        EXPECT_EQ(hulled, c.hulled);
        if (c.hulled) {
            EXPECT_EQ(gen.refusedSmoothing().work, 0u);
            EXPECT_FALSE(strands[0].hullData == before[0].hullData);
            continue;
        }
        EXPECT_GT(gen.refusedSmoothing().work, HullGenerator::kMaxSmoothingWork);
        EXPECT_GT(gen.refusedSmoothing().rays, 0u);
        EXPECT_GT(gen.refusedSmoothing().separation, 0u);
        for (std::size_t k = 0; k < strands.size(); ++k)
            EXPECT_TRUE(strands[k].hullData == before[k].hullData) << k;
    }
    // At a reach of a million radii every ray meets every segment of the others: for each of the
    // N samples of each strand, (N - 1) segments of each of the two others, (h + 1) / 2 rays each.
    std::vector<Strand> strands = WoundStrands(300, 16);
    std::vector<const Strand*> list;
    for (const Strand& s : strands) list.push_back(&s);
    std::uint64_t rays[2];
    for (int k = 0; k < 2; ++k) {
        HullGenerator gen;
        HullProperties props;
        props.FlyAwayLoopOffset = k ? 1e6 : 2.0;
        gen.setHullProperties(props);
        rays[k] = gen.weighHulls(list.data(), list.size(), list.data(), list.size()).rays;
    }
    EXPECT_EQ(rays[1], 3u * 300u * 2u * 299u * 8u);
    EXPECT_LT(rays[0] * 5, rays[1]);
}

// The weighing counts its meetings on the team: the figures, admitted or refused, are the same at
// one thread and at several, and a refusal stops where a walk on one thread stops, at most one
// neighbour segment's work past the bound (the count that passed it is cut at the bound). A
// sixty-fourth of the edit's bound keeps the refused walks short; the stop is the same for any.
TEST(HullGenerator, TheRaysWeighingIsTheSameAtEveryTeamSizeAndARefusalStopsAtTheBound) {
    struct Case {
        std::uint32_t samples;
        double reach, smoothness;
        bool refused;
    };
    const Case cases[] = {{12000, 2.0, 0.0, true}, {1500, 1e6, 1.0, true}, {300, 2.0, 0.0, false},
                          {400, 1e6, 1.0, false}};
    const std::uint64_t bound = HullGenerator::kMaxSmoothingWork / 64;
    const int saved = omp_get_max_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, reach " << c.reach);
        std::vector<Strand> strands = WoundStrands(c.samples, 16);
        std::vector<const Strand*> list;
        for (const Strand& s : strands) list.push_back(&s);
        HullProperties props;
        props.FlyAwayLoopOffset = c.reach;
        props.StrandsSmoothness = c.smoothness;
        std::vector<SmoothingWork> weighed;
        for (int threads : {1, 3, 8}) {
            omp_set_num_threads(threads);
            HullGenerator gen;
            gen.setHullProperties(props);
            weighed.push_back(gen.weighHulls(list.data(), list.size(), list.data(), list.size(), bound));
        }
        omp_set_num_threads(saved);
        for (std::size_t k = 1; k < weighed.size(); ++k) {
            EXPECT_EQ(weighed[k].work, weighed[0].work) << k;
            EXPECT_EQ(weighed[k].rays, weighed[0].rays) << k;
            EXPECT_EQ(weighed[k].separation, weighed[0].separation) << k;
            EXPECT_EQ(weighed[k].smoothed, weighed[0].smoothed) << k;
        }
        const std::uint64_t perSegment =
            8 * HullGenerator::kLocalRaySegmentPicoseconds + 16 * HullGenerator::kSeparationTestPicoseconds;
        EXPECT_EQ(weighed[0].work > bound, c.refused) << weighed[0].work;
        EXPECT_LE(weighed[0].work, bound + perSegment);
        EXPECT_GT(weighed[0].separation, 0u);
        // The work is its parts at their costs: the smoothed values, the ray fans' segments met and
        // the separation's tests of ring vertices against them, each counted once.
        EXPECT_EQ(weighed[0].work, weighed[0].smoothed * HullGenerator::kSmoothedValuePicoseconds +
                                       weighed[0].rays * HullGenerator::kLocalRaySegmentPicoseconds +
                                       weighed[0].separation * HullGenerator::kSeparationTestPicoseconds);
    }
}

}  // namespace

namespace {

using namespace orvo::trelix;

// The deepest any local hull vertex of one strand lies inside another strand's hull between its
// samples, as a fraction of the vertex's own radius: each vertex is drawn back towards its sample's
// centre until no other hull section holds it.
double DeepestSectionOverlap(const std::vector<Strand>& strands) {
    double worst = 0.0;
    auto held = [&](std::size_t self, const double p[3]) {
        for (std::size_t o = 0; o < strands.size(); ++o) {
            if (o == self) continue;
            for (std::uint32_t j = 0; j + 1 < strands[o].numSamples; ++j)
                if (PointInsideLocalHullSection(strands[o], j, 1e30, p)) return true;
        }
        return false;
    };
    for (std::size_t a = 0; a < strands.size(); ++a) {
        const Strand& s = strands[a];
        // Away from the ends, whose rings stay whole.
        for (std::uint32_t i = 2; i + 2 < s.numSamples; ++i)
            for (std::uint32_t v = 0; v < s.numHullVertices; ++v) {
                const double* P = s.positions() + 3 * i;
                const double* Nm = s.normals() + 3 * i;
                const double* B = s.binormals() + 3 * i;
                const double u = Ring(s, false, i, v, 0), w = Ring(s, false, i, v, 1);
                auto at = [&](double t, double q[3]) {
                    for (int c = 0; c < 3; ++c) q[c] = P[c] + t * (u * Nm[c] + w * B[c]);
                };
                double q[3];
                at(1.0, q);
                if (!held(a, q)) continue;
                double lo = 0.0, hi = 1.0;  // held at hi; lo taken as free
                for (int step = 0; step < 30; ++step) {
                    const double mid = 0.5 * (lo + hi);
                    at(mid, q);
                    (held(a, q) ? hi : lo) = mid;
                }
                worst = std::max(worst, 1.0 - lo);
            }
    }
    return worst;
}

// Between two samples a neighbour's blended hull can reach past a vertex the rays stopped in its
// own section plane: without the separation the wound strands' hulls overlap (by about 3% of a
// radius here), with it (the default) not at all.
TEST(HullGenerator, WoundHullsOverlapBetweenTheirSamplesWithoutTheSeparationAndNotWithIt) {
    double deepest[2] = {0.0, 0.0};
    for (const bool separate : {false, true}) {
        std::vector<Strand> strands = WoundStrands(60, 16);
        std::vector<Strand*> list;
        for (Strand& s : strands) list.push_back(&s);
        HullGenerator gen;
        gen.setLocalSeparation(separate);
        gen.computeHulls(list.data(), list.size(), list.data(), list.size(), false, nullptr, nullptr);
        deepest[separate] = DeepestSectionOverlap(strands);
    }
    std::printf("deepest overlap between samples: %.3g radii without the separation, %.3g with it\n",
                deepest[0], deepest[1]);
    EXPECT_GT(deepest[0], 0.01);
    EXPECT_EQ(deepest[1], 0.0);
}

}  // namespace

// The power loops: per site a ring of points along its cell boundary, found by rays from the site
// in its tangent frame, first spread over the corner polygon, then respread by the first pass's
// lengths.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/Mesh.h"
#include "core/RestrictedPowerDiagram.h"
#include "core/SegmentDistribution.h"
#include "core/VectorOps.h"

namespace orvo::trelix::rpddetail {

namespace {

using vec::cross3;
using vec::dot3;
using vec::normalize3;

// Starting reach of a ray that nothing has clipped yet: the first crossing in front of the site is
// nearer and replaces it.
constexpr double kFar = std::numeric_limits<double>::max();
// Written for points that no triangle has been found for; as the largest 64-bit value it lies
// above every triangle index.
constexpr std::uint64_t kNoTriangle = ~std::uint64_t(0);
constexpr double kTwoPi = 6.283185307179586;

// A ray from a site in its tangent plane. `direction` and `side` are perpendicular unit vectors,
// `side` being the frame normal crossed with `direction`, so the sign of a dot product with `side`
// tells on which side of the ray a point lies. `distance` is the nearest crossing so far, measured
// along `direction`.
struct Ray {
    double direction[3];
    double side[3];
    double distance;
};

// Orthonormal tangent frame of a site. It is built in pass 0 and read again in pass 1, so both
// passes measure in the same plane.
struct SiteFrame {
    double X[3], Y[3], n[3];
};

}  // namespace

// Sorts each site's corners by angle, shares the loop points among the edges of that corner
// polygon, and shoots one ray per point. Each pass sets up all rays first and then clips them,
// moving a point to the nearest crossing on its ray. Pass 1 measures the clipped loop of pass 0
// and spaces the points evenly along it. Needs the corners, segments and site masks of
// ComputeCentroids' last iteration, and positions and triangles for all n sites.
void ComputePowerLoops(RPDBuilder& b, const Mesh& mesh, std::size_t n) {
    const std::size_t T = mesh.numTriangles();
    // Words of one triangle's site bit mask, rounded up: 32 sites take one word, 33 take two.
    const std::size_t words = (n + 31) / 32;
    // Corner lists: the boundary vertices naming each site, as a counting-sort table.
    std::vector<std::uint64_t> cornerStart(n + 1, 0);
    auto forEachSite = [](const BoundaryVertex& v, auto&& f) {
        f(BoundarySiteA(v.code));
        f(BoundarySiteB(v.code));
        // With the flag set the third index is a mesh edge, so reading it as a site would file the
        // corner under an unrelated cell.
        if (!(v.code & kBoundaryOnEdge)) f(BoundaryThird(v.code));
    };
    for (const BoundaryVertex& v : b.boundaryVertices)
        forEachSite(v, [&](std::uint32_t s) {
            // Counting one slot higher lets the running sum below turn counts into starts: counts
            // 3, 0, 2 give 0, 3, 3, 5. Site s then owns the range from cornerStart[s] up to
            // cornerStart[s + 1].
            if (s < n) ++cornerStart[s + 1];
        });
    for (std::size_t s = 0; s < n; ++s) cornerStart[s + 1] += cornerStart[s];
    std::vector<std::uint64_t> corners(cornerStart[n]);
    {
        // A moving write position per site, copied so that cornerStart keeps the range starts both
        // passes rely on.
        std::vector<std::uint64_t> fill(cornerStart.begin(), cornerStart.end() - 1);
        for (std::size_t i = 0; i < b.boundaryVertices.size(); ++i)
            forEachSite(b.boundaryVertices[i], [&](std::uint32_t s) {
                if (s < n) corners[fill[s]++] = i;
            });
    }
    // Parallel to `corners`: the number of points pass 0 gave the polygon edge that ends at that
    // corner. Pass 1 needs it to find each edge's points again.
    std::vector<std::uint32_t> edgeCounts(corners.size(), 0);

    if (b.loopCounts.empty()) b.loopCounts.assign(n, 16);
    std::vector<std::uint64_t> loopStart(n + 1, 0);
    // Loop points, loop triangles and rays share this indexing, site s holding loopStart[s] up to
    // loopStart[s + 1]. A site with count 0 has an empty range.
    for (std::size_t s = 0; s < n; ++s) loopStart[s + 1] = loopStart[s] + b.loopCounts[s];
    const std::size_t total = loopStart[n];
    b.loopPoints.resize(total);
    b.loopTriangles.resize(total);
    std::vector<Ray> rays(total);
    std::vector<SiteFrame> frames(n);
    std::vector<std::pair<std::uint64_t, double>> lengths;
    std::vector<Vec3dWrapper> points;
    std::vector<std::uint64_t> pointTriangles;
    std::vector<char> isCorner;

    // Resets ray i together with its point and triangle. The point p stays as the result if no
    // crossing is found nearer than `distance`.
    auto setRay = [&](std::size_t i, const double dir[3], const double side[3], const double* p,
                      double distance, std::uint64_t tri) {
        std::memcpy(rays[i].direction, dir, sizeof rays[i].direction);
        std::memcpy(rays[i].side, side, sizeof rays[i].side);
        rays[i].distance = distance;
        std::memcpy(b.loopPoints[i].v, p, sizeof(double) * 3);
        b.loopTriangles[i] = tri;
    };

    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t s = 0; s < n; ++s) {
            const std::size_t N = b.loopCounts[s], o = loopStart[s];
            if (N == 0) continue;
            const double* c = b.currentPositions[s].v;
            SiteFrame& F = frames[s];
            std::uint64_t* cs = corners.data() + cornerStart[s];
            std::uint32_t* counts = edgeCounts.data() + cornerStart[s];
            const std::size_t M = cornerStart[s + 1] - cornerStart[s];
            // Reads the frame F, so in pass 0 it may only be called once F has been filled in.
            auto cornerAngle = [&](std::uint64_t idx) {
                const double* p = b.boundaryVertices[idx].position;
                const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                return std::atan2(dot3(F.Y, d), dot3(F.X, d));
            };
            if (pass == 0) {
                const std::size_t t = b.currentTriangles[s];
                const double* C[3];
                for (int k = 0; k < 3; ++k) C[k] = &mesh.vertices[3 * std::size_t(mesh.triangles[3 * t + k])];
                double e2[3], xe[3];
                for (int k = 0; k < 3; ++k) {
                    // X follows the triangle's first edge, Y is the in-plane perpendicular on the
                    // third corner's side, and n is their cross product. Corners (0,0,0), (2,0,0),
                    // (1,3,0) give X = (1,0,0), Y = (0,1,0), n = (0,0,1).
                    F.X[k] = C[1][k] - C[0][k];
                    e2[k] = C[2][k] - C[0][k];
                }
                normalize3(F.X);
                cross3(xe, F.X, e2);
                cross3(F.Y, xe, F.X);
                normalize3(F.Y);
                cross3(F.n, F.X, F.Y);
                if (M > 0) {
                    // Angles are compared as floats, and equal ones fall back to the corner index,
                    // which keeps the order deterministic. The sorted order is written back into
                    // the shared table, so pass 1 walks the same polygon without sorting again.
                    std::vector<std::pair<float, std::uint64_t>> keyed(M);
                    for (std::size_t j = 0; j < M; ++j)
                        keyed[j] = {static_cast<float>(cornerAngle(cs[j])), cs[j]};
                    std::sort(keyed.begin(), keyed.end());
                    for (std::size_t j = 0; j < M; ++j) cs[j] = keyed[j].second;
                }
                // Fewer than two corners give no polygon to follow, so the rays fan out evenly,
                // 22.5 degrees apart for 16 points. Each point starts at the site itself and stays
                // there unless clipping finds a crossing.
                if (M < 2) {
                    for (std::size_t k = 0; k < N; ++k) {
                        const double a = kTwoPi * static_cast<double>(k) / static_cast<double>(N);
                        double dir[3], side[3];
                        for (int q = 0; q < 3; ++q) dir[q] = F.X[q] * std::cos(a) + F.Y[q] * std::sin(a);
                        cross3(side, F.n, dir);
                        setRay(o + k, dir, side, c, kFar, kNoTriangle);
                    }
                    continue;
                }
                lengths.resize(M);
                for (std::size_t j = 0; j < M; ++j) {
                    const double* p = b.boundaryVertices[cs[j]].position;
                    // Edge j runs from corner j - 1 to corner j, and edge 0 closes the ring from
                    // the last corner.
                    const double* q = b.boundaryVertices[cs[(j + M - 1) % M]].position;
                    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
                    lengths[j] = {j, std::sqrt(dot3(d, d))};
                }
                // The first member goes in as the edge index and is read back as that edge's point
                // count. The counts have to add up to N, because the rays are written one after
                // the other into this site's range.
                DistributeSegmentsAmongEdges(lengths, N);
                // Cylindrical coordinates about the site: radius and angle in the tangent plane,
                // height along the normal.
                auto polar = [&](std::uint64_t idx, double& r, double& th, double& h) {
                    const double* p = b.boundaryVertices[idx].position;
                    const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                    const double x = dot3(F.X, d), y = dot3(F.Y, d);
                    r = std::sqrt(x * x + y * y);
                    th = std::atan2(y, x);
                    h = dot3(F.n, d);
                };
                double r0, th0, h0;
                polar(cs[M - 1], r0, th0, h0);
                std::size_t at = o;
                for (std::size_t j = 0; j < M; ++j) {
                    const std::uint64_t nj = lengths[j].first;
                    counts[j] = static_cast<std::uint32_t>(nj);
                    double r1, th1, h1;
                    // atan2 jumps from pi to -pi, so the angle is then raised by full turns until
                    // it is not below the previous corner's. From 3.0 to -3.0 becomes 3.0 to about
                    // 3.28, a short step onward instead of a sweep back around the site.
                    polar(cs[j], r1, th1, h1);
                    while (th1 < th0) th1 += kTwoPi;
                    // Only the inner points are made here, the corner itself being the edge's last
                    // one: a count of 4 gives fractions 1/4, 1/2 and 3/4, then the corner. A count
                    // of 0 gives neither inner points nor the corner.
                    for (std::uint64_t q = 1; q < nj; ++q) {
                        const double f = static_cast<double>(q) / static_cast<double>(nj);
                        const double th = th0 + (th1 - th0) * f, r = r0 + (r1 - r0) * f,
                                     h = h0 + (h1 - h0) * f;
                        double dir[3], side[3], p[3];
                        for (int k = 0; k < 3; ++k) {
                            dir[k] = F.X[k] * std::cos(th) + F.Y[k] * std::sin(th);
                            p[k] = c[k] + dir[k] * r + F.n[k] * h;
                        }
                        cross3(side, F.n, dir);
                        setRay(at++, dir, side, p, kFar, kNoTriangle);
                    }
                    if (nj >= 1) {
                        const double* p = b.boundaryVertices[cs[j]].position;
                        double dir[3], side[3];
                        for (int k = 0; k < 3; ++k) dir[k] = F.X[k] * std::cos(th1) + F.Y[k] * std::sin(th1);
                        cross3(side, F.n, dir);
                        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                        // A corner already lies on the cell boundary, so its ray starts at the
                        // corner's own distance. Only a nearer crossing can move the point or
                        // change its triangle.
                        setRay(at++, dir, side, p, dot3(dir, d), b.boundaryVertexTriangles[cs[j]]);
                    }
                    r0 = r1;
                    th0 = th1;
                    h0 = h1;
                }
                continue;
            }
            // Pass 1: respread the points by the lengths the first pass found along each edge.
            if (M < 2) continue;
            // Sites with fewer than two corners were passed over above and keep their rays;
            // clipping them again finds nothing nearer.
            lengths.resize(M);
            std::size_t start = o;
            for (std::size_t j = 0; j < M; ++j) {
                // The point before an edge's first one, wrapped within the loop: with N = 16 and
                // `start` at the loop's beginning it is point 15.
                const double* prev = b.loopPoints[o + (start - o + N - 1) % N].v;
                double L = 0;
                for (std::size_t q = 0; q < counts[j]; ++q) {
                    const double* p = b.loopPoints[start + q].v;
                    const double d[3] = {p[0] - prev[0], p[1] - prev[1], p[2] - prev[2]};
                    L += std::sqrt(dot3(d, d));
                    prev = p;
                }
                lengths[j] = {j, L};
                start += counts[j];
            }
            DistributeSegmentsAmongEdges(lengths, N);
            // The new points are gathered apart because `poly` points into b.loopPoints, which
            // setRay overwrites only once all edges have been read.
            points.clear();
            pointTriangles.clear();
            isCorner.clear();
            start = o;
            std::vector<const double*> poly;
            for (std::size_t j = 0; j < M; ++j) {
                const std::uint64_t nNew = lengths[j].first;
                poly.clear();
                poly.push_back(b.loopPoints[o + (start - o + N - 1) % N].v);
                std::uint64_t endTriangle;
                if (counts[j] > 0) {
                    for (std::size_t q = 0; q < counts[j]; ++q) poly.push_back(b.loopPoints[start + q].v);
                    endTriangle = b.loopTriangles[start + counts[j] - 1];
                } else {
                    // An edge the first pass gave no point: run from the previous point to its
                    // corner, which ends it as the first pass's corner rays end theirs.
                    poly.push_back(b.boundaryVertices[cs[j]].position);
                    endTriangle = b.boundaryVertexTriangles[cs[j]];
                }
                // Has to come before the skip below, otherwise the following edges would read the
                // wrong points of the first pass.
                start += counts[j];
                if (nNew == 0) continue;
                double L = 0;
                for (std::size_t q = 1; q < poly.size(); ++q) {
                    const double d[3] = {poly[q][0] - poly[q - 1][0], poly[q][1] - poly[q - 1][1],
                                         poly[q][2] - poly[q - 1][2]};
                    L += std::sqrt(dot3(d, d));
                }
                // `seg` and `segStart` carry over from one target to the next, which works because
                // the targets only grow. With segments of length 1 and 3 and two points wanted,
                // the target is 2: the first segment is passed, and f = (2 - 1) / 3 in the second.
                std::size_t seg = 1;
                double segStart = 0;
                for (std::uint64_t q = 1; q < nNew; ++q) {
                    const double target = static_cast<double>(q) * L / static_cast<double>(nNew);
                    double segLen = 0;
                    for (; seg < poly.size(); ++seg) {
                        const double d[3] = {poly[seg][0] - poly[seg - 1][0], poly[seg][1] - poly[seg - 1][1],
                                             poly[seg][2] - poly[seg - 1][2]};
                        segLen = std::sqrt(dot3(d, d));
                        // Stopping at the last segment keeps `seg` a valid index when rounding
                        // leaves the summed lengths just short of the target.
                        if (segStart + segLen >= target || seg + 1 == poly.size()) break;
                        segStart += segLen;
                    }
                    const double f =
                        segLen > 0 ? std::min(1.0, std::max(0.0, (target - segStart) / segLen)) : 0.0;
                    Vec3dWrapper p;
                    for (int k = 0; k < 3; ++k)
                        p.v[k] = poly[seg - 1][k] + (poly[seg][k] - poly[seg - 1][k]) * f;
                    points.push_back(p);
                    pointTriangles.push_back(kNoTriangle);
                    isCorner.push_back(0);
                }
                // The polyline's end is taken exactly, with its triangle, so the edge's corner
                // point is kept while the others are respread.
                points.push_back({{poly.back()[0], poly.back()[1], poly.back()[2]}});
                pointTriangles.push_back(endTriangle);
                isCorner.push_back(1);
            }
            for (std::size_t q = 0; q < N; ++q) {
                const double* p = points[q].v;
                const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                double side[3], dir[3];
                cross3(side, F.n, d);
                // A point straight above or below the site along n has no tangent direction, so
                // the ray falls back to X. Otherwise `dir` comes out as the normalized tangent
                // part of d.
                if (!(dot3(side, side) > 0)) cross3(side, F.n, F.X);
                normalize3(side);
                cross3(dir, side, F.n);
                setRay(o + q, dir, side, p, isCorner[q] ? dot3(dir, d) : kFar,
                       isCorner[q] ? pointTriangles[q] : kNoTriangle);
            }
        }

        // Clip every ray at the nearest crossing of the mesh border and of its site's cells.
        auto clipSite = [&](std::size_t s, const double* P, const double* Q, std::uint64_t tri) {
            // Tests segment PQ against all rays of site s, working relative to the site.
            const double* c = b.currentPositions[s].v;
            const double dP[3] = {P[0] - c[0], P[1] - c[1], P[2] - c[2]};
            const double PQ[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
            for (std::size_t i = loopStart[s]; i < loopStart[s + 1]; ++i) {
                Ray& r = rays[i];
                // Signed distances of P and Q from the plane spanned by the ray and the site's
                // normal. Equal signs mean no crossing; 1 and -3 put it a quarter of the way from
                // P to Q.
                const double sP = dot3(r.side, dP);
                const double sQ = sP + dot3(r.side, PQ);
                if (!(sP * sQ <= 0)) continue;
                const double f = sP / (sP - sQ);
                const double x[3] = {dP[0] + PQ[0] * f, dP[1] + PQ[1] * f, dP[2] + PQ[2] * f};
                const double delta = dot3(r.direction, x);
                // Drops crossings behind the site and those beyond the nearest so far. A segment
                // lying in the plane makes f 0/0, and the resulting NaN fails the test as well.
                if (delta > 0 && delta < r.distance) {
                    r.distance = delta;
                    for (int k = 0; k < 3; ++k) b.loopPoints[i].v[k] = c[k] + x[k];
                    b.loopTriangles[i] = tri;
                }
            }
        };
        for (std::size_t t = 0; t < T; ++t) {
            // A set top bit in the first edge entry excludes the triangle, and is tested before
            // the entries are used to index mesh.edges.
            if (mesh.triangleEdges[3 * t] & 0x80000000u) continue;
            const std::uint32_t* row = b.triangleSiteMasks.data() + t * words;
            for (int k = 0; k < 3; ++k) {
                // An edge value of 0 marks the mesh border, which limits every cell touching the
                // triangle. The mask names those cells: site 37 is bit 5 of word 1.
                if (mesh.edges[mesh.triangleEdges[3 * t + k]] != 0) continue;
                const double* P = &mesh.vertices[3 * std::size_t(mesh.triangles[3 * t + k])];
                const double* Q = &mesh.vertices[3 * std::size_t(mesh.triangles[3 * t + (k + 1) % 3])];
                for (std::size_t w = 0; w < words; ++w)
                    for (std::uint32_t bits = row[w]; bits; bits &= bits - 1)
                        clipSite(32 * w + static_cast<std::size_t>(__builtin_ctz(bits)), P, Q, t);
            }
        }
        // Segments are grouped by triangle, r being the triangle index handed on as the crossing's
        // triangle. Fewer than two offsets mean there are none.
        for (std::size_t r = 0; r + 1 < b.segmentOffsets.size(); ++r) {
            // Points come in pairs forming one segment, and the two site entries at the same
            // positions name the cells it separates, so it clips the rays of both.
            for (std::size_t q = b.segmentOffsets[r]; q < b.segmentOffsets[r + 1]; q += 2) {
                const double* P = b.segmentPoints[q].v;
                const double* Q = b.segmentPoints[q + 1].v;
                clipSite(b.segmentSites[q], P, Q, r);
                clipSite(b.segmentSites[q + 1], P, Q, r);
            }
        }
    }
}

}  // namespace orvo::trelix::rpddetail

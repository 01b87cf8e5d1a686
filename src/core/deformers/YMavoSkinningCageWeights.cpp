// The cage controller's five influences per strand vertex: projection triangles fill the space
// between a cage and its skeleton, and each vertex binds to the one it lies in.

#include <orvo/Yvec2.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "YMavoBVH.h"
#include "YMavoMsg.h"
#include "YMavoSkinningCageCtrl.h"
#include "detail/YMavoSkinningWords.h"

namespace YMavoSkinning {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Indexed by distinctEdges | adjacentPairs << 2.
const std::int32_t s_conf[16] = {0, 0, 0, 0, 0, 0, 4, 6, 0, 0, 0, 3, 0, 1, 2, 5};

// A volume swept from inner, three points on one skeleton edge, to outer, a piece of a cage
// triangle. At parameter 0 the moving triangle lies on the skeleton, at 1 on the cage. The inner
// points must be collinear, as the calls of add below keep them, because EvaluateProjTriangle
// counts on it. cornerUVs place the outer corners within the whole cage triangle, of which a piece
// may cover only a part.
struct ProjTriangle {
    Yvec3<float> inner[3];
    Yvec3<float> outer[3];
    Yvec2<float> cornerUVs[3];
};

// A point of the cage triangle with its barycentric coordinates (weights of the 2nd and 3rd vertex).
struct CagePoint {
    Yvec3<float> p;
    Yvec2<float> uv;
};

CagePoint Split(const CagePoint& x, const CagePoint& y, float f) {
    return CagePoint{x.p + (y.p - x.p) * f, x.uv + (y.uv - x.uv) * f};
}

// With non-negative lengths, a zero denominator means that both parts are zero; the cut then stays
// at the first corner instead of becoming NaN.
float Fraction(float num, float den) {
    return den > 0.0f ? num / den : 0.0f;
}

// One corner of a cage triangle with its skeleton edge, oriented as the configuration needs.
struct Corner {
    std::uint32_t edge;
    std::uint32_t s0, s1;
    float t;
    Yvec3<float> q;  // its projection point
    CagePoint v;
    // Describes the same point from the other end: t = 0.3 becomes 0.7 with the nodes swapped. q
    // does not move and so is not touched. Corners on one edge must be flipped together to keep
    // their parameters comparable.
    void flip() {
        std::swap(s0, s1);
        t = 1.0f - t;
    }
};

bool SharesNode(const Corner& a, const Corner& b) {
    return a.s0 == b.s0 || a.s0 == b.s1 || a.s1 == b.s0 || a.s1 == b.s1;
}

std::uint32_t CommonNode(const Corner& a, const Corner& b) {
    return (a.s0 == b.s0 || a.s0 == b.s1) ? a.s0 : a.s1;
}

class SkelProjBVH {
public:
    std::vector<ProjTriangle> projTris;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> projSources;  // skeleton edge, cage triangle
    YMavoBVH::BVH bvh;

    void add(const Yvec3<float> (&inner)[3], const CagePoint (&outer)[3], std::uint32_t edge,
             std::uint32_t tri) {
        ProjTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.inner[k] = inner[k];
            t.outer[k] = outer[k].p;
            t.cornerUVs[k] = outer[k].uv;
        }
        projTris.push_back(t);
        projSources.emplace_back(edge, tri);
    }

    void build() {
        std::vector<float> boxes(6 * projTris.size());
        for (std::size_t i = 0; i < projTris.size(); ++i) {
            // Points of the sweep are blends of an inner and an outer point, so a box around the
            // six corners holds the whole volume. The lower corner is stored first, then the
            // upper, as boxDistance2 reads them.
            Yvec3<float> lo = projTris[i].inner[0], hi = lo;
            for (int k = 0; k < 3; ++k) {
                lo = y_min(y_min(lo, projTris[i].inner[k]), projTris[i].outer[k]);
                hi = y_max(y_max(hi, projTris[i].inner[k]), projTris[i].outer[k]);
            }
            std::copy_n(lo.data(), 3, &boxes[6 * i]);
            std::copy_n(hi.data(), 3, &boxes[6 * i + 3]);
        }
        // A refused build (coordinates that are not finite) leaves an empty tree: nothing is found.
        if (!projTris.empty()) YMavoBVH::BuildFromBBoxes(bvh, boxes.data(), projTris.size(), 4);
    }

    unsigned findNearest(std::uint32_t& tri, Yvec2<float>& uv, float& height,
                         const Yvec3<float>& point) const;

private:
    double boxDistance2(std::uint32_t node, const Yvec3<float>& p) const {
        const float* b = &bvh.bboxes[6 * std::size_t(node)];
        double d = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double c = std::min(std::max(double(p[a]), double(b[a])), double(b[a + 3]));
            d += (p[a] - c) * (p[a] - c);
        }
        return d;
    }
};

using V3 = Yvec3<double>;

V3 D(const Yvec3<float>& v) {
    return V3(v.x, v.y, v.z);
}

// Scores one projection triangle for the point; false when it gives no candidate.
bool EvaluateProjTriangle(const ProjTriangle& pt, const Yvec3<float>& point, float& best,
                          Yvec2<float>& bestUV, float& bestRoot) {
    // Looks for the parameter t at which the plane of the moving triangle passes through the
    // point. The plane's normal is the cross product of two edges that are each linear in t, which
    // would make the equation cubic. As the inner points are collinear, e1 x e2 vanishes, one
    // factor t drops out, and A t^2 + B t + C = 0 is left.
    const V3 e1 = D(pt.inner[1]) - D(pt.inner[0]), e2 = D(pt.inner[2]) - D(pt.inner[0]);
    const V3 f1 = D(pt.outer[1]) - D(pt.outer[0]), f2 = D(pt.outer[2]) - D(pt.outer[0]);
    const V3 g1 = f1 - e1, g2 = f2 - e2, h = D(pt.inner[0]) - D(pt.outer[0]), z0 = D(point) - D(pt.inner[0]);
    const V3 n = y_cross(g1, g2), m = y_cross(f1, f2) - n;
    const double A = y_dot(h, n), B = y_dot(h, m) + y_dot(z0, n), C = y_dot(z0, m);
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0) return false;
    const double s = std::sqrt(disc);
    // Choosing k by the sign of B adds two values of equal sign, which avoids cancellation; one
    // root is then 2C / k and the other k / 2A. A = 1, B = -3, C = 2 gives s = 1, k = 4 and the
    // roots 1 and 2.
    const double k = B >= 0.0 ? -(B + s) : s - B;
    double roots[2] = {2.0 * C / k, k / (2.0 * A)};
    // 0 / 0 gives no root at all; an infinite one is kept and clamped like any other.
    int numRoots = 0;
    for (double r : roots)
        if (!std::isnan(r)) roots[numRoots++] = r;
    if (numRoots == 0) return false;
    double candidates[2];
    int numCandidates = 0;
    if (numRoots == 1) {
        candidates[numCandidates++] = roots[0];
    } else {
        const double lo = std::min(roots[0], roots[1]), hi = std::max(roots[0], roots[1]);
        if (lo >= 1.0) {
            candidates[numCandidates++] = lo;
        } else if (hi <= 0.0) {
            candidates[numCandidates++] = hi;
        } else {
            candidates[numCandidates++] = lo;
            candidates[numCandidates++] = hi;
        }
    }
    bool found = false;
    for (int c = 0; c < numCandidates; ++c) {
        const double r = candidates[c];
        const double t = std::min(std::max(r, 0.0), 1.0);
        const V3 E1 = e1 + g1 * t, E2 = e2 + g2 * t, Z = z0 + h * t;
        const double aa = y_dot(E1, E1), ab = y_dot(E1, E2), bb = y_dot(E2, E2);
        const double det = aa * bb - ab * ab;
        // A swept triangle without area has no barycentric coordinates.
        if (!(det > 0.0)) continue;
        const double p1 = y_dot(Z, E1), p2 = y_dot(Z, E2);
        double x = bb * p1 - ab * p2, y = aa * p2 - ab * p1;
        double score;
        if (x >= 0.0 && y >= 0.0 && x + y <= det) {
            x /= det;
            y /= det;
            // A point within the volume scores zero or less, by its smallest barycentric
            // coordinate: x = 0.3 and y = 0.2 leave 0.5 and score -0.2. Otherwise the score is a
            // squared distance and not negative, so a volume that holds the point beats a near
            // miss, and of two that hold it the one where it lies deeper wins.
            if (r >= 0.0 && r <= 1.0)
                score = -std::min(std::min(x, y), 1.0 - x - y);
            else
                score = (Z - E1 * x - E2 * y).length2();
        } else {
            score = DBL_MAX;
            double xs = 0.0, ys = 0.0;
            if (x < 0.0) {
                ys = p2 <= 0.0 ? 0.0 : std::min(std::max(p2 / bb, 0.0), 1.0);
                score = (Z - E2 * ys).length2();
            }
            if (y < 0.0) {
                xs = std::min(std::max(p1 / aa, 0.0), 1.0);
                score = std::min(score, (Z - E1 * xs).length2());
            }
            if (x + y > det) {
                // Closest point on the side from corner 1 to corner 2: u is the dot product of Z -
                // E1 and E2 - E1, and v is the squared length of that side, so u / v is the
                // position along it, limited to the two ends.
                const double u = aa - p1 + p2 - ab;
                if (u <= 0.0) {
                    xs = 1.0;
                    ys = 0.0;
                } else {
                    const double v = aa - 2.0 * ab + bb;
                    if (u >= v) {
                        xs = 0.0;
                        ys = 1.0;
                    } else {
                        ys = u / v;
                        xs = 1.0 - ys;
                    }
                }
                score = std::min(score, (Z - E1 - (E2 - E1) * ys).length2());
            }
            x = xs;
            y = ys;
        }
        if (score < best) {
            best = static_cast<float>(score);
            bestUV = Yvec2<float>(static_cast<float>(x), static_cast<float>(y));
            bestRoot = static_cast<float>(r);
            found = true;
        }
    }
    return found;
}

// Walks the tree from node 0 with an explicit stack and returns how many volumes it scored. tri
// stays kNone when the tree is empty or no volume gives a candidate, and the caller must test for
// that before it uses uv or height. height is the root as found, not limited to [0, 1].
unsigned SkelProjBVH::findNearest(std::uint32_t& tri, Yvec2<float>& uv, float& height,
                                  const Yvec3<float>& point) const {
    tri = kNone;
    uv = Yvec2<float>(0.0f, 0.0f);
    height = 0.0f;
    if (bvh.empty()) return 0;
    // Every interior node splits a lower code bit than its parent: the pending nodes stay few.
    std::uint32_t stack[YMavoBVH::detail::SearchStackSize * 2];
    const int capacity = YMavoBVH::detail::SearchStackSize * 2;
    int top = 0;
    stack[top++] = 0;
    double bound = 3.4028235e38;
    float overall = 3.4028235e38f;
    unsigned evaluated = 0;
    while (top > 0) {
        const YMavoBVH::Node& node = bvh.nodes[stack[--top]];
        if (node.isLeaf()) {
            for (std::uint32_t pos = node.begin(); pos < node.end(); ++pos) {
                const std::uint32_t t = static_cast<std::uint32_t>(bvh.indices[pos]);
                float best = 3.4028235e38f, root = 0.0f;
                Yvec2<float> coords(0.0f, 0.0f);
                ++evaluated;
                // The result can be ignored: without a candidate, best keeps its start value,
                // which is not below overall, so the volume is not chosen.
                EvaluateProjTriangle(projTris[t], point, best, coords, root);
                if (best < overall) {
                    overall = best;
                    tri = t;
                    uv = coords;
                    height = root;
                }
                // Negative scores count as distance 0. Once a volume holds the point, bound is 0
                // and no further node is pushed, since box distances are not below 0; nodes
                // already on the stack are still looked at.
                bound = std::min(bound, double(std::max(best, 0.0f)));
            }
            continue;
        }
        const double dl = boxDistance2(node.left(), point), dr = boxDistance2(node.right(), point);
        const bool rightNearer = dr <= dl;
        const std::uint32_t nearer = rightNearer ? node.right() : node.left();
        const std::uint32_t farther = rightNearer ? node.left() : node.right();
        // The farther child goes on the stack first, so that the nearer one is popped first and
        // can lower bound early.
        if ((rightNearer ? dl : dr) < bound && top < capacity) stack[top++] = farther;
        if ((rightNearer ? dr : dl) < bound && top < capacity) stack[top++] = nearer;
    }
    return evaluated;
}

// Builds the projection triangles of one cage triangle; returns its configuration.
int AddProjectionTriangles(SkelProjBVH& tree, const CageController::CageData& cage, std::uint32_t triIndex) {
    // Cuts the cage triangle where it passes from one skeleton edge to the next, so that each
    // piece sweeps towards a single edge. A cut divides a side of the triangle in proportion to
    // the path along the skeleton between the two projections.
    const std::uint32_t* tri = &cage.triangles[3 * std::size_t(triIndex)];
    const std::size_t numEdges = cage.skeletonEdges.size() / 2;
    const auto& skel = cage.skeletonVertices;
    static const Yvec2<float> kCornerUV[3] = {Yvec2<float>(0, 0), Yvec2<float>(1, 0), Yvec2<float>(0, 1)};
    Corner k[3];
    for (int i = 0; i < 3; ++i) {
        const CageController::Projection p = tri[i] < cage.vertexProjections.size()
                                                 ? cage.vertexProjections[tri[i]]
                                                 : CageController::Projection(kNone, 0.0f);
        // A vertex without a skeleton edge gives the triangle nothing to sweep towards.
        if (p.first >= numEdges) return 0;
        k[i].edge = p.first;
        k[i].s0 = cage.skeletonEdges[2 * p.first];
        k[i].s1 = cage.skeletonEdges[2 * p.first + 1];
        k[i].t = p.second;
        k[i].q = skel[k[i].s0] * (1.0f - p.second) + skel[k[i].s1] * p.second;
        k[i].v = CagePoint{cage.restVertices[tri[i]], kCornerUV[i]};
    }
    Corner &a = k[0], &b = k[1], &c = k[2];
    auto length = [&](const Corner& x) { return (skel[x.s1] - skel[x.s0]).length(); };
    const int equalPairs = (b.edge == c.edge) + (a.edge == b.edge) + (a.edge == c.edge);
    const int adjacent = SharesNode(a, b) + SharesNode(b, c) + SharesNode(a, c);
    // Equality is transitive, so there are 0, 1 or 3 equal pairs; 3 is handled apart, and
    // otherwise 3 - equalPairs is the number of distinct edges. Two corners on one edge and the
    // third on an adjoining one give 2 distinct edges and 3 adjacent pairs, hence index 14 and
    // configuration 2. Configurations 0 and 6 add no volumes.
    const int conf = equalPairs == 3 ? 1 : s_conf[(3 - equalPairs) | adjacent << 2];
    auto full = [&](std::uint32_t edge) {
        const Yvec3<float> inner[3] = {a.q, b.q, c.q};
        const CagePoint outer[3] = {a.v, b.v, c.v};
        tree.add(inner, outer, edge, triIndex);
    };
    auto add = [&](const Yvec3<float>& i0, const Yvec3<float>& i1, const Yvec3<float>& i2,
                   const CagePoint& o0, const CagePoint& o1, const CagePoint& o2, std::uint32_t edge) {
        const Yvec3<float> inner[3] = {i0, i1, i2};
        const CagePoint outer[3] = {o0, o1, o2};
        tree.add(inner, outer, edge, triIndex);
    };
    switch (conf) {
        case 1:
            full(a.edge);
            break;
        case 2:
        case 4: {
            // o alone on its edge; p and r, after o in the cyclic order, share the other one.
            const int oi = (b.edge == c.edge) ? 0 : (a.edge == c.edge ? 1 : 2);
            Corner& o = k[oi];
            Corner& p = k[(oi + 1) % 3];
            Corner& r = k[(oi + 2) % 3];
            const float lo = length(o), lpr = length(p);
            if (conf == 2) {
                const std::uint32_t j = CommonNode(o, p);
                // Puts J at the end of o's edge and at the start of the shared edge, so that 1 -
                // o.t and p.t measure the way to J. p and r lie on the same edge and were loaded
                // with the same orientation: both flip or neither does.
                if (o.s1 != j) o.flip();
                if (p.s0 != j) {
                    p.flip();
                    r.flip();
                }
                const Yvec3<float>& J = skel[j];
                if (o.t >= 1.0f) {
                    full(p.edge);
                } else if (p.t <= 0.0f && r.t <= 0.0f) {
                    full(o.edge);
                } else {
                    // d is the length from o's projection to J. With d = 1 and p.t * lpr = 3 the
                    // cut lies a quarter of the way from o to p.
                    const float d = (1.0f - o.t) * lo;
                    const CagePoint mop = Split(o.v, p.v, Fraction(d, d + p.t * lpr));
                    const CagePoint mor = Split(o.v, r.v, Fraction(d, d + r.t * lpr));
                    add(o.q, J, J, o.v, mop, mor, o.edge);
                    // At p.t = 0 the cut falls on p itself and this piece would have no area; the
                    // same holds for r in the next line.
                    if (p.t > 0.0f) add(J, J, p.q, mor, mop, p.v, p.edge);
                    if (r.t > 0.0f) add(J, p.q, r.q, mor, p.v, r.v, p.edge);
                }
                break;
            }
            // Two edges that do not meet: look for the skeleton edge that bridges them.
            const std::uint32_t oEnds[2] = {o.s0, o.s1}, pEnds[2] = {p.s0, p.s1};
            std::uint32_t bridge = kNone, j1 = 0, j2 = 0;
            for (int x = 0; x < 2 && bridge == kNone; ++x)
                for (int y = 0; y < 2 && bridge == kNone; ++y) {
                    const std::uint32_t lo2 = std::min(oEnds[x], pEnds[y]),
                                        hi2 = std::max(oEnds[x], pEnds[y]);
                    // A binary search, so skeletonEdges must be sorted by first node and then by
                    // second, with the smaller node first in each edge.
                    std::size_t first = 0, last = numEdges;
                    while (first < last) {
                        const std::size_t mid = (first + last) / 2;
                        const std::uint32_t m0 = cage.skeletonEdges[2 * mid],
                                            m1 = cage.skeletonEdges[2 * mid + 1];
                        if (m0 < lo2 || (m0 == lo2 && m1 < hi2))
                            first = mid + 1;
                        else
                            last = mid;
                    }
                    if (first < numEdges && cage.skeletonEdges[2 * first] == lo2 &&
                        cage.skeletonEdges[2 * first + 1] == hi2) {
                        bridge = static_cast<std::uint32_t>(first);
                        j1 = oEnds[x];
                        j2 = pEnds[y];
                    }
                }
            // Without a bridge the bridging triangles would have no skeleton edge to bind to.
            if (bridge == kNone) break;
            if (o.s1 != j1) o.flip();
            if (p.s0 != j2) {
                p.flip();
                r.flip();
            }
            const Yvec3<float>&J1 = skel[j1], &J2 = skel[j2];
            const float lb = (J2 - J1).length(), d = (1.0f - o.t) * lo;
            // The way from o to p now has three parts: o's edge, the bridge and the shared edge.
            // For lengths 1, 2 and 1, g1 lies at 1/4 and g2 at 3/4 of the side; f1 and f2 do the
            // same on the side to r.
            const float pp = d + lb + p.t * lpr, pr = d + lb + r.t * lpr;
            const CagePoint f1 = Split(o.v, r.v, Fraction(d, pr)), f2 = Split(o.v, r.v, Fraction(d + lb, pr));
            const CagePoint g1 = Split(o.v, p.v, Fraction(d, pp)), g2 = Split(o.v, p.v, Fraction(d + lb, pp));
            if (o.t < 1.0f) {
                add(o.q, J1, J1, o.v, g1, f1, o.edge);
                add(J1, J1, J2, f1, g1, g2, bridge);
            }
            add(J2, J2, J1, g2, f2, f1, bridge);
            if (p.t > 0.0f) add(J2, J2, p.q, f2, g2, p.v, p.edge);
            if (r.t > 0.0f) add(J2, p.q, r.q, f2, p.v, r.v, p.edge);
            break;
        }
        case 3: {
            int mi, si, ei;
            // The two corners whose edges do not meet are the ends of a chain, S and E; the third,
            // M, lies between them.
            if (!SharesNode(b, c)) {
                mi = 0, si = 2, ei = 1;
            } else if (!SharesNode(a, c)) {
                mi = 1, si = 0, ei = 2;
            } else {
                mi = 2, si = 1, ei = 0;
            }
            Corner &M = k[mi], &S = k[si], &E = k[ei];
            const std::uint32_t j1 = CommonNode(S, M), j2 = CommonNode(M, E);
            // After the flips the chain runs from S over j1 and j2 to E, so d1 and d3 are the
            // lengths from S to j1 and from j2 to E. With d1 = 1, lm = 2 and d3 = 1, A and B lie a
            // quarter in from each end, and the middle half of the side belongs to M's edge.
            if (S.s1 != j1) S.flip();
            if (M.s0 != j1) M.flip();
            if (E.s0 != j2) E.flip();
            const Yvec3<float>&J1 = skel[j1], &J2 = skel[j2];
            const float ls = length(S), lm = length(M), le = length(E);
            const float d1 = (1.0f - S.t) * ls, d3 = E.t * le, total = lm + d1 + d3;
            const CagePoint A = Split(S.v, E.v, Fraction(d1, total));
            const CagePoint B = Split(E.v, S.v, Fraction(d3, total));
            const CagePoint Cp = Split(E.v, M.v, Fraction(d3, d3 + (1.0f - M.t) * lm));
            if (S.t < 1.0f) {
                const CagePoint Dp = Split(S.v, M.v, Fraction(d1, d1 + M.t * lm));
                add(S.q, J1, J1, S.v, Dp, A, S.edge);
                if (M.t > 0.0f) add(J1, J1, M.q, A, Dp, M.v, M.edge);
            }
            // This middle piece is added in every case. The conditions on the others leave out
            // pieces whose corners coincide, as when E.t = 0 puts B and Cp on E.
            add(J1, M.q, J2, A, M.v, B, M.edge);
            if (M.t < 1.0f && E.t > 0.0f) add(M.q, J2, J2, M.v, Cp, B, M.edge);
            if (E.t > 0.0f) add(J2, J2, E.q, B, Cp, E.v, E.edge);
            break;
        }
        case 5: {
            // The three edges meet at one node, found as the end of a's edge that b's edge also
            // touches. Instead of flipping corners, towards turns each parameter so that it
            // measures from j.
            const std::uint32_t j = (a.s1 == b.s0 || a.s1 == b.s1) ? a.s1 : a.s0;
            const Yvec3<float>& J = skel[j];
            auto towards = [&](const Corner& x) { return x.s1 == j ? 1.0f - x.t : x.t; };
            const float fa = towards(a), fb = towards(b), fc = towards(c);
            const float da = fa * length(a), db = fb * length(b), dc = fc * length(c);
            const CagePoint mab = Split(a.v, b.v, Fraction(da, da + db));
            const CagePoint mbc = Split(b.v, c.v, Fraction(db, db + dc));
            const CagePoint mca = Split(a.v, c.v, Fraction(da, da + dc));
            if (fa > 0.0f) add(a.q, J, J, a.v, mab, mca, a.edge);
            if (fb > 0.0f) add(b.q, J, J, b.v, mbc, mab, b.edge);
            if (fc > 0.0f) add(c.q, J, J, c.v, mca, mbc, c.edge);
            // All inner corners sit on J, so the whole skeleton share goes to that node whichever
            // of the three edges is named. If a corner projects onto J, two of the cuts coincide
            // and this piece would have no area.
            if (fa > 0.0f && fb > 0.0f && fc > 0.0f) add(J, J, J, mab, mbc, mca, a.edge);
            break;
        }
        default:
            break;
    }
    return conf;
}

void WriteConfs(const char* prefix, const std::array<unsigned, 7>& confs) {
    yMavoMsg << yMavoInfo << prefix;
    for (int i = 0; i < 7; ++i) yMavoMsg << (i ? " " : "") << i << ":" << confs[i];
    yMavoMsg << std::endl;
}

}  // namespace

// Strands must be ordered by cage: each cage owns the next strandsPerCage[c] of them, and its bone
// numbers start at base. Every strand vertex has five slots from 5 * j on, and used tells how many
// of them count: 0, 1 or 5. Iterations write only their own slots, so the search can run in
// parallel.
void CageController::computeSkinningWeights(const std::uint32_t* strandsPerCage) {
    const std::size_t n = verticesPerStrand();
    const std::size_t numStrands = m_controlledStrands.size();
    const std::size_t numVertices = numStrands * n;
    clearInfluences();
    std::vector<Influence> slots(5 * numVertices);
    std::vector<std::uint8_t> used(numVertices, 0);
    std::array<unsigned, 7> totals{};
    std::size_t firstStrand = 0, base = 0;
    for (std::size_t c = 0; c < m_cages.size(); ++c) {
        const CageData& cage = *m_cages[c];
        const std::size_t strands = std::min<std::size_t>(strandsPerCage[c], numStrands - firstStrand);
        yMavoMsg << yMavoInfo << "Cage (" << c << "/" << m_cages.size() << ") strands=" << strandsPerCage[c]
                 << std::endl;
        SkelProjBVH tree;
        std::array<unsigned, 7> confs{};
        // The rest pose must fit the triangles (the rebuild clears it otherwise).
        const bool usable = cage.restVertices.size() == cage.currentVertices.size();
        for (std::size_t t = 0; usable && t < cage.triangles.size() / 3; ++t)
            ++confs[AddProjectionTriangles(tree, cage, static_cast<std::uint32_t>(t))];
        tree.build();
        const std::size_t vertexCount = cage.currentVertices.size();
        const std::size_t first = firstStrand * n;
        const long count = static_cast<long>(strands * n);
        const auto& skel = cage.skeletonVertices;
#pragma omp parallel for schedule(static) if (count >= YMavoSkinningDetail::kParallelSearches)
        for (long i = 0; i < count; ++i) {
            const std::size_t j = first + static_cast<std::size_t>(i);
            const Yvec3<float>& p = m_bindPoseStrandCVs[j];
            std::uint32_t tri;
            Yvec2<float> uv;
            float height;
            tree.findNearest(tri, uv, height, p);
            Influence* out = slots.data() + 5 * j;
            if (tri == kNone) {
                // Outside every swept volume (or no volume at all): follow the nearest cage vertex.
                if (!usable || vertexCount == 0) continue;
                std::size_t nearest = 0;
                float bestDist = (cage.restVertices[0] - p).length2();
                for (std::size_t v = 1; v < vertexCount; ++v) {
                    const float d2 = (cage.restVertices[v] - p).length2();
                    if (d2 < bestDist) bestDist = d2, nearest = v;
                }
                out[0] = Influence(static_cast<std::uint32_t>(base + nearest), 1.0f);
                used[j] = 1;
                continue;
            }
            const float l = std::min(std::max(height, 0.0f), 1.0f), m = 1.0f - l;
            const ProjTriangle& pt = tree.projTris[tri];
            const auto [edge, cageTri] = tree.projSources[tri];
            const Yvec2<float>* cu = pt.cornerUVs;
            // uv refers to the piece, while the vertex bones belong to the whole cage triangle. In
            // a piece with corners (0, 0), (0.5, 0) and (0, 0.5), uv = (0.5, 0.5) gives s = 0.25
            // and r = 0.25.
            const float s = cu[0].x + uv.x * (cu[1].x - cu[0].x) + uv.y * (cu[2].x - cu[0].x);
            const float r = cu[0].y + uv.x * (cu[1].y - cu[0].y) + uv.y * (cu[2].y - cu[0].y);
            const std::uint32_t s0 = cage.skeletonEdges[2 * edge], s1 = cage.skeletonEdges[2 * edge + 1];
            const Yvec3<float> axis = skel[s1] - skel[s0];
            const float len2 = axis.length2();
            // A skeleton edge of no length has no direction: its first node takes the weight.
            const Yvec3<float> dir = len2 > 0.0f ? axis / len2 : Yvec3<float>(0.0f, 0.0f, 0.0f);
            float pk[3];
            // dir is divided by the squared length, so the result is 0 at s0 and 1 at s1, and q is
            // the share of the second node.
            for (int k = 0; k < 3; ++k) pk[k] = y_dot(pt.inner[k] - skel[s0], dir);
            const float q = pk[0] + uv.x * (pk[1] - pk[0]) + uv.y * (pk[2] - pk[0]);
            const std::uint32_t* tv = &cage.triangles[3 * std::size_t(cageTri)];
            const std::uint32_t b = static_cast<std::uint32_t>(base),
                                bs = static_cast<std::uint32_t>(base + vertexCount);
            // The weights sum to l + m = 1, with l growing from skeleton to cage. For l = 0.25, s
            // = 0.5, r = 0.25 and q = 0.5 they are 0.0625, 0.125, 0.0625, 0.375 and 0.375.
            // Skeleton bones come after the cage's vertex bones, as updateBones lays them out.
            out[0] = Influence(b + tv[0], (1.0f - s - r) * l);
            out[1] = Influence(b + tv[1], s * l);
            out[2] = Influence(b + tv[2], r * l);
            out[3] = Influence(bs + s0, (1.0f - q) * m);
            out[4] = Influence(bs + s1, q * m);
            used[j] = 5;
        }
        WriteConfs("  confs: ", confs);
        for (int i = 0; i < 7; ++i) totals[i] += confs[i];
        firstStrand += strands;
        base += numBonesForClump(c);
    }
    WriteConfs("Total confs: ", totals);
    setInfluencesFromSlots(slots, used, 5);
}

}  // namespace YMavoSkinning

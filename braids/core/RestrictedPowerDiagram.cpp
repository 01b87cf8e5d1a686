#include "core/RestrictedPowerDiagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::cross3;
using vec::dist2;
using vec::dot3;
using vec::sub3;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kSplitBit = 0x80000000u;
constexpr int kIterations = 10;

/// Squared distance from p to the segment a-b (clamped projection).
double segmentDistance2(const double p[3], const double a[3], const double b[3]) {
    double ab[3], ap[3];
    sub3(ab, b, a);
    sub3(ap, p, a);
    const double l = dot3(ab, ab);
    double s = l > 0 ? dot3(ap, ab) / l : 0.0;
    s = s < 0 ? 0.0 : (s > 1 ? 1.0 : s);
    const double c[3] = {a[0] + s * ab[0], a[1] + s * ab[1], a[2] + s * ab[2]};
    return dist2(p, c);
}

/// Barycentric coordinates of p (taken in the triangle's plane) without clamping.
void unclampedBarycentric(double bary[2], const double p[3], const double C0[3], const double C1[3],
                          const double C2[3]) {
    double e1[3], e2[3], w[3];
    sub3(e1, C1, C0);
    sub3(e2, C2, C0);
    sub3(w, p, C0);
    const double d00 = dot3(e1, e1), d01 = dot3(e1, e2), d11 = dot3(e2, e2);
    const double d20 = dot3(w, e1), d21 = dot3(w, e2);
    const double den = d00 * d11 - d01 * d01;
    bary[0] = (d11 * d20 - d01 * d21) / den;
    bary[1] = (d00 * d21 - d01 * d20) / den;
}

inline double minBary(const double b[2]) {
    return std::min(std::min(b[0], b[1]), 1.0 - b[0] - b[1]);
}

inline const double* vertexOf(const Mesh& mesh, std::size_t t, int k) {
    return &mesh.vertices[3 * std::size_t(mesh.triangles[3 * t + k])];
}

/// The point between two sites' cells on segment P-Q: where their squared distances agree.
void bisectorPoint(double X[3], const double a[3], const double b[3], const double P[3], const double Q[3]) {
    double ab[3], s[3];
    sub3(ab, b, a);
    for (int k = 0; k < 3; ++k) s[k] = a[k] + b[k];
    double dP[3], dQ[3];
    for (int k = 0; k < 3; ++k) {
        dP[k] = 2 * P[k] - s[k];
        dQ[k] = 2 * Q[k] - s[k];
    }
    const double da = dot3(dP, ab), db = dot3(dQ, ab);
    for (int k = 0; k < 3; ++k) X[k] = P[k] * db / (db - da) - Q[k] * da / (db - da);
}

// ---- array-embedded site lists -------------------------------------------------------------------

bool listHas(const std::vector<SiteListElt>& lists, std::uint32_t head, std::uint32_t s) {
    if (lists[head].site == kNone) return false;
    for (std::uint32_t i = head; i != kNone; i = lists[i].next)
        if (lists[i].site == s) return true;
    return false;
}

void listPush(std::vector<SiteListElt>& lists, std::uint32_t head, std::uint32_t s) {
    if (lists[head].site == kNone) {
        lists[head] = {s, kNone};
        return;
    }
    lists.push_back({s, lists[head].next});
    lists[head].next = static_cast<std::uint32_t>(lists.size() - 1);
}

void listRead(std::vector<std::uint32_t>& out, const std::vector<SiteListElt>& lists, std::uint32_t head) {
    out.clear();
    if (lists[head].site == kNone) return;
    for (std::uint32_t i = head; i != kNone; i = lists[i].next) out.push_back(lists[i].site);
}

/// Rewrites the list in place, reusing its chain and appending overflow only when it grows.
void listWrite(std::vector<SiteListElt>& lists, std::uint32_t head, const std::vector<std::uint32_t>& in) {
    if (in.empty()) {
        lists[head] = {kNone, kNone};
        return;
    }
    std::uint32_t cur = head;
    for (std::size_t j = 0; j < in.size(); ++j) {
        lists[cur].site = in[j];
        if (j + 1 == in.size()) {
            lists[cur].next = kNone;
            break;
        }
        if (lists[cur].next == kNone) {
            lists.push_back({kNone, kNone});
            lists[cur].next = static_cast<std::uint32_t>(lists.size() - 1);
        }
        cur = lists[cur].next;
    }
}

/// Merges site s into the lower envelope `owners` along A-B; true when s owns an interval after.
bool mergeOwner(std::vector<std::uint32_t>& owners, std::uint32_t s, const Vec3dWrapper* pos,
                const double A[3], const double B[3]) {
    // A site owns at most one interval of a segment (its cell is convex in space), so a site that
    // is already an owner keeps its interval; merging it again could only duplicate it.
    if (std::find(owners.begin(), owners.end(), s) != owners.end()) return true;
    if (owners.empty()) {
        owners.push_back(s);
        return true;
    }
    auto wins = [&](std::uint32_t o, const double X[3]) {
        const double ds = dist2(pos[s].v, X), dq = dist2(pos[o].v, X);
        return ds < dq || (ds == dq && s < o);
    };
    const std::size_t m = owners.size();
    std::size_t at = m + 1;
    if (wins(owners[0], A)) {
        at = 0;
    } else {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            double X[3];
            bisectorPoint(X, pos[owners[j]].v, pos[owners[j + 1]].v, A, B);
            if (wins(owners[j], X)) {
                at = j + 1;
                break;
            }
        }
    }
    if (at > m) {
        if (!wins(owners[m - 1], B)) return false;
        owners.push_back(s);
        return true;
    }
    owners.insert(owners.begin() + static_cast<std::ptrdiff_t>(at), s);
    const std::size_t idx = at + 1;
    while (idx < owners.size()) {
        double X[3];
        const std::uint32_t o = owners[idx];
        if (idx + 1 < owners.size())
            bisectorPoint(X, pos[o].v, pos[owners[idx + 1]].v, A, B);
        else
            std::memcpy(X, B, sizeof X);
        if (!wins(o, X)) break;
        owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(idx));
    }
    return true;
}

}  // namespace

void PlaneSphereThrough(double out[5], const double site[3], const Mesh& mesh, std::size_t t) {
    double n[3] = {0, 0, 1};
    if (t < mesh.numTriangles()) {
        double e1[3], e2[3];
        sub3(e1, vertexOf(mesh, t, 1), vertexOf(mesh, t, 0));
        sub3(e2, vertexOf(mesh, t, 2), vertexOf(mesh, t, 0));
        double c[3];
        cross3(c, e1, e2);
        const double l = std::sqrt(dot3(c, c));
        if (l > 0 && std::isfinite(l))
            for (int k = 0; k < 3; ++k) n[k] = c[k] / l;
    }
    out[0] = 0;
    out[1] = n[0];
    out[2] = n[1];
    out[3] = n[2];
    out[4] = -dot3(n, site);
}

bool FitSphereFromMoments(double out[5], const double m[9]) {
    const double u4 = 0.5 * (m[3] * m[0] + m[4] * m[1] + m[5] * m[2] - m[7] * m[8]) /
                      (m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - m[6] * m[8]);
    const double u[5] = {u4, (m[3] - 2 * u4 * m[0]) / m[8], (m[4] - 2 * u4 * m[1]) / m[8],
                         (m[5] - 2 * u4 * m[2]) / m[8], 0.0};
    double w[5] = {u[0], u[1], u[2], u[3], -(u[1] * m[0] + u[2] * m[1] + u[3] * m[2] + u4 * m[6]) / m[8]};
    bool finite = true;
    for (double x : w) finite = finite && std::isfinite(x);
    if (!finite || (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0)) return false;
    std::memcpy(out, w, sizeof w);
    return true;
}

namespace rpddetail {

void ClosestPointOnTriangle(double q[3], double bary[2], const double p[3], const double a[3],
                            const double b[3], const double c[3]) {
    double ab[3], ac[3], ap[3];
    sub3(ab, b, a);
    sub3(ac, c, a);
    sub3(ap, p, a);
    auto set = [&](double v, double w) {
        bary[0] = v;
        bary[1] = w;
        for (int k = 0; k < 3; ++k) q[k] = a[k] + v * ab[k] + w * ac[k];
    };
    const double d1 = dot3(ab, ap), d2 = dot3(ac, ap);
    if (d1 <= 0 && d2 <= 0) return set(0, 0);
    double bp[3];
    sub3(bp, p, b);
    const double d3 = dot3(ab, bp), d4 = dot3(ac, bp);
    if (d3 >= 0 && d4 <= d3) return set(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return set(d1 / (d1 - d3), 0);
    double cp[3];
    sub3(cp, p, c);
    const double d5 = dot3(ab, cp), d6 = dot3(ac, cp);
    if (d6 >= 0 && d5 <= d6) return set(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return set(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return set(1 - w, w);
    }
    const double den = 1 / (va + vb + vc);
    set(vb * den, vc * den);
}

namespace {

/// One owner of the cyclic perimeter sequence and the boundary point that follows it.
struct ChainEntry {
    std::uint32_t site;
    double point[3];
};

struct TriangleFan {
    const double* C2;
    double n[3];
    /// Adds sign times the fan term of x-y to the site's area moments.
    void add(std::vector<double>& moments, std::uint32_t s, const double x[3], const double y[3],
             double sign) const {
        double a[3], b[3], c[3];
        sub3(a, x, C2);
        sub3(b, y, C2);
        cross3(c, a, b);
        const double A = dot3(c, n) * sign;
        double* m = &moments[8 * std::size_t(s)];
        for (int k = 0; k < 3; ++k) m[k] += (C2[k] + x[k] + y[k]) * A / 3;
        m[3] += A;
    }
};

/// Closes one chain of the owners inside a triangle by cutting off one owner at a time at the
/// vertex where its two neighbours' cells and its own meet.
void closeChain(std::vector<ChainEntry>& chain, RPDBuilder& b, const TriangleFan& fan, const double* C0,
                const double* C1, const double* C2, std::uint64_t t, bool last) {
    const Vec3dWrapper* pos = b.positions;
    double N[3], e1[3], e2[3];
    sub3(e1, C1, C0);
    sub3(e2, C2, C0);
    cross3(N, e1, e2);
    auto segment = [&](const double* p, const double* q, std::uint32_t sa, std::uint32_t sb) {
        if (!last) return;
        b.segmentPoints.push_back({{p[0], p[1], p[2]}});
        b.segmentPoints.push_back({{q[0], q[1], q[2]}});
        b.segmentSites.push_back(sa);
        b.segmentSites.push_back(sb);
    };
    while (chain.size() > 2) {
        const std::size_t m = chain.size();
        std::size_t best = 0;
        std::uint64_t bestScore = ~std::uint64_t(0);
        double bestV[3] = {0, 0, 0};
        bool found = false;
        for (std::size_t i = 0; i < m; ++i) {
            const double* pa = pos[chain[i].site].v;
            const double* pb = pos[chain[(i + 1) % m].site].v;
            const double* pc = pos[chain[(i + 2) % m].site].v;
            double u[3], v[3], w[3], vw[3], wu[3];
            sub3(u, pb, pa);
            sub3(v, pc, pa);
            cross3(w, u, v);
            cross3(vw, v, w);
            cross3(wu, w, u);
            const double ww = 2 * dot3(w, w), uu = dot3(u, u), vv = dot3(v, v);
            double O[3];
            for (int k = 0; k < 3; ++k) O[k] = pa[k] + (uu * vw[k] + vv * wu[k]) / ww;
            double d0[3];
            sub3(d0, C0, O);
            const double lambda = dot3(d0, N) / dot3(w, N);
            double V[3];
            for (int k = 0; k < 3; ++k) V[k] = O[k] + lambda * w[k];
            if (!(std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]))) continue;
            double bc[2];
            unclampedBarycentric(bc, V, C0, C1, C2);
            double score;
            if (bc[0] > 0 && bc[1] > 0 && bc[0] + bc[1] < 1)
                score = dist2(V, pa);
            else
                score = minBary(bc);
            std::uint64_t bits;
            std::memcpy(&bits, &score, sizeof bits);
            if (!found || bits < bestScore) {
                found = true;
                bestScore = bits;
                best = i;
                std::memcpy(bestV, V, sizeof bestV);
            }
        }
        const std::size_t x = best, y = (best + 1) % m, z = (best + 2) % m;
        if (!found) {
            // Three collinear or coincident sites have no common vertex: meet halfway between
            // the two boundary points instead, so the areas stay finite.
            for (int k = 0; k < 3; ++k) bestV[k] = 0.5 * (chain[x].point[k] + chain[y].point[k]);
        }
        const std::uint32_t sa = chain[x].site, sb = chain[y].site, sc = chain[z].site;
        fan.add(b.cellMoments, sa, chain[x].point, bestV, 1);
        fan.add(b.cellMoments, sb, chain[x].point, bestV, -1);
        fan.add(b.cellMoments, sc, bestV, chain[y].point, 1);
        fan.add(b.cellMoments, sb, bestV, chain[y].point, -1);
        segment(chain[x].point, bestV, sa, sb);
        segment(bestV, chain[y].point, sc, sb);
        b.boundaryVertices.push_back({{bestV[0], bestV[1], bestV[2]},
                                      std::uint64_t(sa) | std::uint64_t(sb) << 20 | std::uint64_t(sc) << 40});
        b.boundaryVertexTriangles.push_back(t);
        std::memcpy(chain[x].point, bestV, sizeof bestV);
        chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(y));
    }
    if (chain.size() == 2) {
        fan.add(b.cellMoments, chain[0].site, chain[0].point, chain[1].point, 1);
        fan.add(b.cellMoments, chain[1].site, chain[0].point, chain[1].point, -1);
        segment(chain[0].point, chain[1].point, chain[0].site, chain[1].site);
    }
}

}  // namespace

void ComputeCentroids(RPDBuilder& b, const Mesh& mesh, std::size_t n, bool last) {
    const std::size_t Tx = mesh.numTriangles();
    const std::size_t T = Tx - 3 * n;
    const std::size_t words = (n + 31) / 32;
    if (last) {
        b.segmentPoints.clear();
        b.segmentSites.clear();
        b.segmentOffsets.clear();
    }
    b.boundaryVertices.clear();
    b.boundaryVertexTriangles.clear();
    b.sphereEqns.assign(n, SphereEqn{});
    b.triangleSiteMasks.assign(Tx * words, 0u);
    b.cellMoments.assign(8 * n, 0.0);
    b.bestTriangles.assign(n, kNone);
    const Vec3dWrapper* pos = b.positions;

    std::vector<std::uint32_t> run;
    std::vector<ChainEntry> sequence, stack, chain;
    std::vector<std::uint32_t> runOwners[3];
    for (std::size_t t = 0; t < Tx; ++t) {
        if (last) b.segmentOffsets.push_back(b.segmentPoints.size());
        if (mesh.triangleEdges[3 * t] & kSplitBit) continue;
        bool owned = true;
        for (int k = 0; k < 3 && owned; ++k) owned = b.edgeSiteCounts[mesh.triangleEdges[3 * t + k]] > 0;
        if (!owned) continue;
        const double* C[3] = {vertexOf(mesh, t, 0), vertexOf(mesh, t, 1), vertexOf(mesh, t, 2)};

        // 1-2. The owners around the triangle, each with the boundary point that follows it.
        sequence.clear();
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t e = mesh.triangleEdges[3 * t + k];
            const std::uint32_t code = mesh.edges[e];
            const std::uint32_t h = HalfEdge(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(k));
            listRead(runOwners[k], b.edgeSites, e);
            if (code != 0 && h > (h ^ code)) std::reverse(runOwners[k].begin(), runOwners[k].end());
            const auto& r = runOwners[k];
            for (std::size_t j = 0; j + 1 < r.size(); ++j) {
                ChainEntry entry{r[j], {0, 0, 0}};
                bisectorPoint(entry.point, pos[r[j]].v, pos[r[j + 1]].v, C[k], C[(k + 1) % 3]);
                sequence.push_back(entry);
                if (code == 0) {
                    b.boundaryVertices.push_back({{entry.point[0], entry.point[1], entry.point[2]},
                                                  std::uint64_t(r[j]) | std::uint64_t(r[j + 1]) << 20 |
                                                      std::uint64_t(e) << 40 | kBoundaryOnEdge});
                    b.boundaryVertexTriangles.push_back(t);
                }
            }
        }

        // 3. Area over edge 0, in a fan from corner 2 (pieces on the other edges have none).
        TriangleFan fan{C[2], {0, 0, 0}};
        {
            double a[3], c2[3], nn[3];
            sub3(a, C[0], C[2]);
            sub3(c2, C[1], C[2]);
            cross3(nn, a, c2);
            const double l = std::sqrt(dot3(nn, nn));
            // A triangle without area contributes none (instead of a non-finite normal).
            if (l > 0)
                for (int k = 0; k < 3; ++k) fan.n[k] = nn[k] / l;
        }
        {
            const auto& r0 = runOwners[0];
            const double* from = C[0];
            for (std::size_t j = 0; j + 1 < r0.size(); ++j) {
                fan.add(b.cellMoments, r0[j], from, sequence[j].point, 1);
                from = sequence[j].point;
            }
            fan.add(b.cellMoments, r0.back(), from, C[1], 1);
        }

        // 4. Inside the triangle. Consecutive equal owners (runs that disagree at a corner) are
        // one owner; the later entry's point follows it.
        for (std::size_t j = 0; sequence.size() > 1 && j < sequence.size();) {
            const std::size_t nx = (j + 1) % sequence.size();
            if (sequence[j].site == sequence[nx].site) {
                sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
        // A site met again closes the chain of the owners since its earlier occurrence; the earlier
        // entry then continues with the later one's point.
        stack.clear();
        for (const ChainEntry& entry : sequence) {
            std::size_t at = stack.size();
            for (std::size_t q = 0; q < stack.size(); ++q)
                if (stack[q].site == entry.site) {
                    at = q;
                    break;
                }
            if (at == stack.size()) {
                stack.push_back(entry);
                continue;
            }
            chain.assign(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
            closeChain(chain, b, fan, C[0], C[1], C[2], t, last);
            stack.resize(at + 1);
            std::memcpy(stack[at].point, entry.point, sizeof entry.point);
        }
        if (stack.size() > 1) closeChain(stack, b, fan, C[0], C[1], C[2], t, last);

        // 5. Masks, carried down to the base triangle of an inserted one.
        std::uint32_t* row = b.triangleSiteMasks.data() + t * words;
        for (int k = 0; k < 3; ++k)
            for (std::uint32_t s : runOwners[k]) row[s >> 5] |= 1u << (s & 31);
        if (t >= T) {
            std::uint64_t base = t;
            while (base >= T) base = b.currentTriangles[(base - T) / 3];
            std::uint32_t* baseRow = b.triangleSiteMasks.data() + base * words;
            for (std::size_t w = 0; w < words; ++w) baseRow[w] |= row[w];
        }
    }
    if (last) b.segmentOffsets.push_back(b.segmentPoints.size());

    // 4. Centroids; the best projection starts at the largest double.
    for (std::size_t s = 0; s < n; ++s) {
        double* m = &b.cellMoments[8 * s];
        const double A = m[3];
        m[4] = m[0] / A;
        m[5] = m[1] / A;
        m[6] = m[2] / A;
        m[7] = std::numeric_limits<double>::max();
    }
    // 5. Projection onto the cell's triangles and the sphere moments.
    for (std::size_t t = 0; t < Tx; ++t) {
        if (mesh.triangleEdges[3 * t] & kSplitBit) continue;
        const std::uint32_t* row = b.triangleSiteMasks.data() + t * words;
        const double* C[3] = {vertexOf(mesh, t, 0), vertexOf(mesh, t, 1), vertexOf(mesh, t, 2)};
        double e1[3], e2[3], N[3];
        sub3(e1, C[1], C[0]);
        sub3(e2, C[2], C[0]);
        cross3(N, e1, e2);
        const double A2 = std::sqrt(dot3(N, N));
        double S[3];
        for (int k = 0; k < 3; ++k) S[k] = C[0][k] + C[1][k] + C[2][k];
        const double second = (dot3(C[0], C[0]) + dot3(C[1], C[1]) + dot3(C[2], C[2]) + dot3(S, S)) * A2 / 12;
        const double offset = dot3(N, C[0]);
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint32_t bits = row[w]; bits; bits &= bits - 1) {
                const std::size_t s = 32 * w + static_cast<std::size_t>(__builtin_ctz(bits));
                double* m = &b.cellMoments[8 * s];
                double q[3], bc[2];
                ClosestPointOnTriangle(q, bc, m + 4, C[0], C[1], C[2]);
                bool accepted = true;
                if (!b.planeOffsets.empty()) {
                    for (std::uint64_t p = b.planeOffsets[s]; p < b.planeOffsets[s + 1] && accepted; ++p)
                        accepted = ClampPointOnTriangleToPositivePlane(bc, b.planes[p].v, C[0], C[1], C[2]);
                    if (accepted)
                        for (int k = 0; k < 3; ++k) q[k] = C[0][k] + bc[0] * e1[k] + bc[1] * e2[k];
                }
                if (accepted) {
                    const double d = dist2(m + 4, q);
                    if (d < m[7]) {
                        m[7] = d;
                        m[0] = q[0];
                        m[1] = q[1];
                        m[2] = q[2];
                        b.bestTriangles[s] = static_cast<std::uint32_t>(t);
                    }
                }
                double* eq = b.sphereEqns[s].m;
                for (int k = 0; k < 3; ++k) {
                    eq[k] += S[k] * A2 / 3;
                    eq[3 + k] += N[k];
                }
                eq[6] += second;
                eq[7] += offset;
                eq[8] += A2;
            }
        }
    }
    // 6. Next positions; a site no triangle accepted stays where it is.
    b.nextPositions.resize(n);
    b.nextTriangles.resize(n);
    for (std::size_t s = 0; s < n; ++s) {
        std::uint64_t tri;
        if (b.bestTriangles[s] == kNone) {
            tri = b.currentTriangles[s];
            b.nextPositions[s] = pos[s];
        } else {
            tri = b.bestTriangles[s];
            const double* m = &b.cellMoments[8 * s];
            b.nextPositions[s] = {{m[0], m[1], m[2]}};
        }
        while (tri >= T) tri = b.currentTriangles[(tri - T) / 3];
        b.nextTriangles[s] = tri;
    }
}

}  // namespace rpddetail

RPDBuilder* RPDBuilderMake() {
    return new RPDBuilder();
}

void RPDBuilderDelete(RPDBuilder* builder) {
    delete builder;
}

namespace {

/// Inserts site i as a new vertex splitting the leaf triangle under its position.
void insertSite(RPDBuilder& b, Mesh& mesh, std::size_t i, std::size_t V, std::size_t T, std::size_t E) {
    std::uint64_t t = b.currentTriangles[i];
    double q[3], bc[2];
    rpddetail::ClosestPointOnTriangle(q, bc, b.currentPositions[i].v, vertexOf(mesh, t, 0),
                                      vertexOf(mesh, t, 1), vertexOf(mesh, t, 2));
    while (mesh.triangleEdges[3 * t] & kSplitBit) {
        std::uint64_t bestChild = 0;
        double bestMin = 0, bestBc[2] = {0, 0};
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t child = mesh.triangleEdges[3 * t + c] & ~kSplitBit;
            double cb[2];
            unclampedBarycentric(cb, q, vertexOf(mesh, child, 0), vertexOf(mesh, child, 1),
                                 vertexOf(mesh, child, 2));
            const double mn = minBary(cb);
            if (c == 0 || mn > bestMin) {
                bestChild = child;
                bestMin = mn;
                bestBc[0] = cb[0];
                bestBc[1] = cb[1];
            }
        }
        t = bestChild;
        bc[0] = bestBc[0];
        bc[1] = bestBc[1];
    }
    b.currentTriangles[i] = t;
    // Pulled towards the centre near an edge, so the new triangles keep some area.
    const double m = minBary(bc);
    const double f = m / 0.1 <= 1 ? (1 - m / 0.1) * 0.15000000000000002 : 0.0;
    bc[0] += f * (1.0 / 3 - bc[0]);
    bc[1] += f * (1.0 / 3 - bc[1]);
    const std::uint32_t a = mesh.triangles[3 * t], bv = mesh.triangles[3 * t + 1],
                        c = mesh.triangles[3 * t + 2];
    const std::uint32_t s = static_cast<std::uint32_t>(V + i);
    {
        const double* C0 = &mesh.vertices[3 * std::size_t(a)];
        const double* C1 = &mesh.vertices[3 * std::size_t(bv)];
        const double* C2 = &mesh.vertices[3 * std::size_t(c)];
        double* out = &mesh.vertices[3 * std::size_t(s)];
        for (int k = 0; k < 3; ++k) out[k] = C0[k] + bc[0] * (C1[k] - C0[k]) + bc[1] * (C2[k] - C0[k]);
    }
    const std::uint32_t L = static_cast<std::uint32_t>(t);
    const std::uint32_t T0 = static_cast<std::uint32_t>(T + 3 * i), T1 = T0 + 1, T2 = T0 + 2;
    const std::uint32_t N0 = static_cast<std::uint32_t>(E + 3 * i), N1 = N0 + 1, N2 = N0 + 2;
    const std::uint32_t e0 = mesh.triangleEdges[3 * t], e1 = mesh.triangleEdges[3 * t + 1],
                        e2 = mesh.triangleEdges[3 * t + 2];
    const std::uint32_t tris[9] = {a, bv, s, s, bv, c, a, s, c};
    std::memcpy(&mesh.triangles[3 * std::size_t(T0)], tris, sizeof tris);
    const std::uint32_t edges[9] = {e0, N0, N2, N0, e1, N1, N2, N1, e2};
    std::memcpy(&mesh.triangleEdges[3 * std::size_t(T0)], edges, sizeof edges);
    const std::uint32_t kept[3] = {e0, e1, e2}, child[3] = {T0, T1, T2};
    for (int k = 0; k < 3; ++k)
        if (kept[k] != kNone && mesh.edges[kept[k]] != 0) mesh.edges[kept[k]] ^= L ^ child[k];
    mesh.edges[N0] = (T0 ^ T1) | (1u << 30);
    mesh.edges[N1] = (T1 ^ T2) | (3u << 30);
    mesh.edges[N2] = (T2 ^ T0) | (2u << 30);
    mesh.triangleEdges[3 * t] = T0 | kSplitBit;
    mesh.triangleEdges[3 * t + 1] = T1 | kSplitBit;
    mesh.triangleEdges[3 * t + 2] = T2 | kSplitBit;
}

/// Grows every site's cell over the extended mesh from its own vertex, nearest records first.
void propagate(RPDBuilder& b, const Mesh& mesh, std::size_t n, std::size_t T) {
    const Vec3dWrapper* pos = b.positions;
    // A function object the heap operations inline, where a function pointer would be called.
    const auto nearestOnTop = [](const Record& x, const Record& y) { return RecordCompare(x, y); };
    b.heap.clear();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t t = T + 3 * i + 1;
        while (mesh.triangleEdges[3 * t] & kSplitBit) t = mesh.triangleEdges[3 * t] & ~kSplitBit;
        b.triangleSites[t] = {static_cast<std::uint32_t>(i), kNone};
        for (int k = 0; k < 3; ++k)
            b.heap.push_back(
                {HalfEdge(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(k)),
                 static_cast<std::uint32_t>(i),
                 segmentDistance2(pos[i].v, vertexOf(mesh, t, k), vertexOf(mesh, t, (k + 1) % 3))});
    }
    std::make_heap(b.heap.begin(), b.heap.end(), nearestOnTop);
    std::vector<std::uint32_t> owners;
    while (!b.heap.empty()) {
        std::pop_heap(b.heap.begin(), b.heap.end(), nearestOnTop);
        const Record rec = b.heap.back();
        b.heap.pop_back();
        const std::uint32_t h = rec.halfEdge, s = rec.site;
        const std::size_t t = HalfEdgeTriangle(h);
        const int k = static_cast<int>(HalfEdgeCorner(h));
        const std::uint32_t e = mesh.triangleEdges[3 * t + k];
        const std::uint32_t code = mesh.edges[e];
        const double* A = vertexOf(mesh, t, k);
        const double* B = vertexOf(mesh, t, (k + 1) % 3);
        if (code != 0 && h > (h ^ code)) std::swap(A, B);
        listRead(owners, b.edgeSites, e);
        const bool owns = mergeOwner(owners, s, pos, A, B);
        listWrite(b.edgeSites, e, owners);
        b.edgeSiteCounts[e] = static_cast<std::uint32_t>(owners.size());
        if (!owns || code == 0) continue;
        const std::uint32_t across = h ^ code;
        const std::uint32_t t2 = HalfEdgeTriangle(across), k2 = HalfEdgeCorner(across);
        if (listHas(b.triangleSites, t2, s)) continue;
        listPush(b.triangleSites, t2, s);
        for (std::uint32_t j : {(k2 + 1) % 3, (k2 + 2) % 3}) {
            const std::uint32_t he = HalfEdge(t2, j);
            const std::uint32_t c2 = mesh.edges[mesh.triangleEdges[3 * std::size_t(t2) + j]];
            if (c2 != 0) {
                const std::uint32_t t3 = HalfEdgeTriangle(he ^ c2);
                if (t3 != t2 && listHas(b.triangleSites, t3, s)) continue;
            }
            b.heap.push_back({he, s,
                              segmentDistance2(pos[s].v, vertexOf(mesh, t2, static_cast<int>(j)),
                                               vertexOf(mesh, t2, static_cast<int>((j + 1) % 3)))});
            std::push_heap(b.heap.begin(), b.heap.end(), nearestOnTop);
        }
    }
}

/// Gives each split triangle back its edges, last site first, and maps the sites' triangles to
/// base ones.
void restoreMesh(RPDBuilder& b, Mesh& mesh, std::size_t n, std::size_t V, std::size_t T, std::size_t E) {
    for (std::size_t i = n; i-- > 0;) {
        const std::uint64_t L = b.currentTriangles[i];
        const std::uint32_t T0 = static_cast<std::uint32_t>(T + 3 * i);
        const std::uint32_t child[3] = {T0, T0 + 1, T0 + 2};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t e = mesh.triangleEdges[3 * std::size_t(child[k]) + k];
            mesh.triangleEdges[3 * L + k] = e;
            if (e != kNone && mesh.edges[e] != 0) mesh.edges[e] ^= child[k] ^ static_cast<std::uint32_t>(L);
        }
        std::uint64_t tri = L;
        while (tri >= T) tri = b.currentTriangles[(tri - T) / 3];
        b.currentTriangles[i] = tri;
    }
    mesh.setNumTriangles(T);
    mesh.setNumEdges(E);
    mesh.setNumVertices(V);
}

}  // namespace

namespace {

template <class T>
void appendBytes(std::vector<unsigned char>& out, const T* p, std::size_t count) {
    const std::uint64_t n = count;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(&n);
    out.insert(out.end(), c, c + sizeof n);
    if (count == 0) return;
    c = reinterpret_cast<const unsigned char*>(p);
    out.insert(out.end(), c, c + sizeof(T) * count);
}

/// Every value an update reads, with each array's length so that no two input sets run together.
void gatherInputs(std::vector<unsigned char>& out, const RestrictedPowerDiagram& d, const Mesh& mesh) {
    const std::size_t n = d.numSites;
    out.clear();
    appendBytes(out, d.sites, n ? 3 * n : 0);
    appendBytes(out, d.siteTriangles, n);
    const unsigned char flags = (d.loopCounts ? 1 : 0) | (d.planes && d.planesPerSite ? 2 : 0);
    out.push_back(flags);
    if (d.loopCounts) appendBytes(out, d.loopCounts, n);
    if (flags & 2) {
        std::uint64_t planes = 0;
        for (std::size_t i = 0; i < n; ++i) planes += d.planesPerSite[i];
        appendBytes(out, d.planesPerSite, n);
        appendBytes(out, d.planes, 4 * planes);
    }
    appendBytes(out, mesh.vertices.data(), mesh.vertices.size());
    appendBytes(out, mesh.triangles.data(), mesh.triangles.size());
    appendBytes(out, mesh.triangleEdges.data(), mesh.triangleEdges.size());
    appendBytes(out, mesh.edges.data(), mesh.edges.size());
}

void setOutputs(RestrictedPowerDiagram& d, RPDBuilder& b) {
    d.sites = b.currentPositions.empty() ? nullptr : b.currentPositions.data()->v;
    d.siteTriangles = b.currentTriangles.data();
    d.loopCounts = b.loopCounts.data();
    d.loopPoints = b.loopPoints.empty() ? nullptr : b.loopPoints.data()->v;
    d.loopTriangles = b.loopTriangles.data();
    d.spheres = b.spheres.data();
}

}  // namespace

void RPDBuilderUpdate(RestrictedPowerDiagram& d, RPDBuilder* builder, Mesh& mesh) {
    if (!builder) return;
    RPDBuilder& b = *builder;
    const std::size_t n = d.numSites;
    const std::size_t T0 = mesh.numTriangles();
    if (n > kMaxDiagramSites) {
        std::fprintf(stderr, "[Trelix] power diagram: %zu sites are more than a cell corner can name\n", n);
        return;
    }
    if (n > 0 && (!d.sites || !d.siteTriangles)) {
        std::fprintf(stderr, "[Trelix] power diagram: sites without positions or triangles\n");
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (d.siteTriangles[i] >= T0) {
            std::fprintf(stderr, "[Trelix] power diagram: site %zu lies on triangle %llu of a mesh of %zu\n",
                         i, static_cast<unsigned long long>(d.siteTriangles[i]), T0);
            return;
        }
    if (T0 > 0 && !mesh.hasEdgeData() && !mesh.computeEdgeData()) {
        std::fprintf(stderr, "[Trelix] power diagram: the mesh has no edge data\n");
        return;
    }
    if (mesh.numEdges() + 3 * n > kMaxDiagramEdges) {
        std::fprintf(stderr, "[Trelix] power diagram: %zu edges are more than a cell corner can name\n",
                     mesh.numEdges() + 3 * n);
        return;
    }

    // The same bytes in give the same diagram: hand back the outputs still in storage.
    gatherInputs(b.inputScratch, d, mesh);
    if (b.lastInputsValid && b.inputScratch == b.lastInputs) {
        setOutputs(d, b);
        return;
    }
    // Storage changes from here on; it matches the remembered inputs again only at the end.
    b.lastInputsValid = false;
    std::swap(b.lastInputs, b.inputScratch);

    // 1-2. Inputs.
    b.currentPositions.resize(n);
    b.currentTriangles.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(b.currentPositions[i].v, d.sites + 3 * i, sizeof(double) * 3);
        b.currentTriangles[i] = d.siteTriangles[i];
    }
    b.loopCounts.clear();
    if (d.loopCounts) b.loopCounts.assign(d.loopCounts, d.loopCounts + n);
    b.planes.clear();
    b.planeOffsets.clear();
    if (d.planes && d.planesPerSite) {
        b.planeOffsets.push_back(0);
        for (std::size_t i = 0; i < n; ++i)
            b.planeOffsets.push_back(b.planeOffsets.back() + d.planesPerSite[i]);
        b.planes.resize(b.planeOffsets.back());
        if (!b.planes.empty()) std::memcpy(b.planes.data(), d.planes, sizeof(Vec4dWrapper) * b.planes.size());
    }

    // 3. Relaxation.
    if (T0 > 0) {
        for (int r = 0; r < kIterations; ++r) {
            const bool last = r == kIterations - 1;
            b.positions = b.currentPositions.data();
            const std::size_t V = mesh.numVertices(), T = mesh.numTriangles(), E = mesh.numEdges();
            mesh.setNumVertices(V + n);
            mesh.setNumTriangles(T + 3 * n);
            mesh.setNumEdges(E + 3 * n);
            for (std::size_t i = 0; i < n; ++i) insertSite(b, mesh, i, V, T, E);
            b.triangleSites.assign(T + 3 * n, SiteListElt{kNone, kNone});
            b.triangleSites.reserve(2 * (T + 3 * n));
            b.edgeSites.assign(E + 3 * n, SiteListElt{kNone, kNone});
            b.edgeSites.reserve(2 * (E + 3 * n));
            b.edgeSiteCounts.assign(E + 3 * n, 0u);
            propagate(b, mesh, n, T);
            rpddetail::ComputeCentroids(b, mesh, n, last);
            restoreMesh(b, mesh, n, V, T, E);
            std::swap(b.currentPositions, b.nextPositions);
            std::swap(b.currentTriangles, b.nextTriangles);
            b.positions = b.currentPositions.data();
            if (last) {
                b.spheres.resize(5 * n);
                for (std::size_t s = 0; s < n; ++s)
                    if (!FitSphereFromMoments(&b.spheres[5 * s], b.sphereEqns[s].m))
                        PlaneSphereThrough(&b.spheres[5 * s], b.currentPositions[s].v, mesh,
                                           b.currentTriangles[s]);
                rpddetail::ComputePowerLoops(b, mesh, n);
            }
        }
    } else {
        b.spheres.clear();
        b.loopPoints.clear();
        b.loopTriangles.clear();
    }

    // 4. Outputs.
    setOutputs(d, b);
    b.lastInputsValid = true;
}

}  // namespace orvo::trelix

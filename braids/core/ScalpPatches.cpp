// Patch strands that join each scalp site to its child strand, the colliders between a child's
// sites, and the split of a child's cross-section between a later site's patch and the collider
// before it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/ScalpInternals.h"
#include "core/SphericalSpline.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::dot3;

/// A patch is a short strand between the scalp and its child; more samples than this come only
/// from degenerate sample spacing or stored sites far from their strand.
constexpr std::uint32_t kMaxPatchSamples = 4096;

using Ring = std::vector<double>;  // R points of 2 doubles

/// The point at loose index t of the closed uniform cubic B-spline over the ring's points.
void loosePoint(double out[2], const double* ring, std::size_t R, double t) {
    const double fl = std::floor(t);
    const double f = t - fl;
    const std::size_t i = static_cast<std::size_t>(fl) % R;
    const double* p0 = ring + 2 * ((i + R - 1) % R);
    const double* p1 = ring + 2 * i;
    const double* p2 = ring + 2 * ((i + 1) % R);
    const double* p3 = ring + 2 * ((i + 2) % R);
    for (int k = 0; k < 2; ++k) {
        const double q1 = p0[k] + (p1[k] - p0[k]) * (f + 2) / 3;
        const double q2 = p1[k] + (p2[k] - p1[k]) * (f + 1) / 3;
        const double q3 = p2[k] + (p3[k] - p2[k]) * f / 3;
        const double r1 = q1 + (q2 - q1) * (f + 1) / 2;
        const double r2 = q2 + (q3 - q2) * f / 2;
        out[k] = r1 + (r2 - r1) * f;
    }
}

}  // namespace

void SplitLoop(double* out, const double* in, std::size_t n, double a, double b, std::size_t K) {
    if (n < 2) return;
    K = std::clamp<std::size_t>(K, 1, n - 1);
    const double D = a >= b ? a - b : static_cast<double>(n) + a - b;
    const std::size_t m = n - K;
    const double raw = std::floor((D + static_cast<double>(n - K)) / 2 + b + 0.5);
    const std::size_t o = static_cast<std::size_t>(std::fmod(raw, static_cast<double>(n)));
    double pa[2], pb[2];
    loosePoint(pa, in, n, a);
    loosePoint(pb, in, n, b);
    for (std::size_t j = 0; j <= K; ++j) {
        double* p = out + 2 * ((o + j) % n);
        const double f = static_cast<double>(j) / static_cast<double>(K);
        p[0] = pa[0] + f * (pb[0] - pa[0]);
        p[1] = pa[1] + f * (pb[1] - pa[1]);
    }
    for (std::size_t j = 1; j < m; ++j) {
        double t = b + static_cast<double>(j) * D / static_cast<double>(m);
        if (t >= static_cast<double>(n)) t -= static_cast<double>(n);
        loosePoint(out + 2 * ((o + K + j) % n), in, n, t);
    }
}

namespace {

struct Cut {
    double tf, tb;
    std::size_t K;
};

/// Where a sweep across the ring in the direction of B_s cuts off the fraction `ratio` of its area
/// (or the strand's centre plane, when that comes first). False when there is no cut.
bool findCut(Cut& cut, const double* ring, std::size_t R, const double N[3], const double B[3],
             const double T[3], double ratio) {
    if (R < 3) return false;
    double BxT[3] = {B[1] * T[2] - B[2] * T[1], B[2] * T[0] - B[0] * T[2], B[0] * T[1] - B[1] * T[0]};
    const double nb = dot3(N, B), bb = dot3(B, B), nbt = dot3(N, BxT), bbt = dot3(B, BxT);
    std::vector<double> l(R), m(R);
    for (std::size_t i = 0; i < R; ++i) {
        l[i] = ring[2 * i] * nb + ring[2 * i + 1] * bb;
        m[i] = ring[2 * i] * nbt + ring[2 * i + 1] * bbt;
    }
    double A2 = 0;
    std::size_t iMin = 0, iMax = 0;
    for (std::size_t i = 0; i < R; ++i) {
        const std::size_t p = (i + R - 1) % R;
        A2 += l[p] * m[i] - m[p] * l[i];
        if (l[i] < l[iMin]) iMin = i;
        if (l[i] > l[iMax]) iMax = i;
    }
    if (!(l[iMin] <= 0)) return false;
    const double target = ratio * std::fabs(A2) / 2;
    std::size_t fl = iMin, fu = (iMin + 1) % R, bl = iMin, bu = (iMin + R - 1) % R;
    double area = 0, y = 0, L = 0, c = 0;
    bool found = false;
    auto edge = [&](std::size_t a, std::size_t b) { return std::hypot(l[b] - l[a], m[b] - m[a]); };
    auto dmdl = [&](std::size_t a, std::size_t b) {
        const double dl = l[b] - l[a];
        return dl != 0 ? (m[b] - m[a]) / dl : 0.0;
    };
    for (std::size_t step = 0; step < 2 * R + 2; ++step) {
        const double lo = std::max(l[fl], l[bl]), hi = std::min(l[fu], l[bu]);
        const double slope = dmdl(fl, fu) - dmdl(bl, bu);
        const double w = hi - lo;
        const double slab = (y + slope * w / 2) * w;
        if (std::fabs(area + slab) >= target) {
            const double sgn = area + slab < 0 ? -1.0 : 1.0;
            const double r = sgn * target - area;
            const double disc = 2 * slope * r + y * y;
            const double root = disc > 0 ? std::sqrt(disc) : 0.0;
            const double sigma = y >= 0 ? 1.0 : -1.0;
            double x = (-sigma * root - y) / slope;
            // The root is an offset from lo, so it belongs in [0, hi - lo]; the other root of the
            // quadratic otherwise (also the linear case, slope 0).
            if (!(x >= std::min(0.0, w) && x <= std::max(0.0, w))) x = -2 * r / (-sigma * root - y);
            if (!std::isfinite(x)) x = 0;
            c = lo + std::clamp(x, std::min(0.0, w), std::max(0.0, w));
            found = true;
            break;
        }
        if (hi > 0) {
            c = 0;
            found = true;
            break;
        }
        y += slope * w;
        area += slab;
        bool backward;
        if (fu != iMax) {
            backward = l[bu] <= l[fu] && bu != iMax;
        } else {
            if (bu == fu) return false;
            backward = true;
        }
        if (backward) {
            L += edge(bl, bu);
            bl = bu;
            bu = (bu + R - 1) % R;
        } else {
            L += edge(fl, fu);
            fl = fu;
            fu = (fu + 1) % R;
        }
    }
    if (!found) return false;
    const double df = l[fu] - l[fl], db = l[bu] - l[bl];
    cut.tf = (df != 0 ? (c - l[fl]) / df : 0.0) + static_cast<double>(fl);
    cut.tb = 1 - (db != 0 ? (c - l[bl]) / db : 0.0) + static_cast<double>(bu);
    if (cut.tf >= static_cast<double>(R)) cut.tf -= static_cast<double>(R);
    if (cut.tb >= static_cast<double>(R)) cut.tb -= static_cast<double>(R);
    double PA[2], PB[2];
    loosePoint(PA, ring, R, cut.tf);
    loosePoint(PB, ring, R, cut.tb);
    const double A[2] = {PA[0] * nb + PA[1] * bb, PA[0] * nbt + PA[1] * bbt};
    const double Bp[2] = {PB[0] * nb + PB[1] * bb, PB[0] * nbt + PB[1] * bbt};
    const double chord = std::hypot(A[0] - Bp[0], A[1] - Bp[1]);
    L += std::hypot(A[0] - l[fl], A[1] - m[fl]) + std::hypot(Bp[0] - l[bl], Bp[1] - m[bl]);
    const double k = std::floor(static_cast<double>(R) * chord / (chord + L) + 0.5);
    cut.K = static_cast<std::size_t>(std::clamp(std::isfinite(k) ? k : 1.0, 1.0, static_cast<double>(R - 1)));
    return true;
}

}  // namespace

void PlaceRing(double* world, const double* ring, std::size_t R, const Strand& frame, std::size_t at) {
    const double* X = frame.positions() + 3 * at;
    const double* N = frame.normals() + 3 * at;
    const double* B = frame.binormals() + 3 * at;
    for (std::size_t q = 0; q < R; ++q)
        for (int k = 0; k < 3; ++k) world[3 * q + k] = X[k] + ring[2 * q] * N[k] + ring[2 * q + 1] * B[k];
}

void LeastEigenvector(double out[3], const double C[3][3]) {
    // The adjugate has the least eigenvalue's eigenvector as its dominant one; repeated squaring
    // (normalised by the diagonal) leaves a rank-one matrix whose columns all point along it.
    double M[3][3];
    M[0][0] = C[1][1] * C[2][2] - C[1][2] * C[2][1];
    M[0][1] = C[0][2] * C[2][1] - C[0][1] * C[2][2];
    M[0][2] = C[0][1] * C[1][2] - C[0][2] * C[1][1];
    M[1][0] = C[1][2] * C[2][0] - C[1][0] * C[2][2];
    M[1][1] = C[0][0] * C[2][2] - C[0][2] * C[2][0];
    M[1][2] = C[0][2] * C[1][0] - C[0][0] * C[1][2];
    M[2][0] = C[1][0] * C[2][1] - C[1][1] * C[2][0];
    M[2][1] = C[0][1] * C[2][0] - C[0][0] * C[2][1];
    M[2][2] = C[0][0] * C[1][1] - C[0][1] * C[1][0];
    const double scale = std::sqrt(M[0][0] * M[0][0] + M[1][1] * M[1][1] + M[2][2] * M[2][2]);
    for (auto& row : M)
        for (double& x : row) x /= scale;
    for (int it = 0; it < 4; ++it) {
        double S[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) S[i][j] += M[i][k] * M[k][j];
        const double d = S[0][0] * S[0][0] + S[1][1] * S[1][1] + S[2][2] * S[2][2];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) M[i][j] = S[i][j] / d;
    }
    int c = 0;
    if (M[1][1] > M[c][c]) c = 1;
    if (M[2][2] > M[c][c]) c = 2;
    for (int i = 0; i < 3; ++i) out[i] = M[i][c];
    const double l = std::sqrt(dot3(out, out));
    for (int i = 0; i < 3; ++i) out[i] /= l;
}

namespace {

/// The rotation about a x b taking unit a to unit b; the identity when they are nearly parallel.
void rotationBetween(double Q[3][3], const double a[3], const double b[3]) {
    double k[3];
    vec::cross3(k, a, b);
    const double s = std::sqrt(dot3(k, k)), c = dot3(a, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Q[i][j] = i == j ? 1.0 : 0.0;
    if (s < 0.0001) return;
    for (double& x : k) x /= s;
    const double K[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double kk = 0;
            for (int m = 0; m < 3; ++m) kk += K[i][m] * K[m][j];
            Q[i][j] += s * K[i][j] + (1 - c) * kk;
        }
}

void apply(double out[3], const double Q[3][3], const double v[3]) {
    const double x = Q[0][0] * v[0] + Q[0][1] * v[1] + Q[0][2] * v[2];
    const double y = Q[1][0] * v[0] + Q[1][1] * v[1] + Q[1][2] * v[2];
    const double z = Q[2][0] * v[0] + Q[2][1] * v[1] + Q[2][2] * v[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

}  // namespace

void Scalp::Internals::computeStrandPatches() {
    const std::size_t numSites = std::min<std::size_t>(patchStrands.size(), diagram.numSites);
    const std::size_t T = scalpMesh.numTriangles();
    std::size_t loop = 0;
    std::vector<double> curves;
    for (std::size_t k = 0; k < numSites; ++k) {
        const std::size_t c = diagram.loopCounts[k];
        const double* q = diagram.loopPoints + 3 * loop;
        loop += c;
        Strand& P = patchStrands[k];
        const std::size_t n = P.numSamples;
        if (n < 2 || c < 3) continue;
        const double* s = diagram.sites + 3 * k;
        // 1. The loop's spread about the site.
        double C[3][3] = {}, A[3] = {0, 0, 0}, mean = 0, least = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < c; ++i) {
            double d[3], dp[3], x[3];
            vec::sub3(d, q + 3 * i, s);
            vec::sub3(dp, q + 3 * ((i + c - 1) % c), s);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) C[a][b] += d[a] * d[b];
            vec::cross3(x, dp, d);
            for (int a = 0; a < 3; ++a) A[a] += x[a];
            const double l = std::sqrt(dot3(d, d));
            mean += l / static_cast<double>(c);
            least = std::min(least, l);
        }
        const double r = (least + mean) / 2;
        // 2. The loop's normal, facing as the site's triangle does.
        double nu[3];
        LeastEigenvector(nu, C);
        const std::uint64_t t = diagram.siteTriangles[k];
        if (t < T) {
            const double* V0 = &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t])];
            const double* V1 = &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t + 1])];
            const double* V2 = &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t + 2])];
            double e1[3], e2[3], fn[3];
            vec::sub3(e1, V1, V0);
            vec::sub3(e2, V2, V0);
            vec::cross3(fn, e1, e2);
            if (dot3(nu, fn) < 0)
                for (double& x : nu) x = -x;
        }
        if (dot3(A, nu) < 0) siteSampleIndices[k] |= kSiteReversedBit;
        // 3. The first section turned onto the loop's plane, at the loop's radius.
        double* X = P.positions();
        double* Tn = P.tangents();
        double* N = P.normals();
        double* B = P.binormals();
        const double lN0 = std::sqrt(dot3(N, N)), lB0 = std::sqrt(dot3(B, B));
        double Q0[3][3], u[3], v[3];
        rotationBetween(Q0, Tn, nu);
        apply(u, Q0, N);
        apply(v, Q0, B);
        for (int a = 0; a < 3; ++a) {
            u[a] *= r / lN0;
            v[a] *= r / lB0;
        }
        // 4. Curves over the sphere from a circle about the site to the strand's end section.
        const double* sphere = &fittedSpheres[5 * k];
        curves.resize(3 * n * c);
        const double* Xe = X + 3 * (n - 1);
        const double* Ne = N + 3 * (n - 1);
        const double* Be = B + 3 * (n - 1);
        double span[3];
        vec::sub3(span, X, Xe);
        const double len = std::sqrt(dot3(span, span));
        const double endT[3] = {Tn[3 * (n - 1)] * len, Tn[3 * (n - 1) + 1] * len, Tn[3 * (n - 1) + 2] * len};
        const double zero[3] = {0, 0, 0};
        for (std::size_t i = 0; i < c; ++i) {
            const double th = static_cast<double>(i) * 6.283185307179586 / static_cast<double>(c);
            double S[3], E[3];
            for (int a = 0; a < 3; ++a) {
                S[a] = X[a] + u[a] * std::cos(th) + v[a] * std::sin(th);
                E[a] = Xe[a] + Ne[a] * std::cos(th) + Be[a] * std::sin(th);
            }
            ProjectPointToSphere(S, sphere);
            ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(&curves[3 * n * i]), n, sphere, S, E,
                                        zero, endT);
        }
        // 5. Each section turned onto the curves' plane there and scaled to their spread.
        double g[3] = {Tn[3 * (n - 1)], Tn[3 * (n - 1) + 1], Tn[3 * (n - 1) + 2]};
        for (std::size_t j = n; j-- > 0;) {
            double Cj[3][3] = {}, mj = 0;
            for (std::size_t i = 0; i < c; ++i) {
                double e[3];
                vec::sub3(e, &curves[3 * (n * i + j)], X + 3 * j);
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) Cj[a][b] += e[a] * e[b];
                mj += std::sqrt(dot3(e, e)) / static_cast<double>(c);
            }
            double nj[3];
            LeastEigenvector(nj, Cj);
            if (dot3(nj, g) < 0)
                for (double& x : nj) x = -x;
            double Qj[3][3];
            rotationBetween(Qj, Tn + 3 * j, nj);
            apply(N + 3 * j, Qj, N + 3 * j);
            apply(B + 3 * j, Qj, B + 3 * j);
            for (int a = 0; a < 3; ++a) {
                N[3 * j + a] *= mj / lN0;
                B[3 * j + a] *= mj / lB0;
            }
            std::copy(nj, nj + 3, g);
        }
    }
}

void Scalp::Internals::generateColliders() {
    const std::size_t numSites = siteOffsets.empty() ? 0 : siteOffsets.back();
    colliders.assign(numSites, Strand());
    colliderRanges.assign(numSites, {0, 0});
    for (std::size_t j = 0; j < allChildStrands.size(); ++j) {
        const Strand* child = allChildStrands[j];
        if (!child) continue;
        const std::uint64_t n = child->numSamples, R = child->numHullVertices;
        const std::uint64_t f = siteOffsets[j], e = siteOffsets[j + 1];
        const std::uint64_t span = e - f >= 2
                                       ? (siteSampleIndices[e - 1] - siteSampleIndices[f]) / (e - f - 1)
                                       : std::max<std::uint64_t>(2, static_cast<std::uint64_t>(0.1 * n));
        for (std::uint64_t k = f; k < e; ++k) {
            const std::uint64_t start = siteSampleIndices[k];
            const std::uint64_t end = k + 1 < e ? siteSampleIndices[k + 1] + 1 : start + span;
            colliderRanges[k] = {start, end};
            const std::uint64_t endIn = std::min(end, n);
            const std::uint64_t count = endIn - std::min(start, endIn);
            Strand& Q = colliders[k];
            Q.setHullTypes(2);
            Q.setNumSamples(static_cast<std::uint32_t>(count));
            Q.setNumHullVertices(static_cast<std::uint32_t>(R));
            if (count == 0) continue;
            const double* blocks[4] = {child->positions(), child->tangents(), child->normals(),
                                       child->binormals()};
            double* into[4] = {Q.positions(), Q.tangents(), Q.normals(), Q.binormals()};
            for (int b = 0; b < 4; ++b)
                std::memcpy(into[b], blocks[b] + 3 * start, sizeof(double) * 3 * count);
            if (!child->hasLocalHulls()) continue;
            for (std::uint64_t i = 0; i < count; ++i)
                for (bool set1 : {false, true})
                    PlaceRing(Q.worldHull(set1) + 3 * R * i, child->localHull(set1) + 2 * R * (start + i), R,
                              *child, start + i);
        }
    }
}

void Scalp::Internals::buildScalpSplines() {
    const std::size_t numSites = siteOffsets.empty() ? 0 : siteOffsets.back();
    patchStrands.assign(numSites, Strand());
    Ring rings[4], split[4];
    for (std::size_t j = 0; j < allChildStrands.size(); ++j) {
        const Strand* child = allChildStrands[j];
        if (!child) continue;
        const std::size_t R = child->numHullVertices, n = child->numSamples;
        double S = 0;
        for (std::uint64_t k = siteOffsets[j]; k < siteOffsets[j + 1]; ++k) {
            const std::uint64_t s = siteSampleIndices[k];
            Strand& P = patchStrands[k];
            P.setHullTypes(2);
            P.setNumHullVertices(static_cast<std::uint32_t>(R));
            S += siteAreas[k];
            // Patches join a strand between its ends, across its hull rings.
            if (!child->hasLocalHulls() || s < 1 || s >= n || R == 0 || k >= diagram.numSites) continue;
            for (int r = 0; r < 4; ++r) {
                const double* src = child->localHull(r >= 2) + 2 * R * (s - (r & 1));
                rings[r].assign(src, src + 2 * R);
            }
            const double* Xs = child->positions() + 3 * s;
            const double* Ts = child->tangents() + 3 * s;
            const double* Ns = child->normals() + 3 * s;
            const double* Bs = child->binormals() + 3 * s;
            const double ratio = S > 0 ? siteAreas[k] / S : 1.0;
            Cut cut;
            if (k > siteOffsets[j] && ratio < 0.999 && findCut(cut, rings[0].data(), R, Ns, Bs, Ts, ratio)) {
                Strand& Q = colliders[k - 1];
                for (int r = 0; r < 4; ++r) {
                    split[r].resize(2 * R);
                    SplitLoop(split[r].data(), rings[r].data(), R, cut.tb, cut.tf, cut.K);
                }
                if (Q.numSamples >= 2 && Q.numHullVertices == R) {
                    for (int r = 0; r < 4; ++r) {
                        const std::size_t at = Q.numSamples - 1 - (r & 1);
                        PlaceRing(Q.worldHull(r >= 2) + 3 * R * at, split[r].data(), R, Q, at);
                    }
                }
                for (int r = 0; r < 4; ++r) {
                    split[r].resize(2 * R);
                    SplitLoop(split[r].data(), rings[r].data(), R, cut.tf, cut.tb, cut.K);
                    rings[r].swap(split[r]);
                }
            }
            double ca = 0, cb = 0;
            for (std::size_t q = 0; q < R; ++q) {
                ca += rings[0][2 * q] / static_cast<double>(R);
                cb += rings[0][2 * q + 1] / static_cast<double>(R);
            }
            double E[3];
            for (int q = 0; q < 3; ++q) E[q] = Xs[q] + ca * Ns[q] + cb * Bs[q];
            const double* site = diagram.sites + 3 * k;
            const double dv[3] = {E[0] - site[0], E[1] - site[1], E[2] - site[2]};
            const double d = std::sqrt(dot3(dv, dv));
            // Sample spacing along the tangent; the last sample takes the spacing before it.
            const std::size_t a = s + 1 < n ? s : s - 1;
            const double step[3] = {child->positions()[3 * a + 3] - child->positions()[3 * a],
                                    child->positions()[3 * a + 4] - child->positions()[3 * a + 1],
                                    child->positions()[3 * a + 5] - child->positions()[3 * a + 2]};
            const double spacing = dot3(step, Ts);
            const double want = spacing > 0 ? std::ceil(d / spacing) : 5.0;
            const std::uint32_t count = static_cast<std::uint32_t>(
                std::clamp(std::isfinite(want) ? want : 5.0, 5.0, static_cast<double>(kMaxPatchSamples)));
            P.setNumSamples(count);
            const double zero[3] = {0, 0, 0};
            const double endTangent[3] = {d * Ts[0], d * Ts[1], d * Ts[2]};
            const double* sphere = fittedSpheres.size() >= 5 * (k + 1) ? &fittedSpheres[5 * k] : nullptr;
            const double flat[5] = {0, Ts[0], Ts[1], Ts[2], -dot3(Ts, site)};
            ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(P.positions()), count,
                                        sphere ? sphere : flat, site, E, zero, endTangent);
            P.updateTangents(0, ~0u);
            // Normals carried back from the child's normal at the far end, binormals with them:
            // the frame step scales each section by its binormal's length, so it cannot be left 0.
            P.updateNormals(Ns, true, true);
            P.updateBBox();
            for (double* block : {P.tangents(), P.normals(), P.binormals()})
                std::memcpy(block, block + 3, sizeof(double) * 3);
            for (int r = 0; r < 4; ++r) {
                const std::size_t at = count - 1 - (r & 1);
                PlaceRing(P.worldHull(r >= 2) + 3 * R * at, rings[r].data(), R, *child, s - (r & 1));
            }
        }
    }
    updatePatchPointers();
}

}  // namespace orvo::trelix

#include "core/MeshQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/BVH.h"
#include "core/Mesh.h"

namespace orvo::trelix {

namespace {

constexpr double kMax = 1.7976931348623157e308;

inline double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void cross(double o[3], const double a[3], const double b[3]) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

/// Closest point of triangle (V0, V1, V2) to p.
void closestOnTriangle(double out[3], const double p[3], const double V0[3], const double V1[3], const double V2[3]) {
    double e1[3], e2[3], q[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = V1[k] - V0[k];
        e2[k] = V2[k] - V0[k];
        q[k] = p[k] - V0[k];
    }
    const double B = dot(e1, q), D = dot(e2, e2), E = dot(e1, e2), F = dot(e2, q), H = dot(e1, e1);
    const double G = B * D - E * F, I = H * F - B * E, J = H * D - E * E, K = J - G - I;
    if (G >= 0 && I >= 0 && K >= 0) {
        for (int k = 0; k < 3; ++k) out[k] = V0[k] + (G / J) * e1[k] + (I / J) * e2[k];
        return;
    }
    double best = kMax;
    auto consider = [&](const double base[3], const double dir[3], double s) {
        double c[3], d2 = 0;
        for (int k = 0; k < 3; ++k) {
            c[k] = base[k] + s * dir[k];
            d2 += (p[k] - c[k]) * (p[k] - c[k]);
        }
        if (d2 < best) {
            best = d2;
            for (int k = 0; k < 3; ++k) out[k] = c[k];
        }
    };
    for (int k = 0; k < 3; ++k) out[k] = std::numeric_limits<double>::quiet_NaN();
    if (G < 0) consider(V0, e2, F <= 0 ? 0.0 : (D <= F ? 1.0 : F / D));
    if (I < 0) consider(V0, e1, B <= 0 ? 0.0 : (B >= H ? 1.0 : B / H));
    if (K < 0) {
        const double s0 = F + H - B - E, L = H - 2 * E + D;
        double e3[3];
        for (int k = 0; k < 3; ++k) e3[k] = V2[k] - V1[k];
        consider(V1, e3, s0 <= 0 ? 0.0 : (s0 >= L ? 1.0 : s0 / L));
    }
}

double boxDistance2(const double* box, const double p[3]) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double d = p[k] < box[k] ? box[k] - p[k] : (p[k] > box[3 + k] ? p[k] - box[3 + k] : 0.0);
        d2 += d * d;
    }
    return d2;
}

const double* vertex(const Mesh& m, std::uint64_t t, int c) {
    return &m.vertices[3 * std::size_t(m.triangles[3 * t + c])];
}

/// Depth-first over the hierarchy, the nearer child popped first, with the 32-entry stack of the
/// searches (a built tree never needs more; a deeper one ends the search with what it found).
/// `visit(t)` sees each triangle of a reached leaf; `order(a, b, nearOk, farOk, secondNearer)`
/// ranks an internal node's two children.
template <class Visit, class Order>
void walkNearestFirst(const BVH& bvh, Visit visit, Order order) {
    std::uint32_t stack[32];
    int top = 0;
    if (!bvh.nodes.empty()) stack[top++] = 0;
    while (top > 0) {
        const BVHNode& nd = bvh.nodes[stack[--top]];
        if (nd.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t s = nd.leftOrBegin & ~kBVHLeafBit; s < nd.rightOrEnd; ++s) visit(bvh.primitives[s]);
            continue;
        }
        bool nearOk, farOk, secondNearer;
        order(nd.leftOrBegin, nd.rightOrEnd, nearOk, farOk, secondNearer);
        if (!nearOk) continue;
        if (top + (farOk ? 2 : 1) > 32) break;
        if (farOk) stack[top++] = secondNearer ? nd.leftOrBegin : nd.rightOrEnd;
        stack[top++] = secondNearer ? nd.rightOrEnd : nd.leftOrBegin;
    }
}

}  // namespace

double PointToMeshDistance(double direction[3], const double p[3], const Mesh& mesh, const BVH& bvh,
                           std::uint32_t* triangle) {
    double best = kMax, bestPoint[3] = {0, 0, 0};
    std::uint64_t bestTri = 0;
    walkNearestFirst(
        bvh,
        [&](std::uint64_t t) {
            double c[3];
            closestOnTriangle(c, p, vertex(mesh, t, 0), vertex(mesh, t, 1), vertex(mesh, t, 2));
            const double d2 =
                (p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) + (p[2] - c[2]) * (p[2] - c[2]);
            if (d2 < best) {
                best = d2;
                bestTri = t;
                std::copy(c, c + 3, bestPoint);
            }
        },
        [&](std::uint32_t a, std::uint32_t b, bool& nearOk, bool& farOk, bool& secondNearer) {
            const double da = boxDistance2(&bvh.bboxes[6 * std::size_t(a)], p);
            const double db = boxDistance2(&bvh.bboxes[6 * std::size_t(b)], p);
            secondNearer = da > db;
            nearOk = (secondNearer ? db : da) < best;
            farOk = nearOk && (secondNearer ? da : db) < best;
        });
    if (triangle) *triangle = static_cast<std::uint32_t>(bestTri);
    double e1[3], e2[3], n[3], diff[3];
    const double* V0 = vertex(mesh, bestTri, 0);
    for (int k = 0; k < 3; ++k) {
        e1[k] = vertex(mesh, bestTri, 1)[k] - V0[k];
        e2[k] = vertex(mesh, bestTri, 2)[k] - V0[k];
        diff[k] = p[k] - bestPoint[k];
    }
    cross(n, e1, e2);
    const double dd = dot(diff, diff);
    if (dd < 1e-6) {
        const double l = std::sqrt(dot(n, n));
        for (int k = 0; k < 3; ++k) direction[k] = n[k] / l;
        return dot(direction, diff);
    }
    double r = std::sqrt(dd);
    if (dot(n, diff) < 0) r = -r;
    for (int k = 0; k < 3; ++k) direction[k] = diff[k] / r;
    return r;
}

bool ClampPointOnTriangleToPositivePlane(double uv[2], const double plane[4], const double V0[3], const double V1[3],
                                         const double V2[3]) {
    auto value = [&](const double* v) { return plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] + plane[3]; };
    const double l = value(V0), m = value(V1), k = value(V2);
    if (l + uv[0] * (m - l) + uv[1] * (k - l) >= 0) return true;
    const int code = (l < 0) + 2 * (m < 0) + 4 * (k < 0);
    if (code == 7) return false;
    if (code == 0) return true;
    const double A[2] = {l / (l - m), 0.0}, Bp[2] = {0.0, l / (l - k)}, Cp[2] = {k / (k - m), m / (m - k)};
    const double *S, *Eend;
    if (code == 1 || code == 6) {
        S = A;
        Eend = Bp;
    } else if (code == 2 || code == 5) {
        S = Cp;
        Eend = A;
    } else {
        S = Bp;
        Eend = Cp;
    }
    const double Dd[2] = {Eend[0] - S[0], Eend[1] - S[1]};
    const double dd = Dd[0] * Dd[0] + Dd[1] * Dd[1];
    double s = (uv[0] - S[0]) * Dd[0] + (uv[1] - S[1]) * Dd[1];
    s = s <= 0 ? 0.0 : (s >= dd ? 1.0 : s / dd);
    uv[0] = S[0] + s * Dd[0];
    uv[1] = S[1] + s * Dd[1];
    return true;
}

int ComputeRayMeshIntersection(std::uint64_t triangles[2], double coords[2][2], double t[2], const double origin[3],
                               const double d[3], const Mesh& mesh, const BVH& bvh) {
    const double lower = t ? t[0] : -kMax, upper = t ? t[1] : kMax;
    double behind = lower, ahead = upper;
    std::uint64_t triB = 0, triA = 0;
    double uvB[2] = {0, 0}, uvA[2] = {0, 0};
    const double inv[3] = {1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
    auto clip = [&](const double* box, double& t0, double& t1) {
        t0 = behind;
        t1 = ahead;
        for (int k = 0; k < 3; ++k) {
            double a = (box[k] - origin[k]) * inv[k], b = (box[3 + k] - origin[k]) * inv[k];
            if (a > b) std::swap(a, b);
            // A direction component of 0 gives +-inf or NaN: NaN leaves the interval as it is.
            if (a > t0) t0 = a;
            if (b < t1) t1 = b;
            if (!(t0 <= t1)) return false;
        }
        return true;
    };
    walkNearestFirst(
        bvh,
        [&](std::uint64_t tri) {
            double a[3], b[3], c[3], bc[3], ad[3], ab[3];
            for (int q = 0; q < 3; ++q) {
                a[q] = vertex(mesh, tri, 0)[q] - origin[q];
                b[q] = vertex(mesh, tri, 1)[q] - origin[q];
                c[q] = vertex(mesh, tri, 2)[q] - origin[q];
            }
            cross(bc, b, c);
            const double A = dot(a, bc);
            if (A == 0) return;
            cross(ad, a, d);
            cross(ab, a, b);
            const double s0 = dot(d, bc) / A, s1 = dot(c, ad) / A, s2 = dot(d, ab) / A;
            if (!((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))) return;
            const double tt = 1.0 / (s0 + s1 + s2);
            if (tt > 0 && tt < ahead) {
                ahead = tt;
                triA = tri;
                uvA[0] = s1 * tt;
                uvA[1] = s2 * tt;
            } else if (tt < 0 && tt > behind) {
                behind = tt;
                triB = tri;
                uvB[0] = s1 * tt;
                uvB[1] = s2 * tt;
            }
        },
        [&](std::uint32_t ca, std::uint32_t cb, bool& nearOk, bool& farOk, bool& secondNearer) {
            double a0, a1, b0, b1;
            const bool okA = clip(&bvh.bboxes[6 * std::size_t(ca)], a0, a1);
            const bool okB = clip(&bvh.bboxes[6 * std::size_t(cb)], b0, b1);
            const double ra = okA ? std::max(a0, 0.0) - std::min(a1, 0.0) : kMax;
            const double rb = okB ? std::max(b0, 0.0) - std::min(b1, 0.0) : kMax;
            secondNearer = rb < ra;
            nearOk = secondNearer ? okB : okA;
            farOk = secondNearer ? okA : okB;
        });
    int mask = 0;
    if (behind > lower) {
        mask |= 1;
        if (triangles) triangles[0] = triB;
        if (coords) {
            coords[0][0] = uvB[0];
            coords[0][1] = uvB[1];
        }
        if (t) t[0] = behind;
    }
    if (ahead < upper) {
        mask |= 2;
        if (triangles) triangles[1] = triA;
        if (coords) {
            coords[1][0] = uvA[0];
            coords[1][1] = uvA[1];
        }
        if (t) t[1] = ahead;
    }
    return mask;
}

void ProjectSegmentOnMesh(double (*out)[3], std::size_t n, const double p0[3], const double p1[3], const Mesh& mesh,
                          const BVH& bvh, const double side[3]) {
    double q0[3], q1[3], N[3], D[3], P[3];
    PointToMeshDistance(q0, p0, mesh, bvh, nullptr);
    PointToMeshDistance(q1, p1, mesh, bvh, nullptr);
    for (int k = 0; k < 3; ++k) {
        N[k] = q0[k] + q1[k];
        D[k] = p1[k] - p0[k];
    }
    if (side) {
        cross(P, side, D);
        if (dot(N, P) < 0)
            for (double& x : P) x = -x;
    } else {
        double dn[3];
        cross(dn, D, N);
        cross(P, dn, D);
    }
    const double pl = std::sqrt(dot(P, P));
    for (double& x : P) x /= pl;
    if (n == 0) return;
    const double* prev = p0;
    std::size_t prevIndex = 0;  // samples written up to here (1-based count)
    for (std::size_t k = 1; k <= n; ++k) {
        double S[3];
        for (int a = 0; a < 3; ++a) S[a] = p0[a] + D[a] * double(k) / double(n + 1);
        double t[2] = {-kMax, kMax};
        const int hit = ComputeRayMeshIntersection(nullptr, nullptr, t, S, P, mesh, bvh);
        if (!hit) continue;
        double tt;
        if ((hit & 2) && (!(hit & 1) || t[1] < -t[0]))
            tt = t[1];
        else
            tt = t[0];
        for (int a = 0; a < 3; ++a) out[k - 1][a] = S[a] + tt * P[a];
        // Samples without a crossing since the last written one go evenly on the line to here.
        const std::size_t gap = k - 1 - prevIndex;
        for (std::size_t g = 1; g <= gap; ++g)
            for (int a = 0; a < 3; ++a)
                out[prevIndex + g - 1][a] = prev[a] + (out[k - 1][a] - prev[a]) * double(g) / double(gap + 1);
        prev = out[k - 1];
        prevIndex = k;
    }
    const std::size_t gap = n - prevIndex;
    for (std::size_t g = 1; g <= gap; ++g)
        for (int a = 0; a < 3; ++a) out[prevIndex + g - 1][a] = prev[a] + (p1[a] - prev[a]) * double(g) / double(gap + 1);
}

}  // namespace orvo::trelix

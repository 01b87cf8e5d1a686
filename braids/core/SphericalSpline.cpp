#include "core/SphericalSpline.h"

#include <cmath>

#include "core/CurveMath.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::cross3;
using vec::dot3;

struct Sphere {
    double u4, b[3], u0;
    explicit Sphere(const double s[5]) : u4(s[0]), b{s[1], s[2], s[3]}, u0(s[4]) {}
    [[gnu::always_inline]] double value(const double x[3]) const { return u0 + dot3(b, x) + u4 * dot3(x, x); }
    [[gnu::always_inline]] void gradient(double g[3], const double x[3]) const {
        for (int k = 0; k < 3; ++k) g[k] = 2 * u4 * x[k] + b[k];
    }
    double delta() const { return dot3(b, b) - 4 * u4 * u0; }
};

// Forced inline, as the sphere's steps above: every spline sample runs it a dozen times, and the
// checked builds' pointer checks would otherwise leave it a call.
[[gnu::always_inline]] inline void project(double x[3], const Sphere& S) {
    double g[3];
    S.gradient(g, x);
    const double gg = dot3(g, g);
    if (gg == 0) return;
    const double e = S.value(x) / gg;
    // Without a real root along the gradient line the point goes to the line's extremum of s.
    // max(0, x) without the library call std::fmax makes; a NaN gives 0 as it does there.
    const double x0 = 1 - 4 * S.u4 * e, disc = x0 > 0.0 ? x0 : 0.0;
    const double f = 2 * e / (1 + std::sqrt(disc));
    for (int k = 0; k < 3; ++k) x[k] -= g[k] * f;
}

void transportVector(double v[3], const Sphere& S, const double from[3], const double to[3]) {
    double nA[3], nB[3];
    S.gradient(nA, from);
    S.gradient(nB, to);
    const double la = std::sqrt(dot3(nA, nA)), lb = std::sqrt(dot3(nB, nB));
    if (!(la > 0) || !(lb > 0)) return;
    for (int k = 0; k < 3; ++k) {
        nA[k] /= la;
        nB[k] /= lb;
    }
    double k3[3], kv[3], kkv[3];
    cross3(k3, nA, nB);
    const double c = dot3(nA, nB);
    if (!(1 + c > 0)) {
        // Opposite normals leave the rotation axis open: a half turn about the axis perpendicular
        // to nA in the plane of nA and its least-aligned coordinate axis.
        int m = 0;
        for (int q = 1; q < 3; ++q)
            if (std::fabs(nA[q]) < std::fabs(nA[m])) m = q;
        double e[3] = {0, 0, 0}, a[3];
        e[m] = 1;
        cross3(a, nA, e);
        const double l = std::sqrt(dot3(a, a));
        for (int q = 0; q < 3; ++q) a[q] /= l;
        const double av = dot3(a, v);
        for (int q = 0; q < 3; ++q) v[q] = 2 * av * a[q] - v[q];
        return;
    }
    cross3(kv, k3, v);
    cross3(kkv, k3, kv);
    for (int q = 0; q < 3; ++q) v[q] = v[q] + kv[q] + kkv[q] / (1 + c);
}

/// The point at fraction t of the arc between A and B (both on the sphere): four bisections of
/// projected chord midpoints, then a chord step.
void arcPoint(double out[3], const Sphere& S, const double A[3], const double B[3], double t) {
    double lo[3] = {A[0], A[1], A[2]}, hi[3] = {B[0], B[1], B[2]};
    for (int i = 0; i < 4; ++i) {
        double m[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        project(m, S);
        if (t > 0.5) {
            for (int k = 0; k < 3; ++k) lo[k] = m[k];
            t = 2 * t - 1;
        } else {
            for (int k = 0; k < 3; ++k) hi[k] = m[k];
            t = 2 * t;
        }
    }
    for (int k = 0; k < 3; ++k) out[k] = lo[k] + (hi[k] - lo[k]) * t;
    project(out, S);
}

/// The bisection points of one arc with fixed ends, laid out as a heap (node 1 halves the whole arc,
/// nodes 2i and 2i + 1 the halves of node i's interval): every point of that arc then costs one
/// projection instead of five, with the same values `arcPoint` computes.
struct ArcBisections {
    double A[3], B[3];
    double mid[16][3];

    void build(const Sphere& S, const double a[3], const double b[3]) {
        for (int k = 0; k < 3; ++k) {
            A[k] = a[k];
            B[k] = b[k];
        }
        fill(S, 1, A, B);
    }
    void fill(const Sphere& S, int node, const double lo[3], const double hi[3]) {
        double* m = mid[node];
        for (int k = 0; k < 3; ++k) m[k] = (lo[k] + hi[k]) / 2;
        project(m, S);
        if (2 * node >= 16) return;
        fill(S, 2 * node, lo, m);
        fill(S, 2 * node + 1, m, hi);
    }
    /// `arcPoint(out, S, A, B, t)`.
    void point(double out[3], const Sphere& S, double t) const {
        const double* lo = A;
        const double* hi = B;
        int node = 1;
        for (int i = 0; i < 4; ++i) {
            const double* m = mid[node];
            if (t > 0.5) {
                lo = m;
                t = 2 * t - 1;
                node = 2 * node + 1;
            } else {
                hi = m;
                t = 2 * t;
                node = 2 * node;
            }
        }
        for (int k = 0; k < 3; ++k) out[k] = lo[k] + (hi[k] - lo[k]) * t;
        project(out, S);
    }
};

/// Height of p above its projection P, in gradient units; 0 where P has no gradient.
double heightAbove(const Sphere& S, const double p[3], const double P[3]) {
    double g[3];
    S.gradient(g, P);
    const double gg = dot3(g, g);
    if (!(gg > 0)) return 0;
    const double d[3] = {p[0] - P[0], p[1] - P[1], p[2] - P[2]};
    return dot3(d, g) / gg;
}

struct SplineControl {
    double P[4][3];
    double h[4];
    /// The arcs of the control polygon, P[i] to P[i + 1].
    ArcBisections arcs[3];
};

void curvePoint(double out[3], const Sphere& S, const SplineControl& C, double t) {
    double Q[3][3], R[2][3], Sp[3];
    for (int i = 0; i < 3; ++i) C.arcs[i].point(Q[i], S, t);
    for (int i = 0; i < 2; ++i) arcPoint(R[i], S, Q[i], Q[i + 1], t);
    arcPoint(Sp, S, R[0], R[1], t);
    double h01 = C.h[0] + (C.h[1] - C.h[0]) * t, h12 = C.h[1] + (C.h[2] - C.h[1]) * t,
           h23 = C.h[2] + (C.h[3] - C.h[2]) * t;
    double ha = h01 + (h12 - h01) * t, hb = h12 + (h23 - h12) * t;
    const double H = ha + (hb - ha) * t;
    double g[3];
    S.gradient(g, Sp);
    for (int k = 0; k < 3; ++k) out[k] = Sp[k] + H * g[k];
}

}  // namespace

void ProjectPointToSphere(double point[3], const double sphere[5]) {
    project(point, Sphere(sphere));
}

void TransportVector(double vector[3], const double sphere[5], const double from[3], const double to[3]) {
    transportVector(vector, Sphere(sphere), from, to);
}

void TransportPoint(double point[3], const double sphere[5], const double from[3], const double to[3],
                    double t) {
    const Sphere S(sphere);
    double A[3] = {from[0], from[1], from[2]}, B[3] = {to[0], to[1], to[2]};
    project(A, S);
    project(B, S);
    double M[3];
    arcPoint(M, S, A, B, t);
    const double hA = heightAbove(S, from, A), hB = heightAbove(S, to, B);
    const double h = hA + (hB - hA) * t;
    double g[3], Q[3];
    S.gradient(g, M);
    for (int k = 0; k < 3; ++k) Q[k] = M[k] + h * g[k];
    double v[3] = {point[0] - from[0], point[1] - from[1], point[2] - from[2]};
    transportVector(v, S, from, Q);
    for (int k = 0; k < 3; ++k) point[k] = Q[k] + v[k];
}

void ComputeCubicSphericalSpline(double (*out)[3], std::size_t N, const double sphere[5], const double p0[3],
                                 const double p1[3], const double t0[3], const double t1[3]) {
    if (N < 2) return;
    const Sphere S(sphere);
    const double D = S.delta();
    const double rootD = D > 0 ? std::sqrt(D) : 0.0;
    // Tangential part of a tangent at p, scaled from the gradient's length to the sphere's √Δ.
    auto tangential = [&](double o[3], const double t[3], const double p[3]) {
        double g[3];
        S.gradient(g, p);
        const double gg = dot3(g, g);
        if (!(gg > 0)) {
            o[0] = o[1] = o[2] = 0;
            return;
        }
        const double a = dot3(t, g) / gg, sc = rootD / std::sqrt(gg);
        for (int k = 0; k < 3; ++k) o[k] = (t[k] - a * g[k]) * sc;
    };
    double t0s[3], t1s[3];
    tangential(t0s, t0, p0);
    tangential(t1s, t1, p1);
    SplineControl C;
    for (int k = 0; k < 3; ++k) {
        C.P[0][k] = p0[k];
        C.P[3][k] = p1[k];
    }
    project(C.P[0], S);
    project(C.P[3], S);
    // Inner control points one third of the tangent along the great circle, or straight along the
    // caller's tangent when it is short against the radius (or there is no sphere to turn on).
    auto inner = [&](double P[3], const double* end, const double* ts, const double* t, double sign) {
        const double lt = std::sqrt(dot3(ts, ts));
        if (S.u4 * lt > 0.001 * rootD / 2) {
            const double theta = sign * S.u4 * lt / (3 * rootD / 2);
            double g[3];
            S.gradient(g, end);
            const double lg = std::sqrt(dot3(g, g));
            for (int k = 0; k < 3; ++k)
                P[k] = ((ts[k] / lt) * lg * std::sin(theta) + g[k] * std::cos(theta) - S.b[k]) / (2 * S.u4);
        } else {
            for (int k = 0; k < 3; ++k) P[k] = end[k] + sign * t[k] / 3;
        }
        project(P, S);
    };
    inner(C.P[1], C.P[0], t0s, t0, 1);
    inner(C.P[2], C.P[3], t1s, t1, -1);
    double g0[3], g3[3];
    S.gradient(g0, C.P[0]);
    S.gradient(g3, C.P[3]);
    const double g = dot3(g0, g0);
    if (g > 0) {
        C.h[0] = heightAbove(S, p0, C.P[0]);
        C.h[1] = C.h[0] + dot3(g0, t0) / (3 * g);
        C.h[3] = heightAbove(S, p1, C.P[3]);
        C.h[2] = C.h[3] - dot3(g3, t1) / (3 * g);
    } else {
        C.h[0] = C.h[1] = C.h[2] = C.h[3] = 0;
    }

    // Scratch in the output: lengths in the first third, parameters alternating between the other
    // two so that the final ones sit in the last third, each read before its sample overwrites it.
    for (int i = 0; i < 3; ++i) C.arcs[i].build(S, C.P[i], C.P[i + 1]);
    double* flat = &out[0][0];
    double* lengths = flat;
    double* paramsA = flat + N;
    double* paramsB = flat + 2 * N;
    for (std::size_t j = 0; j < N; ++j) paramsB[j] = static_cast<double>(j) / static_cast<double>(N - 1);
    for (int pass = 0; pass < 2; ++pass) {
        const double* from = pass == 0 ? paramsB : paramsA;
        double* to = pass == 0 ? paramsA : paramsB;
        double prev[3] = {p0[0], p0[1], p0[2]};
        lengths[0] = 0;
        for (std::size_t j = 1; j < N; ++j) {
            double c[3];
            curvePoint(c, S, C, from[j]);
            const double d[3] = {c[0] - prev[0], c[1] - prev[1], c[2] - prev[2]};
            lengths[j] = lengths[j - 1] + std::sqrt(dot3(d, d));
            prev[0] = c[0];
            prev[1] = c[1];
            prev[2] = c[2];
        }
        ComputeParametersFromSamples(to, from, N, lengths, nullptr);
    }
    for (std::size_t j = 0; j < N; ++j) {
        const double t = paramsB[j];
        double c[3];
        curvePoint(c, S, C, t);
        out[j][0] = c[0];
        out[j][1] = c[1];
        out[j][2] = c[2];
    }
}

}  // namespace orvo::trelix

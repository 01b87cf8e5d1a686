// Cubic B-spline curves through given points: natural uniform, end handles, Bessel ends,
// centripetal parameters and closed periodic curves.

#include <ygmath/Yroots.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <ostream>

#include "YMavoMsg.h"
#include "nurbs/Ynunbsc.h"
#include "nurbs/detail/YnurbsScratch.h"

using ynurbs_internal::Scratch;

namespace {

using V3 = Yvec3<double>;

// Parameters closer than this share of the whole range count as one: a point repeated at
// (almost) the same parameter adds no condition, and keeping it would make the system singular.
constexpr double kSameParam = 1e-12;

template <class T>
using Buf = Scratch<T, 128>;

double sq(double v) {
    return v * v;
}

// The three non-zero cubic basis values at knot U[j + 2] of a stored knot array U.
void collocation(const double* U, int j, double& a, double& b, double& c) {
    a = sq(U[j + 3] - U[j + 2]) / ((U[j + 3] - U[j + 1]) * (U[j + 3] - U[j]));
    c = sq(U[j + 2] - U[j + 1]) / ((U[j + 3] - U[j + 1]) * (U[j + 4] - U[j + 1]));
    b = 1.0 - (a + c);
}

// Indices of the parameters that stay after merging near-equal ones: t[0], every parameter
// clearly above the last one kept, and t[n - 1] in place of a last kept one it is too close to.
int keptparams(const double* t, int n, int* keep) {
    const double tol = (t[n - 1] - t[0]) * kSameParam;
    // While every parameter stays, the kept ones are 0 .. i - 1 and need not be listed.
    int i = 1;
    while (i < n && t[i] - t[i - 1] > tol) ++i;
    if (i == n) return n;
    int m = 0;
    for (; m < i; ++m) keep[m] = m;
    double last = t[i - 1];
    for (; i < n; ++i)
        if (t[i] - last > tol) {
            keep[m++] = i;
            last = t[i];
        }
    if (keep[m - 1] != n - 1 && m > 1) keep[m - 1] = n - 1;
    return m;
}

// Points and parameters of the kept indices.
void gather(const V3* q, const double* t, const int* keep, int m, V3* qq, double* tt) {
    for (int i = 0; i < m; ++i) {
        qq[i] = q[keep[i]];
        tt[i] = t[keep[i]];
    }
}

// Solves the tridiagonal system a(k) y(k-1) + b(k) y(k) + c(k) y(k+1) = r(k) in place of r.
template <class T>
void tridiagonal(const double* a, const double* b, const double* c, T* r, int n) {
    Buf<double> p(static_cast<size_t>(n)), mu(static_cast<size_t>(n));
    p[0] = b[0];
    r[0] = r[0] / p[0];
    for (int k = 1; k < n; ++k) {
        mu[k] = c[k - 1] / p[k - 1];
        p[k] = b[k] - a[k] * mu[k];
        r[k] = (r[k] - a[k] * r[k - 1]) / p[k];
    }
    for (int k = n - 2; k >= 0; --k) r[k] = r[k] - mu[k + 1] * r[k + 1];
}

// The centripetal parameters of n points (t[n - 1] = 1 exactly); a chain whose points all
// coincide has no length to share out and gets uniform parameters.
void centripetal(const V3* q, int n, int closing, double* t) {
    const int last = n + closing - 1;
    // The square roots of the chord lengths, two chords at a time (each lane the scalar operations:
    // x * x + y * y, then + z * z), summed in order.
    t[0] = 0.0;
    int i = 1;
    for (; i + 1 <= last; i += 2) {
        const V3& a = q[i - 1];
        const V3& b = q[i];
        const V3& c = q[(i + 1) % n];
        const __m128d dx = _mm_sub_pd(_mm_set_pd(c.x, b.x), _mm_set_pd(b.x, a.x));
        const __m128d dy = _mm_sub_pd(_mm_set_pd(c.y, b.y), _mm_set_pd(b.y, a.y));
        const __m128d dz = _mm_sub_pd(_mm_set_pd(c.z, b.z), _mm_set_pd(b.z, a.z));
        const __m128d l2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
        alignas(16) double r[2];
        _mm_store_pd(r, _mm_sqrt_pd(_mm_sqrt_pd(l2)));
        t[i] = t[i - 1] + r[0];
        t[i + 1] = t[i] + r[1];
    }
    if (i == last) t[i] = t[i - 1] + std::sqrt((q[i % n] - q[i - 1]).length());
    const double total = t[last];
    if (total > 0.0) {
        const __m128d d = _mm_set1_pd(total);
        for (i = 1; i + 1 < last; i += 2) _mm_storeu_pd(t + i, _mm_div_pd(_mm_loadu_pd(t + i), d));
        if (i < last) t[i] = t[i] / total;
    } else {
        for (i = 1; i < last; ++i) t[i] = static_cast<double>(i) / last;
    }
    t[last] = 1.0;
}

}  // namespace

// CV0 = Q0, CV1 = S, CV(n) = E, CV(n+1) = Q(n-1) and the collocation conditions in between,
// on strictly increasing parameters t.
void Ynunbsc::reducedinterp(const V3* q, const V3* start, const V3* end, const double* t, int n) {
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    V3 S, E;
    if (start != nullptr) {
        S = *start;
        E = *end;
    } else if (n == 2) {
        S = (2.0 * q[0] + q[1]) / 3.0;
        E = (2.0 * q[1] + q[0]) / 3.0;
    } else {
        // Bessel ends: the handles follow the parabolas through the first and the last three.
        const double A = 1.0 - (t[2] - t[1]) / (t[2] - t[0]);
        const double B = n == 3 ? A : 1.0 - (t[n - 1] - t[n - 2]) / (t[n - 1] - t[n - 3]);
        S = ((q[1] - A * A * q[2]) / (1.0 - A) + (2.0 - A) * q[0]) / 3.0;
        E = ((q[n - 2] - (1.0 - B) * (1.0 - B) * q[n - 3]) / B + (1.0 + B) * q[n - 1]) / 3.0;
    }
    alloc_noinit(n + 2, 3);
    double* U = knotseq.knots;
    U[0] = U[1] = U[2] = t[0];
    for (int i = 1; i <= n - 2; ++i) U[i + 2] = t[i];
    U[n + 1] = U[n + 2] = U[n + 3] = t[n - 1];
    cvs[0] = q[0];
    cvs[1] = S;
    cvs[n] = E;
    cvs[n + 1] = q[n - 1];
    if (n == 2) return;
    // Elimination of the tridiagonal collocation rows 1 .. n - 2 in one pass: each row's basis values
    // (a and c side by side in the two lanes of one division), its multiplier m against the row
    // before, its pivot p, the running h and the right-hand side g. Only c, h and g are needed again.
    const size_t sz = static_cast<size_t>(n);
    Buf<double> c(sz), h(sz);
    Buf<V3> g(sz);
    double pprev = 0.0, cprev = 0.0, hprev = 1.0;
    V3 gprev = S;
    for (int j = 1; j <= n - 2; ++j) {
        const double u0 = U[j], u1 = U[j + 1], u2 = U[j + 2], u3 = U[j + 3], u4 = U[j + 4];
        const __m128d num = _mm_set_pd(sq(u2 - u1), sq(u3 - u2));
        const __m128d den = _mm_mul_pd(_mm_set1_pd(u3 - u1), _mm_set_pd(u4 - u1, u3 - u0));
        alignas(16) double ac[2];
        _mm_store_pd(ac, _mm_div_pd(num, den));
        const double a = ac[0], cj = ac[1], b = 1.0 - (a + cj);
        double mj;
        if (j == 1) {
            mj = a;
            pprev = b;
            hprev = 1.0 - a;
        } else {
            mj = a / pprev;
            pprev = b - mj * cprev;
            hprev = 1.0 - hprev * mj;
        }
        gprev = q[j] - mj * gprev;
        g[j] = gprev;
        h[j] = hprev;
        c[j] = cj;
        cprev = cj;
    }
    // Every row sums to 1, so h(j) - c(j) is the pivot p(j).
    V3 X = E;
    for (int j = n - 2; j >= 1; --j) {
        X = (g[j] - c[j] * X) / (h[j] - c[j]);
        cvs[j + 1] = X;
    }
}

void Ynunbsc::uniformcubicinterp(const V3* q, int n) {
    static const double cfstatic[9] = {1, -4, 15, -56, 209, -780, 2911, -10864, 40545};
    static const double rfstatic[9] = {1, -6, 24, -90, 336, -1254, 4680, -17466, 65184};
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    if (n > MaxUniformInterpPoints) {
        yMavoMsg << yMavoError << "Ynunbsc::uniformcubicinterp() - " << n << " points exceed the "
                 << MaxUniformInterpPoints << " that the uniform interpolation supports" << std::endl;
        alloc_noinit(0, 0);
        return;
    }
    alloc_noinit(n + 2, 3);
    double* U = knotseq.knots;
    U[0] = U[1] = U[2] = 0.0;
    for (int i = 1; i <= n - 2; ++i) U[i + 2] = i;
    U[n + 1] = U[n + 2] = U[n + 3] = n - 1;
    cvs[0] = q[0];
    cvs[n + 1] = q[n - 1];
    if (n == 2) {
        cvs[1] = q[0] + (q[1] - q[0]) / 3.0;
        cvs[2] = q[1] + (q[0] - q[1]) / 3.0;
        return;
    }
    const int c = n - 2;
    Buf<double> cfbuf(static_cast<size_t>(c + 1)), rfbuf(static_cast<size_t>(c + 1));
    const double* cf = cfstatic;
    const double* rf = rfstatic;
    if (c > 8) {
        cfbuf[0] = 1.0;
        cfbuf[1] = -4.0;
        rfbuf[0] = 0.0;
        rfbuf[1] = -6.0;
        for (int k = 2; k <= c; ++k) {
            cfbuf[k] = -4.0 * cfbuf[k - 1] - cfbuf[k - 2];
            rfbuf[k] = -4.0 * rfbuf[k - 1] - rfbuf[k - 2];
        }
        rfbuf[0] = 1.0;
        cf = cfbuf.data();
        rf = rfbuf.data();
    }
    // The closed-form inverse of the natural collocation system; each weight is formed as a
    // ratio first so that no intermediate leaves the double range before cf[c] itself does.
    for (int j = 0; j < c; ++j) {
        const double lead = cf[c - 1 - j] / cf[c], trail = cf[j] / cf[c];
        V3 sum(0.0, 0.0, 0.0);
        for (int k = 0; k <= j; ++k) sum += (lead * rf[k]) * q[k];
        for (int k = j + 1; k < n; ++k) sum += (trail * rf[n - 1 - k]) * q[k];
        cvs[j + 2] = sum;
    }
    // Zero second derivative at both ends.
    cvs[1] = q[0] + (cvs[2] - q[0]) / 3.0;
    cvs[n] = q[n - 1] + (cvs[n - 1] - q[n - 1]) / 3.0;
}

void Ynunbsc::fitparams(const V3* q, const V3* start, const V3* end, const double* t, int n) {
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    const size_t sz = static_cast<size_t>(n);
    Buf<int> keep(sz);
    const int m = keptparams(t, n, keep.data());
    if (m == n) return reducedinterp(q, start, end, t, n);
    Buf<V3> qq(sz);
    Buf<double> tt(sz);
    gather(q, t, keep.data(), m, qq.data(), tt.data());
    reducedinterp(qq.data(), start, end, tt.data(), m);
}

namespace {

// The parameters of a parameter sequence and their count (none for an empty one).
int paramcount(const Yknotseq& params) {
    return params.ncv > 0 ? params.ncv - params.degree + 1 : 0;
}
const double* paramsof(const Yknotseq& params) {
    return params.ncv > 0 ? params.knots + params.degree - 1 : nullptr;
}

}  // namespace

void Ynunbsc::cubicinterp(const V3* q, const V3& start, const V3& end, const Yknotseq& params) {
    fitparams(q, &start, &end, paramsof(params), paramcount(params));
}

void Ynunbsc::besselcubicinterp(const V3* q, const Yknotseq& params) {
    fitparams(q, nullptr, nullptr, paramsof(params), paramcount(params));
}

void Ynunbsc::centripetalbesselcubicinterp(const V3* q, int n) {
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    Buf<double> t(static_cast<size_t>(n));
    if (n == 2) {
        t[0] = 0.0;
        t[1] = 1.0;
    } else {
        centripetal(q, n, 0, t.data());
    }
    fitparams(q, nullptr, nullptr, t.data(), n);
}

void Ynunbsc::periodiccubicinterp(const V3* q, const Yknotseq& params) {
    const int n0 = params.ncv > 0 ? params.ncv - params.degree : 0;
    if (n0 < 2) {
        alloc_noinit(0, 0);
        return;
    }
    const double* t0 = params.knots + params.degree - 1;
    // A point at (almost) the parameter of its predecessor, or of the closing point, repeats it.
    const size_t sz = static_cast<size_t>(n0 + 1);
    Buf<int> keep(sz);
    Buf<V3> qq(sz);
    Buf<double> tt(sz);
    const double tol = (t0[n0] - t0[0]) * kSameParam;
    int n = 0;
    keep[n++] = 0;
    for (int i = 1; i < n0; ++i)
        if (t0[i] - t0[keep[n - 1]] > tol && t0[n0] - t0[i] > tol) keep[n++] = i;
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    gather(q, t0, keep.data(), n, qq.data(), tt.data());
    tt[n] = t0[n0];
    const double* t = tt.data();

    alloc_noinit(n + 3, 3);
    double* U = knotseq.knots;
    // The offset quantises every knot alike, so the spacing repeats exactly past both ends.
    const double off = 4.0 * std::max(std::fabs(t[0]), std::fabs(t[n]));
    for (int i = 0; i <= n; ++i) U[i + 2] = t[i] + off;
    U[0] = U[2] - (U[n + 2] - U[n]);
    U[1] = U[2] - (U[n + 2] - U[n + 1]);
    U[n + 3] = U[n + 2] + (U[3] - U[2]);
    U[n + 4] = U[n + 2] + (U[4] - U[2]);
    for (int i = 0; i < n + 5; ++i) U[i] -= off;

    const size_t sn = static_cast<size_t>(n);
    Buf<double> a(sn), b(sn), c(sn);
    for (int i = 0; i < n; ++i) collocation(U, i, a[i], b[i], c[i]);
    // Sherman-Morrison: the corners alpha (row n-1, column 0) and beta (row 0, column n-1)
    // go into a rank-one correction; gamma balances the two diagonal changes.
    const double alpha = c[n - 1], beta = a[0];
    double gamma = 1.0 / 6.0;
    std::complex<double> roots[2];
    if (y_quadraticroots<double>(roots, 1.0, b[n - 1] - b[0], -alpha * beta) == 2) {
        gamma = (std::fabs(roots[0].real()) + std::fabs(roots[1].real())) / 2.0;
        if (gamma < 1.0 / 1296.0) gamma = 1.0 / 6.0;
    }
    b[0] -= gamma;
    b[n - 1] -= alpha * beta / gamma;
    Buf<V3> x(sn);
    Buf<double> z(sn);
    for (int i = 0; i < n; ++i) {
        x[i] = qq[i];
        z[i] = 0.0;
    }
    z[0] = gamma;
    z[n - 1] += alpha;
    tridiagonal(a.data(), b.data(), c.data(), x.data(), n);
    tridiagonal(a.data(), b.data(), c.data(), z.data(), n);
    const V3 F = (x[0] + (beta / gamma) * x[n - 1]) / (1.0 + z[0] + (beta / gamma) * z[n - 1]);
    for (int i = 0; i < n; ++i) cvs[i + 1] = x[i] - F * z[i];
    cvs[0] = cvs[n];
    cvs[n + 1] = cvs[1];
    cvs[n + 2] = cvs[2];
}

void Ynunbsc::centripetalperiodiccubicinterp(const V3* q, int n) {
    if (n < 2) {
        alloc_noinit(0, 0);
        return;
    }
    // The closing chord runs from the last point back to the first.
    Buf<double> t(static_cast<size_t>(n + 1));
    centripetal(q, n, 1, t.data());
    Yknotseq params;
    params.adopt(t.data(), n + 1, 1);
    periodiccubicinterp(q, params);
}

#include "detail/Nurbs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace MayaInternal {
namespace nurbs {

namespace {

constexpr int kOpen = 1, kClosed = 2, kPeriodic = 3;
// Positions that count as the same CV for the closed and periodic forms.
constexpr double kSamePoint = 1.0e-6;

// The textbook knot vector: Maya's with one more knot at each end.
std::vector<double> fullKnots(const std::vector<double>& k) {
    std::vector<double> u;
    u.reserve(k.size() + 2);
    u.push_back(k.front());
    u.insert(u.end(), k.begin(), k.end());
    u.push_back(k.back());
    return u;
}

// The same knots read in place: evaluations ask for a few of them, and copying every knot for each was
// most of the cost of measuring a long curve.
class FullKnotsView {
public:
    explicit FullKnotsView(const std::vector<double>& k) : fKnots(k) {}
    double operator[](std::size_t i) const {
        return i == 0 ? fKnots.front() : (i > fKnots.size() ? fKnots.back() : fKnots[i - 1]);
    }
    std::size_t size() const { return fKnots.size() + 2; }

private:
    const std::vector<double>& fKnots;
};

// The span index i with U[i] <= u < U[i + 1], for n + 1 CVs of degree p.
template <class Knots>
int findSpan(int n, int p, double u, const Knots& U) {
    if (u >= U[n + 1]) {
        int i = n;
        while (i > p && U[i] >= U[n + 1]) --i;
        return i;
    }
    if (u <= U[p]) {
        int i = p;
        while (i < n && U[i + 1] <= U[p]) ++i;
        return i;
    }
    int low = p, high = n + 1;
    int mid = (low + high) / 2;
    while (u < U[mid] || u >= U[mid + 1]) {
        if (u < U[mid])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// Non-zero basis functions and their derivatives up to nd at u (The NURBS Book, A2.3). The degree is an int,
// or a std::integral_constant where the caller knows it, so that the loops over it are laid out whole (the
// same operations in the same order either way).
template <class Degree, class Knots>
void basisDerivs(int span, double u, Degree p, int nd, const Knots& U, double ders[kMaxDegree + 1][kMaxDegree + 1]) {
    double ndu[kMaxDegree + 1][kMaxDegree + 1], left[kMaxDegree + 1], right[kMaxDegree + 1];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[j][r] != 0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
    if (nd == 1) {
        // First derivatives alone (a curve's speed, asked many times a length): each basis function's
        // derivative takes the reciprocals of the two knot spans around it, and neighbours share one, so
        // each is divided out once; x / y and 1 / y give the same bits as the loop below takes them.
        double inverse[kMaxDegree + 1];
        for (int r = 0; r < p; ++r) inverse[r] = ndu[p][r] != 0 ? 1.0 / ndu[p][r] : 0.0;
        for (int r = 0; r <= p; ++r) {
            double d = 0.0;
            if (r >= 1) d = inverse[r - 1] * ndu[r - 1][p - 1];
            if (r <= p - 1) d += (ndu[p][r] != 0 ? -inverse[r] : 0.0) * ndu[r][p - 1];
            ders[1][r] = d * p;
        }
        return;
    }
    double a[2][kMaxDegree + 1];
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= nd; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] != 0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = ndu[pk + 1][rk + j] != 0 ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j] : 0.0;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = ndu[pk + 1][r] != 0 ? -a[s1][k - 1] / ndu[pk + 1][r] : 0.0;
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }
    int r = p;
    for (int k = 1; k <= nd; ++k) {
        for (int j = 0; j <= p; ++j) ders[k][j] *= r;
        r *= (p - k);
    }
}

// Homogeneous (weighted) coordinates of a CV, and its weight.
void weighted(const MPoint& cv, bool rational, double h[4]) {
    if (rational) {
        h[0] = cv.x, h[1] = cv.y, h[2] = cv.z, h[3] = cv.w;
    } else {
        h[0] = cv.x, h[1] = cv.y, h[2] = cv.z, h[3] = 1.0;
    }
}

// Rational point and derivatives from homogeneous derivatives A[k] (x, y, z, w).
void rationalise(const double A[3][4], int order, MPoint& point, MVector* d1, MVector* d2) {
    const double w = A[0][3] != 0 ? A[0][3] : 1.0;
    const MVector c0(A[0][0] / w, A[0][1] / w, A[0][2] / w);
    point = MPoint(c0.x, c0.y, c0.z);
    if (order < 1) return;
    const MVector c1 = (MVector(A[1][0], A[1][1], A[1][2]) - c0 * A[1][3]) / w;
    if (d1) *d1 = c1;
    if (order < 2) return;
    if (d2) *d2 = (MVector(A[2][0], A[2][1], A[2][2]) - c1 * (2 * A[1][3]) - c0 * A[2][3]) / w;
}

bool samePoint(const MPoint& a, const MPoint& b) {
    return a.isEquivalent(b, kSamePoint);
}

// The speeds |C'(u)| of a cubic at K parameters, evaluated side by side so that the lanes' divisions overlap:
// each lane takes the steps a lone evaluation takes (the span, the basis and its first derivatives, the sums
// over the CVs, the division by the weight, the length), in the same order, so each speed has its bits.
template <int K>
void cubicSpeeds(const CurveGeom& c, const double (&u)[K], double (&speed)[K]) {
    constexpr int p = 3;
    const int n = static_cast<int>(c.cvs.size()) - 1;
    const FullKnotsView U(c.knots);
    int span[K];
    // Inside the domain one span holds u (U[i] <= u < U[i + 1]) and the search can only end there: a lane
    // in its neighbour's span takes it without searching again (quadrature nodes mostly share one).
    for (int l = 0; l < K; ++l)
        span[l] = l > 0 && u[l] > U[p] && u[l] < U[n + 1] && U[span[l - 1]] <= u[l] && u[l] < U[span[l - 1] + 1]
                      ? span[l - 1]
                      : findSpan(n, p, u[l], U);
    double ndu[p + 1][p + 1][K], left[p + 1][K], right[p + 1][K];
    for (int l = 0; l < K; ++l) ndu[0][0][l] = 1.0;
    for (int j = 1; j <= p; ++j) {
        for (int l = 0; l < K; ++l) {
            left[j][l] = u[l] - U[span[l] + 1 - j];
            right[j][l] = U[span[l] + j] - u[l];
        }
        double saved[K];
        for (int l = 0; l < K; ++l) saved[l] = 0.0;
        for (int r = 0; r < j; ++r)
            for (int l = 0; l < K; ++l) {
                ndu[j][r][l] = right[r + 1][l] + left[j - r][l];
                const double temp = ndu[j][r][l] != 0 ? ndu[r][j - 1][l] / ndu[j][r][l] : 0.0;
                ndu[r][j][l] = saved[l] + right[r + 1][l] * temp;
                saved[l] = left[j - r][l] * temp;
            }
        for (int l = 0; l < K; ++l) ndu[j][j][l] = saved[l];
    }
    double inverse[p][K], ders[2][p + 1][K];
    for (int r = 0; r < p; ++r)
        for (int l = 0; l < K; ++l) inverse[r][l] = ndu[p][r][l] != 0 ? 1.0 / ndu[p][r][l] : 0.0;
    for (int r = 0; r <= p; ++r)
        for (int l = 0; l < K; ++l) {
            ders[0][r][l] = ndu[r][p][l];
            double d = 0.0;
            if (r >= 1) d = inverse[r - 1][l] * ndu[r - 1][p - 1][l];
            if (r <= p - 1) d += (ndu[p][r][l] != 0 ? -inverse[r][l] : 0.0) * ndu[r][p - 1][l];
            ders[1][r][l] = d * p;
        }
    for (int l = 0; l < K; ++l) {
        double A[2][4] = {};
        for (int k = 0; k <= 1; ++k)
            for (int j = 0; j <= p; ++j) {
                double h[4];
                weighted(c.cvs[span[l] - p + j], c.rational, h);
                for (int q = 0; q < 4; ++q) A[k][q] += ders[k][j][l] * h[q];
            }
        const double w = A[0][3] != 0 ? A[0][3] : 1.0;
        const MVector c0(A[0][0] / w, A[0][1] / w, A[0][2] / w);
        const MVector c1 = (MVector(A[1][0], A[1][1], A[1][2]) - c0 * A[1][3]) / w;
        speed[l] = c1.length();
    }
}

std::atomic<unsigned long long> estimates{0};

// Gauss-Legendre with five nodes on [a, b] of |C'|.
double speedIntegral(const CurveGeom& c, double a, double b) {
    estimates.fetch_add(1, std::memory_order_relaxed);
    static const double x[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
    double speeds[5];
    if (c.degree == 3) {
        double u[5];
        for (int i = 0; i < 5; ++i) u[i] = mid + half * x[i];
        cubicSpeeds(c, u, speeds);
    } else {
        for (int i = 0; i < 5; ++i) {
            MPoint p;
            MVector d;
            curveDerivatives(c, mid + half * x[i], 1, p, &d, nullptr);
            speeds[i] = d.length();
        }
    }
    double sum = 0;
    for (int i = 0; i < 5; ++i) sum += w[i] * speeds[i];
    return sum * half;
}

double adaptive(const CurveGeom& c, double a, double b, double whole, double tolerance, int depth) {
    const double m = 0.5 * (a + b);
    const double left = speedIntegral(c, a, m), right = speedIntegral(c, m, b);
    // A control point that is not a number makes every estimate NaN, which no halving brings within the
    // tolerance: it is the answer at once, not after 2^24 more estimates.
    if (depth >= 24 || std::fabs(left + right - whole) <= tolerance || !std::isfinite(left + right))
        return left + right;
    return adaptive(c, a, m, left, 0.5 * tolerance, depth + 1) +
           adaptive(c, m, b, right, 0.5 * tolerance, depth + 1);
}

// Solves A x = b for a banded matrix by Gaussian elimination with partial pivoting; rows are given as
// (first column, values). Three right-hand sides (x, y, z). False when singular.
bool solveBanded(int n, const std::vector<std::pair<int, std::vector<double>>>& rows,
                 std::vector<MVector>& rhs) {
    int kl = 0, ku = 0;
    for (int r = 0; r < n; ++r) {
        const int first = rows[r].first, last = first + static_cast<int>(rows[r].second.size()) - 1;
        kl = std::max(kl, r - first);
        ku = std::max(ku, last - r);
    }
    const int w = 2 * kl + ku + 1;
    std::vector<double> a(static_cast<size_t>(n) * w, 0.0);
    auto at = [&](int r, int c) -> double& { return a[static_cast<size_t>(r) * w + (c - r + kl)]; };
    for (int r = 0; r < n; ++r)
        for (size_t j = 0; j < rows[r].second.size(); ++j) at(r, rows[r].first + int(j)) = rows[r].second[j];
    for (int k = 0; k < n; ++k) {
        const int lastRow = std::min(n - 1, k + kl), lastCol = std::min(n - 1, k + ku + kl);
        int piv = k;
        for (int i = k + 1; i <= lastRow; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(piv, k))) piv = i;
        if (std::fabs(at(piv, k)) < 1e-300) return false;
        if (piv != k) {
            for (int c = k; c <= lastCol; ++c) std::swap(at(k, c), at(piv, c));
            std::swap(rhs[k], rhs[piv]);
        }
        for (int i = k + 1; i <= lastRow; ++i) {
            const double f = at(i, k) / at(k, k);
            if (f == 0) continue;
            for (int c = k; c <= lastCol; ++c) at(i, c) -= f * at(k, c);
            rhs[i] -= rhs[k] * f;
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        MVector s = rhs[k];
        const int lastCol = std::min(n - 1, k + ku + kl);
        for (int c = k + 1; c <= lastCol; ++c) s -= rhs[c] * at(k, c);
        rhs[k] = s / at(k, k);
    }
    return true;
}

// Dense Gaussian elimination with partial pivoting, for the wrapped system of a periodic curve.
bool solveDense(int n, std::vector<double>& m, std::vector<MVector>& rhs) {
    for (int k = 0; k < n; ++k) {
        int piv = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(m[size_t(i) * n + k]) > std::fabs(m[size_t(piv) * n + k])) piv = i;
        if (std::fabs(m[size_t(piv) * n + k]) < 1e-300) return false;
        if (piv != k) {
            for (int c = 0; c < n; ++c) std::swap(m[size_t(k) * n + c], m[size_t(piv) * n + c]);
            std::swap(rhs[k], rhs[piv]);
        }
        for (int i = k + 1; i < n; ++i) {
            const double f = m[size_t(i) * n + k] / m[size_t(k) * n + k];
            if (f == 0) continue;
            for (int c = k; c < n; ++c) m[size_t(i) * n + c] -= f * m[size_t(k) * n + c];
            rhs[i] -= rhs[k] * f;
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        MVector s = rhs[k];
        for (int c = k + 1; c < n; ++c) s -= rhs[c] * m[size_t(k) * n + c];
        rhs[k] = s / m[size_t(k) * n + k];
    }
    return true;
}

}  // namespace

std::string checkCurve(const std::vector<MPoint>& cvs, const std::vector<double>& knots, int degree,
                       int form) {
    const int n = static_cast<int>(cvs.size());
    char why[160];
    if (degree < 1 || degree > kMaxDegree) {
        std::snprintf(why, sizeof why, "degree %d is outside [1, %d]", degree, kMaxDegree);
        return why;
    }
    if (n < degree + 1) {
        std::snprintf(why, sizeof why, "%d CVs are too few for degree %d", n, degree);
        return why;
    }
    if (static_cast<int>(knots.size()) != n + degree - 1) {
        std::snprintf(why, sizeof why, "%d knots given, %d expected", int(knots.size()), n + degree - 1);
        return why;
    }
    int run = 1;
    for (size_t i = 1; i < knots.size(); ++i) {
        if (!(knots[i] >= knots[i - 1])) return "knots decrease";
        run = knots[i] == knots[i - 1] ? run + 1 : 1;
        if (run > degree) return "a knot is repeated more than the degree";
    }
    if (!(knots[n - 1] > knots[degree - 1])) return "the parameter range is empty";
    if (form == kOpen) return std::string();
    if (form == kClosed) return samePoint(cvs.front(), cvs.back()) ? std::string() : "the ends do not meet";
    if (form != kPeriodic) return "unknown form";
    const int spans = n - degree;
    for (int i = 0; i < degree; ++i)
        if (!samePoint(cvs[i], cvs[spans + i])) return "the last CVs do not repeat the first ones";
    for (int i = 0; i + 1 < 2 * degree - 1 && i + spans + 1 < static_cast<int>(knots.size()); ++i) {
        const double a = knots[i + 1] - knots[i], b = knots[i + spans + 1] - knots[i + spans];
        if (std::fabs(a - b) > 1e-10 * std::max(1.0, std::fabs(knots.back() - knots.front())))
            return "the knot intervals do not repeat";
    }
    return std::string();
}

std::string checkSurface(const SurfaceGeom& s) {
    if (s.numU < 1 || s.numV < 1 || static_cast<int>(s.cvs.size()) != s.numU * s.numV)
        return "CV count mismatch";
    for (int v = 0; v < s.numV; ++v) {
        std::vector<MPoint> row;
        for (int u = 0; u < s.numU; ++u) row.push_back(s.cvs[size_t(u) * s.numV + v]);
        std::string why = checkCurve(row, s.knotsU, s.degreeU, s.formU);
        if (!why.empty()) return "U: " + why;
    }
    for (int u = 0; u < s.numU; ++u) {
        std::vector<MPoint> row(s.cvs.begin() + size_t(u) * s.numV, s.cvs.begin() + size_t(u + 1) * s.numV);
        std::string why = checkCurve(row, s.knotsV, s.degreeV, s.formV);
        if (!why.empty()) return "V: " + why;
    }
    return std::string();
}

void domain(const std::vector<double>& knots, int degree, int numCVs, double& start, double& end) {
    start = knots.empty() ? 0 : knots[std::max(0, degree - 1)];
    end = knots.empty() ? 0 : knots[std::min(static_cast<int>(knots.size()) - 1, std::max(0, numCVs - 1))];
}

namespace {

template <class Degree>
void curveDerivativesOf(const CurveGeom& c, Degree p, double u, int order, MPoint& point, MVector* d1, MVector* d2) {
    const int n = static_cast<int>(c.cvs.size()) - 1;
    const FullKnotsView U(c.knots);
    const int span = findSpan(n, p, u, U);
    const int nd = std::min(order, int(p));
    // Only the rows up to nd and the columns up to p are written and read.
    double ders[kMaxDegree + 1][kMaxDegree + 1];
    basisDerivs(span, u, p, nd, U, ders);
    double A[3][4] = {};
    for (int k = 0; k <= nd; ++k)
        for (int j = 0; j <= p; ++j) {
            double h[4];
            weighted(c.cvs[span - p + j], c.rational, h);
            for (int q = 0; q < 4; ++q) A[k][q] += ders[k][j] * h[q];
        }
    rationalise(A, order, point, d1, d2);
    if (order >= 2 && nd < 2 && d2) *d2 = MVector();
}

}  // namespace

// Cubic curves (edit-point curves, brush traces) are measured point by point many times a question.
void curveDerivatives(const CurveGeom& c, double u, int order, MPoint& point, MVector* d1, MVector* d2) {
    if (c.degree == 3)
        curveDerivativesOf(c, std::integral_constant<int, 3>(), u, order, point, d1, d2);
    else
        curveDerivativesOf(c, c.degree, u, order, point, d1, d2);
}

void surfaceDerivatives(const SurfaceGeom& s, double u, double v, MPoint& point, MVector* du, MVector* dv) {
    const std::vector<double> U = fullKnots(s.knotsU), V = fullKnots(s.knotsV);
    const int su = findSpan(s.numU - 1, s.degreeU, u, U), sv = findSpan(s.numV - 1, s.degreeV, v, V);
    double nu[kMaxDegree + 1][kMaxDegree + 1] = {}, nv[kMaxDegree + 1][kMaxDegree + 1] = {};
    basisDerivs(su, u, s.degreeU, 1, U, nu);
    basisDerivs(sv, v, s.degreeV, 1, V, nv);
    double S[4] = {}, Su[4] = {}, Sv[4] = {};
    for (int i = 0; i <= s.degreeU; ++i)
        for (int j = 0; j <= s.degreeV; ++j) {
            double h[4];
            weighted(s.cvs[size_t(su - s.degreeU + i) * s.numV + (sv - s.degreeV + j)], s.rational, h);
            for (int q = 0; q < 4; ++q) {
                S[q] += nu[0][i] * nv[0][j] * h[q];
                Su[q] += nu[1][i] * nv[0][j] * h[q];
                Sv[q] += nu[0][i] * nv[1][j] * h[q];
            }
        }
    const double w = S[3] != 0 ? S[3] : 1.0;
    const MVector c0(S[0] / w, S[1] / w, S[2] / w);
    point = MPoint(c0.x, c0.y, c0.z);
    if (du) *du = (MVector(Su[0], Su[1], Su[2]) - c0 * Su[3]) / w;
    if (dv) *dv = (MVector(Sv[0], Sv[1], Sv[2]) - c0 * Sv[3]) / w;
}

namespace {

// One knot span clipped to the domain, and its length.
struct SpanLength {
    double a, b, length;
};

double spanLength(const CurveGeom& c, double a, double b, double tol) {
    return adaptive(c, a, b, speedIntegral(c, a, b), tol * 1e-3, 0);
}

// The lengths of the last curve this thread measured whole, span by span, at one tolerance. Finding a
// parameter from a length walks every span before it, and a caller asking for several lengths along one
// long curve (a stroke of a thousand points) paid for all of them at each question. The curve is known
// by its contents, so an edit of it, or another curve at the same address, is measured anew.
class SpanLengthCache {
public:
    const std::vector<SpanLength>& spans(const CurveGeom& c, double tol) {
        if (!holds(c, tol)) fill(c, tol);
        return fSpans;
    }

private:
    bool holds(const CurveGeom& c, double tol) const {
        return fValid && fTolerance == tol && fDegree == c.degree && fRational == c.rational &&
               fCvs.size() == c.cvs.size() && fKnots.size() == c.knots.size() &&
               (c.cvs.empty() || std::memcmp(fCvs.data(), c.cvs.data(), c.cvs.size() * sizeof(MPoint)) == 0) &&
               (c.knots.empty() || std::memcmp(fKnots.data(), c.knots.data(), c.knots.size() * sizeof(double)) == 0);
    }
    void fill(const CurveGeom& c, double tol) {
        fValid = false;
        fCvs = c.cvs;
        fKnots = c.knots;
        fDegree = c.degree;
        fRational = c.rational;
        fTolerance = tol;
        fSpans.clear();
        double start, end;
        domain(c.knots, c.degree, static_cast<int>(c.cvs.size()), start, end);
        const FullKnotsView U(c.knots);
        for (size_t i = 0; i + 1 < U.size(); ++i) {
            const double a = std::max(U[i], start), b = std::min(U[i + 1], end);
            if (b > a) fSpans.push_back({a, b, spanLength(c, a, b, tol)});
        }
        fValid = true;
    }

    bool fValid = false;
    std::vector<MPoint> fCvs;
    std::vector<double> fKnots;
    int fDegree = 0;
    bool fRational = false;
    double fTolerance = 0.0;
    std::vector<SpanLength> fSpans;
};

const std::vector<SpanLength>& wholeSpans(const CurveGeom& c, double tol) {
    thread_local SpanLengthCache cache;
    return cache.spans(c, tol);
}

}  // namespace

double arcLength(const CurveGeom& c, double from, double to, double tolerance) {
    if (to < from) return -arcLength(c, to, from, tolerance);
    const double tol = std::max(tolerance, 1e-12);
    double start, end;
    domain(c.knots, c.degree, static_cast<int>(c.cvs.size()), start, end);
    // The whole curve: its spans' lengths in order, as the walk below sums them.
    if (from == start && to == end && !c.knots.empty()) {
        double total = 0;
        for (const SpanLength& span : wholeSpans(c, tol)) total += span.length;
        return total;
    }
    const FullKnotsView U(c.knots);
    double total = 0;
    // Spans wholly before `from` add nothing: the walk starts at the last knot at or before it (knots do
    // not decrease) and stops at the first at or past `to`.
    size_t first = 0;
    if (from > U[0]) {
        size_t lo = 0, hi = U.size() - 1;
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            (U[mid] <= from ? lo : hi) = mid;
        }
        first = lo;
    }
    for (size_t i = first; i + 1 < U.size(); ++i) {
        if (U[i] >= to) break;
        const double a = std::max(U[i], from), b = std::min(U[i + 1], to);
        if (!(b > a)) continue;
        total += spanLength(c, a, b, tol);
    }
    return total;
}

double paramAtLength(const CurveGeom& c, double length, double tolerance) {
    double start, end;
    domain(c.knots, c.degree, static_cast<int>(c.cvs.size()), start, end);
    if (length <= 0) return start;
    double walked = 0;
    for (const SpanLength& whole : wholeSpans(c, std::max(tolerance, 1e-12))) {
        const double a = whole.a, b = whole.b, span = whole.length;
        if (walked + span < length) {
            walked += span;
            continue;
        }
        // Safeguarded Newton inside the span.
        const double target = length - walked;
        double lo = a, hi = b, t = a + (b - a) * (span > 0 ? target / span : 0.5);
        for (int it = 0; it < 60; ++it) {
            const double f = arcLength(c, a, t, tolerance) - target;
            if (std::fabs(f) <= tolerance * 1e-3) break;
            if (f > 0)
                hi = t;
            else
                lo = t;
            MPoint p;
            MVector d;
            curveDerivatives(c, t, 1, p, &d, nullptr);
            const double speed = d.length();
            double next = speed > 0 ? t - f / speed : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - t) <= 1e-15 * std::max(1.0, std::fabs(t))) break;
            t = next;
        }
        return t;
    }
    return end;
}

bool interpolate(const std::vector<MPoint>& points, int degree, int form, bool uniform, CurveGeom& out,
                 std::string& why) {
    const int m = static_cast<int>(points.size());
    const int d = degree;
    if (d < 1 || d > kMaxDegree) {
        why = "degree outside the supported range";
        return false;
    }
    const bool periodic = form == kPeriodic;
    if (m < 2 || (periodic && m < 3)) {
        why = "too few edit points";
        return false;
    }
    if (form != kOpen && !periodic) {
        why = "edit points make open or periodic curves only";
        return false;
    }
    // Parameters of the edit points (one more for the closing point of a periodic curve).
    const int nt = periodic ? m + 1 : m;
    std::vector<double> t(nt, 0.0);
    for (int i = 1; i < nt; ++i) {
        const double step = uniform ? 1.0 : points[i % m].distanceTo(points[i - 1]);
        if (!(step > 0)) {
            why = "two consecutive edit points coincide";
            return false;
        }
        t[i] = t[i - 1] + step;
    }
    out = CurveGeom();
    out.degree = d;
    out.form = form;
    if (!periodic) {
        const int n = m + d - 1;  // CVs
        for (int i = 0; i < d; ++i) out.knots.push_back(t.front());
        for (int i = 1; i < m - 1; ++i) out.knots.push_back(t[i]);
        for (int i = 0; i < d; ++i) out.knots.push_back(t.back());
        const std::vector<double> U = fullKnots(out.knots);
        std::vector<std::pair<int, std::vector<double>>> rows;
        std::vector<MVector> rhs;
        auto addRow = [&](double u, int deriv, const MVector& value) {
            const int span = findSpan(n - 1, d, u, U);
            double ders[kMaxDegree + 1][kMaxDegree + 1] = {};
            basisDerivs(span, u, d, deriv, U, ders);
            rows.emplace_back(span - d, std::vector<double>(ders[deriv], ders[deriv] + d + 1));
            rhs.push_back(value);
        };
        const int extras = d - 1;
        const int startExtras = (extras + 1) / 2;
        addRow(t[0], 0, MVector(points[0]));
        for (int k = 0; k < startExtras; ++k) addRow(t[0], std::min(d, 2 + k), MVector());
        for (int i = 1; i < m - 1; ++i) addRow(t[i], 0, MVector(points[i]));
        for (int k = 0; k < extras - startExtras; ++k) addRow(t[m - 1], std::min(d, 2 + k), MVector());
        addRow(t[m - 1], 0, MVector(points[m - 1]));
        if (!solveBanded(n, rows, rhs)) {
            why = "the interpolation has no solution";
            return false;
        }
        for (const MVector& v : rhs) out.cvs.emplace_back(v.x, v.y, v.z);
        return true;
    }
    // Periodic: knots repeat their intervals around the loop; CVs m..m+d-1 wrap onto 0..d-1.
    const double period = t[m];
    std::vector<double> k(static_cast<size_t>(m + 2 * d - 1));
    for (int i = 0; i <= m; ++i) k[d - 1 + i] = t[i];
    for (int j = 1; j <= d - 1; ++j) {
        k[d - 1 - j] = t[m - j] - period;
        k[m + d - 1 + j] = t[j] + period;
    }
    out.knots = k;
    const std::vector<double> U = fullKnots(k);
    const int n = m + d;
    std::vector<double> mat(static_cast<size_t>(m) * m, 0.0);
    std::vector<MVector> rhs(m);
    for (int i = 0; i < m; ++i) {
        const int span = findSpan(n - 1, d, t[i], U);
        double ders[kMaxDegree + 1][kMaxDegree + 1] = {};
        basisDerivs(span, t[i], d, 0, U, ders);
        for (int j = 0; j <= d; ++j) mat[size_t(i) * m + ((span - d + j) % m)] += ders[0][j];
        rhs[i] = MVector(points[i]);
    }
    if (!solveDense(m, mat, rhs)) {
        why = "the interpolation has no solution";
        return false;
    }
    for (const MVector& v : rhs) out.cvs.emplace_back(v.x, v.y, v.z);
    for (int j = 0; j < d; ++j) out.cvs.push_back(out.cvs[j]);
    return true;
}

unsigned long long lengthEstimates() {
    return estimates.load(std::memory_order_relaxed);
}

}  // namespace nurbs
}  // namespace MayaInternal

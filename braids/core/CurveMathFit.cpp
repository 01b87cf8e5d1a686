// Cubic B-spline fitting: one regularised least-squares step assembled span by span from power
// sums of the local parameter, and the coarse-to-fine fit of a uniform spline on top of it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CurveMath.h"

namespace orvo::trelix {

namespace {

/// C = A * B for row-major 4x4 matrices; C is distinct from A and B.
void Mat4Prod(double C[4][4], const double A[4][4], const double B[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += A[r][k] * B[k][c];
            C[r][c] = s;
        }
}

/// Coefficients (t^3, t^2, t, 1) of the four cubic basis functions that are non-zero on a span,
/// from its six surrounding knots, normalised so the span is [0, 1]. Cox-de Boor on polynomials.
void spanBasis(double M[4][4], const double* k6) {
    const double h = k6[3] - k6[2];
    double u[6];
    for (int i = 0; i < 6; ++i) u[i] = (k6[i] - k6[2]) / h;
    u[2] = 0.0;
    u[3] = 1.0;
    // B[i + 1] holds the powers t^0..t^3 of the basis of the current degree d that starts at knot
    // u[i]; on the span only i = 2 - d .. 2 are non-zero.
    double B[4][4] = {};
    B[3][0] = 1.0;
    for (int d = 1; d <= 3; ++d) {
        double next[4][4] = {};
        for (int i = 2 - d; i <= 2; ++i) {
            if (i >= 3 - d) {  // (t - u[i]) / (u[i+d] - u[i]) * B(i, d-1)
                const double den = u[i + d] - u[i];
                for (int p = 0; p < 4; ++p) {
                    const double v = B[i + 1][p] / den;
                    if (p < 3) next[i + 1][p + 1] += v;
                    next[i + 1][p] -= u[i] * v;
                }
            }
            if (i + 1 <= 2) {  // (u[i+d+1] - t) / (u[i+d+1] - u[i+1]) * B(i+1, d-1)
                const double den = u[i + d + 1] - u[i + 1];
                for (int p = 0; p < 4; ++p) {
                    const double v = B[i + 2][p] / den;
                    next[i + 1][p] += u[i + d + 1] * v;
                    if (p < 3) next[i + 1][p + 1] -= v;
                }
            }
        }
        std::memcpy(B, next, sizeof B);
    }
    for (int j = 0; j < 4; ++j)
        for (int p = 0; p < 4; ++p) M[j][p] = B[j][3 - p];
}

/// The normal-equation block of one span, A = M S M^T with S the Hankel matrix of power sums,
/// and its right-hand sides; equal to the sums of N_r N_q and N_r p over the span's points.
template <unsigned D>
void BuildSpanMatrix(double A[4][4], double rhs[D][4], const double* k6, const double* sums, double count) {
    double M[4][4];
    spanBasis(M, k6);
    double S[4][4];
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) {
            const int e = 6 - r - q;
            S[r][q] = e == 0 ? count : sums[6 - e];
        }
    double T[4][4], Tt[4][4];
    Mat4Prod(T, M, S);
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) Tt[r][q] = T[q][r];
    Mat4Prod(A, M, Tt);
    for (unsigned d = 0; d < D; ++d)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += M[j][k] * sums[6 + 4 * d + k];
            rhs[d][j] = s;
        }
}

std::size_t levelCount(std::size_t numValues, unsigned level) {
    return ((numValues - 2) >> level) + 2;
}

std::size_t levelPoint(std::size_t j, std::size_t c, std::size_t numValues, unsigned level) {
    return j + 1 < c ? j << level : numValues - 1;
}

/// One regularised least-squares step: assembles the banded normal equations over the level's
/// used points, adds a small first-difference term between consecutive CVs, and solves by a
/// banded LDL^T.
template <unsigned D>
void UpdateBSplineCVs(double* cvs, const double* knots, std::size_t n, const double* values, const double* params,
                      std::size_t numValues, unsigned level, std::vector<double>& work,
                      double regularisation = fitdetail::kRegularisation) {
    work.assign((4 + D) * n, 0.0);
    double* band = work.data();
    double* rhs = band + 4 * n;
    const std::size_t c = numValues >= 2 ? levelCount(numValues, level) : numValues;
    double sums[6 + 4 * D];
    double count = 0.0;
    std::fill(sums, sums + 6 + 4 * D, 0.0);
    std::size_t span = 0;
    const std::size_t lastSpan = n - 4;
    auto closeSpan = [&]() {
        if (count > 0.0) {
            double A[4][4], R[D][4];
            BuildSpanMatrix<D>(A, R, knots + span, sums, count);
            for (int a = 0; a < 4; ++a) {
                for (int b = a; b < 4; ++b) band[(span + a) * 4 + (b - a)] += A[a][b];
                for (unsigned d = 0; d < D; ++d) rhs[d * n + span + a] += R[d][a];
            }
        }
        count = 0.0;
        std::fill(sums, sums + 6 + 4 * D, 0.0);
    };
    for (std::size_t j = 0; j < c; ++j) {
        const double* p = values + D * levelPoint(j, c, numValues, level);
        const double h = knots[span + 3] - knots[span + 2];
        const double t = h != 0.0 ? (params[j] - knots[span + 2]) / h : 0.0;
        double tp[7];
        tp[0] = 1.0;
        for (int e = 1; e < 7; ++e) tp[e] = tp[e - 1] * t;
        for (int e = 6; e >= 1; --e) sums[6 - e] += tp[e];
        for (unsigned d = 0; d < D; ++d)
            for (int k = 0; k < 4; ++k) sums[6 + 4 * d + k] += tp[3 - k] * p[d];
        count += 1.0;
        if (j + 1 < c && params[j + 1] > knots[span + 3]) {
            closeSpan();
            while (span < lastSpan && params[j + 1] > knots[span + 3]) ++span;
        }
    }
    closeSpan();

    double trace = 0.0;
    for (std::size_t r = 0; r < n; ++r) trace += band[4 * r];
    const double lambda = regularisation * trace / static_cast<double>(n);
    for (std::size_t r = 0; r < n; ++r) band[4 * r] += 2.0 * lambda;
    for (std::size_t r = 0; r + 1 < n; ++r) band[4 * r + 1] -= lambda;
    band[0] -= lambda;
    band[4 * (n - 1)] -= lambda;

    // LDL^T in place: band[j*4] becomes d_j, band[j*4 + (i-j)] becomes L(i, j).
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k0 = j >= 3 ? j - 3 : 0;
        double dj = band[4 * j];
        for (std::size_t k = k0; k < j; ++k) {
            const double l = band[4 * k + (j - k)];
            dj -= l * l * band[4 * k];
        }
        band[4 * j] = dj;
        for (std::size_t i = j + 1; i < std::min(n, j + 4); ++i) {
            double a = band[4 * j + (i - j)];
            const std::size_t ki = i >= 3 ? i - 3 : 0;
            for (std::size_t k = std::max(k0, ki); k < j; ++k)
                a -= band[4 * k + (i - k)] * band[4 * k + (j - k)] * band[4 * k];
            band[4 * j + (i - j)] = a / dj;
        }
    }
    for (unsigned d = 0; d < D; ++d) {
        double* y = rhs + d * n;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) y[i] -= band[4 * k + (i - k)] * y[k];
        }
        for (std::size_t i = 0; i < n; ++i) y[i] /= band[4 * i];
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t k = i + 1; k < std::min(n, i + 4); ++k) y[i] -= band[4 * i + (k - i)] * y[k];
        }
    }
    for (std::size_t r = 0; r < n; ++r)
        for (unsigned d = 0; d < D; ++d) cvs[D * r + d] = rhs[d * n + r];
}

void uniformKnots(std::vector<double>& knots, std::size_t numCVs) {
    const std::size_t s = numCVs - 3;
    knots.resize(numCVs + 2);
    for (std::size_t i = 0; i < numCVs + 2; ++i)
        knots[i] = (static_cast<double>(i) - 2.0) / static_cast<double>(s);
    knots[numCVs - 1] = 1.0;
}

void uniformParams(double* p, std::size_t c, std::size_t numPoints, unsigned level) {
    for (std::size_t j = 0; j + 1 < c; ++j)
        p[j] = static_cast<double>(j << level) / static_cast<double>(numPoints - 1);
    p[c - 1] = 1.0;
}

double dist3(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void FitCubicBSpline(std::vector<double>& cvs, std::vector<double>& knots, const double (*points)[3],
                     std::size_t numPoints, std::size_t maxSpans, double tolerance) {
    fitdetail::FitCubicBSpline(cvs, knots, points, numPoints, maxSpans, tolerance, fitdetail::kRegularisation, nullptr);
}

void fitdetail::FitCubicBSpline(std::vector<double>& cvs, std::vector<double>& knots, const double (*points)[3],
                                std::size_t numPoints, std::size_t maxSpans, double tolerance, double regularisation,
                                std::vector<double>* finalParams) {
    if (finalParams) finalParams->clear();
    cvs.clear();
    knots.clear();
    if (numPoints < 2) return;
    const double* pts = &points[0][0];
    const std::size_t N = numPoints;
    std::vector<double> p(N, 0.0), pNew(N), G(N), U(N), curve(3 * N);
    std::vector<double> work;
    cvs.assign(12, 0.0);
    uniformKnots(knots, 4);

    unsigned L = 0;
    if (N > 3) {
        L = 1;
        while (levelCount(N, L) > 3) ++L;
        --L;
    }
    std::size_t c = levelCount(N, L);
    uniformParams(p.data(), c, N, L);
    UpdateBSplineCVs<3>(cvs.data(), knots.data(), 4, pts, p.data(), N, L, work, regularisation);

    auto evalCurve = [&](std::size_t cc) {
        SampleBSplineCurve(reinterpret_cast<double(*)[3]>(curve.data()), p.data(), cc,
                           reinterpret_cast<const double(*)[3]>(cvs.data()), static_cast<unsigned>(cvs.size() / 3),
                           knots.data(), 3);
    };
    auto point = [&](std::size_t j, std::size_t cc) { return pts + 3 * levelPoint(j, cc, N, L); };

    for (;;) {
        c = levelCount(N, L);
        const std::size_t s = cvs.size() / 3 - 3;
        G[0] = 0.0;
        for (std::size_t j = 1; j < c; ++j) G[j] = G[j - 1] + dist3(point(j - 1, c), point(j, c));
        for (int pass = 0; pass < 2; ++pass) {
            evalCurve(c);
            U[0] = 0.0;
            for (std::size_t j = 1; j < c; ++j) U[j] = U[j - 1] + dist3(&curve[3 * (j - 1)], &curve[3 * j]);
            std::copy(p.begin(), p.begin() + c, pNew.begin());
            std::size_t first = 0;
            double Ustart = 0.0, Gstart = 0.0, X = 0.0;
            for (std::size_t sp = 0; sp < s; ++sp) {
                const double Z = static_cast<double>(sp + 1) / static_cast<double>(s);
                std::size_t d = first;
                while (d < c && p[d] < Z) ++d;
                double Uend, Gend;
                if (d == 0) {
                    Uend = U[0];
                    Gend = G[0];
                } else if (d < c) {
                    const double w = p[d] - p[d - 1];
                    const double phi = w > 0.0 ? (Z - p[d - 1]) / w : 1.0;
                    Uend = U[d - 1] + phi * (U[d] - U[d - 1]);
                    Gend = G[d - 1] + phi * (G[d] - G[d - 1]);
                } else {
                    Uend = U[c - 1];
                    Gend = G[c - 1];
                }
                const double gw = Gend - Gstart, uw = Uend - Ustart;
                // Coincident data points or a collapsed curve span give no proportions to follow;
                // such a span keeps the parameters it had.
                if (gw > 0.0 && uw > 0.0) {
                    for (std::size_t i = first; i < d && i + 1 < c; ++i) {
                        const double f = (G[i] - Gstart) / gw;
                        // Nodes: (0, X), (e_k, p_k) for k in [first, d), (1, Z).
                        double e0 = 0.0, q0 = X;
                        double e1 = 1.0, q1 = Z;
                        bool found = false;
                        for (std::size_t k = first; k < d; ++k) {
                            const double ek = (U[k] - Ustart) / uw;
                            if (ek > f) {
                                e1 = ek;
                                q1 = p[k];
                                found = true;
                                break;
                            }
                            e0 = ek;
                            q0 = p[k];
                        }
                        if (!found) {
                            e1 = 1.0;
                            q1 = Z;
                        }
                        const double de = e1 - e0;
                        pNew[i] = de > 0.0 ? q0 + (f - e0) / de * (q1 - q0) : q0;
                    }
                }
                first = d;
                Ustart = Uend;
                Gstart = Gend;
                X = Z;
            }
            pNew[c - 1] = 1.0;
            std::copy(pNew.begin(), pNew.begin() + c, p.begin());
        }
        const std::size_t n = cvs.size() / 3;
        UpdateBSplineCVs<3>(cvs.data(), knots.data(), n, pts, p.data(), N, L, work, regularisation);
        evalCurve(c);
        double err = 0.0;
        for (std::size_t j = 0; j + 1 < c; ++j) err = std::max(err, dist3(&curve[3 * j], point(j, c)));

        // A coarse level subdivides only while its points outnumber the new CVs. With fewer, the
        // points no longer determine the curve (the first-difference term alone shapes it between
        // them), and the next level's parameter search would follow that shape: samples of a
        // spline of 8 spans then came back with control points 0.25 off even as the
        // regularisation vanished. The subdivision continues on the finer level instead.
        const bool determined = L == 0 || 2 * n - 3 <= c;
        if (2 * s <= maxSpans && err > tolerance && determined) {
            // Knot-midpoint refinement, from the end backwards so it can run in place.
            const std::size_t m = 2 * n - 3;
            std::vector<double> old(cvs);
            cvs.resize(3 * m);
            for (std::size_t k = n - 1; k-- > 0;) {
                for (int a = 0; a < 3; ++a) cvs[3 * (2 * k) + a] = 0.5 * (old[3 * k + a] + old[3 * (k + 1) + a]);
                if (k >= 1)
                    for (int a = 0; a < 3; ++a)
                        cvs[3 * (2 * k - 1) + a] =
                            0.125 * (old[3 * (k - 1) + a] + old[3 * (k + 1) + a]) + 0.75 * old[3 * k + a];
            }
            uniformKnots(knots, m);
            uniformParams(p.data(), c, N, L);
            UpdateBSplineCVs<3>(cvs.data(), knots.data(), m, pts, p.data(), N, L, work, regularisation);
            continue;
        }
        if (L == 0) {
            if (finalParams) finalParams->assign(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(c));
            break;
        }
        const std::size_t c2 = levelCount(N, L - 1);
        for (std::size_t k = c - 2; k >= 1; --k) {
            const double pk = p[k];
            p[2 * k] = pk;
            p[2 * k - 1] = 0.5 * (p[k - 1] + pk);
        }
        if (c2 == 2 * c - 1) {
            const double q = p[2 * (c - 2)];
            const double num = static_cast<double>(((c2 - 2) << (L - 1))) - static_cast<double>((c - 2) << L);
            const double den = static_cast<double>(N - 1) - static_cast<double>((c - 2) << L);
            p[c2 - 2] = q + (1.0 - q) * num / den;
        }
        p[c2 - 1] = 1.0;
        --L;
    }
}

void FitCubicBSplineCVs(double (*cvs)[3], const double* knots, std::size_t numCVs, const double (*values)[3],
                        const double* params, std::size_t numValues) {
    std::vector<double> work;
    UpdateBSplineCVs<3>(&cvs[0][0], knots, numCVs, &values[0][0], params, numValues, 0, work);
}

void FitCubicBSplineCVs(double (*cvs)[2], const double* knots, std::size_t numCVs, const double (*values)[2],
                        const double* params, std::size_t numValues) {
    std::vector<double> work;
    UpdateBSplineCVs<2>(&cvs[0][0], knots, numCVs, &values[0][0], params, numValues, 0, work);
}

void FitCubicBSplineCVs(double* cvs, const double* knots, std::size_t numCVs, const double* values,
                        const double* params, std::size_t numValues) {
    std::vector<double> work;
    UpdateBSplineCVs<1>(cvs, knots, numCVs, values, params, numValues, 0, work);
}

}  // namespace orvo::trelix

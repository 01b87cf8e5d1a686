#include "core/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvo::trelix {

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;

/// Forward-only span walk with de Boor's recursion on C components. The reciprocals of the knot
/// differences are refreshed only when the span changes, so each sample only multiplies.
template <unsigned C, bool Rational>
void sampleCurve(double* out, const double* params, std::size_t numParams, const double* cvs, unsigned numCVs,
                 const double* knots, unsigned p) {
    if (p < 1 || p > 4 || numCVs < p + 1) return;
    const unsigned lastSpan = numCVs - p - 1;
    double recip[10];
    // Span i's knots sit at k(i-1+j) .. k(i+p-1+j); the table follows the recursion's order.
    auto fillTable = [&](unsigned i) {
        unsigned t = 0;
        for (unsigned r = 1; r <= p; ++r)
            for (unsigned j = p; j >= r; --j) {
                const double d = knots[j + p + i - r] - knots[j + i - 1];
                // Only a zero-length first span has a zero difference; its blend then holds the
                // lower point instead of turning into 0 * inf.
                recip[t++] = d != 0.0 ? 1.0 / d : 0.0;
            }
    };
    unsigned span = 0;
    fillTable(0);
    for (std::size_t q = 0; q < numParams; ++q) {
        const double x = params[q];
        bool moved = false;
        while (span < lastSpan && x > knots[p + span]) {
            ++span;
            moved = true;
        }
        if (moved) fillTable(span);
        double d[5][C];
        for (unsigned j = 0; j <= p; ++j)
            for (unsigned c = 0; c < C; ++c) d[j][c] = cvs[(span + j) * C + c];
        unsigned t = 0;
        for (unsigned r = 1; r <= p; ++r)
            for (unsigned j = p; j >= r; --j) {
                const double a = (x - knots[j + span - 1]) * recip[t++];
                const double b = 1.0 - a;
                for (unsigned c = 0; c < C; ++c) d[j][c] = b * d[j - 1][c] + a * d[j][c];
            }
        if (Rational) {
            const double w = d[p][3];
            for (unsigned c = 0; c < 3; ++c) out[3 * q + c] = d[p][c] / w;
        } else {
            for (unsigned c = 0; c < C; ++c) out[C * q + c] = d[p][c];
        }
    }
}

/// Length estimate of one 3-D Bezier piece: the chord, widened by the energy of the control
/// polygon's offsets from it.
template <unsigned D>
double pieceEstimate(const double (*P)[3]) {
    if (D == 1) {
        const double dx = P[1][0] - P[0][0], dy = P[1][1] - P[0][1], dz = P[1][2] - P[0][2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const double C[3] = {P[D][0] - P[0][0], P[D][1] - P[0][1], P[D][2] - P[0][2]};
    const double cc = C[0] * C[0] + C[1] * C[1] + C[2] * C[2];
    double a[3][3] = {};
    for (unsigned k = 1; k < D; ++k) {
        const double v[3] = {P[k][0] - P[0][0], P[k][1] - P[0][1], P[k][2] - P[0][2]};
        // A closed piece has no chord to project on: its offsets are the points themselves.
        const double f = cc > 0.0 ? (v[0] * C[0] + v[1] * C[1] + v[2] * C[2]) / cc : 0.0;
        for (unsigned c = 0; c < 3; ++c) a[k - 1][c] = v[c] - C[c] * f;
    }
    auto dot = [&](unsigned i, unsigned j) {
        return a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2];
    };
    double Q = 0.0;
    if (D == 2) {
        Q = 1.33333333333333 * dot(0, 0);
    } else if (D == 3) {
        Q = 1.2 * (dot(0, 0) + dot(1, 1)) + 0.6 * dot(0, 1);
    } else if (D == 4) {
        Q = 1.37142857142857 * (dot(0, 0) + dot(2, 2)) +
            0.685714285714285 * (dot(1, 1) + dot(0, 1) + dot(1, 2)) - 0.457142857142857 * dot(0, 2);
    }
    return std::sqrt(cc + Q);
}

template <unsigned D>
void splitHalf(const double (*P)[3], double (*L)[3], double (*R)[3]) {
    double w[D + 1][3];
    std::memcpy(w, P, sizeof w);
    for (unsigned c = 0; c < 3; ++c) {
        L[0][c] = w[0][c];
        R[D][c] = w[D][c];
    }
    for (unsigned r = 1; r <= D; ++r) {
        for (unsigned j = 0; j + r <= D; ++j)
            for (unsigned c = 0; c < 3; ++c) w[j][c] = 0.5 * (w[j][c] + w[j + 1][c]);
        for (unsigned c = 0; c < 3; ++c) {
            L[r][c] = w[0][c];
            R[D - r][c] = w[D - r][c];
        }
    }
}

/// Depth-first refinement with the right half on top: at most 16 pending pieces, held in a fixed
/// stack.
template <unsigned D>
double bezierPatchLength(const double (*P)[3], double tolerance) {
    struct Entry {
        double pts[D + 1][3];
        int depth;
        double estimate;
    };
    Entry stack[17];
    int top = 0;
    splitHalf<D>(P, stack[0].pts, stack[1].pts);
    stack[0].depth = stack[1].depth = 1;
    stack[0].estimate = pieceEstimate<D>(stack[0].pts);
    stack[1].estimate = pieceEstimate<D>(stack[1].pts);
    top = 2;
    double total = 0.0;
    double L[D + 1][3], R[D + 1][3];
    while (top > 0) {
        Entry& e = stack[top - 1];
        splitHalf<D>(e.pts, L, R);
        const double eL = pieceEstimate<D>(L), eR = pieceEstimate<D>(R);
        if (tolerance > std::fabs(eL + eR - e.estimate) * std::ldexp(1.0, e.depth) || e.depth >= 15) {
            total += eL + eR;
            --top;
            continue;
        }
        const int d = e.depth + 1;
        std::memcpy(e.pts, L, sizeof L);
        e.depth = d;
        e.estimate = eL;
        Entry& r = stack[top++];
        std::memcpy(r.pts, R, sizeof R);
        r.depth = d;
        r.estimate = eR;
    }
    return total;
}

double bezierLength(const double (*P)[3], unsigned degree, double tolerance) {
    switch (degree) {
        case 1: return pieceEstimate<1>(P);
        case 2: return bezierPatchLength<2>(P, tolerance);
        case 3: return bezierPatchLength<3>(P, tolerance);
        case 4: return bezierPatchLength<4>(P, tolerance);
        default: return 0.0;
    }
}

/// Cuts a spline of C components into its Bezier pieces, span by span, and measures each on its
/// first three components. Each piece's control points are the blossom values
/// (a..a, b..b) of its span, which is what inserting both span ends to full multiplicity gives;
/// zero-length spans make no piece.
template <unsigned C>
double splineLength(const double* cvs, unsigned numCVs, const double* knots, unsigned p, double tolerance) {
    if (p < 1 || p > 4 || numCVs < p + 1) return 0.0;
    double total = 0.0;
    for (unsigned i = 0; i + p < numCVs; ++i) {
        const double a = knots[p - 1 + i], b = knots[p + i];
        if (!(b > a)) continue;
        double piece[5][3];
        for (unsigned jj = 0; jj <= p; ++jj) {
            double d[5][C];
            for (unsigned j = 0; j <= p; ++j)
                for (unsigned c = 0; c < C; ++c) d[j][c] = cvs[(i + j) * C + c];
            for (unsigned r = 1; r <= p; ++r) {
                const double t = r <= p - jj ? a : b;
                for (unsigned j = p; j >= r; --j) {
                    const double lo = knots[j + i - 1];
                    const double al = (t - lo) / (knots[j + p + i - r] - lo);
                    for (unsigned c = 0; c < C; ++c) d[j][c] = (1.0 - al) * d[j - 1][c] + al * d[j][c];
                }
            }
            for (unsigned c = 0; c < 3; ++c) piece[jj][c] = d[p][c];
        }
        total += bezierLength(piece, p, tolerance);
    }
    return total;
}

}  // namespace

bool KnotsAreValid(const double* knots, unsigned numCVs, unsigned degree) {
    const long long m = static_cast<long long>(numCVs) + degree - 1;
    if (m <= 0) return false;
    if (!(knots[0] >= -kFloatMax && knots[0] < kFloatMax)) return false;
    for (long long i = 1; i < m; ++i)
        if (!(knots[i] >= knots[i - 1] && knots[i] < kFloatMax)) return false;
    if (numCVs < 1 || degree < 1 || numCVs - 1 >= m || degree - 1 >= m) return false;
    return knots[numCVs - 1] > knots[degree - 1];
}

void SampleBSplineCurve(double (*out)[3], const double* params, std::size_t numParams, const double (*cvs)[3],
                        unsigned numCVs, const double* knots, unsigned degree) {
    sampleCurve<3, false>(&out[0][0], params, numParams, &cvs[0][0], numCVs, knots, degree);
}

void SampleBSplineCurve(double (*out)[2], const double* params, std::size_t numParams, const double (*cvs)[2],
                        unsigned numCVs, const double* knots, unsigned degree) {
    sampleCurve<2, false>(&out[0][0], params, numParams, &cvs[0][0], numCVs, knots, degree);
}

void SampleBSplineCurve(double* out, const double* params, std::size_t numParams, const double* cvs,
                        unsigned numCVs, const double* knots, unsigned degree) {
    sampleCurve<1, false>(out, params, numParams, cvs, numCVs, knots, degree);
}

void SampleNURBSCurve(double (*out)[3], const double* params, std::size_t numParams, const double (*cvs)[4],
                      unsigned numCVs, const double* knots, unsigned degree) {
    sampleCurve<4, true>(&out[0][0], params, numParams, &cvs[0][0], numCVs, knots, degree);
}

void ComputeParametersFromSamples(double* outParams, const double* params, std::size_t count,
                                  const double* cumulative, const double* targets) {
    if (count < 2) return;
    const double c0 = cumulative[0], cN = cumulative[count - 1];
    // A measure that never grows says nothing about where samples belong: spread them evenly in
    // parameter instead of dividing by its zero width.
    if (!(cN > c0) || !std::isfinite(cN - c0)) {
        const double p0 = params[0], p1 = params[count - 1];
        for (std::size_t i = 0; i + 1 < count; ++i)
            outParams[i] = p0 + static_cast<double>(i) * (p1 - p0) / static_cast<double>(count - 1);
        outParams[count - 1] = p1;
        return;
    }
    std::size_t j = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = targets ? targets[i]
                                 : c0 + static_cast<double>(i) * (cN - c0) / static_cast<double>(count - 1);
        while (j < count - 1 && v > cumulative[j]) ++j;
        const double w = cumulative[j] - cumulative[j - 1];
        // Two samples at the same measure: the target is reached at the interval's end.
        const double b = w > 0.0 ? (v - cumulative[j - 1]) / w : 1.0;
        outParams[i] = b * params[j] + (1.0 - b) * params[j - 1];
    }
}

void ComputeOptimalSamplingParams(double* params, std::size_t count, const double (*points)[3],
                                  const double (*vectors)[3]) {
    if (count < 2) return;
    std::vector<double> scratch(2 * count);
    double* c = scratch.data();
    double* copy = c + count;
    std::copy(params, params + count, copy);
    c[0] = 0.0;
    double sPrev = vectors ? std::sqrt(std::sqrt(vectors[0][0] * vectors[0][0] + vectors[0][1] * vectors[0][1] +
                                                 vectors[0][2] * vectors[0][2]))
                           : 0.0;
    for (std::size_t i = 1; i < count; ++i) {
        const double dx = points[i][0] - points[i - 1][0], dy = points[i][1] - points[i - 1][1],
                     dz = points[i][2] - points[i - 1][2];
        const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (vectors) {
            const double s = std::sqrt(std::sqrt(vectors[i][0] * vectors[i][0] + vectors[i][1] * vectors[i][1] +
                                                 vectors[i][2] * vectors[i][2]));
            c[i] = c[i - 1] + chord / (sPrev + s);
            sPrev = s;
        } else {
            c[i] = c[i - 1] + chord;
        }
    }
    ComputeParametersFromSamples(params, copy, count, c, nullptr);
}

double ComputeBezierCurveLength(const double (*points)[3], unsigned degree, double tolerance) {
    return bezierLength(points, degree, tolerance);
}

double ComputeBSplineCurveLength(const double (*cvs)[3], unsigned numCVs, const double* knots, unsigned degree,
                                 double tolerance) {
    return splineLength<3>(&cvs[0][0], numCVs, knots, degree, tolerance);
}

double ComputeNURBSCurveLength(const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                               double tolerance) {
    return splineLength<4>(&cvs[0][0], numCVs, knots, degree, tolerance);
}

double ConvertNumSamplesToSamplingRate(std::uint64_t numSamples, const double (*cvs)[4], const double* knots,
                                       unsigned numCVs) {
    return static_cast<double>(numSamples - 1) / ComputeNURBSCurveLength(cvs, numCVs, knots, 3, 1e-4);
}

}  // namespace orvo::trelix

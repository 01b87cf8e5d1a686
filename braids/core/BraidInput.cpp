/*
 * Converts curve properties stored with a sample count into ones with a sampling rate, and builds
 * the world-space rest curve from a braid's input curve. The conversion measures the rate on the
 * rest curve held in the same record, so that curve has to be in place first. The rest curve gets
 * a default normal when the input brings no complete one.
 */
#include <cmath>

#include "core/BraidInput.h"
#include "core/CurveMath.h"

namespace orvo::trelix {

void InputBraidData::updateBraidProperties(const CurvePropertiesV1& p) {
    curveProperties.MaxNumSamples = 5000;
    curveProperties.NumRadialDiv = static_cast<std::int32_t>(p.NumRadialDiv);
    curveProperties.RandomSeed = static_cast<std::int32_t>(p.RandomSeed);
    curveProperties.Tapering = p.Tapering;
    curveProperties.FreqScaling = p.FreqScaling;
    curveProperties.SamplingRate = 4.0;
    const std::size_t numKnots = std::max<std::size_t>(refCurve.knots.size(), 2);
    // Two more knots than points are needed, so a short knot list cuts the points: 10 points with
    // 9 knots count as 7. The floor of 2 above keeps the subtraction from wrapping when there are
    // no knots.
    const std::size_t n = std::min(refCurve.numCVs(), numKnots - 2);
    if (n >= 4) {
        // The old count is read as unsigned 64-bit, as it always was: a negative count is huge.
        const double rate = ConvertNumSamplesToSamplingRate(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(p.NumSamples)),
            reinterpret_cast<const double(*)[4]>(refCurve.cvs.data()), refCurve.knots.data(),
            static_cast<unsigned>(n));
        // A curve of zero length gives no rate; the default one stays.
        if (std::isfinite(rate)) curveProperties.SamplingRate = rate;
    }
}

void UpdateRefCurve(CurveData& ref, const CurveData& cur, const double M[4][4]) {
    ref = cur;
    for (std::size_t i = 0; i < ref.numCVs(); ++i) {
        double* p = &ref.cvs[4 * i];
        // All four are read before the loop overwrites p. The translation row is scaled by h
        // because the points are already multiplied by their weight; the weight itself stays.
        const double a = p[0], b = p[1], c = p[2], h = p[3];
        for (int k = 0; k < 3; ++k) p[k] = a * M[0][k] + b * M[1][k] + c * M[2][k] + h * M[3][k];
    }
    const std::size_t nn = ref.numNormals();
    for (std::size_t i = 0; i < nn; ++i) {
        double* v = &ref.normalValues[3 * i];
        const double a = v[0], b = v[1], c = v[2];
        // Row 3 is left out: a normal is a direction, which translation must not move.
        for (int k = 0; k < 3; ++k) v[k] = a * M[0][k] + b * M[1][k] + c * M[2][k];
    }
    if (nn > 0 || ref.numCVs() < 4 || ref.knots.size() < 6) return;
    const double t0 = ref.knots[2], e = (ref.knots[3] - ref.knots[2]) * 0.01;
    const double t[3] = {t0, t0 + e, t0 + 2 * e};
    double P[3][3];
    SampleNURBSCurve(P, t, 3, reinterpret_cast<const double(*)[4]>(ref.cvs.data()), 4, ref.knots.data(), 3);
    double D[3];
    // One-sided three-point difference, (-3, 4, -1) / 4: it cancels the quadratic term, and its
    // scale drops out when N is normalised.
    for (int k = 0; k < 3; ++k) D[k] = -0.75 * P[0][k] + P[1][k] - 0.25 * P[2][k];
    double N[3] = {0, 0, 0};
    // The braid's up row; a start tangent along it (or a zero one) falls back on the other rows.
    for (int row : {1, 0, 2}) {
        const double* Y = M[row];
        N[0] = Y[1] * D[2] - Y[2] * D[1];
        N[1] = Y[2] * D[0] - Y[0] * D[2];
        N[2] = Y[0] * D[1] - Y[1] * D[0];
        const double l = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        if (l > 0.0 && std::isfinite(l)) {
            for (double& x : N) x /= l;
            break;
        }
        if (row == 2) {
            N[0] = 0.0;
            N[1] = 0.0;
            N[2] = 1.0;
        }
    }
    ref.normalValues.assign(N, N + 3);
    ref.normalParams.assign(1, t0);
}

}  // namespace orvo::trelix

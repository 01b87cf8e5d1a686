// Arc-length and twist forms of a braid curve's samples, and the straightened curve.
#include "core/CurveReparam.h"

#include <algorithm>
#include <cmath>

#include "core/CurveMath.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

double segmentLength(const SampledCurve& c, std::uint32_t j) {
    return std::sqrt(vec::dist2(c.positions() + 3 * (j - 1), c.positions() + 3 * j));
}

}  // namespace

bool SampleCurveForReparam(SampledCurve& sampled, const ReparamCurve& curve, unsigned passes) {
    const unsigned numCVs = curve.numCVs();
    if (curve.degree < 1 || curve.degree > 4 || numCVs < curve.degree + 1 ||
        curve.knots.size() != std::size_t(numCVs) + curve.degree - 1 ||
        !KnotsAreValid(curve.knots.data(), numCVs, curve.degree)) {
        sampled.setNumSamples(0);
        return false;
    }
    const std::uint32_t N = std::max(16u, 16u * curve.spans);
    sampled.setNumSamples(N);
    const double start = curve.knots[curve.degree - 1], end = curve.knots[numCVs - 1];
    std::vector<double> u(N);
    for (std::uint32_t i = 0; i + 1 < N; ++i) u[i] = start + i * (end - start) / (N - 1);
    u[N - 1] = end;
    const auto* cvs = reinterpret_cast<const double(*)[4]>(curve.cvs.data());
    auto* points = reinterpret_cast<double(*)[3]>(sampled.positions());
    SampleNURBSCurve(points, u.data(), N, cvs, numCVs, curve.knots.data(), curve.degree);
    for (unsigned pass = 1; pass < passes; ++pass) {
        ComputeOptimalSamplingParams(u.data(), N, points, nullptr);
        SampleNURBSCurve(points, u.data(), N, cvs, numCVs, curve.knots.data(), curve.degree);
    }
    std::copy(u.begin(), u.end(), sampled.sourceParams());
    sampled.updateTangents(0, N);
    sampled.updateNormals(nullptr, false, true);
    return true;
}

namespace {

/// The forward walk over the polyline's segments that both conversions make: segment j runs from
/// sample j - 1 to sample j, `acc` is the length of the segments passed; `beyond` tells whether a
/// value lies past segment j, `within` maps it on segment j.
template <typename Beyond, typename Within>
std::vector<double> walkSegments(const SampledCurve& sampled, const double* values, std::size_t count, Beyond beyond,
                                 Within within) {
    std::vector<double> out(count, 0.0);
    const std::uint32_t N = sampled.numSamples;
    if (N < 2) return out;
    std::uint32_t j = 1;
    double acc = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        while (j < N - 1 && beyond(values[k], j, acc)) acc += segmentLength(sampled, j++);
        out[k] = within(values[k], j, acc);
    }
    return out;
}

}  // namespace

std::vector<double> ArcLengthsFromParams(const SampledCurve& sampled, const double* params, std::size_t count) {
    const double* T = sampled.sourceParams();
    return walkSegments(
        sampled, params, count, [&](double u, std::uint32_t j, double) { return u > T[j]; },
        [&](double u, std::uint32_t j, double acc) {
            const double span = T[j] - T[j - 1];
            return span != 0.0 ? acc + segmentLength(sampled, j) * (u - T[j - 1]) / span : acc;
        });
}

std::vector<double> ParamsFromArcLengths(const SampledCurve& sampled, const double* lengths, std::size_t count) {
    const double* T = sampled.sourceParams();
    return walkSegments(
        sampled, lengths, count,
        [&](double s, std::uint32_t j, double acc) { return s > acc + segmentLength(sampled, j); },
        [&](double s, std::uint32_t j, double acc) {
            const double seg = segmentLength(sampled, j);
            return seg > 0.0 ? T[j - 1] + (T[j] - T[j - 1]) * (s - acc) / seg : T[j - 1];
        });
}

void ReparamFrameSearch::frameAt(double param, double normal[3], double binormal[3]) {
    const std::uint32_t N = m_curve.numSamples;
    if (N < 2) {
        for (int c = 0; c < 3; ++c) normal[c] = binormal[c] = 0.0;
        return;
    }
    const double* T = m_curve.sourceParams();
    while (m_segment < N - 1 && param > T[m_segment]) ++m_segment;
    while (m_segment > 1 && param < T[m_segment - 1]) --m_segment;
    const double span = T[m_segment] - T[m_segment - 1];
    double t = span != 0.0 ? (param - T[m_segment - 1]) / span : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    double position[3], tangent[3];
    m_curve.evaluateAtLooseIndex(position, tangent, normal, binormal, double(m_segment - 1) + t);
}

std::vector<double> TwistingFromNormals(const SampledCurve& sampled, const double* normals, std::size_t numNormals,
                                        const double* params, std::size_t numParams) {
    const std::size_t n = std::min(numNormals, numParams);
    std::vector<double> out(6 + n, 0.0);
    if (sampled.numSamples == 0) return out;
    const double* t0 = sampled.tangents();
    const double* N0 = sampled.normals();
    const double* B0 = sampled.binormals();
    for (int c = 0; c < 3; ++c) {
        out[c] = t0[c];
        out[3 + c] = N0[c];
    }
    ReparamFrameSearch search(sampled);
    for (std::size_t j = 0; j < n; ++j) {
        double Nf[3], Bf[3];
        search.frameAt(params[j], Nf, Bf);
        out[6 + j] = std::atan2(vec::dot3(normals + 3 * j, Bf), vec::dot3(normals + 3 * j, Nf));
    }
    if (n > 0) {
        const double a0 = out[6];
        for (int c = 0; c < 3; ++c) out[3 + c] = std::cos(a0) * N0[c] + std::sin(a0) * B0[c];
        for (std::size_t j = 0; j < n; ++j) out[6 + j] -= a0;
    }
    return out;
}

void NormalsFromTwisting(std::vector<double>& normals, std::vector<double>& params, const SampledCurve& sampled,
                         const std::vector<double>& twisting, bool resetTwisting) {
    normals.clear();
    if (resetTwisting) params.clear();
    if (twisting.size() < 6 || sampled.numSamples == 0) {
        params.clear();
        return;
    }
    const double* tOld = twisting.data();
    const double* nOld = twisting.data() + 3;
    const double* tNew = sampled.tangents();
    double c[3], cn[3], ccn[3], nNew[3];
    vec::cross3(c, tOld, tNew);
    vec::cross3(cn, c, nOld);
    vec::cross3(ccn, c, cn);
    const double denom = 1.0 + vec::dot3(tOld, tNew);
    for (int k = 0; k < 3; ++k) nNew[k] = nOld[k];
    // Opposite tangents: a half turn about the stored normal itself takes the old tangent onto the
    // new one and keeps the normal.
    if (denom > 1e-12)
        for (int k = 0; k < 3; ++k) nNew[k] = nOld[k] + cn[k] + ccn[k] / denom;
    const double b = std::atan2(vec::dot3(nNew, sampled.binormals()), vec::dot3(nNew, sampled.normals()));
    const std::size_t k = std::min(params.size(), twisting.size() - 6);
    if (k > 0) {
        ReparamFrameSearch search(sampled);
        normals.resize(3 * k);
        for (std::size_t j = 0; j < k; ++j) {
            double Nf[3], Bf[3];
            search.frameAt(params[j], Nf, Bf);
            const double a = twisting[6 + j] + b;
            for (int e = 0; e < 3; ++e) normals[3 * j + e] = std::cos(a) * Nf[e] + std::sin(a) * Bf[e];
        }
        return;
    }
    normals.assign(nNew, nNew + 3);
    params.assign(1, sampled.sourceParams()[0]);
}

bool StraightenedControlPoints(std::vector<double>& points, const ReparamCurve& curve, const double start[3],
                               const double startTangent[3]) {
    points.clear();
    const unsigned m = curve.numCVs(), d = curve.degree;
    if (d < 1 || d > 4 || m < d + 1 || curve.knots.size() != std::size_t(m) + d - 1) return false;
    const double L = ComputeNURBSCurveLength(reinterpret_cast<const double(*)[4]>(curve.cvs.data()), m,
                                             curve.knots.data(), d, 0.0001);
    const double t0 = curve.knots[d - 1], t1 = curve.knots[m - 1];
    if (!(L > 0.0) || !std::isfinite(L) || !(t1 > t0)) return false;
    // Arc length (t - t0) L / (t1 - t0) is linear in the parameter, and a B-spline reproduces a
    // linear function exactly with the knot averages (Greville abscissae) as control values; a
    // least-squares fit with a smoothing term would only come near it and shorten the curve.
    double T0[3] = {startTangent[0], startTangent[1], startTangent[2]};
    const double l2 = vec::dot3(T0, T0);
    if (l2 > 1e-20) vec::normalize3(T0);
    points.resize(3 * m);
    for (unsigned i = 0; i < m; ++i) {
        double greville = 0.0;
        for (unsigned k = 0; k < d; ++k) greville += curve.knots[i + k];
        greville /= d;
        const double c = (greville - t0) * L / (t1 - t0);
        for (int e = 0; e < 3; ++e) points[3 * i + e] = start[e] + c * T0[e];
    }
    return true;
}

}  // namespace orvo::trelix

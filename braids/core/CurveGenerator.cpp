#include "core/CurveGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CurveMath.h"
#include "core/Strand.h"

namespace orvo::trelix {

namespace {

constexpr double kTwoPi = 6.283185307179586;

/// Normalised arc-length table of n >= 5 positions from a fourth-order rule; returns the
/// unnormalised total. Increments that are not positive fall back on the trapezoid.
double arcLengthTable(double* G, const double* P, std::uint32_t n) {
    auto d = [&](std::uint32_t i) {
        double v[3];
        for (int c = 0; c < 3; ++c) {
            if (i == 0)
                v[c] = 3 * P[c] - 4 * P[3 + c] + P[6 + c];
            else if (i == n - 1)
                v[c] = 3 * P[3 * (n - 1) + c] - 4 * P[3 * (n - 2) + c] + P[3 * (n - 3) + c];
            else
                v[c] = P[3 * (i + 1) + c] - P[3 * (i - 1) + c];
        }
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    };
    // D values go through G itself: G[i] is still D[i] until it is summed.
    for (std::uint32_t i = 0; i < n; ++i) G[i] = d(i);
    double Dm2 = 0.0, Dm1 = G[0];
    const double D0 = G[0], D1 = G[1], D2 = G[2], D3 = G[3];
    const double Dn1 = G[n - 1], Dn2 = G[n - 2], Dn3 = G[n - 3], Dn4 = G[n - 4];
    double total = 0.0;
    G[0] = 0.0;
    for (std::uint32_t i = 1; i < n; ++i) {
        const double Di = G[i];
        double inc;
        if (i == 1)
            inc = 17 * D0 - 5 * D1 + 19 * D2 - 7 * D3;
        else if (i == n - 1)
            inc = 17 * Dn1 - 5 * Dn2 + 19 * Dn3 - 7 * Dn4;
        else
            inc = 13 * (Dm1 + Di) - (Dm2 + G[i + 1]);
        if (!(inc > 0.0)) inc = 12 * (Dm1 + Di);
        total += inc;
        G[i] = total;
        Dm2 = Dm1;
        Dm1 = Di;
    }
    for (std::uint32_t i = 1; i + 1 < n; ++i) G[i] /= total;
    G[n - 1] = 1.0;
    return total;
}

/// Interval search over the current parameters: persistent index k, arc-length position of v.
struct IntervalSearch {
    const double* u;
    const double* G;
    std::uint32_t n;
    std::uint32_t k = 1;
    double lambda = 0.0;
    double at(double v) {
        while (k < n - 1 && v > u[k]) ++k;
        const double w = u[k] - u[k - 1];
        lambda = w != 0.0 ? (v - u[k - 1]) / w : 0.0;
        return G[k - 1] + lambda * (G[k] - G[k - 1]);
    }
};

/// A clamped cubic through given values at arc-length positions, knots just outside [G0, G(n-1)].
void clampedSpline(std::vector<double>& cv, std::vector<double>& kn, const std::vector<double>& values,
                   const std::vector<double>& g, double G0, double Gn) {
    const std::size_t m = values.size();
    cv.clear();
    kn.clear();
    cv.push_back(values[0]);
    cv.push_back(values[0]);
    cv.insert(cv.end(), values.begin(), values.end());
    cv.push_back(values[m - 1]);
    cv.push_back(values[m - 1]);
    const double eps = (Gn - G0) * 1e-6;
    kn.assign(3, G0 - eps);
    kn.insert(kn.end(), g.begin(), g.end());
    kn.insert(kn.end(), 3, Gn + eps);
}

class Sampler {
public:
    Sampler(const CurveProperties& p, SampledCurve& c, const double (*cvs)[4], unsigned numCVs, const double* knots,
            unsigned degree)
        : props(p), curve(c), cvs(cvs), numCVs(numCVs), knots(knots), degree(degree) {}

    const CurveProperties& props;
    SampledCurve& curve;
    const double (*cvs)[4];
    unsigned numCVs;
    const double* knots;
    unsigned degree;
    std::uint32_t n = 0;
    std::vector<double> u, uNew, G, q, H;

    double tapering() const {
        // A tapering that is not finite or not positive would make radii vanish or turn over;
        // the attribute's own minimum applies.
        const double t = props.Tapering;
        return std::isfinite(t) && t > 0.0 ? t : 0.01;
    }

    void start(std::uint32_t count) {
        n = count;
        curve.setNumSamples(n);
        curve.seed = static_cast<std::uint32_t>(props.RandomSeed);
        u.resize(n);
        uNew.resize(n);
        G.resize(n);
        const double a = knots[degree - 1], b = knots[numCVs - 1];
        for (std::uint32_t i = 0; i + 1 < n; ++i) u[i] = a + i * (b - a) / (n - 1);
        u[n - 1] = b;
    }
    void samplePositions(const std::vector<double>& at) {
        SampleNURBSCurve(reinterpret_cast<double(*)[3]>(curve.positions()), at.data(), n, cvs, numCVs, knots,
                         degree);
    }
    double table() { return arcLengthTable(G.data(), curve.positions(), n); }

    /// Radius spline values at every G_i, from the radii at their curve parameters.
    void radiusCurve(double* out, std::size_t m, const double* radii, const double* params) {
        IntervalSearch s{u.data(), G.data(), n};
        std::vector<double> vals(m), g(m), cv, kn;
        for (std::size_t j = 0; j < m; ++j) {
            g[j] = s.at(params[j]);
            vals[j] = std::max(1e-4, radii[j]);
        }
        clampedSpline(cv, kn, vals, g, G[0], G[n - 1]);
        SampleBSplineCurve(out, G.data(), n, cv.data(), static_cast<unsigned>(cv.size()), kn.data(), 3);
    }

    void twistCurve(double* out, std::size_t a, const double (*normals)[3], const double* params) {
        const double* T = curve.tangents();
        const double* N = curve.normals();
        IntervalSearch s{u.data(), G.data(), n};
        std::vector<double> vals(a), g(a), cv, kn;
        double prev = 0.0;
        for (std::size_t l = 0; l < a; ++l) {
            g[l] = s.at(params[l]);
            const std::uint32_t k = s.k;
            const double lam = s.lambda;
            const double* T0 = T + 3 * (k - 1);
            const double* N0 = N + 3 * (k - 1);
            double t[3];
            for (int c = 0; c < 3; ++c) t[c] = T0[c] + lam * (T[3 * k + c] - T0[c]);
            const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            if (tl > 0.0) {
                for (double& x : t) x /= tl;
            } else {
                for (int c = 0; c < 3; ++c) t[c] = T0[c];
            }
            const double cc[3] = {T0[1] * t[2] - T0[2] * t[1], T0[2] * t[0] - T0[0] * t[2],
                                  T0[0] * t[1] - T0[1] * t[0]};
            const double e = T0[0] * t[0] + T0[1] * t[1] + T0[2] * t[2];
            const double cn[3] = {cc[1] * N0[2] - cc[2] * N0[1], cc[2] * N0[0] - cc[0] * N0[2],
                                  cc[0] * N0[1] - cc[1] * N0[0]};
            const double ccn[3] = {cc[1] * cn[2] - cc[2] * cn[1], cc[2] * cn[0] - cc[0] * cn[2],
                                   cc[0] * cn[1] - cc[1] * cn[0]};
            double np[3];
            // Opposite tangents have no smallest rotation: the normal is taken as it is.
            const double f = 1.0 + e > 0.0 ? 1.0 / (1.0 + e) : 0.0;
            for (int c = 0; c < 3; ++c) np[c] = N0[c] + (f != 0.0 ? cn[c] + ccn[c] * f : 0.0);
            const double tn[3] = {t[1] * np[2] - t[2] * np[1], t[2] * np[0] - t[0] * np[2],
                                  t[0] * np[1] - t[1] * np[0]};
            const double* R = normals[l];
            double th = std::atan2(R[0] * tn[0] + R[1] * tn[1] + R[2] * tn[2], R[0] * np[0] + R[1] * np[1] + R[2] * np[2]);
            th = th + kTwoPi * std::floor((prev - th) / kTwoPi + 0.5);
            prev = th;
            vals[l] = th;
        }
        clampedSpline(cv, kn, vals, g, G[0], G[n - 1]);
        SampleBSplineCurve(out, G.data(), n, cv.data(), static_cast<unsigned>(cv.size()), kn.data(), 3);
    }

    void frames(const double* upVector, std::size_t numNormals, const double (*normals)[3],
                const double* normalParams, std::size_t numRadii, const double* radii, const double* radiusParams) {
        curve.updateTangents(0, 0xFFFFFFFFu);
        if (upVector)
            curve.updateNormalsFromUpVector(upVector, false);
        else
            curve.updateNormals(nullptr, false, false);
        std::vector<double> r(n, 1.0), theta(n, 0.0);
        if (numRadii > 0) radiusCurve(r.data(), numRadii, radii, radiusParams);
        const double taper = tapering();
        for (std::uint32_t i = 1; i < n; ++i) r[i] *= (taper - 1.0) * G[i] + 1.0;
        if (numNormals > 0) twistCurve(theta.data(), numNormals, normals, normalParams);
        double* T = curve.tangents();
        double* N = curve.normals();
        double* B = curve.binormals();
        for (std::uint32_t i = 0; i < n; ++i) {
            const double* t = T + 3 * i;
            double* nn = N + 3 * i;
            const double tn[3] = {t[1] * nn[2] - t[2] * nn[1], t[2] * nn[0] - t[0] * nn[2],
                                  t[0] * nn[1] - t[1] * nn[0]};
            const double c = std::cos(theta[i]), s = std::sin(theta[i]);
            for (int k = 0; k < 3; ++k) nn[k] = r[i] * (c * nn[k] + s * tn[k]);
            double* b = B + 3 * i;
            b[0] = t[1] * nn[2] - t[2] * nn[1];
            b[1] = t[2] * nn[0] - t[0] * nn[2];
            b[2] = t[0] * nn[1] - t[1] * nn[0];
        }
        std::copy(u.begin(), u.end(), curve.sourceParams());
    }
};

/// The ring size the braid's strands get: NumRadialDiv within the 4 to 256 the braid set allows.
std::uint32_t RingSize(const CurveProperties& p) {
    return static_cast<std::uint32_t>(std::clamp(p.NumRadialDiv, 4, 256));
}

}  // namespace

std::uint64_t CurveGenerator::StrandBytes(std::uint64_t numSamples, std::uint32_t ringSize) {
    // The sampled curve and the hull data of a strand with both hull kinds (Strand::hullDataSize).
    const std::uint64_t perSample =
        sizeof(double) * (14 + (1 + Strand::extraRingBlocks(3)) * 2 * std::uint64_t(ringSize) + 1);
    return numSamples > UINT64_MAX / perSample ? UINT64_MAX : numSamples * perSample;
}

unsigned long CurveGenerator::estimateOutputNumSamples(const double (*cvs)[4], unsigned numCVs, const double* knots,
                                                       unsigned degree) const {
    const double L = ComputeNURBSCurveLength(cvs, numCVs, knots, degree, 1e-4);
    const double rate = properties_.SamplingRate;
    const std::int32_t maxN = properties_.MaxNumSamples;
    // Never convert a negative or NaN count to unsigned: such settings give the minimum.
    if (!(rate >= 0.0) || maxN < 0) return 16;
    const double x = std::floor(L * rate + 1.5);
    unsigned long n;
    if (!(x >= 0.0))
        n = 0;
    else if (x < static_cast<double>(maxN))
        n = static_cast<unsigned long>(x);
    else
        n = static_cast<unsigned long>(maxN);
    return std::max<unsigned long>(n, 16);
}

void CurveGenerator::sampleNURBSCurve(SampledCurve& curve, const double (*cvs)[4], unsigned numCVs,
                                      const double* knots, unsigned degree, const double* upVector,
                                      std::size_t numNormals, const double (*normals)[3], const double* normalParams,
                                      std::size_t numRadii, const double* radii, const double* radiusParams) const {
    if (degree < 1 || degree > 4 || numCVs < degree + 1 || !KnotsAreValid(knots, numCVs, degree)) {
        curve.setNumSamples(0);
        return;
    }
    const unsigned long count = estimateOutputNumSamples(cvs, numCVs, knots, degree);
    refused_ = 0;
    if (StrandBytes(count, RingSize(properties_)) > kMaxStrandBytes) {
        refused_ = count;
        curve.setNumSamples(0);
        return;
    }
    Sampler s(properties_, curve, cvs, numCVs, knots, degree);
    s.start(static_cast<std::uint32_t>(count));
    const std::uint32_t n = s.n;
    s.samplePositions(s.u);
    const double T = s.table();
    if (!(T > 1.1754943508222875e-38) || !(T < 3.4028234663852886e38)) {
        curve.setNumSamples(0);
        return;
    }
    s.q.resize(n);
    s.H.resize(n);
    const double taper = s.tapering();
    for (int pass = 0; pass < 6; ++pass) {
        if (numRadii > 0)
            s.radiusCurve(s.q.data(), numRadii, radii, radiusParams);
        else
            std::fill(s.q.begin(), s.q.end(), 1.0);
        for (std::uint32_t i = 1; i < n; ++i) s.q[i] *= (taper - 1.0) * s.G[i] + 1.0;
        s.H[0] = s.G[0];
        for (std::uint32_t i = 1; i < n; ++i)
            s.H[i] = s.H[i - 1] + (s.G[i] - s.G[i - 1]) / (std::sqrt(s.q[i - 1]) + std::sqrt(s.q[i]));
        ComputeParametersFromSamples(s.uNew.data(), s.u.data(), n, s.H.data(), nullptr);
        s.samplePositions(s.uNew);
        s.table();
        std::swap(s.u, s.uNew);
    }
    s.frames(upVector, numNormals, normals, normalParams, numRadii, radii, radiusParams);
    curve.updateParams(properties_.FreqScaling, 0.0);
}

void CurveGenerator::sampleNURBSCurve(SampledCurve& curve, const SampledCurve& refCurve, const double (*cvs)[4],
                                      unsigned numCVs, const double* knots, unsigned degree, const double* upVector,
                                      std::size_t numNormals, const double (*normals)[3], const double* normalParams,
                                      std::size_t numRadii, const double* radii, const double* radiusParams) const {
    const std::uint32_t n = refCurve.numSamples;
    // The arc-length rule needs five samples; the evaluators need a degree they can blend.
    if (n < 5 || degree < 1 || degree > 4 || numCVs < degree + 1) {
        curve.setNumSamples(0);
        return;
    }
    Sampler s(properties_, curve, cvs, numCVs, knots, degree);
    s.start(n);
    std::vector<double> targets(n);
    arcLengthTable(targets.data(), refCurve.positions(), n);
    s.samplePositions(s.u);
    s.table();
    for (int pass = 0; pass < 6; ++pass) {
        ComputeParametersFromSamples(s.uNew.data(), s.u.data(), n, s.G.data(), targets.data());
        s.samplePositions(s.uNew);
        s.table();
        std::swap(s.u, s.uNew);
    }
    s.frames(upVector, numNormals, normals, normalParams, numRadii, radii, radiusParams);
    std::copy(refCurve.params(), refCurve.params() + n, curve.params());
}

}  // namespace orvo::trelix

namespace orvo::trelix {

void GenerateTwistCurve(double (*out)[3], const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                        const double* upVector, std::size_t numNormals, const double (*normals)[3],
                        const double* normalParams, double offset) {
    SampledCurve c;
    if (degree == 3) {
        CurveGenerator g;
        g.sampleNURBSCurve(c, cvs, numCVs, knots, degree, upVector, numNormals, normals, normalParams, 0, nullptr,
                           nullptr);
    }
    if (c.numSamples == 0) {
        for (unsigned i = 0; i < numCVs; ++i)
            for (int k = 0; k < 3; ++k) out[i][k] = cvs[i][k] / cvs[i][3];
        return;
    }
    double* P = c.positions();
    const double* N = c.normals();
    for (std::size_t i = 0; i < 3 * std::size_t(c.numSamples); ++i) P[i] += offset * N[i];
    FitCubicBSplineCVs(out, knots, numCVs, reinterpret_cast<const double(*)[3]>(P), c.sourceParams(), c.numSamples);
}

}  // namespace orvo::trelix

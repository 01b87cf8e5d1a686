/*
 * Computes moving frames along a sampled curve and turns them into tube points. The steps work in
 * place on one shared array and each reads what earlier ones wrote: positions give tangents, both
 * give normals and binormals, and normal lengths enter the params. Radius scaling, tapering and
 * twisting come last, since they look up their factors by param and alter the stored frames. No
 * step refreshes the blocks that depend on it, so a caller that moves positions has to run the
 * chain again in that order. Hull and OBJ output just read the finished frames.
 */
#include "core/SampledCurve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/CurveMath.h"

namespace orvo::trelix {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The three results are held in locals before the write, so out may be the same array as a or b.
inline void cross(double out[3], const double a[3], const double b[3]) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double norm(const double a[3]) {
    return std::sqrt(dot(a, a));
}

/// Five-point difference of positions at sample i, per index step, times 12.
void stencil(double d[3], const double* P, std::uint32_t N, std::uint32_t i) {
    auto p = [&](std::uint32_t k, int c) { return P[3 * k + c]; };
    for (int c = 0; c < 3; ++c) {
        if (i == 0)
            d[c] = -25 * p(0, c) + 48 * p(1, c) - 36 * p(2, c) + 16 * p(3, c) - 3 * p(4, c);
        else if (i == 1)
            d[c] = -3 * p(0, c) - 10 * p(1, c) + 18 * p(2, c) - 6 * p(3, c) + p(4, c);
        else if (i == N - 2)
            d[c] = 3 * p(N - 1, c) + 10 * p(N - 2, c) - 18 * p(N - 3, c) + 6 * p(N - 4, c) - p(N - 5, c);
        else if (i == N - 1)
            d[c] = 25 * p(N - 1, c) - 48 * p(N - 2, c) + 36 * p(N - 3, c) - 16 * p(N - 4, c) + 3 * p(N - 5, c);
        else
            d[c] = 8 * (p(i + 1, c) - p(i - 1, c)) - (p(i + 2, c) - p(i - 2, c));
    }
}

/// Carries normal r from (Pj, Tj) to (Pk, Tk) by two reflections. A zero chord or tangents that
/// already agree make the matching reflection the identity.
void doubleReflect(double out[3], const double Pj[3], const double Tj[3], const double rj[3], const double Pk[3],
                   const double Tk[3]) {
    // The first reflection swaps the two points and takes the tangent along. Turning from +x at
    // the origin to +y at (1, 1, 0) with r = (0, 1, 0): s = (1, 1, 0), so rL = (-1, 0, 0) and tL =
    // (0, -1, 0).
    const double s[3] = {Pk[0] - Pj[0], Pk[1] - Pj[1], Pk[2] - Pj[2]};
    const double cs = dot(s, s);
    double rL[3] = {rj[0], rj[1], rj[2]}, tL[3] = {Tj[0], Tj[1], Tj[2]};
    if (cs > 0.0) {
        const double fr = 2.0 / cs * dot(s, rj), ft = 2.0 / cs * dot(s, Tj);
        for (int c = 0; c < 3; ++c) {
            rL[c] = rj[c] - fr * s[c];
            tL[c] = Tj[c] - ft * s[c];
        }
    }
    // The second reflection takes tL onto Tk, which works only when both tangents have the same
    // length. In the example m = (0, 2, 0) is orthogonal to rL, so the result stays (-1, 0, 0),
    // still pointing to the inside of the bend. Reflections preserve length, so a radius scale
    // stored in the normal survives the carry.
    const double m[3] = {Tk[0] - tL[0], Tk[1] - tL[1], Tk[2] - tL[2]};
    const double cm = dot(m, m);
    if (cm > 0.0) {
        const double f = 2.0 / cm * dot(m, rL);
        for (int c = 0; c < 3; ++c) out[c] = rL[c] - f * m[c];
    } else {
        for (int c = 0; c < 3; ++c) out[c] = rL[c];
    }
}

/// The clamped cubic spline through (parameter, value) pairs: pairs whose parameter goes back
/// are dropped, the ends are extended to the curve's params range, then control values
/// y0, y0, y1, .., y(m-1), y(m-1) on knots u0 x3, u1 .. u(m-2), u(m-1) x3. Returns the number of
/// control values (m + 2), or 0 when no pair was kept.
std::size_t buildPairSpline(std::vector<double>& storage, const double* values, const double* pairParams,
                            std::size_t count, double s0, double sLast) {
    // The values become control values directly, with no system to solve. Pairs (2, a) and (8, b)
    // on the range 0 to 10 give u = 0, 2, 8, 10, control values a, a, a, b, b, b and knots 0, 0,
    // 0, 2, 8, 10, 10, 10.
    std::vector<double> u, y;
    u.reserve(count + 2);
    y.reserve(count + 2);
    for (std::size_t k = 0; k < count; ++k) {
        // Equal parameters are kept and produce a repeated knot; only a step backwards is dropped.
        if (!u.empty() && pairParams[k] < u.back()) continue;
        u.push_back(pairParams[k]);
        y.push_back(values[k]);
    }
    if (u.empty()) return 0;
    if (s0 < u.front()) {
        u.insert(u.begin(), s0);
        y.insert(y.begin(), y.front());
    }
    if (sLast > u.back()) {
        u.push_back(sLast);
        y.push_back(y.back());
    }
    const std::size_t m = u.size();
    // One buffer holds the m + 2 control values followed by the m + 4 knots. Callers find the
    // knots by adding the returned count to the start of storage.
    storage.resize((m + 2) + (m + 4));
    double* cv = storage.data();
    double* kn = cv + m + 2;
    // Doubling the first and last value makes the spline leave and reach its ends with zero slope.
    cv[0] = y[0];
    for (std::size_t k = 0; k < m; ++k) cv[k + 1] = y[k];
    cv[m + 1] = y[m - 1];
    kn[0] = kn[1] = kn[2] = u[0];
    for (std::size_t k = 1; k + 1 < m; ++k) kn[k + 2] = u[k];
    kn[m + 1] = kn[m + 2] = kn[m + 3] = u[m - 1];
    return m + 2;
}

/// Evaluates a pair spline at every sample's param; a spline too short for degree 3 is its
/// first value everywhere.
void evalPairSpline(double* out, const double* s, std::uint32_t N, const double* cvs, const double* knots,
                    std::size_t numCVs) {
    // This happens only when a single parameter remains and the range adds none on either side: m
    // = 1 gives 3 control values, all equal.
    if (numCVs < 4) {
        std::fill(out, out + N, cvs[0]);
        return;
    }
    SampleBSplineCurve(out, s, N, cvs, static_cast<unsigned>(numCVs), knots, 3);
}

}  // namespace

SampledCurve::SampledCurve() {
    // The inverted box is the neutral start for min and max: the first point merged into it
    // replaces both corners.
    bounds[0] = bounds[1] = bounds[2] = FLT_MAX;
    bounds[3] = bounds[4] = bounds[5] = -FLT_MAX;
}

void SampledCurve::setNumSamples(std::uint32_t count) {
    if (count == numSamples) return;
    // Every block offset except that of the positions depends on numSamples, and the resize may
    // reallocate, so pointers fetched from the accessors before this call must be fetched again.
    sampleData.resize(14 * std::size_t(count), 0.0);
    numSamples = count;
}

void SampledCurve::copyFrom(const SampledCurve& other) {
    // Sizing comes first so that the destination can hold the copied doubles. An empty source
    // leaves the bounds as they were.
    setNumSamples(other.numSamples);
    seed = other.seed;
    if (numSamples > 0) {
        std::copy(other.sampleData.begin(), other.sampleData.begin() + 14 * std::size_t(numSamples),
                  sampleData.begin());
        std::copy(other.bounds, other.bounds + 6, bounds);
    }
}

void SampledCurve::updateTangents(std::uint32_t first, std::uint32_t end) {
    const std::uint32_t N = numSamples;
    if (N < 5) return;
    const std::uint32_t e = std::min(end, N);
    if (first >= e) return;
    const double* P = positions();
    double* T = tangents();
    // Stays at e until a usable difference is found, so it serves both as the "none yet" mark and
    // as the start of the backward fill.
    std::uint32_t firstGood = e;
    for (std::uint32_t i = first; i < e; ++i) {
        double d[3];
        stencil(d, P, N, i);
        const double l = norm(d);
        if (l > 0.0 && std::isfinite(l)) {
            // The stencil's factor of 12 cancels in the division, so it is not removed here as it
            // is in updateParams.
            for (int c = 0; c < 3; ++c) T[3 * i + c] = d[c] / l;
            if (firstGood == e) firstGood = i;
        } else if (i > first && firstGood != e) {
            // A zero stencil (samples on one point) keeps the tangent before it.
            for (int c = 0; c < 3; ++c) T[3 * i + c] = T[3 * (i - 1) + c];
        }
    }
    // With no usable direction in the range, the tangents keep their previous contents.
    if (firstGood == e) return;
    // Samples before the first good one take its tangent, copied backwards. With first = 0 and
    // firstGood = 2, sample 1 copies 2 and then sample 0 copies 1.
    for (std::uint32_t i = firstGood; i-- > first;)
        for (int c = 0; c < 3; ++c) T[3 * i + c] = T[3 * (i + 1) + c];
}

void SampledCurve::updateNormals(const double* startVector, bool fromEnd, bool withBinormals) {
    const std::uint32_t N = numSamples;
    if (N == 0) return;
    const double* P = positions();
    const double* T = tangents();
    double* R = normals();
    const std::uint32_t a = fromEnd ? N - 1 : 0;
    const double* Ta = T + 3 * a;
    double n[3];
    auto defaultNormal = [&](double out[3]) {
        static const double kUp[3] = {0.0, 1.0, 0.0};
        static const double kSide[3] = {1.0, 0.0, 0.0};
        cross(out, kUp, Ta);
        double l = norm(out);
        // The negated test also catches a NaN length. For a tangent of (0, 1, 0) the first cross
        // product vanishes and the x axis gives (0, 0, 1).
        if (!(l > 0.0)) {  // tangent along the up axis: take the x axis instead
            cross(out, kSide, Ta);
            l = norm(out);
        }
        if (l > 0.0)
            for (int c = 0; c < 3; ++c) out[c] /= l;
    };
    if (startVector) {
        double tv[3];
        // The two cross products remove the part along the tangent. With tangent (0, 0, 1) and
        // start vector (3, 0, 4), n becomes (3, 0, 0) and is then stretched to the original length
        // 5, giving (5, 0, 0).
        cross(tv, Ta, startVector);
        cross(n, tv, Ta);
        const double l = norm(n), lv = norm(startVector);
        if (l > 0.0 && std::isfinite(l)) {
            for (int c = 0; c < 3; ++c) n[c] = n[c] * lv / l;
        } else {
            // A start vector along the tangent has no usable direction, but its length is still
            // the radius scale and is applied to the default normal.
            defaultNormal(n);
            for (int c = 0; c < 3; ++c) n[c] *= lv;
        }
    } else {
        defaultNormal(n);
    }
    for (int c = 0; c < 3; ++c) R[3 * a + c] = n[c];
    if (fromEnd) {
        // Each step reads the normal written by the step before it, so the walk must be sequential
        // and start next to sample a.
        for (std::uint32_t k = N - 1; k-- > 0;)
            doubleReflect(R + 3 * k, P + 3 * (k + 1), T + 3 * (k + 1), R + 3 * (k + 1), P + 3 * k, T + 3 * k);
    } else {
        for (std::uint32_t k = 1; k < N; ++k)
            doubleReflect(R + 3 * k, P + 3 * (k - 1), T + 3 * (k - 1), R + 3 * (k - 1), P + 3 * k, T + 3 * k);
    }
    // When this is skipped the binormal block keeps its old contents, although radius scaling,
    // twisting and hull output all read it. With unit tangents each binormal gets its normal's
    // length.
    if (withBinormals) {
        double* B = binormals();
        for (std::uint32_t i = 0; i < N; ++i) cross(B + 3 * i, T + 3 * i, R + 3 * i);
    }
}

void SampledCurve::updateNormalsFromUpVector(const double* up, bool withBinormals) {
    if (numSamples == 0) return;
    double s[3];
    cross(s, up, tangents());
    const double l = norm(s);
    if (!(l > 0.0) || !std::isfinite(l)) {
        // The up vector along the first tangent names no side: the default start applies.
        updateNormals(nullptr, false, withBinormals);
        return;
    }
    // The vector is already perpendicular to the first tangent, so updateNormals keeps its
    // direction, and unit length makes the radius scale start at 1.
    for (int c = 0; c < 3; ++c) s[c] /= l;
    updateNormals(s, false, withBinormals);
}

void SampledCurve::updateParams(double radiusBlend, double targetLength) {
    const std::uint32_t N = numSamples;
    if (N < 5) return;
    // A blend outside 0 to 1 is clamped. With b = 0.5, a first normal of length 2 and a local one
    // of length 1, the speed is divided by 1.5.
    const double b = std::min(1.0, std::max(0.0, radiusBlend));
    const double* P = positions();
    const double* R = normals();
    double* s = params();
    const double r0 = norm(R);
    // The speeds live in the params block until they are summed.
    for (std::uint32_t i = 0; i < N; ++i) {
        double d[3];
        stencil(d, P, N, i);
        for (int c = 0; c < 3; ++c) d[c] /= 12.0;
        double den = (1.0 - b) * r0 + b * norm(R + 3 * i);
        if (!(den > 0.0) || !std::isfinite(den)) den = 1.0;
        s[i] = norm(d) / den;
    }
    // The sums overwrite the speeds in the same block, so the first three are saved here and the
    // loop reads each later one before replacing it.
    const double f0 = s[0], f1 = s[1], f2 = s[2];
    const double head = 5.0 / 12.0 * f0 + 13.0 / 12.0 * f1;
    double middle = 0.0;  // f2 + .. + f(k-2)
    double fkm2 = f1, fkm1 = f2;
    s[0] = 0.0;
    s[1] = (f0 + f1) / 2.0;
    s[2] = (f0 + 4.0 * f1 + f2) / 3.0;
    // The end weights 5/12 and 13/12 apply on both sides and speeds further in count once. At k =
    // 4 the weights are 5/12, 13/12, 1, 13/12, 5/12, which add up to 4, so a constant speed f
    // gives exactly 4f.
    for (std::uint32_t k = 3; k < N; ++k) {
        const double fk = s[k];
        if (k >= 4) middle += fkm2;
        s[k] = head + middle + 13.0 / 12.0 * fkm1 + 5.0 / 12.0 * fk;
        fkm2 = fkm1;
        fkm1 = fk;
    }
    if (targetLength > 0.0) {
        const double f = targetLength / s[N - 1];
        for (std::uint32_t i = 1; i + 1 < N; ++i) s[i] *= f;
        // Assigned rather than multiplied, so that rounding cannot make the last param differ from
        // the target.
        s[N - 1] = targetLength;
    }
}

void SampledCurve::interpolateSampledRadius(std::size_t count, const double* values, const double* pairParams) {
    const std::uint32_t N = numSamples;
    if (count == 0 || N <= 1) return;
    std::vector<double> storage;
    const double* s = params();
    const std::size_t m = buildPairSpline(storage, values, pairParams, count, s[0], s[N - 1]);
    if (m == 0) return;
    std::vector<double> r(N);
    evalPairSpline(r.data(), s, N, storage.data(), storage.data() + m, m);
    double* R = normals();
    double* B = binormals();
    for (std::uint32_t i = 0; i < N; ++i)
        for (int c = 0; c < 3; ++c) {
            // The factor multiplies the length already present, so repeated calls compound. The
            // params are not recomputed from the new lengths.
            R[3 * i + c] *= r[i];
            B[3 * i + c] *= r[i];
        }
}

void SampledCurve::applyTapering(double endFactor) {
    const std::uint32_t N = numSamples;
    if (N < 2) return;
    const double* s = params();
    const double range = s[N - 1] - s[0];
    if (!(range != 0.0) || !std::isfinite(range)) return;
    double* R = normals();
    double* B = binormals();
    for (std::uint32_t i = 1; i < N; ++i) {
        // With a range of 10 and endFactor 0.5, a sample 4 along gets 1 + 4 * -0.5 / 10 = 0.8. The
        // first sample's factor would be 1, so the loop skips it.
        const double f = 1.0 + (s[i] - s[0]) * (endFactor - 1.0) / range;
        for (int c = 0; c < 3; ++c) {
            R[3 * i + c] *= f;
            B[3 * i + c] *= f;
        }
    }
}

std::size_t SampledCurve::buildAngleBSplineFromSampledNormals(std::vector<double>& storage, const double*& cvs,
                                                              const double*& knots, std::size_t count,
                                                              const double (*dirs)[3],
                                                              const double* pairParams) const {
    const std::uint32_t N = numSamples;
    cvs = knots = nullptr;
    if (count == 0 || N <= 1) return 0;
    const double* s = params();
    std::vector<double> angles, kept;
    angles.reserve(count);
    kept.reserve(count);
    std::uint32_t i = 1;
    double a0 = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double p = pairParams[k];
        // Dropping backward pairs here as well as in buildPairSpline keeps them from influencing
        // a0. It also means the kept parameters never decrease, so the search index i only moves
        // forward.
        if (!kept.empty() && p < kept.back()) continue;
        while (i < N - 1 && s[i] < p) ++i;
        // Turns the parameter into a fractional sample index. For params 0, 2, 4 and p = 3, i is 2
        // and f is 0.5, so the frame is taken at index 1.5. Parameters outside the range clamp to
        // the end samples, and a zero-width interval uses its first sample.
        const double w = s[i] - s[i - 1];
        double f = w != 0.0 ? (p - s[i - 1]) / w : 0.0;
        f = std::min(1.0, std::max(0.0, f));
        double X[3], T[3], Nn[3], B[3];
        evaluateAtLooseIndex(X, T, Nn, B, static_cast<double>(i - 1) + f);
        // The angle is measured from the normal towards the binormal. Any part of the direction
        // along the tangent drops out, and its length does not matter.
        const double angle = std::atan2(dot(dirs[k], B), dot(dirs[k], Nn));
        // Adds the whole number of turns that brings the angle closest to the previous one, so the
        // spline does not spin the long way round. After a0 = 3.0, an angle of -3.0 becomes about
        // 3.283.
        const double a = angle + kTwoPi * std::floor((a0 - angle) / kTwoPi + 0.5);
        a0 = a;
        angles.push_back(a);
        kept.push_back(p);
    }
    const std::size_t m = buildPairSpline(storage, angles.data(), kept.data(), kept.size(), s[0], s[N - 1]);
    if (m == 0) return 0;
    // Both pointers refer into the caller's storage and are valid only until it is resized or
    // destroyed.
    cvs = storage.data();
    knots = storage.data() + m;
    return m;
}

void SampledCurve::interpolateSampledNormals(std::size_t count, const double (*dirs)[3], const double* pairParams) {
    std::vector<double> storage;
    const double* cvs;
    const double* knots;
    const std::size_t m = buildAngleBSplineFromSampledNormals(storage, cvs, knots, count, dirs, pairParams);
    // Zero means nothing was built and three control values are too few for degree 3; either way
    // the frames stay unchanged.
    if (m <= 3) return;
    const std::uint32_t N = numSamples;
    std::vector<double> theta(N);
    SampleBSplineCurve(theta.data(), params(), N, cvs, static_cast<unsigned>(m), knots, 3);
    double* T = tangents();
    double* R = normals();
    double* B = binormals();
    for (std::uint32_t i = 0; i < N; ++i) {
        const double c = std::cos(theta[i]), sn = std::sin(theta[i]);
        double n[3];
        // An angle of 0 keeps the normal and a quarter turn replaces it with the old binormal.
        for (int k = 0; k < 3; ++k) n[k] = c * R[3 * i + k] + sn * B[3 * i + k];
        for (int k = 0; k < 3; ++k) R[3 * i + k] = n[k];
        // Rebuilding from the tangent keeps the frame's handedness and gives the binormal the
        // turned normal's length.
        cross(B + 3 * i, T + 3 * i, n);
    }
}

void SampledCurve::updateBBox() {
    if (numSamples == 0) {
        bounds[0] = bounds[1] = bounds[2] = FLT_MAX;
        bounds[3] = bounds[4] = bounds[5] = -FLT_MAX;
        return;
    }
    // Only sample positions count, so the box does not include the tube's radius. It stays as it
    // is after later position changes until this runs again.
    const double* P = positions();
    double lo[3] = {P[0], P[1], P[2]}, hi[3] = {P[0], P[1], P[2]};
    for (std::uint32_t i = 1; i < numSamples; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], P[3 * i + c]);
            hi[c] = std::max(hi[c], P[3 * i + c]);
        }
    for (int c = 0; c < 3; ++c) {
        bounds[c] = static_cast<float>(lo[c]);
        bounds[3 + c] = static_cast<float>(hi[c]);
    }
}

double SampledCurve::length() const {
    double l = 0.0;
    const double* P = positions();
    for (std::uint32_t i = 1; i < numSamples; ++i) {
        const double d[3] = {P[3 * i] - P[3 * i - 3], P[3 * i + 1] - P[3 * i - 2], P[3 * i + 2] - P[3 * i - 1]};
        l += norm(d);
    }
    return l;
}

void SampledCurve::evaluateAtLooseIndex(double position[3], double tangent[3], double normal[3],
                                        double binormal[3], double x) const {
    const std::uint32_t N = numSamples;
    const double fl = std::floor(x), ce = std::ceil(x);
    // Checking the sign first avoids converting a negative value to unsigned, and the clamp maps
    // anything past the end to the last sample. N must be at least 1, or N - 1 would wrap.
    const std::uint32_t h = fl > 0.0 ? static_cast<std::uint32_t>(std::min<double>(N - 1, fl)) : 0;
    const std::uint32_t g = ce > 0.0 ? static_cast<std::uint32_t>(std::min<double>(N - 1, ce)) : 0;
    const double* P = positions();
    const double* T = tangents();
    const double* R = normals();
    const double* B = binormals();
    // A whole index, or one outside the range, returns the stored frame without interpolation.
    if (g == h) {
        for (int c = 0; c < 3; ++c) {
            position[c] = P[3 * h + c];
            tangent[c] = T[3 * h + c];
            normal[c] = R[3 * h + c];
            binormal[c] = B[3 * h + c];
        }
        return;
    }
    // At the ends the missing outer neighbour is replaced by the end sample itself. With N = 4 and
    // x = 2.5 the four points are samples 1, 2, 3, 3.
    const std::uint32_t i0 = h > 0 ? h - 1 : 0, i3 = std::min(g + 1, N - 1);
    const double t = x - static_cast<double>(h);
    const double *p0 = P + 3 * i0, *p1 = P + 3 * h, *p2 = P + 3 * g, *p3 = P + 3 * i3;
    for (int c = 0; c < 3; ++c) {
        const double a1 = -p0[c] + p2[c];
        const double a2 = 2.0 * p0[c] - 5.0 * p1[c] + 4.0 * p2[c] - p3[c];
        const double a3 = -p0[c] + 3.0 * p1[c] - 3.0 * p2[c] + p3[c];
        // The cubic passes through p1 at t = 0 and p2 at t = 1, so it joins the stored positions
        // without a jump. The tangent below is its derivative in t.
        position[c] = 0.5 * (2.0 * p1[c] + t * (a1 + t * (a2 + t * a3)));
        tangent[c] = 0.5 * (a1 + t * (2.0 * a2 + t * 3.0 * a3));
    }
    const double l = norm(tangent);
    if (l > 0.0) {
        for (int c = 0; c < 3; ++c) tangent[c] /= l;
    } else {
        for (int c = 0; c < 3; ++c) tangent[c] = T[3 * h + c];
    }
    const std::uint32_t j = (x - static_cast<double>(h) <= static_cast<double>(g) - x) ? g : h;
    doubleReflect(normal, P + 3 * j, T + 3 * j, R + 3 * j, position, tangent);
    cross(binormal, tangent, normal);
}

namespace {
template <typename Out>
void hullSequence(const SampledCurve& curve, Out (*out)[3], const double (*coords)[2], std::uint32_t ringSize,
                  std::uint32_t ringVertex, std::uint32_t firstSample) {
    const double* P = curve.positions();
    const double* R = curve.normals();
    const double* B = curve.binormals();
    for (std::uint32_t i = firstSample; i < curve.numSamples; ++i) {
        // Coordinates are stored ring after ring and indexed by the absolute sample, while the
        // output starts at firstSample. With ringSize 8, vertex 3 of sample 2 is entry 19.
        const double* c = coords[ringVertex + std::size_t(ringSize) * i];
        for (int k = 0; k < 3; ++k)
            out[i - firstSample][k] = static_cast<Out>(P[3 * i + k] + c[0] * R[3 * i + k] + c[1] * B[3 * i + k]);
    }
}
}  // namespace

void SampledCurve::computeHullVertexSequence(double (*out)[3], const double (*coords)[2], std::uint32_t ringSize,
                                             std::uint32_t ringVertex, std::uint32_t firstSample) const {
    hullSequence(*this, out, coords, ringSize, ringVertex, firstSample);
}

void SampledCurve::computeHullVertexSequence(float (*out)[3], const double (*coords)[2], std::uint32_t ringSize,
                                             std::uint32_t ringVertex, std::uint32_t firstSample) const {
    hullSequence(*this, out, coords, ringSize, ringVertex, firstSample);
}

void ExportCurvesAsOBJ(const SampledCurve* const* curves, std::size_t count, const char* path, double radius) {
    if (!curves || !path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    double off[8][2];
    for (int k = 0; k < 8; ++k) {
        const double a = k * (kTwoPi / 8.0);
        off[k][0] = radius * std::cos(a);
        off[k][1] = radius * std::sin(a);
    }
    // OBJ vertex numbers start at 1 and run on through the whole file, so base counts the vertices
    // written for earlier curves. Skipped curves write none and leave it alone.
    unsigned base = 0;
    for (std::size_t ci = 0; ci < count; ++ci) {
        const SampledCurve* c = curves[ci];
        if (!c || c->numSamples == 0) continue;
        const std::uint32_t N = c->numSamples;
        const double *P = c->positions(), *R = c->normals(), *B = c->binormals();
        for (std::uint32_t i = 0; i < N; ++i)
            for (int k = 0; k < 8; ++k) {
                double v[3];
                for (int a = 0; a < 3; ++a)
                    v[a] = P[3 * i + a] + off[k][0] * R[3 * i + a] + off[k][1] * B[3 * i + a];
                std::fprintf(f, "v %f %f %f\n", v[0], v[1], v[2]);
            }
        for (std::uint32_t s = 0; s + 1 < N; ++s)
            for (unsigned k = 0; k < 8; ++k) {
                const unsigned cur = base + s * 8 + k + 1;
                // Adding 7 modulo 8 steps back one corner and closes the ring. On the first ring k
                // = 0 gives the face 8 1 9 16.
                const unsigned prev = base + s * 8 + (k + 7) % 8 + 1;
                std::fprintf(f, "f %u %u %u %u\n", prev, cur, cur + 8, prev + 8);
            }
        base += N * 8;
    }
    std::fclose(f);
}

// Gives code outside this unit the same carry that updateNormals uses. Both tangents should be
// unit length for the result to be perpendicular to Tk.
void CarryNormalByDoubleReflection(double out[3], const double Pj[3], const double Tj[3], const double rj[3],
                                   const double Pk[3], const double Tk[3]) {
    doubleReflect(out, Pj, Tj, rj, Pk, Tk);
}

}  // namespace orvo::trelix

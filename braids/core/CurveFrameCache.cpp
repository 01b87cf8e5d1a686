// Reference frames along a curve for the curve attribute manipulator.
#include "core/CurveFrameCache.h"

#include <algorithm>
#include <cmath>

#include "core/SampledCurve.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

// Builds rotation-minimising frames along a curve and answers queries from them.
// computeCurveNormals must run first: it samples points and tangents, then carries one starting
// normal from sample to sample by double reflection. frameAtParam continues that carry from a
// cached sample to the live curve point, while the position and tangent queries need the cache
// only at and beyond the ends. The angle helpers turn a frame into slot normals and back, and
// SwitchedOnSamples combines both for the enabled slots. RibbonOffsetRow applies the same carry to
// bare control points, without a cache.
constexpr double kPi = 3.14159265358979323846;

/// `v` divided by its length; a zero or non-finite vector gives `fallback` instead, so a cusp or
/// a degenerate evaluation never puts a NaN into the cache.
void unitOr(double out[3], const double v[3], const double fallback[3]) {
    const double l2 = vec::dot3(v, v);
    // The squared length is what gets tested, so a vector whose square underflows to zero or
    // overflows to infinity takes the fallback too.
    if (l2 > 0.0 && std::isfinite(l2)) {
        const double l = std::sqrt(l2);
        for (int c = 0; c < 3; ++c) out[c] = v[c] / l;
    } else {
        for (int c = 0; c < 3; ++c) out[c] = fallback[c];
    }
}

/// A unit vector perpendicular to unit `t`: (0, 1, 0) x t, or (1, 0, 0) x t when t lies along Y.
void firstNormal(double out[3], const double t[3]) {
    const double up[3] = {0.0, 1.0, 0.0};
    vec::cross3(out, up, t);
    // The first cross product is (tz, 0, -tx), whose length is the sine of the angle between t and
    // Y. Below about 1e-10 it is mostly rounding noise, so the X axis takes over.
    if (vec::dot3(out, out) <= 1e-20) {
        const double side[3] = {1.0, 0.0, 0.0};
        vec::cross3(out, side, t);
    }
    vec::normalize3(out);
}

}  // namespace

// With degree 3, two spans, four samples per span and knots 0, 0, 0, 1, 2, 2, 2, the spans are [0,
// 1] and [1, 2], and the nine samples lie at 0, 0.25, ... 1.75, 2.
bool CurveFrameCache::computeCurveNormals(const CurveEvaluator& curve, const std::vector<double>& knots,
                                          unsigned degree, unsigned spans, unsigned samplesPerSpan) {
    sampleParams.clear();
    samplePoints.clear();
    sampleTangents.clear();
    sampleNormals.clear();
    polylineLength = 0.0;
    // The highest knot read is degree + spans - 1. Degree 0 is refused because the first span
    // starts at knots[degree - 1]. The arrays are already cleared here, so a refused call does not
    // keep the previous curve's frames.
    if (degree == 0 || spans == 0 || samplesPerSpan == 0 || knots.size() < std::size_t(degree) + spans) return false;
    const std::size_t k = samplesPerSpan;
    const std::size_t N = k * spans + 1;
    sampleParams.resize(N);
    samplePoints.resize(3 * N);
    sampleTangents.resize(3 * N);
    sampleNormals.resize(3 * N);
    for (unsigned j = 0; j < spans; ++j) {
        const double a = knots[degree - 1 + j], b = knots[degree + j];
        // Each span writes its start but not its end, which the next span writes as its own start.
        // Only the last span's end is left over, and it is set after the loop.
        for (std::size_t m = 0; m < k; ++m) sampleParams[k * j + m] = a + (b - a) / double(k) * double(m);
    }
    sampleParams[N - 1] = knots[degree + spans - 1];

    // A sample with no usable tangent repeats the one before it; the first sample has none before
    // it and falls back to the X axis.
    double previous[3] = {1.0, 0.0, 0.0};
    for (std::size_t i = 0; i < N; ++i) {
        double* x = &samplePoints[3 * i];
        double* t = &sampleTangents[3 * i];
        curve.pointAt(sampleParams[i], x);
        double d[3];
        curve.tangentAt(sampleParams[i], d);
        unitOr(t, d, previous);
        for (int c = 0; c < 3; ++c) previous[c] = t[c];
    }
    // The normals need a second pass, since each step uses the points and tangents at both of its
    // ends. This first normal fixes the roll of the whole cache.
    firstNormal(&sampleNormals[0], &sampleTangents[0]);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        double* r = &sampleNormals[3 * (i + 1)];
        CarryNormalByDoubleReflection(r, &samplePoints[3 * i], &sampleTangents[3 * i], &sampleNormals[3 * i],
                                      &samplePoints[3 * (i + 1)], &sampleTangents[3 * (i + 1)]);
        polylineLength += std::sqrt(vec::dist2(&samplePoints[3 * i], &samplePoints[3 * (i + 1)]));
    }
    return true;
}

void CurveFrameCache::frameAtParam(const CurveEvaluator& curve, double param, double t[3], double r[3],
                                   double b[3]) const {
    const std::size_t N = sampleParams.size();
    // Without samples the frame is that of a curve along X: r is what firstNormal gives for that
    // tangent, and b comes out as (0, 1, 0).
    if (N == 0) {
        t[0] = 1.0, t[1] = 0.0, t[2] = 0.0;
        r[0] = 0.0, r[1] = 0.0, r[2] = -1.0;
        vec::cross3(b, t, r);
        return;
    }
    auto copy = [&](std::size_t i) {
        for (int c = 0; c < 3; ++c) {
            t[c] = sampleTangents[3 * i + c];
            r[c] = sampleNormals[3 * i + c];
        }
    };
    if (param <= sampleParams.front()) {
        copy(0);
    } else if (param >= sampleParams.back()) {
        copy(N - 1);
    } else {
        // Here the parameter lies strictly between the first and last samples. The search keeps
        // sampleParams[lo] <= param < sampleParams[hi], so the final bracket has a positive length
        // even where zero-length spans repeat a parameter.
        std::size_t lo = 0, hi = N - 1;
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (param < sampleParams[mid])
                hi = mid;
            else
                lo = mid;
        }
        double x[3], d[3];
        curve.pointAt(param, x);
        curve.tangentAt(param, d);
        // The farther bracketing sample: a query exactly on a cached sample is carried from its
        // neighbour, so frames between two samples join the same way from either side.
        const std::size_t q = (param - sampleParams[lo] > sampleParams[hi] - param) ? lo : hi;
        const double* tq = &sampleTangents[3 * q];
        const double* rq = &sampleNormals[3 * q];
        unitOr(t, d, tq);
        double w[3], u[3], n[3];
        // Removes any part of the cached normal that lies along the cached tangent and restores
        // its length, so drift from the chain of reflections is not carried on. With tq = (1, 0,
        // 0) and rq = (0.1, 1, 0), n is about (0, 1.005, 0). A normal parallel to the tangent
        // leaves nothing to scale and is used as it is.
        vec::cross3(w, tq, rq);
        vec::cross3(u, w, tq);
        const double lu = std::sqrt(vec::dot3(u, u));
        const double lr = std::sqrt(vec::dot3(rq, rq));
        for (int c = 0; c < 3; ++c) n[c] = lu > 0.0 ? u[c] * lr / lu : rq[c];
        CarryNormalByDoubleReflection(r, &samplePoints[3 * q], tq, n, x, t);
    }
    vec::cross3(b, t, r);
}

void CurveFrameCache::positionAtParam(const CurveEvaluator& curve, double param, double out[3]) const {
    const std::size_t N = sampleParams.size();
    if (N == 0) {
        curve.pointAt(param, out);
        return;
    }
    const double first = sampleParams.front(), last = sampleParams.back();
    if (param >= last || param <= first) {
        const bool beyondEnd = param >= last;
        const std::size_t e = beyondEnd ? N - 1 : 0;
        const double pe = beyondEnd ? last : first;
        const double po = beyondEnd ? first : last;
        // A one-sample domain has no length to extend over: the end point itself.
        const double f = po != pe ? std::exp2((param - pe) / (po - pe)) : 1.0;
        // Every further domain length past an end halves the distance still to go. On the domain
        // [0, 2], param 4 gives f = 2^-1 and a point half a polyline length past the end; param -2
        // gives the same distance backwards from the start. At the end itself f is 1 and m is 0,
        // so the position joins the curve without a jump.
        const double m = polylineLength * (1.0 - f) * (beyondEnd ? 1.0 : -1.0);
        for (int c = 0; c < 3; ++c) out[c] = samplePoints[3 * e + c] + m * sampleTangents[3 * e + c];
        return;
    }
    curve.pointAt(param, out);
}

void CurveFrameCache::tangentAtParam(const CurveEvaluator& curve, double param, double out[3]) const {
    const std::size_t N = sampleParams.size();
    if (N != 0 && (param >= sampleParams.back() || param <= sampleParams.front())) {
        const std::size_t e = param >= sampleParams.back() ? N - 1 : 0;
        for (int c = 0; c < 3; ++c) out[c] = sampleTangents[3 * e + c];
        return;
    }
    curve.tangentAt(param, out);
    const double l2 = vec::dot3(out, out);
    // Unlike frameAtParam, this substitutes nothing at a cusp: the caller receives the tiny or
    // zero vector and must be ready for it.
    if (l2 > 1e-20) {
        const double l = std::sqrt(l2);
        for (int c = 0; c < 3; ++c) out[c] /= l;
    }
}

double SpareSlotFraction(unsigned slot) {
    // Later slots halve the gaps level by level, T being the smallest power of two not below the
    // slot. Slot 5 has T = 8 and gives 1/8, slot 6 gives 3/8 and slot 8 gives 7/8.
    if (slot < 2) return double(slot);
    double T = 1.0;
    while (T < double(slot)) T *= 2.0;
    return (1.0 + 2.0 * (double(slot) - 1.0 - T / 2.0)) / T;
}

// An angle of pi gives r itself and an angle of 0 gives -r.
void NormalAtAngle(double out[3], const double r[3], const double b[3], double angle) {
    const double c = std::cos(angle - kPi), s = std::sin(angle - kPi);
    for (int k = 0; k < 3; ++k) out[k] = r[k] * c + b[k] * s;
}

void SideAtAngle(double out[3], const double r[3], const double b[3], double angle) {
    const double c = std::cos(angle - kPi / 2.0), s = std::sin(angle - kPi / 2.0);
    for (int k = 0; k < 3; ++k) out[k] = r[k] * c + b[k] * s;
}

// Inverts NormalAtAngle up to a full turn, with results from 0 to 2 pi. The length of n and any
// part of it along the tangent do not matter.
double AngleOfNormal(const double n[3], const double r[3], const double b[3]) {
    return std::atan2(vec::dot3(n, b), vec::dot3(n, r)) + kPi;
}

// `points` must not point into `offset`, which is overwritten first. Four points one unit apart
// along X have two central differences of length 2, so h is 4e-4 and the row is shifted by that
// much along Z.
double RibbonOffsetRow(std::vector<double>& offset, const double* points, std::size_t count) {
    offset.assign(points, points + 3 * count);
    if (count < 3) return 0.0;
    std::vector<double> dirs(3 * count);
    double S = 0.0;
    double previous[3] = {1.0, 0.0, 0.0};
    for (std::size_t a = 1; a + 1 < count; ++a) {
        double d[3];
        vec::sub3(d, points + 3 * (a + 1), points + 3 * (a - 1));
        const double l = std::sqrt(vec::dot3(d, d));
        // A non-finite difference is left out of the sum, so it does not spoil the width of the
        // whole ribbon.
        if (std::isfinite(l)) S += l;
        unitOr(&dirs[3 * a], d, previous);
        for (int c = 0; c < 3; ++c) previous[c] = dirs[3 * a + c];
    }
    // The end points have no central difference and borrow their neighbour's direction; with three
    // points all of them share one.
    for (int c = 0; c < 3; ++c) {
        dirs[c] = dirs[3 + c];
        dirs[3 * (count - 1) + c] = dirs[3 * (count - 2) + c];
    }
    const double* t0 = &dirs[0];
    // The axis of the smallest component, compared in single precision; ties go to z, then x.
    const float ax = std::fabs(float(t0[0])), ay = std::fabs(float(t0[1])), az = std::fabs(float(t0[2]));
    double e[3] = {0.0, 0.0, 1.0};
    // The axis least aligned with t0 keeps the cross product below well away from zero.
    if (ax < az && ax <= ay) {
        e[0] = 1.0, e[2] = 0.0;
    } else if (ay < az && ay < ax) {
        e[1] = 1.0, e[2] = 0.0;
    }
    double c0[3], u[3];
    vec::cross3(c0, t0, e);
    const double lc = vec::dot3(c0, c0);
    if (lc > 1e-20) {
        const double l = std::sqrt(lc);
        for (int c = 0; c < 3; ++c) c0[c] /= l;
    }
    // This is the chosen axis with its part along t0 removed, at unit length: the direction in
    // which the first point moves.
    vec::cross3(u, c0, t0);
    const double h = 1e-4 * S;
    for (int c = 0; c < 3; ++c) offset[c] = points[c] + h * u[c];
    for (std::size_t i = 1; i < count; ++i) {
        double next[3];
        CarryNormalByDoubleReflection(next, points + 3 * (i - 1), &dirs[3 * (i - 1)], u, points + 3 * i, &dirs[3 * i]);
        for (int c = 0; c < 3; ++c) {
            u[c] = next[c];
            offset[3 * i + c] = points[3 * i + c] + h * u[c];
        }
    }
    return h;
}

std::vector<CurveAttrSample> SwitchedOnSamples(const CurveFrameCache& cache, const CurveEvaluator& curve,
                                               const std::vector<double>& params, const std::vector<bool>& toggles,
                                               const std::vector<double>& radii, const std::vector<double>& angles) {
    const std::size_t n = std::min(std::min(params.size(), toggles.size()), std::min(radii.size(), angles.size()));
    std::vector<CurveAttrSample> samples;
    for (std::size_t i = 0; i < n; ++i) {
        if (!toggles[i]) continue;
        CurveAttrSample sample{params[i], radii[i], {0.0, 0.0, 0.0}};
        double t[3], r[3], b[3];
        // A parameter outside the domain gets the end frame's normal, but the sample keeps the
        // parameter as given.
        cache.frameAtParam(curve, sample.param, t, r, b);
        NormalAtAngle(sample.normal, r, b, angles[i]);
        samples.push_back(sample);
    }
    // The sort is not stable, so slots with equal parameters may come out in either order.
    std::sort(samples.begin(), samples.end(),
              [](const CurveAttrSample& a, const CurveAttrSample& b) { return a.param < b.param; });
    return samples;
}

}  // namespace orvo::trelix

#include "YCoilSampleEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace YCoilSampleEdit {

namespace {

std::size_t wholeSamples(const std::vector<double>& samples) {
    return samples.size() / 3;
}

}  // namespace

void layout(const std::vector<double>& samples, double start, double end, Layout& out) {
    out.sampleIndices.clear();
    out.sampleParams.clear();
    out.creatorParams.clear();
    const std::size_t n = wholeSamples(samples);
    std::size_t i = 0;
    while (i < n && !(samples[3 * i] >= start)) ++i;
    double prev = start;
    for (; i <= n; ++i) {
        double cur = end;
        if (i < n && samples[3 * i] <= end) {
            cur = samples[3 * i];
            out.sampleIndices.push_back(i);
            out.sampleParams.push_back(cur);
        }
        if (cur > prev) {
            out.creatorParams.push_back((prev + cur) / 2);
            prev = cur;
        }
    }
}

void addSample(std::vector<double>& samples, std::size_t k, double p) {
    const std::size_t n = wholeSamples(samples);
    samples.resize(3 * n);
    if (n == 0) {
        samples = {p, 1.0, 1.0};
        return;
    }
    const std::size_t a = k == 0 ? 0 : std::min(k - 1, n - 1), b = std::min(k, n - 1);
    const double radius = (samples[3 * a + 1] + samples[3 * b + 1]) / 2;
    const double pitch = (samples[3 * a + 2] + samples[3 * b + 2]) / 2;
    samples.resize(3 * (n + 1));
    std::size_t j = n;
    for (; j > 0 && samples[3 * (j - 1)] > p; --j)
        std::copy_n(samples.begin() + 3 * (j - 1), 3, samples.begin() + 3 * j);
    samples[3 * j] = p;
    samples[3 * j + 1] = radius;
    samples[3 * j + 2] = pitch;
}

bool deleteSample(std::vector<double>& samples, std::size_t k) {
    const std::size_t n = wholeSamples(samples);
    if (k >= n) return false;
    samples.resize(3 * n);
    samples.erase(samples.begin() + 3 * k, samples.begin() + 3 * (k + 1));
    return true;
}

std::size_t slideSample(std::vector<double>& samples, std::size_t i, double target) {
    const std::size_t n = wholeSamples(samples);
    if (i >= n) return n;
    samples.resize(3 * n);
    const double radius = samples[3 * i + 1], pitch = samples[3 * i + 2];
    auto moveFrom = [&](std::size_t from, std::size_t to) {
        std::copy_n(samples.begin() + 3 * from, 3, samples.begin() + 3 * to);
    };
    if (samples[3 * i] > target) {
        for (; i > 0 && samples[3 * (i - 1)] > target; --i) moveFrom(i - 1, i);
    } else {
        for (; i + 1 < n && samples[3 * (i + 1)] < target; ++i) moveFrom(i + 1, i);
    }
    samples[3 * i] = target;
    samples[3 * i + 1] = radius;
    samples[3 * i + 2] = pitch;
    return i;
}

double closestParamToRay(const std::vector<double>& knots, unsigned degree, const CurvePoint& position,
                         const Yvec3<double>& origin, const Yvec3<double>& direction) {
    if (degree == 0 || knots.size() < 2 * std::size_t(degree)) return 0.0;
    const Yvec3<double>& d = direction;
    // Squared distance of a point to the ray's line.
    auto rayDist2 = [&](const Yvec3<double>& X) {
        const Yvec3<double> w = X - origin;
        return y_dot(w, w) - y_dot(w, d) * y_dot(w, d);
    };
    const double start = knots[degree - 1], end = knots[knots.size() - degree];
    double cur = start;
    Yvec3<double> Q(0, 0, 0);
    position(cur, Q);
    double best = std::numeric_limits<double>::max(), result = 0.0, bestStep = 0.0;
    for (std::size_t j = degree; j <= knots.size() - degree; ++j) {
        const double step = (knots[j] - cur) * 0.25;
        if (step == 0.0) continue;
        for (int s = 0; s < 4; ++s) {
            const double next = cur + step;
            Yvec3<double> R;
            if (position(next, R)) {
                const Yvec3<double> seg = R - Q;
                // The segment point nearest to the ray: where the plane through the ray and normal to
                // the segment's part across it cuts the segment.
                const Yvec3<double> nrm = y_cross(d, y_cross(seg, d));
                const double a = y_dot(Q - origin, nrm), b = y_dot(R - origin, nrm);
                double t = a / (a - b);
                if (std::isnan(t)) t = 1.0;
                t = std::clamp(t, 0.0, 1.0);
                const double dist2 = rayDist2(Q + seg * t);
                if (dist2 < best) {
                    best = dist2;
                    result = cur + t * (next - cur);
                    bestStep = std::fabs(step);
                }
                Q = R;
            }
            cur = next;
        }
    }
    if (!(bestStep > 0)) return result;

    // The polyline finds the stretch of curve; the curve itself then gives the parameter. The distance
    // is minimised by golden-section search over one polyline step either side of the polyline's answer,
    // and the curve point found is taken only when it is strictly nearer than the curve point at that
    // answer (so equal distances keep the polyline's lowest parameter).
    auto curveDist2 = [&](double u) {
        Yvec3<double> X;
        return position(u, X) ? rayDist2(X) : std::numeric_limits<double>::infinity();
    };
    const double inv = 0.6180339887498949;
    double lo = std::max(start, result - bestStep), hi = std::min(end, result + bestStep);
    double u1 = hi - inv * (hi - lo), u2 = lo + inv * (hi - lo);
    double f1 = curveDist2(u1), f2 = curveDist2(u2);
    for (int it = 0; it < 80 && hi - lo > 1e-12 * (1.0 + std::fabs(lo)); ++it) {
        if (f1 <= f2) {
            hi = u2;
            u2 = u1;
            f2 = f1;
            u1 = hi - inv * (hi - lo);
            f1 = curveDist2(u1);
        } else {
            lo = u1;
            u1 = u2;
            f1 = f2;
            u2 = lo + inv * (hi - lo);
            f2 = curveDist2(u2);
        }
    }
    const double refined = f1 <= f2 ? u1 : u2;
    if (std::min(f1, f2) < curveDist2(result)) result = refined;
    return result;
}

}  // namespace YCoilSampleEdit

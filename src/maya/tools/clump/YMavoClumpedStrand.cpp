#include "YMavoClumpedStrand.h"

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>

#include <ygmath/Ymath.h>

#include "YMavoStrand.h"
#include "nurbs/Ynunbsc.h"

namespace {

// Vectors are made unit only when they have a direction to keep.
template <class T>
Yvec3<T> unitOrSame(Yvec3<T> v) {
    const T l2 = v.length2();
    if (l2 > T(1e-20)) v /= std::sqrt(l2);
    return v;
}

// The extension of a strand is made of mean-length steps; a target far beyond any groom's scale would
// otherwise make it without end.
constexpr std::size_t kMaxExtensionPoints = 1u << 16;
// The dense resampling of a shrink is twice the target's steps; bounded for the same reason.
constexpr long long kMaxShrinkSamples = 1 << 20;

bool allFinite(const std::vector<Yvec3<float>>& points) {
    for (const Yvec3<float>& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

// The centripetal Bessel cubic through the points, or an invalid curve below two points.
Ynunbsc curveThrough(const std::vector<Yvec3<float>>& points) {
    Ynunbsc curve;
    if (points.size() < 2) return curve;
    std::vector<Yvec3<double>> q(points.begin(), points.end());
    curve.centripetalbesselcubicinterp(q.data(), static_cast<int>(q.size()));
    return curve;
}

// Resamples `shape` from the curve through `through`; a curve that cannot be made, or a result that is
// not finite (coincident points give no parameters), leaves the shape as it was.
bool resampleFrom(const std::vector<Yvec3<float>>& through, float targetLength, std::vector<Yvec3<float>>& shape) {
    const Ynunbsc curve = curveThrough(through);
    if (!curve.valid()) return false;
    std::vector<Yvec3<float>> points = shape;
    YMavoClumpedStrand::samplePtsFromNurbs(curve, targetLength, points);
    if (!allFinite(points)) return false;
    shape.swap(points);
    return true;
}

}  // namespace

float yClumpPolylineLength(const std::vector<Yvec3<float>>& points) {
    float sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i) sum += (points[i] - points[i - 1]).length();
    return sum;
}

void YMavoClumpedStrand::restoreOriginalShape(YMavoStrand* strand) const {
    const std::size_t k = originalShape.size();
    if (k <= 1 || !strand) return;
    Yvec3<float>* v = strand->vertices();
    const std::size_t n = std::min(k, strand->numVertices());
    for (std::size_t i = 1; i < n; ++i) v[i] = originalShape[i];
}

float YMavoClumpedStrand::length() const { return yClumpPolylineLength(currentShape); }

void YMavoClumpedStrand::samplePtsFromNurbs(const Ynunbsc& curve, float targetLength,
                                            std::vector<Yvec3<float>>& points) {
    const std::size_t n = points.size();
    if (n < 2 || !curve.valid()) return;
    const double h = double(n - 1);
    const double tStart = curve.knots()[curve.degree() - 1];
    const double tEnd = curve.knots()[curve.ncv() - 1];
    for (std::size_t i = 1; i < n; ++i) {
        const double t = i == n - 1 ? tEnd : std::min(tEnd, tStart + double(i) / h);
        Yvec3<double> p;
        curve.calcpoint(p, t);
        points[i] = Yvec3<float>(p);
    }
    float sampled = 0;
    for (std::size_t i = 1; i < n; ++i) sampled += (points[i] - points[i - 1]).length();
    // The difference between the wanted and the sampled length is spread evenly over the segments; each
    // segment keeps the direction it was sampled with (the sampled point before it is kept aside, as
    // the respacing overwrites it).
    const float spread = (targetLength - sampled) / float(h);
    Yvec3<float> before = points[0];
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<float> at = points[i];
        const Yvec3<float> d = at - before;
        const float len = d.length();
        points[i] = points[i - 1] + d / (len + Ymath<float>::Min) * (len + spread);
        before = at;
    }
}

void YMavoClumpedStrand::extendStrand(float targetLength) {
    std::vector<Yvec3<float>>& P = currentShape;
    const std::size_t n = P.size();
    const float L = length();
    if (n < 2 || (n <= 2 && L >= targetLength)) return;
    double turning = 0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const Yvec3<double> a = unitOrSame(Yvec3<double>(P[k] - P[k - 1]));
        const Yvec3<double> b = unitOrSame(Yvec3<double>(P[k + 1] - P[k]));
        const double c = y_dot(a, b);
        if (c <= -0.99999) turning += M_PI;
        else if (c < 0.99999) turning += std::acos(c);
    }
    Yvec3<float> dir = unitOrSame(P[n - 1] - P[n - 2]);
    // A two-point strand has no bend to continue: it goes on straight.
    Yvec3<float> prev = n >= 3 ? unitOrSame(P[n - 2] - P[n - 3]) : dir;
    const float step = L / float(n - 1);
    const double angle = turning / double(n - 1);
    Yvec3<float> end = P[n - 1];
    float added = 0;
    // Room for the usual one or two extension points without a reallocation.
    std::vector<Yvec3<float>> through;
    through.reserve(n + 4);
    through.assign(P.begin(), P.end());
    while (added + L < targetLength && through.size() - n < kMaxExtensionPoints) {
        Yvec3<float> newDir = dir;
        if (std::fabs(y_dot(dir, prev)) < 0.99999f) {
            const Yvec3<float> axis = y_cross(prev, dir);
            MQuaternion q;
            q.setAxisAngle(MVector(axis.x, axis.y, axis.z), angle);
            const MVector r = MVector(dir.x, dir.y, dir.z).rotateBy(q);
            newDir = Yvec3<float>(float(r.x), float(r.y), float(r.z));
        }
        added += step;
        newDir = unitOrSame(newDir);
        const float total = added + L;
        const float thisStep = total > targetLength ? targetLength - (total - step) : step;
        if (std::fabs(thisStep) <= 1e-6f) break;
        end = end + newDir * thisStep;
        through.push_back(end);
        prev = dir;
        dir = newDir;
        if (!(total < targetLength)) break;
    }
    resampleFrom(through, targetLength, P);
}

void YMavoClumpedStrand::shrinkStrand(float targetLength) {
    std::vector<Yvec3<float>>& P = currentShape;
    const std::size_t n = P.size();
    const float L = length();
    if (n < 2 || !(targetLength >= 0.001f) || (targetLength > L && n <= 2)) return;
    const Ynunbsc curve = curveThrough(P);
    if (!curve.valid()) return;
    const double m = std::floor(double((L + L) / (targetLength / float(n - 1))));
    const int samples = int(std::min<double>(m, double(kMaxShrinkSamples)));
    if (samples < 2) return;
    Ynunbsc dense;
    curve.calcpointsuniform(dense, samples);
    if (!dense.valid()) return;
    std::vector<Yvec3<float>> kept;
    double acc = 0;
    for (int j = 0; j + 1 < samples; ++j) {
        const Yvec3<double>& a = dense.CV(j);
        const Yvec3<double>& b = dense.CV(j + 1);
        const double seg = (b - a).length();
        acc += seg;
        kept.push_back(Yvec3<float>(a));
        if (acc > targetLength) {
            const float before = float(acc - seg);
            if (std::fabs(before - targetLength) > 1e-6f)
                kept.push_back(Yvec3<float>(a + (b - a) / (seg + Ymath<double>::Min) * double(targetLength - before)));
            break;
        }
    }
    resampleFrom(kept, targetLength, P);
}

void YMavoClumpedStrand::fixLength(float ratio) {
    const float target = ratio * originalLength;
    const float L = length();
    if (std::fabs(L - target) < 1e-6f) return;
    if (L > target) shrinkStrand(target);
    else extendStrand(target);
}

void YMavoClumpedStrand::numCVsChanged(std::uint64_t newCount) {
    if (newCount == originalShape.size()) return;
    const std::size_t count = static_cast<std::size_t>(newCount);
    // A shape without a second point has no curve to resample: it grows by repeating its root.
    auto resize = [count](std::vector<Yvec3<float>>& shape, float targetLength) {
        if (shape.size() < 2) {
            shape.resize(count, shape.empty() ? Yvec3<float>(0, 0, 0) : shape.front());
            return;
        }
        const std::vector<Yvec3<float>> old = shape;
        shape.resize(count, Yvec3<float>(0, 0, 0));
        if (!resampleFrom(old, targetLength, shape)) {
            shape = old;
            shape.resize(count, old.back());
        }
    };
    resize(originalShape, originalLength);
    resize(currentShape, length());
}

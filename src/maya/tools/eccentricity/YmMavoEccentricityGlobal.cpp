#include "YmMavoEccentricityGlobal.h"

#include <ygmath/Ymath.h>

#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandChecks.h"
#include "YsplineAttr.h"
#include "nurbs/Ynunbsc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// v turned right-handedly by angle about the unit axis, as a unit quaternion of that angle turns it.
Yvec3<double> rotated(const Yvec3<double>& v, const Yvec3<double>& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + y_cross(axis, v) * s + axis * (y_dot(axis, v) * (1.0 - c));
}

}  // namespace

void YmMavoEccentricityGlobal::sinFunc(double frequency, double amplitude, double offset, YMavoStrand* strand,
                                       bool wavy, const YsplineAttr& ramp, std::vector<Yvec3<float>>& points) {
    if (!strand) return;
    const std::size_t V = strand->numVertices();
    const std::size_t n = points.size();
    // One vertex has no segment to measure the ramp or the axis along.
    if (V < 2 || n <= 1) return;
    const double q = frequency != 0.0 ? 1.0 / frequency : 0.0;
    std::vector<float> theta(n), height(n);
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) s += double((points[i] - points[i - 1]).length());
        const double phase = kPi * 2.0 * (s - offset * q) * frequency;
        theta[i] = float(phase);
        height[i] = float(std::sin(phase) * std::fabs(amplitude));
    }
    std::vector<Yvec3<float>> xVectors, tangents;
    strand->calculateFrameVectors(xVectors, tangents, nullptr);
    if (xVectors.size() < V) return;
    const Yvec3<float>* v = strand->vertices();
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t k = std::min(V - 1, std::size_t(std::trunc(double(V) * double(i) / double(n))));
        const float r = ramp.getValue(float(k) / float(V - 1));
        Yvec3<double> axis = k >= 1 ? Yvec3<double>(v[k] - v[k - 1]) : Yvec3<double>(v[1] - v[0]);
        if (axis.length2() > 1e-20) axis /= axis.length();
        Yvec3<double> d(xVectors[k]);
        if (!wavy) d = rotated(d, axis, double(theta[i]));
        if (!(amplitude > 0.0)) d = -d;
        points[i] += Yvec3<float>(d) * (r * height[i]);
    }
}

void YmMavoEccentricityGlobal::wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset,
                                          bool wavy, const YsplineAttr& ramp, bool fixLength) {
    if (!strand) return;
    const std::size_t V = strand->numVertices();
    if (V < 2) return;
    const float L = strand->length();
    YMavoHelpers::fixDuplicateCVs(*strand, 3);
    const double budget = std::trunc(std::max(1.0, frequency) * double(L * 16.0f));
    if (!(budget >= 1.0) || !std::isfinite(budget) || budget > 1e9) return;
    const long long d = (long long)budget;
    const long long m = (long long)std::ceil(double(d) / double(V - 1)) - 1;

    Yvec3<float>* v = strand->vertices();
    std::vector<Yvec3<float>> samples;
    samples.reserve((V - 1) * std::size_t(std::max<long long>(m, 1)));
    for (std::size_t k = 0; k + 1 < V; ++k) {
        const float len = (v[k + 1] - v[k]).length();
        const Yvec3<float> u = (v[k + 1] - v[k]) / (len + Ymath<float>::Min);
        const float step = len / float(m);
        samples.push_back(v[k]);
        for (long long j = 1; j < m; ++j) samples.push_back(v[k] + u * (float(j) * step));
    }
    sinFunc(frequency, amplitude, offset, strand, wavy, ramp, samples);

    // The waved polyline is longer than the strand: keep what reaches its former length.
    float travelled = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        travelled += (samples[i] - samples[i - 1]).length();
        if (travelled >= L) {
            samples.resize(i + 1);
            break;
        }
    }
    std::vector<Yvec3<double>> used(samples.begin(), samples.end());
    Ynunbsc cubic, linear;
    cubic.centripetalbesselcubicinterp(used.data(), int(used.size()));
    cubic.calcpointsperspan(linear, 3);
    if (!linear.valid()) return;
    const double t0 = linear.knots()[linear.degree() - 1];
    const double t1 = linear.knots()[linear.ncv() - 1];
    for (std::size_t i = 1; i < V; ++i) {
        const double u = i + 1 == V ? t1 : std::min(t1, t0 + double(i) / double(V - 1));
        Yvec3<double> p;
        linear.calcpoint(p, u);
        v[i] = Yvec3<float>(p);
    }
    if (!fixLength) return;
    const float segment = L / float(V - 1);
    std::vector<Yvec3<float>> directions(V);
    for (std::size_t i = 1; i < V; ++i) directions[i] = (v[i] - v[i - 1]) / ((v[i] - v[i - 1]).length() + Ymath<float>::Min);
    for (std::size_t i = 1; i < V; ++i) {
        const Yvec3<float> c = v[i - 1] + directions[i] * segment;
        if (YMavoMath::hasBadValues(c)) {
            yMavoMsg << yMavoError << " YmMavoEccentricityToolCommand - " << " generate NaN and Skip! " << std::endl;
            continue;
        }
        v[i] = c;
    }
}

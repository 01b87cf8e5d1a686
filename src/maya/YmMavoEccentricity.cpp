/*
 * Bends a strand into a sine wave or a helix-like coil. Both public entry points turn their ramp
 * into a common weight function first. sinFunc then only displaces the caller's points, whereas
 * wavyStrand samples the strand densely, displaces those samples, trims them to the old length,
 * fits a curve and reads new vertices from it. The number of vertices sets how samples map to
 * frames and ramp positions throughout.
 */
#include "YmMavoEccentricity.h"

#include <maya/MRampAttribute.h>

#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandChecks.h"
#include "YsplineAttr.h"
#include "nurbs/Ynunbsc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Weight = std::function<double(float)>;

// Right-handed rotation of v by angle about the unit axis.
Yvec3<double> rotated(const Yvec3<double>& v, const Yvec3<double>& axis, double angle) {
    // Rodrigues' formula, which holds only for a unit axis: turning (1, 0, 0) about (0, 0, 1) by a
    // quarter turn gives (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + y_cross(axis, v) * s + axis * (y_dot(axis, v) * (1.0 - c));
}

void wave(YMavoStrand& strand, double frequency, double amplitude, double offset, bool planar, const Weight& weight,
          std::vector<Yvec3<float>>& points) {
    const std::size_t c = strand.numVertices();
    const std::size_t n = points.size();
    // Two vertices are the minimum, because v[1] is read for the first axis and c - 1 divides the
    // ramp position.
    if (c < 2 || n == 0) return;
    std::vector<Yvec3<float>> xVectors, tangents;
    strand.calculateFrameVectors(xVectors, tangents, nullptr);
    if (xVectors.size() < c) return;
    const Yvec3<float>* v = strand.vertices();
    const double s = std::fabs(frequency) >= 1e-7 ? 1.0 / frequency : 0.0;
    // Starting at minus offset periods makes the first angle -2 pi offset: frequency 2 and offset
    // 0.25 give s = 0.5, t = -0.125 and an angle of -pi/2. A frequency near zero has no usable
    // period, so s is 0 and the offset has no effect.
    double t = -offset * s;
    for (std::size_t i = 0; i < n; ++i) {
        // Samples are shared evenly among the vertices, whatever their spacing: with c = 5 and n =
        // 20, sample 7 is governed by vertex 35 / 20 = 1. The min keeps k a valid index.
        const std::size_t k = std::min(c - 1, i * c / n);
        Yvec3<double> axis = k == 0 ? Yvec3<double>(v[1] - v[0]) : Yvec3<double>(v[k] - v[k - 1]);
        // A segment of almost no length keeps its tiny axis undivided, which avoids a division by
        // zero.
        if (axis.length2() > 1e-20) axis /= axis.length();
        const double theta = 2.0 * M_PI * frequency * t;
        Yvec3<double> d(xVectors[k]);
        if (!planar) d = rotated(d, axis, theta);
        // The sign of the amplitude is spent here on the direction; the displacement below uses
        // its absolute value.
        if (!(amplitude > 0.0)) d = -d;
        const double g = weight(float(k) / float(c - 1));
        const Yvec3<double> moved = Yvec3<double>(points[i]) + d * (std::fabs(amplitude) * std::sin(theta) * g);
        points[i] = Yvec3<float>(moved);
        // The distance is measured from the displaced sample to the next one, which is not
        // displaced yet, so sideways movement also advances the phase.
        if (i + 1 < n) t += y_length(Yvec3<double>(points[i + 1]) - moved);
    }
}

void reshape(YMavoStrand& strand, double frequency, double amplitude, double offset, bool planar,
             const Weight& weight, bool equalise) {
    const std::size_t c = strand.numVertices();
    if (c < 2) return;
    const double length = strand.length();
    YMavoHelpers::fixDuplicateCVs(strand, 3);
    // At least 16 samples per unit of length, and 16 per period for frequencies above 1: frequency
    // 2 and length 10 give 320.
    const double budget = std::max(1.0, frequency) * 16.0 * length;
    // Written as a negation so that NaN is refused too; a strand too short for one sample also
    // stops here.
    if (!(budget >= 1.0) || !std::isfinite(budget)) return;
    const std::size_t m = std::size_t(budget);
    // Division rounded up: 320 samples over 4 segments give 80 each, and 321 give 81.
    const std::size_t perSegment = (m + (c - 1) - 1) / (c - 1);

    Yvec3<float>* v = strand.vertices();
    std::vector<Yvec3<float>> dense;
    dense.reserve((c - 1) * std::max<std::size_t>(perSegment, 1));
    for (std::size_t j = 0; j + 1 < c; ++j) {
        const Yvec3<double> a(v[j]), b(v[j + 1]);
        const double l = y_length(b - a);
        // The smallest positive double in the divisor turns a zero-length segment into a zero
        // direction instead of NaN.
        const Yvec3<double> u = (b - a) / (l + std::numeric_limits<double>::min());
        dense.push_back(v[j]);
        // Stops one step before the segment's end, where the next segment begins, so that joint is
        // not sampled twice. With perSegment 1 or 2 the body never runs, so its divisor cannot be
        // zero.
        for (std::size_t q = 1; q + 1 < perSegment; ++q)
            dense.push_back(Yvec3<float>(a + u * (double(q) * l / double(perSegment - 1))));
    }
    wave(strand, frequency, amplitude, offset, planar, weight, dense);

    // The wave makes the path longer, so samples past the original length are cut off. The sample
    // that reaches the length is kept.
    if (dense.size() >= 2) {
        double travelled = 0.0;
        for (std::size_t i = 1; i < dense.size(); ++i) {
            travelled += y_length(Yvec3<double>(dense[i]) - Yvec3<double>(dense[i - 1]));
            if (travelled >= length) {
                dense.resize(i + 1);
                break;
            }
        }
    }
    std::vector<Yvec3<double>> kept(dense.begin(), dense.end());
    Ynunbsc cubic, linear;
    cubic.centripetalbesselcubicinterp(kept.data(), int(kept.size()));
    cubic.calcpointsperspan(linear, 3);
    if (linear.valid()) {
        const double a = linear.knots()[linear.degree() - 1];
        const double b = linear.knots()[linear.ncv() - 1];
        // Starts at 1, as does the equalising loop, so neither moves the first vertex. Without a
        // valid curve the vertices stay as they are, and equalising can still follow.
        for (std::size_t i = 1; i < c; ++i) {
            const double t = i + 1 == c ? b : std::min(b, a + double(i) / double(c - 1));
            Yvec3<double> p;
            linear.calcpoint(p, t);
            v[i] = Yvec3<float>(p);
        }
    }
    if (!equalise) return;
    const double segment = length / double(c - 1);
    // Works outwards in order: each vertex is set one segment length from its already placed
    // predecessor, towards its fitted position. Length 10 with 5 vertices gives steps of 2.5.
    for (std::size_t j = 1; j < c; ++j) {
        const Yvec3<double> from(v[j - 1]), to(v[j]);
        const double d = y_length(to - from);
        const Yvec3<float> candidate(from + (to - from) / (d + std::numeric_limits<double>::min()) * segment);
        // A rejected vertex keeps its fitted position, and the next one is measured from there.
        if (YMavoMath::hasBadValues(candidate)) {
            yMavoMsg << yMavoError << " YmMavoEccentricityToolCommand - " << " generate NaN and Skip! " << std::endl;
            continue;
        }
        v[j] = candidate;
    }
}

Weight splineWeight(const YsplineAttr& ramp) {
    // Holds the ramp by reference, so the weight must not outlive the call that received the ramp.
    return [&ramp](float at) { return double(ramp.getValue(at)); };
}

Weight mayaWeight(MRampAttribute* ramp) {
    return [ramp](float at) {
        float value = 1.0f;
        if (ramp) {
            MStatus status;
            ramp->getValueAtPosition(at, value, &status);
            // A failed lookup counts as full weight, the same as having no ramp.
            if (!status) value = 1.0f;
        }
        return double(value);
    };
}

}  // namespace

void YmMavoEccentricity::sinFunc(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                                 const YsplineAttr& ramp, std::vector<Yvec3<float>>& points) {
    if (strand) wave(*strand, frequency, amplitude, offset, planar, splineWeight(ramp), points);
}

void YmMavoEccentricity::sinFunc(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                                 MRampAttribute* ramp, std::vector<Yvec3<float>>& points) {
    if (strand) wave(*strand, frequency, amplitude, offset, planar, mayaWeight(ramp), points);
}

void YmMavoEccentricity::wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset,
                                    bool planar, const YsplineAttr& ramp, bool equalise) {
    if (strand) reshape(*strand, frequency, amplitude, offset, planar, splineWeight(ramp), equalise);
}

void YmMavoEccentricity::wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset,
                                    bool planar, MRampAttribute* ramp, bool equalise) {
    if (strand) reshape(*strand, frequency, amplitude, offset, planar, mayaWeight(ramp), equalise);
}

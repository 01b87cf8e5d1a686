#include "core/Strand.h"

#include <algorithm>
#include <cmath>

namespace orvo::trelix {

void Strand::setNumSamples(std::uint32_t count) {
    SampledCurve::setNumSamples(count);
    setNumHullVertices(numHullVertices);
}

void Strand::setNumHullVertices(std::uint32_t h) {
    hullData.resize(hullDataSize(hullTypes, h, numSamples), 0.0);
    if (unitRing.size() != 2 * std::size_t(h)) {
        unitRing.resize(2 * std::size_t(h));
        if (h > 0) {
            // Repeated rotation keeps every ring of one size identical bit for bit, whoever builds it.
            const double a = 6.283185307179586 / h;
            const double c = std::cos(a), s = std::sin(a);
            unitRing[0] = 1.0;
            unitRing[1] = 0.0;
            for (std::uint32_t v = 1; v < h; ++v) {
                const double x = unitRing[2 * v - 2], y = unitRing[2 * v - 1];
                unitRing[2 * v] = c * x - s * y;
                unitRing[2 * v + 1] = s * x + c * y;
            }
        }
    }
    numHullVertices = h;
}

void Strand::setHullTypes(std::uint32_t types) {
    hullTypes = types & 3;
    setNumHullVertices(numHullVertices);
}

void ComputeMeanValueCoords(double* out, const double point[2], const double (*p)[2], std::size_t n) {
    if (n == 0) return;
    auto d = [&](std::size_t j, int c) { return p[j % n][c] - point[c]; };
    auto tanHalf = [&](std::size_t j) {
        const double ax = d(j, 0), ay = d(j, 1), bx = d(j + 1, 0), by = d(j + 1, 1);
        const double crs = ax * by - ay * bx;
        return -crs / (std::hypot(ax, ay) * std::hypot(bx, by) + ax * bx + ay * by);
    };
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double w = (tanHalf(j + n - 1) + tanHalf(j)) / std::hypot(d(j, 0), d(j, 1));
        out[j] = w;
        sum += w;
    }
    for (std::size_t j = 0; j < n; ++j) out[j] /= sum;
}

}  // namespace orvo::trelix

namespace orvo::trelix {

namespace {

/// Cyclic Catmull-Rom resampling of a ring of h points of D doubles at offset s.
template <int D>
void resampleRing(double* out, const double* ring, std::uint32_t h, double s) {
    const double j = std::floor(s), t = s - j;
    const double c[4] = {-0.5 * t + t * t - 0.5 * t * t * t, 1 - 2.5 * t * t + 1.5 * t * t * t,
                         0.5 * t + 2 * t * t - 1.5 * t * t * t, -0.5 * t * t + 0.5 * t * t * t};
    const long long hh = h, jj = static_cast<long long>(j);
    for (long long v = 0; v < hh; ++v)
        for (int d = 0; d < D; ++d) {
            double acc = 0;
            for (int k = 0; k < 4; ++k) {
                const long long idx = (((jj + v + k - 1) % hh) + hh) % hh;
                acc += c[k] * ring[D * idx + d];
            }
            out[D * v + d] = acc;
        }
}

std::uint32_t ringOrDefault(const Strand& s) {
    return s.numHullVertices ? s.numHullVertices : 16;
}

std::uint32_t firstOf(const std::uint32_t* firstSamples, std::size_t i) {
    return firstSamples ? firstSamples[i] : 0;
}

}  // namespace

void TwistStrand(Strand& out, const Strand& in, double rate) {
    out.sampleData = in.sampleData;
    out.numSamples = in.numSamples;
    out.seed = in.seed;
    std::copy(in.bounds, in.bounds + 6, out.bounds);
    out.hullData = in.hullData;
    out.unitRing = in.unitRing;
    out.numHullVertices = in.numHullVertices;
    out.hullTypes = in.hullTypes;
    const std::uint32_t N = in.numSamples, h = in.numHullVertices;
    if (N == 0) return;
    double* shift = out.phaseSteps();
    const double* step = in.phaseSteps();
    shift[0] = 0.0;
    const double perPhase = rate * h / 6.283185307179586;
    for (std::uint32_t i = 1; i < N; ++i) {
        double s = shift[i - 1] + perPhase * step[i];
        if (h > 0) {
            // One wrap per step is the rule; the division keeps a huge rate from looping for ever.
            if (!std::isfinite(s)) s = 0.0;
            if (s < 0 || s >= h) s -= h * std::floor(s / h);
            if (s >= h) s = 0.0;
        } else {
            s = 0.0;
        }
        shift[i] = s;
    }
    if (h == 0) return;
    const long long n = N;
    if (in.hasLocalHulls()) {
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i)
            for (bool set1 : {false, true})
                resampleRing<2>(out.localHull(set1) + 2 * h * i, in.localHull(set1) + 2 * h * i, h, shift[i]);
    }
    if (in.hasWorldHulls()) {
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i)
            for (bool set1 : {false, true})
                resampleRing<3>(out.worldHull(set1) + 3 * h * i, in.worldHull(set1) + 3 * h * i, h, shift[i]);
    }
    resampleRing<2>(out.unitRing.data(), in.unitRing.data(), h, shift[N - 1]);
}

std::size_t ComputeStrandsHullNumPoints(const Strand* const* strands, std::size_t count,
                                        const std::uint32_t* firstSamples) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (strands[i] && strands[i]->numSamples > firstOf(firstSamples, i))
            n += std::size_t(ringOrDefault(*strands[i])) * (strands[i]->numSamples - firstOf(firstSamples, i));
    return n;
}

std::size_t ComputeStrandsHullNumUVs(const Strand* const* strands, std::size_t count,
                                     const std::uint32_t* firstSamples) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (strands[i] && strands[i]->numSamples > firstOf(firstSamples, i))
            n += std::size_t(ringOrDefault(*strands[i]) + 1) * (strands[i]->numSamples - firstOf(firstSamples, i));
    return n;
}

std::size_t ComputeStrandsHullNumIndices(FaceType type, const Strand* const* strands, std::size_t count,
                                         const std::uint32_t* firstSamples) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (strands[i] && strands[i]->numSamples > firstOf(firstSamples, i) + 1)
            n += std::size_t(ringOrDefault(*strands[i])) * (strands[i]->numSamples - firstOf(firstSamples, i) - 1);
    return n * (type == FaceTriangles ? 6 : 4);
}

}  // namespace orvo::trelix

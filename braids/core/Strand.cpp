#include "core/Strand.h"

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

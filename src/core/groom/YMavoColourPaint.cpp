#include "YMavoColourPaint.h"

#include <algorithm>

namespace YMavoColourPaint {

unsigned char quantise(float c) {
    if (c >= 1.0f) return 255;
    // A NaN fails this test and the one above alike, and comes out black.
    if (!(c > 0.0f)) return 0;
    return static_cast<unsigned char>(c * 255.0f + 0.5f);
}

Colour gradient(const Colour& root, const Colour& tip, std::size_t j, std::size_t n) {
    const float v = n > 1 ? float(j) / float(n - 1) : 0.0f;
    const float u = 1.0f - v;
    return Colour{root.r * u + tip.r * v, root.g * u + tip.g * v, root.b * u + tip.b * v};
}

bool insideRing(int sx, int sy, int x, int y, int r) {
    const auto magnitude = [](std::int64_t v) { return std::uint64_t(v < 0 ? -v : v); };
    const std::uint64_t dx = magnitude(std::int64_t(sx) - x), dy = magnitude(std::int64_t(sy) - y),
                        rr = magnitude(r);
    // Beyond the radius along either axis is outside; within it both squares are below 2^62 each.
    if (dx > rr || dy > rr) return false;
    return dx * dx + dy * dy <= rr * rr;
}

DabBytes dabBytes(std::size_t n, int mode, const Colour& root, const Colour& tip, const Colour& vertex) {
    DabBytes d;
    d.mode = mode;
    d.n = n;
    if (mode == kRootGradient || mode == kStrandGradient) {
        d.gradient.resize(3 * n);
        for (std::size_t j = 0; j < n; ++j) {
            const Colour c = gradient(root, tip, j, n);
            d.gradient[3 * j] = quantise(c.r);
            d.gradient[3 * j + 1] = quantise(c.g);
            d.gradient[3 * j + 2] = quantise(c.b);
        }
    }
    d.vertex[0] = quantise(std::min(vertex.r, 1.0f));
    d.vertex[1] = quantise(std::min(vertex.g, 1.0f));
    d.vertex[2] = quantise(std::min(vertex.b, 1.0f));
    return d;
}

void paintStrand(YMavoVertexBuffer::ColourAndDist* colours, const bool* inside, const DabBytes& d) {
    const std::size_t n = d.n;
    switch (d.mode) {
        case kRootGradient:
            if (n == 0 || !inside[0]) return;
            [[fallthrough]];
        case kStrandGradient:
            for (std::size_t j = 0; j < n; ++j) {
                colours[j].r = d.gradient[3 * j];
                colours[j].g = d.gradient[3 * j + 1];
                colours[j].b = d.gradient[3 * j + 2];
            }
            return;
        case kVertexColour:
            for (std::size_t j = 0; j < n; ++j)
                if (inside[j]) {
                    colours[j].r = d.vertex[0];
                    colours[j].g = d.vertex[1];
                    colours[j].b = d.vertex[2];
                }
            return;
        default:
            return;
    }
}

void paintStrand(YMavoVertexBuffer::ColourAndDist* colours, const bool* inside, std::size_t n, int mode,
                 const Colour& root, const Colour& tip, const Colour& vertex) {
    paintStrand(colours, inside, dabBytes(n, mode, root, tip, vertex));
}

}  // namespace YMavoColourPaint

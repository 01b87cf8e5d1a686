#pragma once

/// A colour of three floats.
struct AtRGB {
    float r, g, b;
    AtRGB() = default;
    constexpr AtRGB(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
};

/// A colour with alpha.
struct AtRGBA {
    float r, g, b, a;
};

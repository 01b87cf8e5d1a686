#pragma once

// How the colour tool paints a groom's per-vertex display colours: components quantised to bytes, the
// root-to-tip gradient, the screen-space ring test, and one strand repainted by paint mode. A dab
// replaces colours and never mixes them; it has no fall-off and ignores alpha.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YMavoVertexBuffer.h"

namespace YMavoColourPaint {

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

/// 255 for c >= 1, 0 for c <= 0 and for NaN, else the integer part of c * 255 + 0.5 (single precision).
unsigned char quantise(float c);
/// A byte read back as a component.
inline float component(unsigned char b) { return float(b) / 255.0f; }

/// root * (1 - v) + tip * v with v = j / (n - 1) (v = 0 on a strand of one vertex).
Colour gradient(const Colour& root, const Colour& tip, std::size_t j, std::size_t n);

/// Whether the pixel (sx, sy) lies within radius r of (x, y): the squares are summed in 64 bits, so that
/// a flood's huge radius does not overflow (a negative radius counts as its magnitude).
bool insideRing(int sx, int sy, int x, int y, int r);

/// The paint modes: 0 the gradient on whole strands whose root is under the ring, 1 the gradient on whole
/// strands with any vertex under it, 2 the vertex colour (each component at most 1) on the vertices under
/// it; other modes change nothing.
enum Mode : int { kRootGradient = 0, kStrandGradient = 1, kVertexColour = 2 };

/// Repaints the n colour records of one strand (root first) whose `inside` flags say which vertices lie
/// under the ring. Bytes 0 to 2 are written; the fourth (distance from the root) stays.
void paintStrand(YMavoVertexBuffer::ColourAndDist* colours, const bool* inside, std::size_t n, int mode,
                 const Colour& root, const Colour& tip, const Colour& vertex);

/// One dab's bytes worked out once for strands of n vertices: the gradient's at each vertex and the
/// vertex colour's, so that each strand only copies them.
struct DabBytes {
    int mode = -1;
    std::size_t n = 0;
    std::vector<unsigned char> gradient;  // R, G, B of vertex j at 3 * j
    unsigned char vertex[3] = {0, 0, 0};
};
DabBytes dabBytes(std::size_t n, int mode, const Colour& root, const Colour& tip, const Colour& vertex);
/// `paintStrand` with the dab's bytes: the same bytes for the same dab.
void paintStrand(YMavoVertexBuffer::ColourAndDist* colours, const bool* inside, const DabBytes& dab);

}  // namespace YMavoColourPaint

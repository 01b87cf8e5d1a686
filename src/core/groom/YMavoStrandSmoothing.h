#pragma once

// The strand maths of the smooth tool: relaxation, re-spacing to a length, the per-vertex smoothing
// targets and the brush weight of a vertex at a screen distance.

#include <orvo/Yvec3.h>

#include <cstddef>

namespace YMavoStrandSmoothing {

/// One relaxation pass: each interior vertex, in order, becomes the mean of its two half-way points to the
/// already relaxed previous vertex and the next one. Root and tip stay; strands of 1 or 2 vertices too.
void relax(Yvec3<float>* points, std::size_t count);
/// Re-spaces the strand from its root: every segment keeps its direction and gets length / (count - 1).
void respace(Yvec3<float>* points, std::size_t count, float length);
/// The polyline length.
float length(const Yvec3<float>* points, std::size_t count);
/// Mode 0's target of an interior vertex: the nearest point to start[i] of the infinite line through the
/// strand's start root and tip.
Yvec3<float> targetOnRootTipLine(const Yvec3<float>* start, std::size_t count, std::size_t i);
/// The brush weight of a vertex at squared pixel distance d2: negative when it lies beyond the outer circle;
/// otherwise power x (1 - d / outer) x (outer / fallOff) within [0, 1], or 1 without a fall-off band.
float vertexWeight(long long d2, int radius, int fallOff, float power);

}  // namespace YMavoStrandSmoothing

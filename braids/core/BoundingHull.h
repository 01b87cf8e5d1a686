#pragma once
// The bounding hull of a braid: a smooth tube of rings about a strand that encloses the hulls of
// other strands (a braid's final strands about its root strand). The braid core node exports it
// as the braid's bounding mesh.
#include <cstddef>
#include <vector>

namespace orvo::trelix {

class Strand;

/// Writes (numSegments + 1) rings of numRing points into `out`, ring r from r x numRing, spread
/// evenly along `strand`; each ring circumscribes the children's local hull set 0 near its
/// station, dilated along the strand and smoothed with binomial weights. Children need at least
/// the strand's samples, hull-type bit 0 and a ring size to count.
///
/// Degenerate calls stay finite: numSegments 0 gives the one ring at the first sample; below 3
/// ring directions, whose support lines do not meet, a ring takes the support points along the
/// directions themselves; a strand without samples writes nothing.
void GenerateBoundingHullVertices(double (*out)[3], std::size_t numRing, std::size_t numSegments,
                                  const Strand& strand, const Strand* const* children,
                                  std::size_t numChildren);

/// The smoothing weights C(2m, j) / 4^m for j = 0 .. 2m into `g`: symmetric, finite and summing
/// to 1 for every m, the outermost ones 0 where they lie below the double range.
void BinomialSmoothingWeights(std::vector<double>& g, std::size_t m);

}  // namespace orvo::trelix

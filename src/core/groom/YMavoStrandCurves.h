#pragma once
// Which strands become NURBS curves when a groom is converted, and the knots of those curves: the
// share of strands a ratio, density or count asks for, the test each strand passes, and Maya's form of
// a clamped uniform cubic knot vector.

#include <cstdint>
#include <vector>

/// How the share of strands to convert is asked for.
enum class YMavoCurveRequest { kRatio, kDensity, kCount };

/// The share of a groom's strands that a request asks for: the ratio itself, the density over the
/// groom's growth density, or the count over its strand count. A request for something over nothing
/// (a density on a groom of density 0) is infinite; nothing over nothing is 0, never NaN. `exceeds`
/// is set when the share is above 1, which the caller then holds to 1.
double yMavoCurveShare(YMavoCurveRequest request, double value, float growthDensity, std::uint64_t numStrands,
                       bool& exceeds);

/// Whether the strand of `index` among `numStrands` is inside the share. With a weight (the density
/// map's value at the vertex nearest the strand's root) the share is first scaled by the strand's
/// density scale and the weight. A share that is not a number chooses nothing.
bool yMavoStrandInCurveShare(std::uint64_t index, std::uint64_t numStrands, double share, float densityScale,
                             const double* weight);

/// Maya's knots of a clamped uniform cubic curve of `m` control points: m + 2 values, three 0s, then
/// 1, 2, ... up to m - 3 repeated to the end (0, 0, 0, 1, 2, 3, 3, 3 for m = 6). Empty below 4 points,
/// which no cubic curve has.
std::vector<double> yMavoClampedCubicKnots(std::size_t m);

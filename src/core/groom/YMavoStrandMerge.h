#pragma once
// One groom taking over the grooming of others: every enabled strand of the destination rebuilt from
// the nearest enabled strands of the sources (shape, width scale, wetness, flexibility) and, unless
// density transfer is off, its density scale from theirs. Roots, root data, colours and texture
// coordinates stay; the strand count stays.
#include <orvo/Yvec3.h>

#include <functional>
#include <vector>

#include "YMavoSelectMode.h"
#include "YMavoStrandRootBVH.h"

class YMavoFur;

namespace YMavoStrandMerge {

/// How neighbour strands are weighted: inverse distance of their roots, or the shape-based
/// moving-least-squares fit that keeps clumps.
enum Algorithm { Distance = 0, Shape = 1 };
/// How the destination's density scale is set: not at all, relative to the densest source, or so
/// that the destination's density equals the sources' interpolated one.
enum DensityTransfer { NoDensity = 0, RelativeDensity = 1, AbsoluteDensity = 2 };

struct Settings {
    Algorithm algorithm = Distance;
    DensityTransfer density = RelativeDensity;
    bool preserveTips = false;
    bool interpolateLength = true;
    float radius = 10.0f;
    int maxNeighbours = 1;
    float sigmaR = 0.5f;
    float sigmaN = 1.0f;
    float relWeightRadius = 4.0f;
    double activeStrandRatio = 1.0;
};

/// The strands of all sources nearest to a world point, within the radius, at most `maxCount`, by
/// distance; on equal distances the earlier source's first.
std::vector<YMavoStrandSearchResult> neighbours(const std::vector<YMavoFur*>& sources, const Yvec3<float>& world,
                                                float radius, int maxCount, YMavoSelectMode mode);
/// The same list into `out`, emptied first: a stream of queries that reuses it allocates nothing.
void neighbours(const std::vector<YMavoFur*>& sources, const Yvec3<float>& world, float radius, int maxCount,
                YMavoSelectMode mode, std::vector<YMavoStrandSearchResult>& out);

/// Merges the sources into the destination in one edit batch (strand set and positions). The
/// sources must have the destination's vertices per strand and not include it (a destination that
/// is also a source would be read while it is written); false, nothing changed, otherwise.
bool merge(YMavoFur& destination, const std::vector<YMavoFur*>& sources, const Settings& settings);

/// Blends every mask-enabled destination strand towards the source strand whose root, carried into
/// the destination's space, lies nearest: shape relative to the root surface positions, width scale
/// and density scale by `blend` (in 0..1); with q, the destination's density over the source's,
/// below 1 the masked-out strands' density scales are multiplied by q, above 1 the source's are
/// divided by it. One batch (strand set and positions). False, nothing changed, for a source
/// without strands or grooms of different vertices per strand.
/// `progress`, when given, hears the stages as they begin ("Building structures.." at 25, "Emulating.." at
/// 50) and then, with a null status, each new value of 50 + 50 k / (m - 1) as destination strand k of m
/// is blended (100 for a destination of one strand).
using EmulationProgress = std::function<void(const char* status, int value)>;
bool emulate(YMavoFur& destination, const YMavoFur& source, double blend, double q,
             const EmulationProgress& progress = {});

}  // namespace YMavoStrandMerge

#pragma once
// The clump strands of a groom for its Alembic export: the representative strand of each clump as
// the groom's clump curves, and those representatives, thinned by k-means, as its guides.

#include <vector>

#include "MavoAlembicIO.h"

class YMavoFur;
class YMavoStrand;

namespace YMavoClump {

/// Hands the clump computations to MavoAlembicIO::ExportFurNodes.
class AlembicClumpStrands : public MavoAlembicIO::ClumpStrands {
public:
    /// ExtractRepresentativeStrands over the whole groom, length ratio 0, empty clumps dropped.
    std::vector<const YMavoStrand*> representatives(const YMavoFur& fur, const char* attrName) const override;
    /// The representatives R; with a guide ratio q (clamped to [0, 1], NaN giving 0) only
    /// k = round(|R| q) of them stay: none for k 0, otherwise one per cluster of a k-means of R
    /// seeded with its first k strands (20 iterations, roots, middles and tips compared).
    std::vector<const YMavoStrand*> guides(const YMavoFur& fur, const char* attrName,
                                           const float* guideRatio) const override;
};

/// The number of guides kept of `numRepresentatives` for the share `guideRatio`.
unsigned long GuideCount(unsigned long numRepresentatives, float guideRatio);

}  // namespace YMavoClump

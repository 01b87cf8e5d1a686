#pragma once
// The strand lists clump detection and clump volumes work on.

#include <vector>

#include "YMavoFur.h"
#include "detail/YMavoStrandSegmentBVHDetail.h"

namespace YMavoClump {
namespace detail {

/// The groom's strands in strand order: all of them, the enabled ones (root and mask), or with
/// densityScale above 0 the enabled ones inside the display density range. The same filter as
/// the strand search trees' builds.
inline std::vector<const YMavoStrand*> ListStrands(const YMavoFur& fur, bool enabledOnly,
                                                   float densityScale = -1.0f) {
    return YMavoStrandSegmentBVHDetail::FilterStrands(fur.strands().data(), fur.numStrands(), enabledOnly,
                                                      densityScale);
}

}  // namespace detail
}  // namespace YMavoClump

#pragma once
// The strand lists clump detection works on.

#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"

namespace YMavoClump {
namespace detail {

/// The groom's strands in strand order: all of them, or the enabled ones (root and mask).
inline std::vector<const YMavoStrand*> ListStrands(const YMavoFur& fur, bool enabledOnly) {
    std::vector<const YMavoStrand*> list;
    list.reserve(enabledOnly ? fur.numEnabledStrands() : fur.numStrands());
    for (const YMavoStrand* s : fur.strands())
        if (!enabledOnly || s->isEnabled()) list.push_back(s);
    return list;
}

}  // namespace detail
}  // namespace YMavoClump

#pragma once
// Grooms of straight 12-vertex strands on the 100 x 100 bumpy grid, made once per benchmark run.

#include <memory>

#include "BenchGrid.h"
#include "YMavoFur.h"

namespace strandopsbench {

/// The groom held in `slot`, grown there with `strands` strands from `seed` on first use.
inline YMavoFur& groomIn(std::unique_ptr<YMavoFur>& slot, std::size_t strands, long seed) {
    if (!slot) {
        slot = std::make_unique<YMavoFur>(nullptr, 12);
        mavobench::makeGrid(slot->subd(), 100);
        slot->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        slot->growthSeed(seed);
        slot->startUpdatingStrands();
        slot->addRandomStraightStrands(strands, nullptr);
        slot->stopUpdatingStrands(0x3);
    }
    return *slot;
}

}  // namespace strandopsbench

#pragma once

// How one sample of a painted or dragged strand selection changes the selected set. The set holds strand
// indices of one fur, in index order, so it stays meaningful when the fur rebuilds its strand objects.
// Only enabled strands enter or leave the set through a sample.

#include <cstddef>
#include <set>
#include <vector>

namespace YMavoSelectionSample {

/// How a sample changes the set: replace empties it and then adds; other values leave it unchanged.
enum Adjust : int { kReplace = 0, kAdd = 1, kRemove = 2 };

/// A painted sample: each enabled candidate not yet in the set (add) or in it (remove) gets one random
/// draw u in [0, 1) and joins or leaves when weight(strand) x opacity > u. A candidate listed twice (found
/// around a centre and its mirror image) gets a second chance. Draws happen in candidate order.
template <class Enabled, class Weight, class Draw>
void applyPainted(std::set<std::size_t>& selection, const std::vector<std::size_t>& candidates, int adjust,
                  float opacity, Enabled enabled, Weight weight, Draw draw) {
    if (adjust == kReplace) {
        selection.clear();
        adjust = kAdd;
    }
    if (adjust != kAdd && adjust != kRemove) return;
    for (std::size_t s : candidates) {
        if (!enabled(s) || (selection.count(s) != 0) != (adjust == kRemove)) continue;
        const float w = weight(s);
        const double u = draw();
        if (double(w * opacity) <= u) continue;
        if (adjust == kAdd)
            selection.insert(s);
        else
            selection.erase(s);
    }
}

/// A rectangle's sample: every enabled candidate joins (add) or leaves (remove), without chance.
template <class Enabled>
void applyAll(std::set<std::size_t>& selection, const std::vector<std::size_t>& candidates, int adjust,
              Enabled enabled) {
    if (adjust == kReplace) {
        selection.clear();
        adjust = kAdd;
    }
    for (std::size_t s : candidates) {
        if (!enabled(s)) continue;
        if (adjust == kAdd)
            selection.insert(s);
        else if (adjust == kRemove)
            selection.erase(s);
    }
}

}  // namespace YMavoSelectionSample

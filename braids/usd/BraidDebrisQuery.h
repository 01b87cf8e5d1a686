#ifndef TRELIXUSD_BRAIDDEBRISQUERY_H
#define TRELIXUSD_BRAIDDEBRISQUERY_H
// The debris of a braid-curves prim: the braid debris prims its "Debris:Nodes" names and the
// prototype prims each of those names, gathered once. A debris prim's place in the list is its
// debris index everywhere (the braids' debris slots, the prototype groups, the instancers).
#include <pxr/usd/usd/prim.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jentra::trelix::usd {
class BraidCurves;
class BraidDebris;
}  // namespace jentra::trelix::usd

namespace orvo::trelix {
class BraidSet;
}

namespace orvo::trelix::usd {

/// The debris generator's frame-and-seed word of a debris prim (default time): the seed in bits
/// 5-31, the front/up axes code (X/Y, X/Z, Y/Z, Y/X, Z/X, Z/Y: 0 to 5) in bits 2-4 and the flips
/// (up 1, front 2) in bits 0-1; what cannot be read, or a token of neither list, adds nothing.
std::uint32_t GetDebrisFrameAndSeed(const jentra::trelix::usd::BraidDebris& debris);

class BraidDebrisQuery {
public:
    explicit BraidDebrisQuery(const jentra::trelix::usd::BraidCurves& curves);
    ~BraidDebrisQuery();
    BraidDebrisQuery(const BraidDebrisQuery&) = delete;
    BraidDebrisQuery& operator=(const BraidDebrisQuery&) = delete;

    std::size_t getNumDebrisNodes() const;
    std::size_t getNumPrototypes() const;
    /// The debris prims in debris-index order (null when there are none).
    const PXR_NS::UsdPrim* getAllDebrisPrims() const;
    /// The prototypes of every debris prim, debris prim 0's first.
    const PXR_NS::UsdPrim* getAllPrototypesPrims() const;
    /// Per debris prim, how many of the prototypes are its own.
    const std::uint32_t* getNumPrototypesPerDebris() const;

    /// Reads debris prim i's scatter settings (default time) into debris slot i of every braid,
    /// sizing each braid's slot list to the debris prims and clearing slot i's instances so the
    /// next placement pass scatters it anew. A prim no longer of the debris type empties slot i;
    /// an index past the list changes nothing.
    void updateInputDebrisProperties(BraidSet& braids, std::size_t i) const;

private:
    struct Internals;
    std::unique_ptr<Internals> internals;
};

}  // namespace orvo::trelix::usd

#endif

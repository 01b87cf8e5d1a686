/*
 * Turns a set of changed inputs into the set of outputs to rebuild, by table lookup. Two
 * 2048-entry tables, one for each state of the reference curves, are built at compile time from a
 * short row per input bit, so a query is a mask and an index.
 */
#include "usd/UpdateFlags.h"

#include <array>

namespace orvo::trelix::usd {

namespace {

constexpr std::uint32_t kAll = 0x7E0000;         // every hull, fiber and debris output
constexpr std::uint32_t kAllButHullTopo = 0x7C0000;
constexpr std::uint32_t kPointsOnly = 0x540000;  // hull points, fiber points, debris matrices
constexpr std::uint32_t kDebris = 0x600000;
constexpr std::uint32_t kFiberMotion = 0x500000;  // fiber points, debris matrices

/// Per input bit, in bit order, what it makes stale.
constexpr std::uint32_t kUnlocked[11] = {kAll,        kAll,        kAll,        kAllButHullTopo, kAll,        kDebris,
                                         kFiberMotion, kFiberMotion, kFiberMotion, 0,               OutputWorldXform};
// Differs from the unlocked rows only at bits 2 and 3, where topology outputs stay clean: input
// 0x8 gives 0x540000 here, 0x7C0000 there.
constexpr std::uint32_t kLocked[11] = {kAll,        kAll,        kPointsOnly, kPointsOnly, kAll,            kDebris,
                                       kFiberMotion, kFiberMotion, kFiberMotion, 0,           OutputWorldXform};

constexpr std::array<std::uint32_t, 2048> MakeTable(const std::uint32_t (&bits)[11]) {
    std::array<std::uint32_t, 2048> table{};
    // Each entry is the union of its set bits' rows: locked index 0x24 gives 0x540000 | 0x600000 =
    // 0x740000.
    for (std::uint32_t i = 0; i < 2048; ++i)
        for (std::uint32_t b = 0; b < 11; ++b)
            if (i & (1u << b)) table[i] |= bits[b];
    return table;
}

constexpr std::array<std::uint32_t, 2048> s_dirtyOutputLUT = MakeTable(kUnlocked);
constexpr std::array<std::uint32_t, 2048> s_dirtyOutputLUTLocked = MakeTable(kLocked);

}  // namespace

std::uint32_t IdentifyDirtyOutputFlags(std::uint32_t inputFlags, bool refCurvesValid) {
    // Masking to 11 bits keeps the index below 2048.
    const std::uint32_t i = inputFlags & InputMask;
    return refCurvesValid ? s_dirtyOutputLUTLocked[i] : s_dirtyOutputLUT[i];
}

}  // namespace orvo::trelix::usd

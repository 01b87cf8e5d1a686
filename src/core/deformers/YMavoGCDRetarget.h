#pragma once
// Clumps for a groom a guide-curve deformer moves to: each strand joins the clump of the bound strand
// of the deformer's old groom whose root is nearest to its own.

#include <orvo/Yvec3.h>

#include <cstdint>
#include <utility>
#include <vector>

/// One bound strand of the old groom: its root and its principal clump (-1 for none).
using YMavoRetargetSource = std::pair<Yvec3<float>, int>;

/// The members of clumps 0 to m (m the largest clump of the sources), ascending: target strand t is in
/// list c when the source root nearest to targetRoots[t] has clump c (the first met of equally near
/// ones). Empty when no source has a clump.
std::vector<std::vector<std::uint64_t>> yMavoRetargetClumpLists(const std::vector<YMavoRetargetSource>& sources,
                                                               const std::vector<Yvec3<float>>& targetRoots);

#pragma once

#include <cstddef>
#include <string>
#include <vector>

class YMavoFur;
class YMavoStrand;

/// Keeps a fur's strand count at its density times its surface area: a fresh set on the first
/// growth or after a new seed, afterwards strands removed from the end or added at the strand
/// faces' next roots and shaped by their groomed neighbours.
namespace YMavoFurGrowth {

/// Grows the fur to its density; `newStrands` (may be null) receives the strands created or
/// reshaped. A count the strand indices cannot hold is refused with a message.
void grow(YMavoFur& fur, std::vector<YMavoStrand*>* newStrands);

/// The strand count `density` gives over the fur's surface, for growth and for the render side
/// alike. False (the count 0) with `why` saying so, naming the count, when the density is not a
/// finite number of 0 or more (the fur node's density attributes hold nothing else) or the count
/// is more than the strand indices hold; nothing is allocated either way.
bool targetCount(const YMavoFur& fur, float density, std::size_t& count, std::string& why);

/// The most strands a fur of this vertex count can index (its vertex offsets are 32-bit).
std::size_t maxStrands(std::size_t verticesPerStrand);

}  // namespace YMavoFurGrowth

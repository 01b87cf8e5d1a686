#pragma once

#include <cstddef>
#include <cstdint>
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

/// The bytes `count` strands of the fur's vertex count take at the least: each vertex's position and
/// colour record, each strand's own record. A renderer holds more (poses, motion samples, curves).
std::uint64_t leastStrandBytes(const YMavoFur& fur, std::size_t count);

/// How a render hands its strands out: the motion keys of its curves (each holding every curve's
/// points), the control points of one curve, and the groom-pose copies it keeps to return to
/// between keys.
struct RenderCurves {
    unsigned keys = 1;
    std::uint64_t cvsPerCurve = 0;  ///< 0: one a strand vertex (linear curves at CV step 1)
    bool keepsGroomPose = false;    ///< the strands' groom pose, kept while later keys are posed
    bool keepsVertices = false;     ///< and their vertices as grown, to be rerooted at each key
};

/// The bytes `count` strands of the fur's vertex count take while a renderer grows, poses and hands
/// them out as `curves`, at their peak: the strands, their growth, the poses kept and the curve
/// arrays of every key, as measured on the procedural's own render.
std::uint64_t renderStrandBytes(const YMavoFur& fur, std::size_t count, const RenderCurves& curves = {});

/// The bytes `count` strands of `verticesPerStrand` vertices take in a fur node at its peak: grown, and
/// drawn in the viewport (the draw's vertex buffer of position, tangent and colour, and its index
/// lists), as measured on the node's own growth and draw.
std::uint64_t nodeStrandBytes(std::size_t verticesPerStrand, std::size_t count);

/// False, with `why` naming the strands, their vertices and both sizes, when `count` strands of
/// `verticesPerStrand` vertices need more in a fur node (nodeStrandBytes, and `scratch` bytes more: the
/// node's outputs of them and the change that makes them) than `bound` bytes (0 is unknown and holds
/// anything).
bool fitsNode(std::size_t verticesPerStrand, std::size_t count, std::uint64_t scratch, std::uint64_t bound,
              std::string& why);

/// The memory this process can still take (YMemoryHeadroom::processHeadroom): the least of what the
/// system has available now and what its address-space and data limits leave beside what it holds;
/// 0 when none can be read, 1 when a limit is already reached.
std::uint64_t processMemoryBound();

/// False, with `why` naming the density, the strand count and both sizes, when `count` strands at
/// `density` need more than `bound` bytes to render as `curves` (`renderStrandBytes`; a bound of 0
/// is unknown and holds anything).
bool fitsMemory(const YMavoFur& fur, float density, std::size_t count, std::uint64_t bound, std::string& why,
                const RenderCurves& curves = {});

}  // namespace YMavoFurGrowth

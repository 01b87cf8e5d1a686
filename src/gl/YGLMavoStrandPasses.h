#pragma once
// Compute passes over the strand vertex buffers (sections laid out as in YGLMavoStrandsLayout): packed
// tangents derived on the GPU from the positions already in a buffer, and the scatter of staged strands into
// their slots of the main buffer. Work groups have fixed sizes (512 and 32): drivers without variable group
// sizes run them unchanged. Both need a GL 4.3 context current.
#include <cstdint>
#include <memory>

namespace YGL4 {
class ShadersBase;
}

/// Writes the packed tangent of each of `vertices` vertices of `buffer` (strands of `verticesPerStrand`).
/// False when the program could not be built (reported on standard error).
bool yMavoGLUpdateVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand);

/// Copies staged strand k (positions, tangents, colour words) of `staging` (`stagedVertices` vertices) to the
/// slot of strand ids[k] in `main` (`mainVertices` vertices); ids at or beyond `strands` are skipped.
bool yMavoGLCopyStagedStrands(unsigned main, std::uint64_t mainVertices, unsigned staging,
                              std::uint64_t stagedVertices, unsigned ids, unsigned updates, unsigned strands,
                              unsigned verticesPerStrand);

/// The compute program of `source` held by `holder`, built on first use and shared by every groom; a failed
/// build stays failed (reported once) and gives null.
YGL4::ShadersBase* yMavoGLComputeProgram(std::unique_ptr<YGL4::ShadersBase>& holder, const char* source);

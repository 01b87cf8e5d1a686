#pragma once
// Compute passes over the strand vertex buffers (sections laid out as in YGLMavoStrandsLayout): packed
// tangents derived on the GPU from the positions already in a buffer, and the scatter of staged strands into
// their slots of the main buffer. Work groups have fixed sizes (512 and 32): drivers without variable group
// sizes run them unchanged. Both need a GL 4.3 context current.
#include <cstdint>

/// Writes the packed tangent of each of `vertices` vertices of `buffer` (strands of `verticesPerStrand`).
/// False when the program could not be built (reported on standard error).
bool yMavoGLUpdateVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand);

/// Copies staged strand k (positions, tangents, colour words) of `staging` (`stagedVertices` vertices) to the
/// slot of strand ids[k] in `main` (`mainVertices` vertices); ids at or beyond `strands` are skipped.
bool yMavoGLCopyStagedStrands(unsigned main, std::uint64_t mainVertices, unsigned staging,
                              std::uint64_t stagedVertices, unsigned ids, unsigned updates, unsigned strands,
                              unsigned verticesPerStrand);

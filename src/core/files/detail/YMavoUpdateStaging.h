#pragma once
// An update file's positions, read completely and checked before the fur changes.

#include <zlib.h>

#include <cstddef>

#include "detail/YMavoGroomStaging.h"

class YMavoFur;

namespace YMavoFilesInternal {

/// The positions of the strands an update file holds for the fur: the first min(records, fur
/// strands) strands, vertex after vertex.
struct StagedUpdate {
    std::size_t records = 0;
    PositionArray positions;
};

/// Reads an update body of format 7, 8 or 9; 0, or 1 with the format's message.
int parseUpdateBody(int version, YMavoGzInput& stream, const YMavoFur& fur, bool strict,
                    StagedUpdate& staged);
/// Replaces, keeps or blends the fur's positions with the staged ones by `weight` and puts every
/// updated strand's root back on the surface, in one edit batch.
void applyUpdate(int version, YMavoFur& fur, const StagedUpdate& staged, float weight);

}  // namespace YMavoFilesInternal

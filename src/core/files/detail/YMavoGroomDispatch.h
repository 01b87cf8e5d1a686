#pragma once
// The table from groom file versions to their format classes.

#include <zlib.h>

#include <vector>

#include "YMavoGzInput.h"

class YMavoFur;
class YMavoStrand;

namespace YMavoFilesInternal {

/// Runs the writer of format `version` into `status`; false for a version without one.
bool writeGroomBody(long version, gzFile& stream, YMavoFur& fur, int& status);
/// Runs the reader of format `version` into `status` (the ratio reaches format 24 only); false
/// for a version without one.
bool readGroomBody(long version, gzFile& stream, YMavoFur& fur, float vertexRatio, int& status);
/// The same from the input the file readers open.
bool readGroomBody(long version, YMavoGzInput& stream, YMavoFur& fur, float vertexRatio, int& status);
/// Reshapes the listed strands from their neighbours, as growth reshapes new strands.
void reshapeFromNeighbours(YMavoFur& fur, std::vector<YMavoStrand*>& strands);

}  // namespace YMavoFilesInternal

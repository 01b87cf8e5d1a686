#pragma once

#include <zlib.h>

#include "YMavoGzInput.h"

class YMavoFur;

/// The update file formats 07, 08 and 09: the strand positions of one time sample after a short
/// tagged header. 07 stores each vertex as a 12-byte buffer value, 08 as three floats, 09 as 08
/// with each strand's flags byte in front. YMavoUpdateFileFormat07 to 09 name them.
template <int Version>
class YMavoUpdateFileFormat {
    static_assert(Version >= 7 && Version <= 9, "update file formats 07 to 09");

public:
    /// Writes the body after the container's header: every strand, or for format 09 the leading
    /// `strandFraction` of them (all when it is within 0.01 of 1). 1 when the stream is null.
    static int write(gzFile& stream, YMavoFur& fur, float strandFraction = 1.0f);
    /// Reads the body into the fur's positions: replacing them (weight at least 0.99), keeping them
    /// (at most 0.01) or blending them by the weight, then putting every updated strand's root back
    /// on the surface. The whole body is read and checked first: a null stream, another vertex
    /// count, no strands, with `strict` another strand count, or a damaged or truncated body
    /// returns 1 with the fur as it was.
    static int read(gzFile& stream, YMavoFur& fur, bool strict, float weight);
    /// The same from the input the file readers open (the gzFile form wraps its stream in one).
    static int read(YMavoGzInput& stream, YMavoFur& fur, bool strict, float weight);
};

extern template class YMavoUpdateFileFormat<7>;
extern template class YMavoUpdateFileFormat<8>;
extern template class YMavoUpdateFileFormat<9>;

using YMavoUpdateFileFormat07 = YMavoUpdateFileFormat<7>;
using YMavoUpdateFileFormat08 = YMavoUpdateFileFormat<8>;
using YMavoUpdateFileFormat09 = YMavoUpdateFileFormat<9>;

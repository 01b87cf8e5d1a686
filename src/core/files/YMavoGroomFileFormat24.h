#pragma once

#include <zlib.h>

#include <cstddef>

#include "YMavoGzInput.h"

class YMavoFur;

/// The current groom file format: header, surface, growth settings, every attribute stored in
/// groom files (type, name, flags, dimension and data) and all strand vertices as one block.
class YMavoGroomFileFormat24 {
public:
    /// Writes the body after the container's header; 1 when the stream is null, else 0.
    static int write(gzFile& stream, YMavoFur& fur);
    /// Replaces the fur's surface, settings, attributes and strands by the body's, keeping
    /// `vertexRatio` of each strand's stored vertices (re-fitted as a smooth curve). The whole body
    /// is read and checked first: a null stream or a damaged or truncated body returns 1 with the
    /// fur as it was.
    static int read(gzFile& stream, YMavoFur& fur, float vertexRatio);
    /// The same from the input the file readers open (the gzFile form wraps its stream in one).
    static int read(YMavoGzInput& stream, YMavoFur& fur, float vertexRatio);
    /// The vertices per strand a read keeps of `stored` for a ratio: the rounded product, at
    /// least 2 and at most `stored`.
    static std::size_t keptVertexCount(std::size_t stored, float vertexRatio);
};

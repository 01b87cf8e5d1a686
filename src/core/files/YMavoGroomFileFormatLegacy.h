#pragma once

#include <zlib.h>

#include "YMavoGzInput.h"

class YMavoFur;

/// The groom file formats 03 to 23: a header of tagged values (surface, growth settings,
/// counts) followed by one untagged record per strand with its root and its vertices.
/// `Version` selects the layout; YMavoGroomFileFormat03 to YMavoGroomFileFormat23 name them.
template <int Version>
class YMavoGroomFileFormatLegacy {
    static_assert(Version >= 3 && Version <= 23, "formats 03 to 23 store strand records");

public:
    /// Writes the body of the format after the container's header; 1 when the stream is null.
    static int write(gzFile& stream, YMavoFur& fur);
    /// Replaces the fur's surface, settings and strands by the body's. The whole body is read and
    /// checked first: a null stream, a fur count other than 1, or a damaged or truncated body
    /// returns 1 with the fur as it was. Format 16 only: `stopAfterBox` ends the read after the
    /// strand bounding box with 1.
    static int read(gzFile& stream, YMavoFur& fur, bool stopAfterBox = false);
    /// The same from the input the file readers open (the gzFile form wraps its stream in one).
    static int read(YMavoGzInput& stream, YMavoFur& fur, bool stopAfterBox = false);
};

extern template class YMavoGroomFileFormatLegacy<3>;
extern template class YMavoGroomFileFormatLegacy<4>;
extern template class YMavoGroomFileFormatLegacy<5>;
extern template class YMavoGroomFileFormatLegacy<6>;
extern template class YMavoGroomFileFormatLegacy<7>;
extern template class YMavoGroomFileFormatLegacy<8>;
extern template class YMavoGroomFileFormatLegacy<9>;
extern template class YMavoGroomFileFormatLegacy<10>;
extern template class YMavoGroomFileFormatLegacy<11>;
extern template class YMavoGroomFileFormatLegacy<12>;
extern template class YMavoGroomFileFormatLegacy<13>;
extern template class YMavoGroomFileFormatLegacy<14>;
extern template class YMavoGroomFileFormatLegacy<15>;
extern template class YMavoGroomFileFormatLegacy<16>;
extern template class YMavoGroomFileFormatLegacy<17>;
extern template class YMavoGroomFileFormatLegacy<18>;
extern template class YMavoGroomFileFormatLegacy<19>;
extern template class YMavoGroomFileFormatLegacy<20>;
extern template class YMavoGroomFileFormatLegacy<21>;
extern template class YMavoGroomFileFormatLegacy<22>;
extern template class YMavoGroomFileFormatLegacy<23>;

using YMavoGroomFileFormat03 = YMavoGroomFileFormatLegacy<3>;
using YMavoGroomFileFormat04 = YMavoGroomFileFormatLegacy<4>;
using YMavoGroomFileFormat05 = YMavoGroomFileFormatLegacy<5>;
using YMavoGroomFileFormat06 = YMavoGroomFileFormatLegacy<6>;
using YMavoGroomFileFormat07 = YMavoGroomFileFormatLegacy<7>;
using YMavoGroomFileFormat08 = YMavoGroomFileFormatLegacy<8>;
using YMavoGroomFileFormat09 = YMavoGroomFileFormatLegacy<9>;
using YMavoGroomFileFormat10 = YMavoGroomFileFormatLegacy<10>;
using YMavoGroomFileFormat11 = YMavoGroomFileFormatLegacy<11>;
using YMavoGroomFileFormat12 = YMavoGroomFileFormatLegacy<12>;
using YMavoGroomFileFormat13 = YMavoGroomFileFormatLegacy<13>;
using YMavoGroomFileFormat14 = YMavoGroomFileFormatLegacy<14>;
using YMavoGroomFileFormat15 = YMavoGroomFileFormatLegacy<15>;
using YMavoGroomFileFormat16 = YMavoGroomFileFormatLegacy<16>;
using YMavoGroomFileFormat17 = YMavoGroomFileFormatLegacy<17>;
using YMavoGroomFileFormat18 = YMavoGroomFileFormatLegacy<18>;
using YMavoGroomFileFormat19 = YMavoGroomFileFormatLegacy<19>;
using YMavoGroomFileFormat20 = YMavoGroomFileFormatLegacy<20>;
using YMavoGroomFileFormat21 = YMavoGroomFileFormatLegacy<21>;
using YMavoGroomFileFormat22 = YMavoGroomFileFormatLegacy<22>;
using YMavoGroomFileFormat23 = YMavoGroomFileFormatLegacy<23>;

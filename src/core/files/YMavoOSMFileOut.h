#pragma once

#include <OpenEXR/ImfForward.h>
#include <orvo/Yhmat3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

/// How the writer stores its matrix: 1 stores the transpose, every other value the caller's order.
enum YMavoOSMMajor { kYMavoOSMRowMajor = 0, kYMavoOSMColumnMajor = 1 };

/// Writes one occupancy slab map (depth range, slab and occupancy records per pixel, with the
/// object identifiers and matrix it was made for) as a single-tile OpenEXR image. Failures throw
/// std::runtime_error with a text that begins "YMavoOSMFileOut : ".
class YMavoOSMFileOut {
public:
    /// The format version this writer stores in "osmVersion".
    static const int m_version;

    /// Builds the header and creates the file; `size` is (width, height), neither 0 and no larger
    /// than YMavoOSMFileIn accepts.
    YMavoOSMFileOut(const char* path, const std::vector<std::string>& objectIds,
                    const std::pair<unsigned, unsigned>& size, const Yhmat3<float>& matrix,
                    YMavoOSMMajor major);
    /// Closes the file, which finishes it.
    ~YMavoOSMFileOut();
    YMavoOSMFileOut(const YMavoOSMFileOut&) = delete;
    YMavoOSMFileOut& operator=(const YMavoOSMFileOut&) = delete;

    /// Writes every pixel from the caller's arrays (each interleaved or planar, as its flag says);
    /// depth holds 2 and slab and occupancy 4 values per pixel. Library errors pass through.
    void write(const float* depth, const float* slab, const unsigned* occupancy, bool depthInterleaved,
               bool slabInterleaved, bool occupancyInterleaved);
    /// (width, height) of the data window; (1, 1) when it is empty.
    std::pair<unsigned, unsigned> dimensions() const;

private:
    std::unique_ptr<Imf::TiledOutputFile> m_file;
};

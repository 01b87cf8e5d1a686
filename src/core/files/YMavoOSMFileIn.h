#pragma once

#include <OpenEXR/ImfForward.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// Reads an occupancy slab map written by YMavoOSMFileOut (or its version 0 predecessor). The
/// constructor checks the file and reads its header values; failures throw std::runtime_error
/// with a text that begins "YMavoOSMFileIn : ".
class YMavoOSMFileIn {
public:
    /// The largest map accepted: a header asking for more is refused before OpenEXR allocates
    /// anything for it, so a hostile file cannot ask for huge tile or offset buffers.
    static constexpr std::int64_t s_maxSide = 1 << 16;
    static constexpr std::int64_t s_maxPixels = std::int64_t(1) << 26;
    static constexpr std::int64_t s_maxTiles = std::int64_t(1) << 20;
    /// Bytes per pixel of the map's own ten channels: the largest tile buffer a map may need.
    static constexpr std::int64_t s_maxBytesPerPixel = 40;

    /// Opens and checks the file and reads its version, object identifiers and matrix.
    explicit YMavoOSMFileIn(const char* path);
    ~YMavoOSMFileIn();
    YMavoOSMFileIn(const YMavoOSMFileIn&) = delete;
    YMavoOSMFileIn& operator=(const YMavoOSMFileIn&) = delete;

    /// Reads every pixel into the caller's arrays, laid out as YMavoOSMFileOut::write takes them;
    /// file pixel (minX + x, minY + y) lands at array pixel (x, y). Library errors pass through.
    void read(float* depth, float* slab, unsigned* occupancy, bool depthInterleaved, bool slabInterleaved,
              bool occupancyInterleaved);
    /// (width, height) of the data window; (1, 1) when it is empty.
    std::pair<unsigned, unsigned> dimensions() const;

    /// "osmVersion", 0 when absent or not an integer.
    int version() const { return m_version; }
    /// "objectIds" of a version 1 file, or the one "subd" value of a version 0 file.
    const std::vector<std::string>& objectIds() const { return m_objectIds; }
    /// The 16 floats of "matrix" in file order.
    const float* matrix() const { return m_matrix; }

private:
    int m_version = 0;
    std::unique_ptr<Imf::TiledInputFile> m_file;
    std::vector<std::string> m_objectIds;
    float m_matrix[16];
};

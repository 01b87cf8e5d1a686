#pragma once

#include <cstdint>
#include <string>

namespace ymavo_osm {

/// Limits a map's header must respect before OpenEXR opens the file and sizes its buffers.
struct HeaderLimits {
    std::int64_t maxSide;
    std::int64_t maxPixels;
    std::int64_t maxTiles;
    std::int64_t maxTileBytes;
};

/// Reads the first header of an OpenEXR file with bounded reads and checks its data window, tile
/// description and channel list against `limits`. Returns an empty text when the file may be
/// handed to OpenEXR (including files this scan cannot judge, which OpenEXR itself then refuses),
/// otherwise the reason for refusing it.
std::string scanHeader(const std::string& path, const HeaderLimits& limits);

}  // namespace ymavo_osm

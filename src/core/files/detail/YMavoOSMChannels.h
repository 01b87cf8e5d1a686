#pragma once

#include <ImathBox.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfPixelType.h>

#include <utility>

namespace ymavo_osm {

/// One channel of the map: its name, its pixel type, which caller array holds it (0 depth, 1
/// slab, 2 occupancy) and its component within that array's pixel.
struct Channel {
    const char* name;
    Imf::PixelType type;
    int array;
    int component;
};

/// The ten channels in the order the writer declares and the reader checks them.
extern const Channel kChannels[10];
/// The three layers the reader requires, in the order it tests them.
extern const char* const kLayers[3];

/// The frame buffer moving the data window's pixels straight to or from the caller's three arrays
/// (depth, slab, occupancy; each interleaved or planar as its flag says).
Imf::FrameBuffer frameBuffer(const Imath::Box2i& dataWindow, char* const arrays[3],
                             const bool interleaved[3]);

/// (width, height) of a data window; (1, 1) when it is empty.
std::pair<unsigned, unsigned> dimensions(const Imath::Box2i& dataWindow);

}  // namespace ymavo_osm

#include "YMavoOSMChannels.h"

#include <cstddef>
#include <cstdint>

namespace ymavo_osm {

const Channel kChannels[10] = {
    {"depth.near", Imf::FLOAT, 0, 0}, {"depth.far", Imf::FLOAT, 0, 1},  {"slab.r", Imf::FLOAT, 1, 0},
    {"slab.g", Imf::FLOAT, 1, 1},     {"slab.b", Imf::FLOAT, 1, 2},     {"slab.a", Imf::FLOAT, 1, 3},
    {"occupancy.r", Imf::UINT, 2, 0}, {"occupancy.g", Imf::UINT, 2, 1}, {"occupancy.b", Imf::UINT, 2, 2},
    {"occupancy.a", Imf::UINT, 2, 3},
};

const char* const kLayers[3] = {"depth", "slab", "occupancy"};

std::pair<unsigned, unsigned> dimensions(const Imath::Box2i& w) {
    if (w.max.x < w.min.x || w.max.y < w.min.y) return {1u, 1u};
    return {unsigned(std::int64_t(w.max.x) - w.min.x + 1), unsigned(std::int64_t(w.max.y) - w.min.y + 1)};
}

Imf::FrameBuffer frameBuffer(const Imath::Box2i& dataWindow, char* const arrays[3],
                             const bool interleaved[3]) {
    static const int components[3] = {2, 4, 4};
    const std::pair<unsigned, unsigned> size = dimensions(dataWindow);
    const std::size_t nx = size.first, ny = size.second;
    Imf::FrameBuffer buffer;
    for (const Channel& c : kChannels) {
        // Every channel holds 4-byte values, so one element is 4 bytes in either layout.
        const std::size_t xStride = interleaved[c.array] ? 4u * components[c.array] : 4u;
        const std::size_t offset = interleaved[c.array] ? 4u * c.component : 4u * c.component * nx * ny;
        // Slice::Make shifts the base by the window's origin so that pixel (minX, minY) lands on
        // the array's first element without forming an out-of-range pointer here.
        buffer.insert(c.name,
                      Imf::Slice::Make(c.type, arrays[c.array] + offset, dataWindow, xStride, xStride * nx));
    }
    return buffer;
}

}  // namespace ymavo_osm

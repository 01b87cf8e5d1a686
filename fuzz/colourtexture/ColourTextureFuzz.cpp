// Outside input as ymMavoColours meets it: a texture file name, the start-from-tip distance and its
// mode, and the texture's bytes. The name is told apart or refused, the file read or refused within
// the pixel limit, and texels and ramps taken at the input's coordinates; nothing may crash or read
// outside the pixels.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "YmMavoColoursCmd_core.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    using namespace YmMavoColoursCore;
    fuzzbytes::Bytes in(data, size);
    // A head of fixed size: a name (its length, then 64 bytes), the distance, the mode's text (its length,
    // then 16 bytes), a vertex count, a strand length, tiles per row and one texture coordinate; the
    // texture's bytes follow.
    const auto text = [&](std::size_t room) {
        const std::size_t used = in.byte() % (room + 1);
        std::string t;
        for (std::size_t k = 0; k < room; ++k) {
            const char c = char(in.byte());
            if (k < used) t.push_back(c);
        }
        return t;
    };
    const std::string name = text(64);
    const double distance = in.raw<double>();
    const std::string modeText = text(16);
    const std::size_t n = in.byte();
    const float length = in.raw<float>();
    const int tilesPerRow = in.raw<std::int32_t>();
    const float u = in.raw<float>(), v = in.raw<float>();
    const std::size_t head = std::min(size, std::size_t(1 + 64 + 8 + 1 + 16 + 1 + 4 + 4 + 4 + 4));

    std::string tile;
    Yvec2<float> origin(0.0f, 0.0f);
    if (textureTileText(name, tile)) tileOrigin(tile, tilesPerRow, origin);
    isTextureFileName(name);
    DistanceMode mode;
    distanceModeFromText(modeText, mode);

    const std::string path = "/tmp/colourtexture-fuzz." + std::to_string(getpid()) + ".exr";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + head, 1, size - head, f);
        std::fclose(f);
    }
    Texture texture;
    std::string error;
    // The fuzzer's memory limit, not the command's, bounds what this harness may ask for.
    const bool read = readTexture(path, texture, error, std::size_t(1) << 16);
    const YMavoColour3<float> texel = read ? texture.texel(u, v, origin.x, origin.y)
               : YMavoColour3<float>(float(distance), length, u);
    std::remove(path.c_str());
    const Ramp ramp = rampFor(mode, distance, n, length, YMavoColour3<float>(0.8f, 0.5f, 0.2f), texel);
    std::vector<unsigned char> colours(4 * n);
    colourVertices(ramp, texel, n, colours.data());
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)

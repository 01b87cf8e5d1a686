#include "YmMavoColoursCmd_core.h"

#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "YMavoFur.h"
#include "YMavoHelpers.h"
#include "YMavoStrand.h"

namespace YmMavoColoursCore {

namespace {

// The non-empty pieces of `text` between separators, as the host's string split gives them.
std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) out.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool distanceModeFromText(const std::string& text, DistanceMode& mode) {
    mode = DistanceMode::kFraction;
    if (text == "fraction") return true;
    if (text == "units") {
        mode = DistanceMode::kUnits;
        return true;
    }
    return false;
}

const Imf::Rgba* Texture::texelAddress(float u, float v, float uMin, float vMin) const {
    if (pixels.empty() || width == 0 || height == 0) return nullptr;
    const float fx = (u - uMin) * float(width - 1);
    const float fy = (1.0f - (v - vMin)) * float(height - 1);
    // Truncated toward zero; a coordinate a rounding step outside the tile (or NaN) stays on its edge.
    const auto index = [](float f, std::size_t size) -> std::size_t {
        if (!(f > 0.0f)) return 0;
        if (f >= float(size - 1)) return size - 1;
        return std::min(static_cast<std::size_t>(f), size - 1);
    };
    return &pixels[index(fy, height) * width + index(fx, width)];
}

YMavoColour3<float> Texture::texel(float u, float v, float uMin, float vMin) const {
    const Imf::Rgba* p = texelAddress(u, v, uMin, vMin);
    if (!p) return {0.0f, 0.0f, 0.0f};
    return {float(p->r), float(p->g), float(p->b)};
}

bool readTexture(const std::string& path, Texture& texture, std::string& error, std::size_t maxPixels) {
    texture = Texture();
    try {
        Imf::RgbaInputFile file(path.c_str(), Imf::globalThreadCount());
        const Imath::Box2i window = file.dataWindow();
        const std::int64_t w = std::int64_t(window.max.x) - window.min.x + 1;
        const std::int64_t h = std::int64_t(window.max.y) - window.min.y + 1;
        if (w < 1 || h < 1) {
            error = "empty data window";
            return false;
        }
        if (std::uint64_t(w) > maxPixels || std::uint64_t(h) > maxPixels / std::uint64_t(w)) {
            error = "data window of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
            return false;
        }
        std::vector<Imf::Rgba, YLargePageAllocator<Imf::Rgba>> pixels(std::size_t(w) * std::size_t(h));
        // The frame buffer's origin is the window's corner, so that the data lands at row 0, column 0;
        // the offset is taken in integers, as pointer arithmetic outside the array is not allowed.
        const std::intptr_t base = reinterpret_cast<std::intptr_t>(pixels.data()) -
                                   (std::intptr_t(window.min.x) + std::intptr_t(window.min.y) * std::intptr_t(w)) *
                                       std::intptr_t(sizeof(Imf::Rgba));
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, std::size_t(w));
        file.readPixels(window.min.y, window.max.y);
        texture.width = std::size_t(w);
        texture.height = std::size_t(h);
        texture.pixels.swap(pixels);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown failure";
    }
    texture = Texture();
    return false;
}

bool textureTileText(const std::string& path, std::string& tileText) {
    tileText.clear();
    const std::vector<std::string> parts = pieces(fileNameOf(path), '.');
    if (parts.size() != 2) return false;
    const std::vector<std::string> name = pieces(parts[0], '_');
    if (name.size() > 1) tileText = name.back();
    return true;
}

bool isTextureFileName(const std::string& name) {
    const std::vector<std::string> parts = pieces(name, '.');
    return parts.size() == 2 && parts[1] == "exr";
}

bool listTextures(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir))
        if (isTextureFileName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    return true;
}

bool tileOrigin(const std::string& tileText, int tilesPerRow, Yvec2<float>& uv) {
    // The leading number of the text, 0 without one, as the host reads a string as an integer; one
    // beyond an int is no tile rather than a wrapped one.
    const long value = std::strtol(tileText.c_str(), nullptr, 10);
    if (tileText.empty() || value == -1) {
        uv.set(0.0f, 0.0f);
        return true;
    }
    if (value < INT_MIN || value > INT_MAX) return false;
    return YMavoHelpers::getUVFromOrvoTileNumber(static_cast<int>(value), tilesPerRow, uv);
}

Ramp rampFor(DistanceMode mode, double distance, std::size_t numVertices, float length,
             const YMavoColour3<float>& root, const YMavoColour3<float>& texel) {
    Ramp ramp;
    ramp.start = root;
    const double last = numVertices > 0 ? double(numVertices - 1) : 0.0;
    if (mode == DistanceMode::kUnits) {
        // At most one unit down from the tip, counted in segments of the strand's mean segment length.
        const float d = std::min(std::max(float(distance), 0.0f), 1.0f);
        // A strand without length has no segment to count in: only its tip takes the texel.
        if (!(length > 0.0f) || !std::isfinite(length)) {
            ramp.rootRun = last;
            return ramp;
        }
        const double run = std::trunc(double(d) / (double(length) / last));
        ramp.rootRun = std::isnan(run) ? last : run;
        return ramp;
    }
    if (distance >= 2.0) {
        ramp.start = texel;
        return ramp;
    }
    if (distance > 1.0) {
        const float q = float(distance - 1.0);
        for (int c = 0; c < 3; ++c) ramp.start[c] = texel[c] * q + root[c] * (1.0f - q);
        return ramp;
    }
    const double f = distance > 0.0 ? 1.0 - distance : 1.0;
    ramp.rootRun = std::round(last * f);
    return ramp;
}

unsigned char channelByte(float c) {
    if (c >= 1.0f) return 255;
    if (!(c > 0.0f)) return 0;
    return static_cast<unsigned char>(std::trunc(255.0f * c + 0.5f));
}

void colourVertices(const Ramp& ramp, const YMavoColour3<float>& texel, std::size_t numVertices,
                    unsigned char* colours) {
    if (numVertices == 0) return;
    const double last = double(numVertices - 1);
    for (std::size_t i = 0; i < numVertices; ++i) {
        YMavoColour3<float> c = ramp.start;
        if (!(double(i) < ramp.rootRun)) {
            // The tip of a ramp that starts there takes the texel: the ramp's own factor is 0 / 0.
            const float span = float(last - ramp.rootRun);
            const float z = span > 0.0f ? float(double(i) - ramp.rootRun) / span : 1.0f;
            for (int k = 0; k < 3; ++k) c[k] = texel[k] * z + ramp.start[k] * (1.0f - z);
        }
        unsigned char* out = colours + 4 * i;
        out[0] = channelByte(c.r);
        out[1] = channelByte(c.g);
        out[2] = channelByte(c.b);
    }
}

std::size_t colourFur(YMavoFur& fur, const Texture& texture, const Yvec2<float>& origin, DistanceMode mode,
                      double distance) {
    static_assert(sizeof(YMavoVertexBuffer::ColourAndDist) == 4, "colours are four bytes a vertex");
    const std::size_t n = fur.numVerticesPerStrand();
    const YMavoColour3<float> root = fur.displayRootColour();
    std::size_t coloured = 0;
    fur.startUpdatingStrands();
    // Each strand writes only its own colours. The texels strands land on are scattered over a texture
    // of hundreds of megabytes, so every lookup waits on memory: the threads wait side by side, and
    // each asks for the texel a few strands ahead before it needs it.
    YMavoStrand* const* strands = fur.strands().data();
    const long count = long(fur.strands().size());
    constexpr long Ahead = 8;  // strands
    const auto inTile = [&origin](const Yvec2<float>& uv) {
        return uv.x >= origin.x && uv.x <= origin.x + 1.0f && uv.y >= origin.y && uv.y <= origin.y + 1.0f;
    };
#pragma omp parallel for schedule(static) reduction(+ : coloured) if (count >= 4096)
    for (long i = 0; i < count; ++i) {
        // The strand two steps ahead is asked for first, so that its texture coordinate is at hand
        // when its texel is asked for.
        if (i + 2 * Ahead < count) __builtin_prefetch(strands[i + 2 * Ahead]);
        if (i + Ahead < count) {
            const Yvec2<float>& ahead = strands[i + Ahead]->rootSubdTextureUV();
            if (inTile(ahead)) __builtin_prefetch(texture.texelAddress(ahead.x, ahead.y, origin.x, origin.y));
        }
        YMavoStrand* strand = strands[i];
        const Yvec2<float>& uv = strand->rootSubdTextureUV();
        if (!inTile(uv)) continue;
        const YMavoColour3<float> texel = texture.texel(uv.x, uv.y, origin.x, origin.y);
        const float length = mode == DistanceMode::kUnits ? strand->length() : 0.0f;
        const Ramp ramp = rampFor(mode, distance, n, length, root, texel);
        colourVertices(ramp, texel, n, &strand->colours()->r);
        ++coloured;
    }
    fur.stopUpdatingStrands(0x4);
    fur.strandColourIsDirty() = false;
    return coloured;
}

}  // namespace YmMavoColoursCore

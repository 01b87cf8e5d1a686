#pragma once
// The Maya-free half of ymMavoColours: reading an OpenEXR texture tile, telling the tile from its
// file name, finding the textures of a folder and laying a root-to-texel colour ramp over each
// strand of a groom. Tests, benchmarks and fuzz targets run it headless; the command adapts its
// flags and fur nodes to it.
#include <OpenEXR/ImfRgba.h>
#include <orvo/Yvec2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "YLargePageAllocator.h"
#include "YMavoColour3.h"

class YMavoFur;

namespace YmMavoColoursCore {

/// How the start-from-tip distance is read: a share of the strand (1) or a length (2).
enum class DistanceMode { kFraction = 1, kUnits = 2 };

/// Reads the mode's text; false for any text but "fraction" and "units" (the mode is then fraction).
bool distanceModeFromText(const std::string& text, DistanceMode& mode);

/// The largest texture read, in pixels (16k x 16k): a data window beyond it is refused before
/// anything is allocated.
constexpr std::size_t kMaxTexturePixels = std::size_t(1) << 28;

/// The pixels of one texture's data window, rows from the window's top.
struct Texture {
    std::size_t width = 0;
    std::size_t height = 0;
    /// Row by row from the top; large textures sit on huge pages, as each strand looks one texel up.
    std::vector<Imf::Rgba, YLargePageAllocator<Imf::Rgba>> pixels;

    /// The red, green and blue of the texel that a texture coordinate in the tile starting at
    /// (uMin, vMin) falls on: (u - uMin) across the width, the tile's top row at vMin + 1.
    /// Coordinates outside the tile land on its nearest edge.
    YMavoColour3<float> texel(float u, float v, float uMin, float vMin) const;
    /// The pixel texel() reads; null for an empty texture.
    const Imf::Rgba* texelAddress(float u, float v, float uMin, float vMin) const;
};

/// Reads every pixel of the file's data window into `texture`, with the library's global thread
/// count. False, with the reason in `error`, when the file cannot be opened or read or its data
/// window is empty or holds more than `maxPixels` pixels.
bool readTexture(const std::string& path, Texture& texture, std::string& error,
                 std::size_t maxPixels = kMaxTexturePixels);

/// The tile text of a texture path "FOLDER/NAME_TILENUM.exr": the file name (never the folders) must
/// split at "." into exactly two non-empty pieces; the tile text is what follows the last "_" of the
/// first piece, empty when it has no "_" between pieces. False when the name is not of that form.
bool textureTileText(const std::string& path, std::string& tileText);

/// Whether a folder entry is a texture: its name splits at "." into exactly two pieces, the second
/// exactly "exr".
bool isTextureFileName(const std::string& name);

/// The entries of `folder` that are textures, in the order the file system lists them; false when
/// the folder cannot be opened.
bool listTextures(const std::string& folder, std::vector<std::string>& names);

/// The tile a texture covers, from its tile text and the groom's tiles per row: the first tile for an
/// empty text or -1, else the tile's offset; false (uv untouched) when the tile function refuses it.
bool tileOrigin(const std::string& tileText, int tilesPerRow, Yvec2<float>& uv);

/// One strand's ramp: vertices below `rootRun` take `start`; from there the colour runs from `start`
/// to the texel, the tip taking the texel. A run past the tip colours every vertex `start`.
struct Ramp {
    double rootRun = 0.0;
    YMavoColour3<float> start{0.0f, 0.0f, 0.0f};
};

/// The ramp of a strand of `numVertices` vertices and polyline length `length` (used in units mode
/// only), from the distance and its mode, the groom's display root colour and the texel.
Ramp rampFor(DistanceMode mode, double distance, std::size_t numVertices, float length,
             const YMavoColour3<float>& root, const YMavoColour3<float>& texel);

/// A colour channel as a byte: 255 from 1 up, 0 from 0 down (and for NaN), else rounded.
unsigned char channelByte(float c);

/// Writes the ramp's colour of each vertex into the red, green and blue of `colours` (stride 4 bytes,
/// the fourth left alone), root first.
void colourVertices(const Ramp& ramp, const YMavoColour3<float>& texel, std::size_t numVertices,
                    unsigned char* colours);

/// Colours every strand of `fur` whose root texture coordinate lies in the tile starting at `origin`
/// (both ends included) from its texel, in one strand-edit batch that reports changed colours, and
/// clears the groom's stale-colour flag so that the display gradient is not laid over them. Returns
/// the number of strands coloured.
std::size_t colourFur(YMavoFur& fur, const Texture& texture, const Yvec2<float>& origin, DistanceMode mode,
                      double distance);

}  // namespace YmMavoColoursCore

// Writes the fuzz seeds: maps of a few sizes from the writer, and a version 0 map.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMatrixAttribute.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfTiledOutputFile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "YMavoOSMFileOut.h"

// Fills the given folder with .exr files by two routes. Three go through YMavoOSMFileOut with
// generated pixel data, named by their size; the last is laid out by hand on OpenEXR as a bare
// header.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: osmreader_seeds <folder>\n");
        return 1;
    }
    const std::string dir = argv[1];
    const unsigned sizes[][2] = {{1, 1}, {4, 3}, {16, 16}};
    for (const auto& s : sizes) {
        const std::size_t n = std::size_t(s[0]) * s[1];
        std::vector<float> depth(2 * n), slab(4 * n);
        std::vector<unsigned> occupancy(4 * n);
        // The index runs over the four-channel arrays, and depth holds only two values per pixel,
        // hence the guard on it. For the 4x3 map n is 12: slab and occupancy get 48 values, depth
        // stops after 24.
        for (std::size_t i = 0; i < 4 * n; ++i) {
            slab[i] = float(i) * 0.5f;
            // The cast keeps the low 32 bits of the product, so i = 2 gives 1013904226.
            occupancy[i] = unsigned(i * 2654435761u);
            if (i < 2 * n) depth[i] = float(i);
        }
        const std::string path = dir + "/accept.map-" + std::to_string(s[0]) + "x" + std::to_string(s[1]) + ".exr";
        YMavoOSMFileOut out(path.c_str(), {"furShape1", "body"}, {s[0], s[1]}, Yhmat3<float>(),
                            kYMavoOSMRowMajor);
        out.write(depth.data(), slab.data(), occupancy.data(), true, false, true);
    }
    // Version 0: no "osmVersion", the object named in "subd"; the tiles stay unwritten.
    Imf::Header h(2, 2);
    for (const char* c : {"depth.near", "depth.far", "slab.r", "slab.g", "slab.b", "slab.a"})
        h.channels().insert(c, Imf::Channel(Imf::FLOAT));
    for (const char* c : {"occupancy.r", "occupancy.g", "occupancy.b", "occupancy.a"})
        h.channels().insert(c, Imf::Channel(Imf::UINT));
    // TiledOutputFile throws on a header without a tile description. One 2x2 tile covers this
    // whole image.
    h.setTileDescription(Imf::TileDescription(2, 2));
    h.insert("subd", Imf::StringAttribute("subdShape"));
    h.insert("matrix", Imf::M44fAttribute(Imath::M44f()));
    Imf::TiledOutputFile((dir + "/version0.exr").c_str(), h);
    return 0;
}

// Occupancy slab maps: round trips in every layout, the header exrheader sees, the reader's
// refusals with their texts, and damaged or hostile files.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFloatAttribute.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIntAttribute.h>
#include <OpenEXR/ImfMatrixAttribute.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfStringVectorAttribute.h>
#include <OpenEXR/ImfTiledInputFile.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "YMavoOSMFileIn.h"
#include "YMavoOSMFileOut.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"
#include "mavotest/RequiredTools.h"

#include <mavotest/AllocationLimit.h>

namespace {

struct Map {
    unsigned nx = 0, ny = 0;
    std::vector<float> depth, slab;
    std::vector<unsigned> occupancy;
};

Map randomMap(unsigned nx, unsigned ny, unsigned seed) {
    Map m;
    m.nx = nx;
    m.ny = ny;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> f(-1000.0f, 1000.0f);
    m.depth.resize(2u * nx * ny);
    m.slab.resize(4u * nx * ny);
    m.occupancy.resize(4u * nx * ny);
    for (float& v : m.depth) v = f(rng);
    for (float& v : m.slab) v = f(rng);
    for (unsigned& v : m.occupancy) v = unsigned(rng());
    return m;
}

// Element k of pixel p in an array of `n` components, in either layout.
std::size_t at(bool interleaved, int n, std::size_t pixels, std::size_t p, int k) {
    return interleaved ? n * p + k : k * pixels + p;
}

Yhmat3<float> sampleMatrix() {
    Yhmat3<float> m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(i) * 1.5f - 3.0f;
    return m;
}

void writeMap(const std::string& path, const Map& m, const std::vector<std::string>& ids, YMavoOSMMajor major,
              const bool layout[3]) {
    YMavoOSMFileOut out(path.c_str(), ids, {m.nx, m.ny}, sampleMatrix(), major);
    EXPECT_EQ(out.dimensions(), std::make_pair(m.nx, m.ny));
    out.write(m.depth.data(), m.slab.data(), m.occupancy.data(), layout[0], layout[1], layout[2]);
}

std::string runTool(const std::vector<std::string>& argv) {
    std::vector<std::string> limited = {"/usr/bin/timeout", "60"};
    limited.insert(limited.end(), argv.begin(), argv.end());
    const mavotest::ProcessResult r = mavotest::runProcess(limited);
    EXPECT_EQ(r.exitCode, 0) << argv[0];
    return r.out;
}

std::string errorOf(const std::string& path) {
    try {
        YMavoOSMFileIn in(path.c_str());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The header without attribute `name`, rebuilt rather than erased: Header::erase of this OpenEXR
// version drops the attribute without freeing it.
void drop(Imf::Header& h, const char* name) {
    Imf::Header rebuilt(h.displayWindow(), h.dataWindow());
    for (auto i = h.begin(); i != h.end(); ++i)
        if (std::strcmp(i.name(), name) != 0) rebuilt.insert(i.name(), i.attribute());
    h = rebuilt;
}

// A tiled OpenEXR file built straight with the library, for files the writer never makes.
void writeRawTiled(const std::string& path, const std::function<void(Imf::Header&)>& edit,
                   Imf::LevelMode levels = Imf::ONE_LEVEL, int width = 4, int height = 4) {
    Imf::Header h(width, height);
    h.compression() = Imf::ZIP_COMPRESSION;
    const char* floats[] = {"depth.near", "depth.far", "slab.r", "slab.g", "slab.b", "slab.a"};
    const char* words[] = {"occupancy.r", "occupancy.g", "occupancy.b", "occupancy.a"};
    for (const char* c : floats) h.channels().insert(c, Imf::Channel(Imf::FLOAT));
    for (const char* c : words) h.channels().insert(c, Imf::Channel(Imf::UINT));
    h.setTileDescription(Imf::TileDescription(2, 2, levels));
    h.insert("osmVersion", Imf::IntAttribute(1));
    h.insert("objectIds", Imf::StringVectorAttribute({"a"}));
    h.insert("matrix", Imf::M44fAttribute(Imath::M44f()));
    edit(h);
    // Only the header matters to these tests; the tiles are written as zeros.
    std::vector<char> zeros(std::size_t(width) * height * 4);
    Imf::TiledOutputFile out(path.c_str(), h);
    Imf::FrameBuffer fb;
    for (auto c = h.channels().begin(); c != h.channels().end(); ++c)
        fb.insert(c.name(),
                  Imf::Slice(c.channel().type, zeros.data(), 4, 4u * width, 1, 1, 0.0, false, false));
    out.setFrameBuffer(fb);
    for (int ly = 0; ly < out.numYLevels(); ++ly)
        for (int lx = 0; lx < out.numXLevels(); ++lx) {
            if (levels == Imf::MIPMAP_LEVELS && lx != ly) continue;
            out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
        }
}

}  // namespace

// Every combination of layouts and both matrix orders give the same bits back.
TEST(YMavoOSMFile, RoundTripsEveryLayoutBitForBit) {
    mavotest::TempDir dir;
    for (int combo = 0; combo < 16; ++combo) {
        const bool layout[3] = {(combo & 1) != 0, (combo & 2) != 0, (combo & 4) != 0};
        const YMavoOSMMajor major = (combo & 8) ? kYMavoOSMColumnMajor : kYMavoOSMRowMajor;
        SCOPED_TRACE(combo);
        const Map m = randomMap(7, 5, unsigned(combo));
        const std::string path = dir.file("map" + std::to_string(combo) + ".exr");
        writeMap(path, m, {"furShape1", "body"}, major, layout);

        YMavoOSMFileIn in(path.c_str());
        ASSERT_EQ(in.dimensions(), std::make_pair(7u, 5u));
        EXPECT_EQ(in.version(), 1);
        EXPECT_EQ(in.objectIds(), (std::vector<std::string>{"furShape1", "body"}));
        const Yhmat3<float> src = sampleMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(in.matrix()[4 * r + c],
                          major == kYMavoOSMColumnMajor ? src.m[4 * c + r] : src.m[4 * r + c]);
        Map back = randomMap(7, 5, 999);
        in.read(back.depth.data(), back.slab.data(), back.occupancy.data(), layout[0], layout[1], layout[2]);
        EXPECT_EQ(std::memcmp(back.depth.data(), m.depth.data(), m.depth.size() * 4), 0);
        EXPECT_EQ(std::memcmp(back.slab.data(), m.slab.data(), m.slab.size() * 4), 0);
        EXPECT_EQ(back.occupancy, m.occupancy);
    }
}

// Reading in the other layout regroups the values: near plane then far plane, component planes.
TEST(YMavoOSMFile, ReadingInTheOtherLayoutRegroupsValues) {
    mavotest::TempDir dir;
    const Map m = randomMap(6, 4, 11);
    const bool interleaved[3] = {true, true, false};
    writeMap(dir.file("m.exr"), m, {}, kYMavoOSMRowMajor, interleaved);
    YMavoOSMFileIn in(dir.file("m.exr").c_str());
    EXPECT_TRUE(in.objectIds().empty());
    Map back = randomMap(6, 4, 12);
    in.read(back.depth.data(), back.slab.data(), back.occupancy.data(), false, false, true);
    const std::size_t pixels = 24;
    for (std::size_t p = 0; p < pixels; ++p) {
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(back.depth[at(false, 2, pixels, p, k)], m.depth[at(true, 2, pixels, p, k)]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(back.slab[at(false, 4, pixels, p, k)], m.slab[at(true, 4, pixels, p, k)]);
            EXPECT_EQ(back.occupancy[at(true, 4, pixels, p, k)], m.occupancy[at(false, 4, pixels, p, k)]);
        }
    }
    // Near values all come first.
    EXPECT_EQ(back.depth[1], m.depth[2]);
}

// exrheader, OpenEXR's own tool, sees the channels, attributes, tiling and version written.
TEST(YMavoOSMFile, ExrheaderSeesTheHeaderWritten) {
    const std::string exrheader = mavotest::findOnPath("exrheader");
    MAVO_REQUIRE_TOOL(!exrheader.empty(), "exrheader on PATH (Debian openexr)");
    mavotest::TempDir dir;
    const Map m = randomMap(9, 9, 3);
    const bool layout[3] = {true, true, true};
    writeMap(dir.file("m.exr"), m, {"furShape1"}, kYMavoOSMRowMajor, layout);
    const std::string out = runTool({exrheader, dir.file("m.exr")});
    const char* expected[] = {
        "file format version: 2, flags 0x200",  // single-part tiled
        "depth.far, 32-bit floating-point, sampling 1 1",
        "depth.near, 32-bit floating-point, sampling 1 1",
        "occupancy.a, 32-bit unsigned integer, sampling 1 1",
        "occupancy.r, 32-bit unsigned integer, sampling 1 1",
        "slab.a, 32-bit floating-point, sampling 1 1",
        "slab.r, 32-bit floating-point, sampling 1 1",
        "compression (type compression): zip",
        "dataWindow (type box2i): (0 0) - (8 8)",
        "displayWindow (type box2i): (0 0) - (8 8)",
        "lineOrder (type lineOrder): increasing y",
        "objectIds (type stringvector):",
        "\"furShape1\"",
        "osmVersion (type int): 1",
        "matrix (type m44f):",
        "pixelAspectRatio (type float): 1",
        "screenWindowCenter (type v2f): (0 0)",
        "screenWindowWidth (type float): 1",
        "tiles (type tiledesc):",
        "single level",
        "tile size 9 by 9 pixels",
    };
    for (const char* e : expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    // exactly ten channels: no line of an eleventh
    std::size_t sampling = 0;
    for (std::size_t p = out.find("sampling 1 1"); p != std::string::npos;
         p = out.find("sampling 1 1", p + 1))
        ++sampling;
    EXPECT_EQ(sampling, 10u);
}

// Version 0 maps name their one object in "subd"; "osmVersion" absent, 0 or less, or not an
// integer all count as version 0.
TEST(YMavoOSMFile, VersionZeroTakesSubd) {
    mavotest::TempDir dir;
    struct Case {
        const char* label;
        std::function<void(Imf::Header&)> edit;
        int version;  // as the reader reports it
    };
    const Case cases[] = {
        {"absent", [](Imf::Header& h) { drop(h, "osmVersion"); }, 0},
        {"zero", [](Imf::Header& h) { h.insert("osmVersion", Imf::IntAttribute(0)); }, 0},
        {"negative", [](Imf::Header& h) { h.insert("osmVersion", Imf::IntAttribute(-4)); }, -4},
        {"float",
         [](Imf::Header& h) {
             drop(h, "osmVersion");
             h.insert("osmVersion", Imf::FloatAttribute(1.0f));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string with = dir.file(std::string(c.label) + "-subd.exr");
        writeRawTiled(with, [&](Imf::Header& h) {
            c.edit(h);
            h.insert("subd", Imf::StringAttribute("subdShape"));
        });
        YMavoOSMFileIn in(with.c_str());
        EXPECT_EQ(in.version(), c.version);
        EXPECT_EQ(in.objectIds(), std::vector<std::string>{"subdShape"});

        const std::string without = dir.file(std::string(c.label) + ".exr");
        writeRawTiled(without, c.edit);  // holds "objectIds", which version 0 does not read
        EXPECT_EQ(errorOf(without),
                  "YMavoOSMFileIn : missing string attribute \"subd\" in file \"" + without + "\"");
    }
}

// Every refusal of the reader, with its exact text.
TEST(YMavoOSMFile, RefusalsGiveTheirTexts) {
    mavotest::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(Imf::Header&)> edit;
        Imf::LevelMode levels;
        std::string expected;  // after the prefix; the file's quoted name follows
    };
    auto replaceType = [](const char* channel, Imf::PixelType t) {
        return [=](Imf::Header& h) {
            h.channels().insert(channel, Imf::Channel(t));  // insert replaces
        };
    };
    const Case cases[] = {
        {"mipmap", [](Imf::Header&) {}, Imf::MIPMAP_LEVELS, "invalid level mode in file "},
        {"ripmap", [](Imf::Header&) {}, Imf::RIPMAP_LEVELS, "invalid level mode in file "},
        {"noslab",
         [](Imf::Header& h) {
             Imf::ChannelList keep;
             for (auto c = h.channels().begin(); c != h.channels().end(); ++c)
                 if (std::string(c.name()).rfind("slab.", 0) != 0) keep.insert(c.name(), c.channel());
             h.channels() = keep;
         },
         Imf::ONE_LEVEL, "missing layer \"slab\" in file "},
        {"nofar",
         [](Imf::Header& h) {
             Imf::ChannelList keep;
             for (auto c = h.channels().begin(); c != h.channels().end(); ++c)
                 if (std::string(c.name()) != "depth.far") keep.insert(c.name(), c.channel());
             h.channels() = keep;
         },
         Imf::ONE_LEVEL, "missing channel \"depth.far\" in file "},
        {"halffar", replaceType("depth.far", Imf::HALF), Imf::ONE_LEVEL,
         "channel \"depth.far\" has incorrect pixel type HALF expected FLOAT, in file "},
        {"floatocc", replaceType("occupancy.r", Imf::FLOAT), Imf::ONE_LEVEL,
         "channel \"occupancy.r\" has incorrect pixel type FLOAT expected UINT, in file "},
        {"noids", [](Imf::Header& h) { drop(h, "objectIds"); }, Imf::ONE_LEVEL,
         "missing string vector attribute \"objectIds\" in file "},
        {"idsasstring",
         [](Imf::Header& h) {
             drop(h, "objectIds");
             h.insert("objectIds", Imf::StringAttribute("x"));
         },
         Imf::ONE_LEVEL, "missing string vector attribute \"objectIds\" in file "},
        {"nomatrix", [](Imf::Header& h) { drop(h, "matrix"); }, Imf::ONE_LEVEL,
         "missing float 4x4 matrix attribute \"matrix\" in file "},
        {"doublematrix",
         [](Imf::Header& h) {
             drop(h, "matrix");
             h.insert("matrix", Imf::M44dAttribute(Imath::M44d()));
         },
         Imf::ONE_LEVEL, "missing float 4x4 matrix attribute \"matrix\" in file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".exr");
        writeRawTiled(path, c.edit, c.levels);
        EXPECT_EQ(errorOf(path), "YMavoOSMFileIn : " + c.expected + "\"" + path + "\"");
    }

    // A scanline image and a missing file fail to open, with the library's reason after the path.
    const std::string scan = dir.file("scanline.exr");
    {
        Imf::Header h(2, 2);
        h.channels().insert("depth.near", Imf::Channel(Imf::FLOAT));
        std::vector<float> zeros(4);
        Imf::OutputFile out(scan.c_str(), h);
        Imf::FrameBuffer fb;
        fb.insert("depth.near", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(zeros.data()), 4, 8));
        out.setFrameBuffer(fb);
        out.writePixels(2);
    }
    for (const std::string& path : {scan, dir.file("absent.exr")}) {
        const std::string e = errorOf(path);
        const std::string prefix = "YMavoOSMFileIn : failed to open file \"" + path + "\" : ";
        EXPECT_EQ(e.rfind(prefix, 0), 0u) << e;
        EXPECT_GT(e.size(), prefix.size()) << e;
    }
    // An empty map, or one larger than the reader accepts, is refused before anything is created.
    for (const auto& size : {std::make_pair(0u, 4u), std::make_pair(4u, 0u), std::make_pair(0x80000000u, 1u),
                             std::make_pair(65537u, 1u), std::make_pair(16384u, 8192u)}) {
        const std::string target = dir.file("size.exr");
        try {
            YMavoOSMFileOut out(target.c_str(), {}, size, Yhmat3<float>(), kYMavoOSMRowMajor);
            ADD_FAILURE() << "accepted a map of " << size.first << " x " << size.second;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(
                          "YMavoOSMFileOut : failed to open file \"" + target + "\" : invalid map size", 0),
                      0u)
                << e.what();
        }
    }
    // The writer's own failure carries the path and the library's text.
    try {
        YMavoOSMFileOut out(dir.file("no/such/folder/m.exr").c_str(), {}, {2, 2}, Yhmat3<float>(),
                            kYMavoOSMRowMajor);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind(
                "YMavoOSMFileOut : failed to open file \"" + dir.file("no/such/folder/m.exr") + "\" : ", 0),
            0u)
            << e.what();
    }
}

// A window away from the origin reads into the arrays from their first element; extra channels,
// layers and attributes are ignored.
TEST(YMavoOSMFile, OffsetWindowAndExtrasAreAccepted) {
    mavotest::TempDir dir;
    const std::string path = dir.file("offset.exr");
    const int nx = 3, ny = 2;
    std::vector<float> source(std::size_t(nx) * ny);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = float(i) + 0.25f;
    {
        const Imath::Box2i window(Imath::V2i(-4, 10), Imath::V2i(-4 + nx - 1, 10 + ny - 1));
        Imf::Header h(window, window);
        for (const char* c : {"depth.near", "depth.far", "slab.r", "slab.g", "slab.b", "slab.a", "extra.x"})
            h.channels().insert(c, Imf::Channel(Imf::FLOAT));
        for (const char* c : {"occupancy.r", "occupancy.g", "occupancy.b", "occupancy.a"})
            h.channels().insert(c, Imf::Channel(Imf::UINT));
        h.setTileDescription(Imf::TileDescription(2, 2));
        h.insert("osmVersion", Imf::IntAttribute(3));
        h.insert("objectIds", Imf::StringVectorAttribute({"x", "y", "z"}));
        h.insert("matrix", Imf::M44fAttribute(Imath::M44f()));
        h.insert("comment", Imf::StringAttribute("made elsewhere"));
        Imf::TiledOutputFile out(path.c_str(), h);
        Imf::FrameBuffer fb;
        fb.insert("depth.far", Imf::Slice::Make(Imf::FLOAT, source.data(), h.dataWindow()));
        out.setFrameBuffer(fb);
        out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    }
    YMavoOSMFileIn in(path.c_str());
    ASSERT_EQ(in.dimensions(), std::make_pair(3u, 2u));
    EXPECT_EQ(in.version(), 3);
    EXPECT_EQ(in.objectIds().size(), 3u);
    std::vector<float> depth(2 * nx * ny, -1.0f), slab(4 * nx * ny, -1.0f);
    std::vector<unsigned> occupancy(4 * nx * ny, 7u);
    in.read(depth.data(), slab.data(), occupancy.data(), false, true, true);
    for (int i = 0; i < nx * ny; ++i) {
        EXPECT_EQ(depth[nx * ny + i], source[i]);  // far plane after the near plane
        EXPECT_EQ(depth[i], 0.0f);                 // written as the library's fill
    }
}

// Truncated or damaged maps are refused or fail inside read with an exception; nothing crashes.
TEST(YMavoOSMFile, DamagedFilesFailCleanly) {
    mavotest::TempDir dir;
    const Map m = randomMap(16, 16, 5);
    const bool layout[3] = {true, false, true};
    writeMap(dir.file("good.exr"), m, {"a", "b"}, kYMavoOSMRowMajor, layout);
    const std::string good = mavotest::readFile(dir.file("good.exr"));
    std::mt19937 rng(17);
    int refused = 0, readFailures = 0;
    for (int trial = 0; trial < 160; ++trial) {
        std::string bytes = good;
        if (trial < 80) {
            bytes.resize(std::size_t(trial) * good.size() / 80);
        } else {
            for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = char(rng());
        }
        const std::string path = dir.file("bad.exr");
        mavotest::writeFile(path, bytes);
        Map back = randomMap(16, 16, 6);
        try {
            YMavoOSMFileIn in(path.c_str());
            const auto d = in.dimensions();
            if (std::size_t(d.first) * d.second > 256u)
                continue;  // a damaged window; the arrays are too small
            in.read(back.depth.data(), back.slab.data(), back.occupancy.data(), true, false, true);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("YMavoOSMFileIn : ", 0), 0u) << e.what();
            ++refused;
        } catch (const std::exception&) {
            ++readFailures;
        }
    }
    // Every truncation short of the whole file fails one way or the other.
    EXPECT_GE(refused + readFailures, 80);
}

// A header asking for a huge window or tile is refused before OpenEXR sizes anything for it.
TEST(YMavoOSMFile, HostileSizesAreRefusedUpFront) {
    mavotest::TempDir dir;
    const Map m = randomMap(4, 4, 8);
    const bool layout[3] = {true, true, true};
    writeMap(dir.file("good.exr"), m, {}, kYMavoOSMRowMajor, layout);
    const std::string good = mavotest::readFile(dir.file("good.exr"));
    struct Word {
        std::string attribute;  // name and type, as stored
        std::size_t word;       // 32-bit word of the value
        std::uint32_t value;
    };
    auto patch = [&](const std::vector<Word>& words) {
        std::string bytes = good;
        for (const Word& w : words) {
            const std::size_t p = bytes.find(w.attribute);
            EXPECT_NE(p, std::string::npos);
            const std::size_t valueAt =
                p + w.attribute.size() + 1 + 4;  // past the type's terminator and the size
            std::memcpy(&bytes[valueAt + 4 * w.word], &w.value, 4);
        }
        return bytes;
    };
    const std::string window("dataWindow\0box2i", 16), tiles("tiles\0tiledesc", 14);
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"side", patch({{window, 2, 0x7fff0000u}}), "data window"},
        {"area", patch({{window, 2, 40000u}, {window, 3, 40000u}}), "data window"},
        {"tile", patch({{tiles, 0, 0x40000000u}}), "tile of"},
        // 8001 x 1001 pixels in tiles of one pixel: a small window but millions of offsets
        {"tiles", patch({{window, 2, 8000u}, {window, 3, 1000u}, {tiles, 0, 1u}, {tiles, 1, 1u}}),
         "more tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mavotest::writeFile(dir.file("hostile.exr"), c.bytes);
        const std::string e = errorOf(dir.file("hostile.exr"));
        EXPECT_EQ(e.rfind("YMavoOSMFileIn : failed to open file \"" + dir.file("hostile.exr") + "\" : ", 0),
                  0u)
            << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
    }
}

// An attribute size larger than the rest of the file (one flipped byte of a 5 x 3 map asked
// OpenEXR for 1.8 GiB) is refused by the header scan before anything is sized for it.
TEST(YMavoOSMFile, AttributeSizesBeyondTheFileAreRefusedUpFront) {
    mavotest::TempDir dir;
    const Map m = randomMap(5, 3, 9);
    const bool layout[3] = {true, true, true};
    writeMap(dir.file("good.exr"), m, {"a"}, kYMavoOSMRowMajor, layout);
    const std::string good = mavotest::readFile(dir.file("good.exr"));
    ASSERT_EQ(good.compare(8, 16, std::string("channels\0chlist\0", 16)), 0);
    // The terminator of the first attribute's name flipped: its type and size come from later bytes.
    std::string flipped = good;
    flipped[16] = 'x';
    std::string sized = good;  // the channel list's size word set past the end of the file
    const std::uint32_t beyond = static_cast<std::uint32_t>(good.size());
    std::memcpy(&sized[24], &beyond, 4);
    std::string largest = good;
    const std::uint32_t all = 0xFFFFFFFFu;
    std::memcpy(&largest[24], &all, 4);
    // The channel list's size word made 1: OpenEXR still reads the whole list, to its terminator,
    // and takes the rest of the header from another place than its sizes give (a fuzzed file of
    // this kind asked it for 1.7 GiB).
    std::string shortList = good;
    const std::uint32_t one = 1u;
    std::memcpy(&shortList[24], &one, 4);
    // The data window's size word made 12 where its value takes 16.
    std::string shortWindow = good;
    const std::size_t window = good.find(std::string("dataWindow\0box2i\0", 17));
    ASSERT_NE(window, std::string::npos);
    const std::uint32_t twelve = 12u;
    std::memcpy(&shortWindow[window + 17], &twelve, 4);
    const std::string path = dir.file("damaged.exr");
    struct Case {
        const char* label;
        const std::string& bytes;
        const char* reason;
    } const cases[] = {
        {"flipped", flipped, "bytes left in the file"},
        {"past the end", sized, "bytes left in the file"},
        {"4 GiB", largest, "the header attribute \"channels\" declares 4294967295 bytes, more than the "},
        {"short channel list", shortList, "the header attribute \"channels\" is not a channel list of the 1 bytes"},
        {"short data window", shortWindow,
         "the header attribute \"dataWindow\" of type box2i declares 12 bytes, its value takes 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mavotest::writeFile(path, c.bytes);
        const std::string e = errorOf(path);
        EXPECT_EQ(e.rfind("YMavoOSMFileIn : failed to open file \"" + path + "\" : ", 0), 0u) << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
    }
    // The whole file read back is accepted: the scan counts the bytes it has.
    mavotest::writeFile(path, good);
    EXPECT_EQ(errorOf(path), "");
}

// A header whose sizes the scan leaves to OpenEXR (an attribute over 16 MiB that the file does
// hold) and whose memory cannot be had: the allocation failure is the reader's own error.
TEST(YMavoOSMFile, AllocationFailureOpeningIsTheReadersError) {
    mavotest::TempDir dir;
    const std::string path = dir.file("large.exr");
    writeRawTiled(path, [](Imf::Header& h) { h.insert("notes", Imf::StringAttribute(std::string(20u << 20, 'n'))); });
    EXPECT_EQ(errorOf(path), "") << "opens while memory lasts";
    std::string e;
    {
        mavotest::AllocationLimit limit(8u << 20);
        e = errorOf(path);
    }
    EXPECT_EQ(e.rfind("YMavoOSMFileIn : failed to open file \"" + path + "\" : ", 0), 0u) << e;
}

// A version 0 map holding the same pixels as a version 1 map (rewritten by OpenEXR itself with
// "subd" in place of "osmVersion" and "objectIds") reads back the same values.
TEST(YMavoOSMFile, BothVersionsReadBackEqual) {
    mavotest::TempDir dir;
    const Map m = randomMap(5, 7, 21);
    const bool layout[3] = {true, false, true};
    const std::string v1 = dir.file("v1.exr"), v0 = dir.file("v0.exr");
    writeMap(v1, m, {"furShape1"}, kYMavoOSMRowMajor, layout);
    {
        Imf::TiledInputFile in(v1.c_str());
        Imf::Header h(in.header().displayWindow(), in.header().dataWindow());
        for (auto i = in.header().begin(); i != in.header().end(); ++i)
            if (std::strcmp(i.name(), "osmVersion") != 0 && std::strcmp(i.name(), "objectIds") != 0)
                h.insert(i.name(), i.attribute());
        h.insert("subd", Imf::StringAttribute("subdShape"));
        std::vector<char> pixels(std::size_t(5) * 7 * 40);
        Imf::FrameBuffer fb;
        std::size_t offset = 0;
        for (auto c = in.header().channels().begin(); c != in.header().channels().end(); ++c, offset += 4)
            fb.insert(c.name(), Imf::Slice(c.channel().type, pixels.data() + offset, 40, 40 * 5));
        in.setFrameBuffer(fb);
        in.readTile(0, 0);
        Imf::TiledOutputFile out(v0.c_str(), h);
        out.setFrameBuffer(fb);
        out.writeTile(0, 0);
    }
    YMavoOSMFileIn a(v1.c_str()), b(v0.c_str());
    EXPECT_EQ(a.version(), 1);
    EXPECT_EQ(b.version(), 0);
    EXPECT_EQ(b.objectIds(), std::vector<std::string>{"subdShape"});
    EXPECT_EQ(std::memcmp(a.matrix(), b.matrix(), 16 * sizeof(float)), 0);
    Map ra = randomMap(5, 7, 1), rb = randomMap(5, 7, 2);
    a.read(ra.depth.data(), ra.slab.data(), ra.occupancy.data(), true, false, true);
    b.read(rb.depth.data(), rb.slab.data(), rb.occupancy.data(), true, false, true);
    EXPECT_EQ(std::memcmp(ra.depth.data(), rb.depth.data(), ra.depth.size() * 4), 0);
    EXPECT_EQ(std::memcmp(ra.slab.data(), rb.slab.data(), ra.slab.size() * 4), 0);
    EXPECT_EQ(ra.occupancy, rb.occupancy);
    EXPECT_EQ(std::memcmp(rb.slab.data(), m.slab.data(), m.slab.size() * 4), 0);
    EXPECT_EQ(rb.occupancy, m.occupancy);
}

// ymMavoColours: its colour ramps and tile names on their own; textures written by oiiotool read
// back with the pixels oiiotool lists; and the command from MEL on the grid groom, colouring from one
// texture or a folder of them (whose scan takes only the lower-case ".exr" ending), refusing bad
// textures with the scene left as it was, and never becoming an undo step.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CommandTestSupport.h"
#include "YmMavoColoursCmd.h"
#include "YmMavoColoursCmd_core.h"

namespace {

using namespace YmMavoColoursCore;
using Colour = YMavoColour3<float>;

const char* const kOiiotool = "/usr/bin/oiiotool";
const char* const kExrheader = "/usr/bin/exrheader";

bool oiiotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kOiiotool};
    argv.insert(argv.end(), args.begin(), args.end());
    return mavotest::runProcess(argv).exitCode == 0;
}

// The red, green and blue of every pixel oiiotool lists for `path`, by pixel position (data window
// coordinates).
std::map<std::pair<int, int>, Colour> dumpdata(const std::string& path) {
    std::map<std::pair<int, int>, Colour> out;
    const mavotest::ProcessResult res = mavotest::runProcess({kOiiotool, "--dumpdata", path});
    if (res.exitCode != 0) return out;
    std::size_t pos = 0;
    while ((pos = res.out.find("Pixel (", pos)) != std::string::npos) {
        int x, y;
        float r, g, b;
        if (std::sscanf(res.out.c_str() + pos, "Pixel (%d, %d): %f %f %f", &x, &y, &r, &g, &b) == 5)
            out[{x, y}] = Colour(r, g, b);
        ++pos;
    }
    return out;
}

// The data window exrheader prints: min x, min y, max x, max y.
std::vector<int> dataWindow(const std::string& path) {
    const mavotest::ProcessResult res = mavotest::runProcess({kExrheader, path});
    const std::size_t at = res.out.find("dataWindow (type box2i): (");
    int v[4];
    if (at == std::string::npos ||
        std::sscanf(res.out.c_str() + at, "dataWindow (type box2i): (%d %d) - (%d %d)", &v[0], &v[1], &v[2], &v[3]) != 4)
        return {};
    return {v[0], v[1], v[2], v[3]};
}

std::vector<unsigned char> bytes(const Ramp& ramp, const Colour& texel, std::size_t n) {
    std::vector<unsigned char> out(4 * n, 7);
    colourVertices(ramp, texel, n, out.data());
    return out;
}

std::vector<unsigned char> rgb(const Colour& c) { return {channelByte(c.r), channelByte(c.g), channelByte(c.b)}; }

std::vector<unsigned char> vertex(const std::vector<unsigned char>& b, std::size_t i) {
    return {b[4 * i], b[4 * i + 1], b[4 * i + 2]};
}

const Colour kRoot(0.8f, 0.5f, 0.2f);
const Colour kTexel(0.1f, 0.9f, 0.4f);

TEST(ColoursRamp, EachModeAndDistanceGivesItsRootRunAndStart) {
    const struct {
        const char* what;
        DistanceMode mode;
        double distance;
        std::size_t n;
        float length;
        double run;
        Colour start;
    } cases[] = {
        {"fraction 0.5 of 11", DistanceMode::kFraction, 0.5, 11, 1.0f, 5.0, kRoot},
        {"fraction 0.25 of 11 rounds half away from zero", DistanceMode::kFraction, 0.25, 11, 1.0f, 8.0, kRoot},
        {"fraction 0.95 of 11", DistanceMode::kFraction, 0.95, 11, 1.0f, 1.0, kRoot},
        {"the default distance 0 leaves only the tip", DistanceMode::kFraction, 0.0, 11, 1.0f, 10.0, kRoot},
        {"a negative distance is the default's", DistanceMode::kFraction, -3.0, 11, 1.0f, 10.0, kRoot},
        {"fraction 1.5 mixes evenly", DistanceMode::kFraction, 1.5, 11, 1.0f, 0.0,
         Colour(0.45f, 0.7f, 0.3f)},
        {"fraction 2 is the texel", DistanceMode::kFraction, 2.0, 11, 1.0f, 0.0, kTexel},
        {"units 3 clamps to one unit", DistanceMode::kUnits, 3.0, 11, 2.0f, 5.0, kRoot},
        {"units 0.3 on length 2", DistanceMode::kUnits, 0.3, 11, 2.0f, 1.0, kRoot},
        {"units past the tip", DistanceMode::kUnits, 1.0, 11, 0.5f, 20.0, kRoot},
        {"units on a strand of no length leaves only the tip", DistanceMode::kUnits, 0.5, 11, 0.0f, 10.0, kRoot},
        {"units 0 on no length", DistanceMode::kUnits, 0.0, 11, 0.0f, 10.0, kRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ramp r = rampFor(c.mode, c.distance, c.n, c.length, kRoot, kTexel);
        EXPECT_EQ(r.rootRun, c.run);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.start[k], c.start[k], 1e-6f);
    }
}

TEST(ColoursRamp, VerticesRunFromTheStartToTheTexelAfterTheRootRun) {
    // Fraction 0.5 on 11 vertices: 0 to 4 the root colour, 5 the root colour again (z = 0), the tip the
    // texel, and between them the even steps of the mix.
    const std::vector<unsigned char> half = bytes(rampFor(DistanceMode::kFraction, 0.5, 11, 1.0f, kRoot, kTexel), kTexel, 11);
    for (std::size_t i = 0; i <= 5; ++i) EXPECT_EQ(vertex(half, i), rgb(kRoot)) << i;
    EXPECT_EQ(vertex(half, 10), rgb(kTexel));
    for (std::size_t i = 6; i < 10; ++i) {
        const float z = float(i - 5) / 5.0f;
        Colour mix;
        for (int k = 0; k < 3; ++k) mix[k] = kTexel[k] * z + kRoot[k] * (1.0f - z);
        EXPECT_EQ(vertex(half, i), rgb(mix)) << i;
    }
    // The fourth byte of every vertex is the distance from the root and is left alone.
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(half[4 * i + 3], 7);
    // Fraction 1.5: the root gets the even mix, the tip the texel.
    const Ramp mixed = rampFor(DistanceMode::kFraction, 1.5, 11, 1.0f, kRoot, kTexel);
    const std::vector<unsigned char> m = bytes(mixed, kTexel, 11);
    EXPECT_EQ(vertex(m, 0), rgb(mixed.start));
    EXPECT_EQ(vertex(m, 10), rgb(kTexel));
    // The default call and a strand of no length in units mode: all root colour but the tip, which is
    // the ramp's last value.
    for (const Ramp& r : {rampFor(DistanceMode::kFraction, 0.0, 11, 1.0f, kRoot, kTexel),
                          rampFor(DistanceMode::kUnits, 0.5, 11, 0.0f, kRoot, kTexel)}) {
        const std::vector<unsigned char> b = bytes(r, kTexel, 11);
        for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(vertex(b, i), rgb(kRoot)) << i;
        EXPECT_EQ(vertex(b, 10), rgb(kTexel));
    }
    // A run past the tip colours every vertex with the start.
    const std::vector<unsigned char> past = bytes(rampFor(DistanceMode::kUnits, 1.0, 11, 0.5f, kRoot, kTexel), kTexel, 11);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(vertex(past, i), rgb(kRoot)) << i;
    // One vertex is its own tip.
    EXPECT_EQ(vertex(bytes(rampFor(DistanceMode::kUnits, 0.5, 1, 1.0f, kRoot, kTexel), kTexel, 1), 0), rgb(kTexel));
    EXPECT_EQ(vertex(bytes(rampFor(DistanceMode::kFraction, 0.5, 1, 1.0f, kRoot, kTexel), kTexel, 1), 0), rgb(kTexel));
}

TEST(ColoursRamp, ChannelsBecomeBytesClampedAndRounded) {
    EXPECT_EQ(channelByte(1.0f), 255);
    EXPECT_EQ(channelByte(7.5f), 255);
    EXPECT_EQ(channelByte(INFINITY), 255);
    EXPECT_EQ(channelByte(0.0f), 0);
    EXPECT_EQ(channelByte(-0.5f), 0);
    EXPECT_EQ(channelByte(NAN), 0);
    EXPECT_EQ(channelByte(0.5f), 128);       // 127.5 + 0.5
    EXPECT_EQ(channelByte(1.0f / 255.0f), 1);
    EXPECT_EQ(channelByte(0.4f / 255.0f), 0);
}

TEST(ColoursTiles, FileNamesGiveTheirTileAndFoldersAreNeverSplit) {
    const struct {
        const char* path;
        int tilesPerRow;
        bool named;
        bool placed;
        float u, v;
    } cases[] = {
        {"/var/tmp/hair_1002.exr", 10, true, true, 1.0f, 0.0f},
        {"/var/tmp/hair_1011.exr", 10, true, true, 0.0f, 1.0f},
        {"/var/tmp/hair_1011.exr", 5, true, true, 0.0f, 2.0f},
        // A folder whose name holds a dot or an underscore: only the file name counts.
        {"/var/tmp/hair.b/hair_1001.exr", 10, true, true, 0.0f, 0.0f},
        {"/var/my_tiles/hair.exr", 10, true, true, 0.0f, 0.0f},
        {"hair.exr", 10, true, true, 0.0f, 0.0f},
        {"hair_-1.exr", 10, true, true, 0.0f, 0.0f},
        {"hair.1001.exr", 10, false, false, 0.0f, 0.0f},
        {"/var/tmp/hair", 10, false, false, 0.0f, 0.0f},
        {"hair_abc.exr", 10, true, false, 0.0f, 0.0f},
        {"hair_3000.exr", 10, true, false, 0.0f, 0.0f},
        {"hair_1001.exr", 0, true, false, 0.0f, 0.0f},
        // 2^32 + 1002 is no tile, not tile 1002 wrapped.
        {"hair_4294968298.exr", 10, true, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string tile;
        ASSERT_EQ(textureTileText(c.path, tile), c.named);
        if (!c.named) continue;
        Yvec2<float> uv(-7.0f, -7.0f);
        ASSERT_EQ(tileOrigin(tile, c.tilesPerRow, uv), c.placed);
        if (!c.placed) {
            EXPECT_EQ(uv.x, -7.0f);
            continue;
        }
        EXPECT_EQ(uv.x, c.u);
        EXPECT_EQ(uv.y, c.v);
    }
    // From 2000 on, tiles lie one row width further in u.
    std::string tile;
    ASSERT_TRUE(textureTileText("hair_2005.exr", tile));
    Yvec2<float> uv;
    ASSERT_TRUE(tileOrigin(tile, 10, uv));
    EXPECT_EQ(uv.x, 14.0f);
    for (const char* name : {"hair_1001.exr", "a.exr"}) EXPECT_TRUE(isTextureFileName(name)) << name;
    for (const char* name : {"hair.1001.exr", "hair_1001.EXR", ".exr", "hair.exr.gz", "notes.txt", ".", ".."})
        EXPECT_FALSE(isTextureFileName(name)) << name;
}

class ColoursTexture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mavotest::haveProgram(kOiiotool)) FAIL() << kOiiotool << " is missing (Debian openimageio-tools)";
        if (!mavotest::haveProgram(kExrheader)) FAIL() << kExrheader << " is missing (Debian openexr)";
    }
    mavotest::TempDir m_dir;
};

TEST_F(ColoursTexture, TexelsAreThePixelsOiiotoolListsAtTheMappedCoordinates) {
    const struct {
        const char* name;
        std::vector<std::string> make;
        std::vector<int> window;
    } images[] = {
        {"constant", {"--pattern", "constant:color=0.25,0.5,0.75,1", "8x4", "4", "-d", "half"}, {0, 0, 7, 3}},
        {"gradient",
         {"--pattern", "fill:topleft=0,0,0,1:topright=1,0,0,1:bottomleft=0,1,0,1:bottomright=1,1,1,1", "17x9", "4", "-d",
          "half"},
         {0, 0, 16, 8}},
        {"shifted",
         {"--pattern", "fill:topleft=0,0,1,1:topright=1,0,0,1:bottomleft=0,1,0,1:bottomright=2,-1,0.5,1", "13x7", "4",
          "-d", "half", "--origin", "+5+3"},
         {5, 3, 17, 9}},
    };
    const float coords[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f},   {0.5f, 0.5f},
                               {0.3f, 0.7f}, {0.99f, 0.01f}, {0.123f, 0.456f}, {0.75f, 0.2f}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const std::string path = m_dir.file(std::string(image.name) + "_1001.exr");
        std::vector<std::string> args = image.make;
        args.insert(args.end(), {"-o", path});
        ASSERT_TRUE(oiiotool(args));
        ASSERT_EQ(dataWindow(path), image.window);
        const auto listed = dumpdata(path);
        Texture t;
        std::string error;
        ASSERT_TRUE(readTexture(path, t, error)) << error;
        const int w = image.window[2] - image.window[0] + 1, h = image.window[3] - image.window[1] + 1;
        ASSERT_EQ(t.width, std::size_t(w));
        ASSERT_EQ(t.height, std::size_t(h));
        ASSERT_EQ(listed.size(), std::size_t(w * h));
        // The tile is offset by (2, 3) to show that only the coordinate within it counts.
        for (const auto& uv : coords) {
            SCOPED_TRACE(std::to_string(uv[0]) + ", " + std::to_string(uv[1]));
            const int x = int((uv[0] + 2.0f - 2.0f) * float(w - 1));
            const int y = int((1.0f - (uv[1] + 3.0f - 3.0f)) * float(h - 1));
            const Colour expected = listed.at({image.window[0] + x, image.window[1] + y});
            const Colour got = t.texel(uv[0] + 2.0f, uv[1] + 3.0f, 2.0f, 3.0f);
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got[k], expected[k]);
        }
    }
}

TEST_F(ColoursTexture, FilesThatAreNoImageOrTooLargeAreRefused) {
    Texture t;
    std::string error;
    EXPECT_FALSE(readTexture(m_dir.file("missing_1001.exr"), t, error));
    EXPECT_FALSE(error.empty());
    const std::string junk = m_dir.file("junk_1001.exr");
    mavotest::writeFile(junk, "v/1\x01 not an image at all");
    EXPECT_FALSE(readTexture(junk, t, error));
    EXPECT_TRUE(t.pixels.empty());
    // Cut short after its header: the reader throws, and nothing half-read is handed back.
    const std::string whole = m_dir.file("whole_1001.exr");
    ASSERT_TRUE(oiiotool({"--pattern", "constant:color=1,0,0,1", "64x64", "4", "-d", "half", "-o", whole}));
    const std::string bytes = mavotest::readFile(whole);
    const std::string cut = m_dir.file("cut_1001.exr");
    mavotest::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(readTexture(cut, t, error));
    EXPECT_TRUE(t.pixels.empty());
    // A data window beyond the limit is refused before anything is allocated.
    EXPECT_FALSE(readTexture(whole, t, error, 64 * 63));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(readTexture(whole, t, error, 64 * 64)) << error;
}

// The real scan of a folder: only entries whose name is two pieces at "." with the second exactly
// "exr" are taken, capitals and all other endings skipped although each is a real texture; a folder
// of that name is an entry like any other and is taken (reading it then fails).
TEST_F(ColoursTexture, TheFolderScanTakesOnlyLowerCaseExrEntries) {
    const std::string folder = m_dir.file("scan");
    ASSERT_EQ(mavotest::runProcess({"/bin/mkdir", folder, folder + "/e.exr"}).exitCode, 0);
    const struct {
        const char* name;
        bool taken;
    } entries[] = {
        {"a.EXR", false}, {"b.exr", true}, {"c.Exr", false}, {"d.exr.txt", false}, {"f.eXr", false},
    };
    // Written under a name oiiotool knows, then renamed: it picks its writer by the ending.
    for (const auto& e : entries) {
        ASSERT_TRUE(oiiotool({"--pattern", "constant:color=0,0,1,1", "4x4", "4", "-d", "half", "-o", m_dir.file("made.exr")}));
        ASSERT_EQ(std::rename(m_dir.file("made.exr").c_str(), (folder + "/" + e.name).c_str()), 0) << e.name;
    }
    // Each of them is a texture the reader takes: only the name decides.
    for (const auto& e : entries) {
        Texture t;
        std::string error;
        EXPECT_TRUE(readTexture(folder + "/" + e.name, t, error)) << e.name << ": " << error;
    }
    std::vector<std::string> names;
    ASSERT_TRUE(listTextures(folder, names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"b.exr", "e.exr"}));
    for (const auto& e : entries) EXPECT_EQ(isTextureFileName(e.name), e.taken) << e.name;
    names.assign(1, "stale");
    EXPECT_FALSE(listTextures(folder + "/none", names));
    EXPECT_TRUE(names.empty());
}

// The command on the grid groom, whose roots' texture coordinates fill [0, 1]^2.
class ColoursCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        if (!mavotest::haveProgram(kOiiotool)) FAIL() << kOiiotool << " is missing (Debian openimageio-tools)";
    }
    std::string texture(const std::string& name, const std::string& pattern) {
        const std::string path = sceneFile(name);
        EXPECT_TRUE(oiiotool({"--pattern", pattern, "9x5", "4", "-d", "half", "-o", path}));
        return path;
    }
    std::vector<std::vector<unsigned char>> colours() {
        std::vector<std::vector<unsigned char>> out;
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        for (const auto& c : b.colours) out.push_back({c.r, c.g, c.b, c.dist});
        return out;
    }
    bool isColoured() { return plug("isColoured").asBool(); }
};

TEST_F(ColoursCommandTest, EveryStrandTakesTheRampToTheTexelUnderItsRoot) {
    const std::string path = texture("hair_1001.exr",
                                     "fill:topleft=0,0,0,1:topright=1,0,0,1:bottomleft=0,1,0,1:bottomright=1,1,1,1");
    const auto listed = dumpdata(path);
    ASSERT_EQ(listed.size(), 45u);
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("ymMavoColours -cft \"" + path + "\" -std 1.5 \"fraction\" " + transformName()));
    EXPECT_TRUE(errors().empty()) << errors();
    // Groom data outside the undo queue: the call is no undo step.
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    EXPECT_TRUE(isColoured());
    EXPECT_FALSE(groom().strandColourIsDirty());
    EXPECT_NE(sceneText(), before);
    const Colour root = groom().displayRootColour();
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GT(n, 2u);
    const auto check = [&] {
        for (const YMavoStrand* s : groom().strands()) {
            const Yvec2<float> uv = s->rootSubdTextureUV();
            ASSERT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f);
            const Colour t = listed.at({int(uv.x * 8.0f), int((1.0f - uv.y) * 4.0f)});
            Colour mix;
            for (int k = 0; k < 3; ++k) mix[k] = t[k] * 0.5f + root[k] * 0.5f;
            const YMavoVertexBuffer::ColourAndDist* c = s->colours();
            EXPECT_EQ(std::vector<unsigned char>({c[0].r, c[0].g, c[0].b}), rgb(mix));
            EXPECT_EQ(std::vector<unsigned char>({c[n - 1].r, c[n - 1].g, c[n - 1].b}), rgb(t));
        }
    };
    check();
    // The fur node's own colouring keeps them at its next evaluation.
    ASSERT_TRUE(plug("displayRootColour").child(0).setValue(0.1));
    pull();
    check();
}

TEST_F(ColoursCommandTest, BadTexturesAreRefusedWithTheSceneAsItWas) {
    const std::string pattern = "constant:color=1,0,0,1";
    const std::string dotted = texture("hair.1001.exr", pattern);
    const std::string notATile = texture("hair_abc.exr", pattern);
    const std::string farTile = texture("hair_3001.exr", pattern);
    mavotest::writeFile(sceneFile("broken_1001.exr"), "not an image");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {sceneFile("missing_1001.exr"), "ymMavoColours -- Could not read EXR file '" + sceneFile("missing_1001.exr") + "'"},
        {sceneFile("broken_1001.exr"), "ymMavoColours -- Could not read EXR file '" + sceneFile("broken_1001.exr") + "'"},
        {dotted, "ymMavoColours -- EXR filename not of the format NAME_TILENUM.exr  (1)'" + dotted + "'"},
        {notATile, "ymMavoColours -- Could not obtain UV range for tile number abc taken from texture file name '" +
                       notATile + "' -- when using UDim value of 10"},
        {farTile, "ymMavoColours -- Could not obtain UV range for tile number 3001 taken from texture file name '" +
                      farTile + "' -- when using UDim value of 10"},
    };
    // Two fur nodes named: a refusal colours neither.
    const MObject second = secondFurNode();
    const std::string secondName = MFnDependencyNode(second).name().asChar();
    pull();
    const std::string before = sceneText();
    const auto coloursBefore = colours();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t mark = errors().size();
        EXPECT_FALSE(mel("ymMavoColours -cft \"" + c.path + "\" -std 2 \"fraction\" " + shapeName() + " " + secondName));
        EXPECT_NE(errors().find(c.message + "\n", mark), std::string::npos) << errors();
        EXPECT_EQ(sceneText(), before);
        EXPECT_EQ(colours(), coloursBefore);
        EXPECT_FALSE(isColoured());
    }
    // Without a fur node the texture is read and nothing is coloured.
    const std::size_t mark = errors().size();
    EXPECT_TRUE(mel("select -cl; ymMavoColours -cft \"" + farTile + "\""));
    EXPECT_EQ(errors().size(), mark) << errors();
    EXPECT_EQ(sceneText(), before);
}

TEST_F(ColoursCommandTest, AFolderColoursFromItsTexturesOnlyAndEachStrandFromItsOwnTile) {
    const std::string folder = sceneFile("tiles.v2");
    ASSERT_EQ(mavotest::runProcess({"/bin/mkdir", folder}).exitCode, 0);
    const auto make = [&](const std::string& name, const std::string& colour) {
        ASSERT_TRUE(oiiotool({"--pattern", "constant:color=" + colour, "4x4", "4", "-d", "half", "-o", folder + "/" + name}));
    };
    make("hair_1001.exr", "0,0,1,1");
    make("hair_1002.exr", "1,0,0,1");  // holds no root: the grid's coordinates lie in the first tile
    make("hair.1001.exr", "0,1,0,1");
    make("hair_1001.EXR", "0,1,0,1");
    mavotest::writeFile(folder + "/notes.txt", "not a texture");
    ASSERT_TRUE(mel("ymMavoColours -cfs \"" + folder + "\" -std 2 \"fraction\" " + transformName()));
    EXPECT_TRUE(errors().empty()) << errors();
    const std::string info = infos();
    for (const char* name : {"hair_1001.exr", "hair_1002.exr"})
        EXPECT_NE(info.find("ymMavoColours -- Processing texture: '" + folder + "/" + name + "'\n"), std::string::npos)
            << info;
    EXPECT_EQ(info.find("hair.1001.exr"), std::string::npos) << info;
    EXPECT_EQ(info.find("EXR'"), std::string::npos) << info;
    for (const auto& c : colours()) EXPECT_EQ(std::vector<unsigned char>(c.begin(), c.begin() + 3),
                                              std::vector<unsigned char>({0, 0, 255}));
    // A folder wins over a single texture given with it.
    EXPECT_TRUE(mel("ymMavoColours -cft \"" + folder + "/hair.1001.exr\" -cfs \"" + folder + "\" " + transformName()));
    EXPECT_TRUE(errors().empty()) << errors();
}

// Through the command: of textures whose ending differs only in case, only the lower-case one colours;
// the folder named like a texture is tried, refused as unreadable, and does not stop the real one.
TEST_F(ColoursCommandTest, AFolderScanTakesOnlyTheLowerCaseEndingAndTriesAFolderOfThatName) {
    const std::string folder = sceneFile("cased");
    ASSERT_EQ(mavotest::runProcess({"/bin/mkdir", folder, folder + "/e.exr"}).exitCode, 0);
    const struct {
        const char* name;
        const char* colour;
    } files[] = {
        {"a.EXR", "0,1,0,1"}, {"b.exr", "1,0,0,1"}, {"c.Exr", "0,1,0,1"}, {"d.exr.txt", "0,1,0,1"},
    };
    // Written under a name oiiotool knows, then renamed: it picks its writer by the ending.
    for (const auto& f : files) {
        ASSERT_TRUE(oiiotool({"--pattern", std::string("constant:color=") + f.colour, "4x4", "4", "-d", "half", "-o",
                              sceneFile("made.exr")}));
        ASSERT_EQ(std::rename(sceneFile("made.exr").c_str(), (folder + "/" + f.name).c_str()), 0) << f.name;
    }
    EXPECT_FALSE(mel("ymMavoColours -cfs \"" + folder + "\" -std 2 \"fraction\" " + transformName()));
    const std::string info = infos();
    for (const char* name : {"b.exr", "e.exr"})
        EXPECT_NE(info.find("ymMavoColours -- Processing texture: '" + folder + "/" + name + "'\n"), std::string::npos)
            << info;
    for (const char* name : {"a.EXR", "c.Exr", "d.exr.txt"}) EXPECT_EQ(info.find(name), std::string::npos) << info;
    EXPECT_EQ(errors(), "ymMavoColours -- Could not read EXR file '" + folder + "/e.exr'\n");
    EXPECT_TRUE(isColoured());
    for (const auto& c : colours())
        EXPECT_EQ(std::vector<unsigned char>(c.begin(), c.begin() + 3), std::vector<unsigned char>({255, 0, 0}));
}

TEST_F(ColoursCommandTest, FoldersWithoutTexturesAndUnknownModesAreReported) {
    const std::string folder = sceneFile("empty");
    ASSERT_EQ(mavotest::runProcess({"/bin/mkdir", folder}).exitCode, 0);
    mavotest::writeFile(folder + "/hair_1001.EXR", "");
    const std::string before = sceneText();
    EXPECT_FALSE(mel("ymMavoColours -cfs \"" + folder + "\" " + transformName()));
    EXPECT_NE(errors().find("ymMavoColours -- Could not find any EXR files in directory '" + folder + "'\n"),
              std::string::npos)
        << errors();
    EXPECT_FALSE(mel("ymMavoColours -cfs \"" + folder + "/none\" " + transformName()));
    EXPECT_NE(errors().find("ymMavoColours -- Could not open directory '" + folder + "/none'\n"), std::string::npos)
        << errors();
    EXPECT_EQ(sceneText(), before);
    // An unknown mode is reported and read as fraction: 0.5 of the strand from the tip.
    const std::string path = texture("hair.exr", "constant:color=0,1,0,1");
    ASSERT_TRUE(mel("ymMavoColours -cft \"" + path + "\" -std 0.5 \"percent\" " + transformName()));
    EXPECT_NE(errors().find("ymMavoColours -- Start tip distance mode 'percent' not supported. Assuming 'fraction' mode.\n"),
              std::string::npos)
        << errors();
    const std::size_t n = groom().numVerticesPerStrand();
    const Colour root = groom().displayRootColour();
    const std::size_t run = std::size_t(std::round(double(n - 1) * 0.5));
    for (const YMavoStrand* s : groom().strands()) {
        const YMavoVertexBuffer::ColourAndDist* c = s->colours();
        EXPECT_EQ(std::vector<unsigned char>({c[run].r, c[run].g, c[run].b}), rgb(root));
        EXPECT_EQ(std::vector<unsigned char>({c[n - 1].r, c[n - 1].g, c[n - 1].b}), std::vector<unsigned char>({0, 255, 0}));
    }
}

TEST_F(ColoursCommandTest, TheHelpTextIsShownForHelpNoOperationAndABadCall) {
    const std::string help =
        "ymMavoColours\n\n    Colour fur according to EXR files.\n\n    Use with selected Fur node(s).\n\nFlags -\n\n"
        "    -help/-h\n    Prints this help.\n\n    -colorFurByTexture/-cft <string exrFilePath>\n"
        "    Given a texture, assign the strand color by UV lookup.\n\n"
        "    -colorFurByTextureSet/-cfs <string exrDirectoryPath>\n"
        "    Given directory path, look for all textures and assign the strand color by UV lookup.\n\n"
        "    -startFromTipDistance/-std <double length> <string mode>\n    How far down from the tip to paint to.\n"
        "    How this value is interpretted depends on the mode, which can be either -\n"
        "    \"fraction\" or \"units\".\n"
        "    In \"fraction\" mode, a value between 1 and 2 controls the blending between the display root color\n"
        "    ( as defined on the fur node ) and the texture at the root vertex. A value of 2 means the\n"
        "    whole strand is colored with just the texture.\n    Default: 1.0 \"fraction\"\n\nExamples -\n\n"
        "    // Colour strands from tip to half strand length using specified exr texture.\n"
        "    ymMavoColours -colorFurByTexture \"/var/tmp/haircoloursource.exr\" -startFromTipDistance 1.5 \"fraction\"";
    for (const char* call : {"ymMavoColours -h", "ymMavoColours", "ymMavoColours -std 2 \"units\"",
                             "ymMavoColours -help -cft \"/no/such_1001.exr\""}) {
        SCOPED_TRACE(call);
        mayasim::clearMessages();
        EXPECT_TRUE(mel(call));
        ASSERT_FALSE(hostInfos().empty());
        EXPECT_EQ(hostInfos().back(), help);
    }
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoColours -std 2"));
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back(), help);
}

}  // namespace

// Format 24 and the groom file container: round trips, the vertex ratio, sizes, refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileFormat24.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using groomtest::MessageCapture;

namespace {

// The decompressed size of a format 24 file by the format table: header, surface, settings,
// attribute records and the vertex block.
unsigned long format24Size(YMavoFur& fur) {
    // The sum is taken from the fur in memory and never from the file, so a record the writer
    // drops, repeats or pads shows up as a size mismatch in the round trip.
    const std::vector<std::string> surface = groomtest::surfaceBuffers(fur.subd());
    unsigned long size = 8 + 16;                                 // magic, VERSION
    size += 16 + 16 + fur.furDescription().size();               // DATETIME, SUBDDESC
    for (const std::string& b : surface) size += 16 + b.size();  // SUBDTOPO, SUBDVH0, SUBDUV0
    size += 5 * 16 + 9 + 12;                                     // settings, FRSTPNTD, NUMATTRS
    // Attributes without the GroomFile flag add nothing. A stored one costs 12 + 16 + 12 + 16 = 56
    // bytes besides its name and data, so one named "aByte" takes 61 bytes plus its streamed
    // values.
    for (const auto* a : fur.attributes().attributes())
        if (a->flags() & YMavoStrandAttributes::GroomFile)
            size += 12 + 16 + a->name().size() + 12 + 16 + a->streamedDataByteSize();
    // A coloured groom carries its painted vertex colours as one more record of three bytes per vertex.
    if (fur.isColoured())
        size += 12 + 16 + std::string("PaintedVertexColours").size() + 12 + 16 +
                3 * (fur.numStrands() * fur.numVerticesPerStrand() + 1);
    // The vertex block is an 8-byte tag and an 8-byte count, then three 4-byte floats per vertex.
    // For 150 strands of 12 vertices that is 16 + 12 * 1800 = 21616 bytes.
    return size + 16 + 12 * fur.numStrands() * fur.numVerticesPerStrand();
}

// Asks the system's gzip program to test the file, which gives a judgement independent of the zlib
// calls in the test helpers. Any exit code but 0 counts as a refusal.
bool gzipAccepts(const std::string& path) {
    return mavotest::runProcess({"/bin/gzip", "-t", path}).exitCode == 0;
}

}  // namespace

// The seed changes with the level, so each pass stores a different groom. The compression level
// may change the file's size on disk but not the decompressed size or the fields read back.
TEST(GroomFile24, RoundTripKeepsEveryStoredField) {
    mavotest::TempDir dir;
    for (short level : {0, 1, 6, 9}) {
        YMavoFur written(nullptr, 12);
        groomtest::makeGroom(written, 150, 11 + level);
        const std::string path = dir.file("groom.#.mv");
        // The writer and the reader are both given the path with its "#", while gzip and
        // gunzipFile need the name it expands to on disk.
        const std::string expanded = dir.file("groom.0000_0000.mv");
        {
            // Debug capture is switched on because the version line checked below is a debug
            // message. The inner scope ends this capture before the file is examined.
            MessageCapture messages(true);
            // A format argument of 0 leaves the choice of version to the writer; the debug line
            // shows that it picks 24.
            ASSERT_EQ(0, YMavoGroomFileIO::write(written, path, level, 0));
            EXPECT_NE(std::string::npos, messages.debug().find("' as a version 24 Mavo groom file."));
            EXPECT_EQ("", messages.errors());
        }
        EXPECT_TRUE(gzipAccepts(expanded)) << level;
        EXPECT_EQ(format24Size(written), groomtest::gunzipFile(expanded).size()) << level;

        YMavoFur read(nullptr, 12);
        MessageCapture messages;
        ASSERT_EQ(0, YMavoGroomFileIO::read(read, path, 1.0f));
        EXPECT_EQ("", groomtest::groomDifferences(written, read)) << "level " << level;
        // These three are fixed expectations of the fur after reading, not comparisons with the
        // written one.
        EXPECT_EQ(10, read.mapUDim());
        EXPECT_FALSE(read.shouldGrowTotallyFresh());
        EXPECT_TRUE(read.rootExtensionsDirty());
        // The user byte attribute is read into a byte attribute, not a 32-bit one.
        const auto* bytes = read.attributes().findAttribute("aByte");
        // Stops the test here when the attribute is missing, since the next line dereferences the
        // pointer.
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(unsigned(YMavoStrandAttributes::TypeUChar), bytes->typeId());
        EXPECT_EQ(nullptr, read.attributes().findAttribute("notStored"));
    }
}

// Stored with the surface transformation applied; read back into the identity.
// Painted colours come back with the groom, bit for bit; a coloured file without them (written before
// they were stored) shows the gradient rather than black, and keeps no attribute of the record's name.
TEST(GroomFile24, PaintedColoursComeBackAndAFileWithoutThemShowsTheGradient) {
    mavotest::TempDir dir;
    YMavoFur written(nullptr, 12);
    groomtest::makeGroom(written, 30, 4);
    // This flag decides whether the painted colours are stored as a record at all, as format24Size
    // also assumes.
    written.isColoured(true);
    auto& colours = written.vertexBuffer().colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Each channel follows its own pattern, so swapped channels or shifted vertices are
        // noticed. Values wrap at 256: vertex 37 gets red 259 - 256 = 3, and vertex 300 gets green
        // 255 - 300 + 256 = 211.
        colours[i].r = static_cast<unsigned char>(i * 7);
        colours[i].g = static_cast<unsigned char>(255 - i);
        colours[i].b = static_cast<unsigned char>(i * 13 + 1);
    }
    ASSERT_EQ(0, YMavoGroomFileIO::write(written, dir.file("c.mv"), 6, 24));
    YMavoFur read(nullptr, 12);
    ASSERT_EQ(0, YMavoGroomFileIO::read(read, dir.file("c.mv"), 1.0f));
    EXPECT_TRUE(read.isColoured());
    const auto& back = read.vertexBuffer().colours;
    ASSERT_EQ(back.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Only the three colour channels are compared, because the record holds three bytes per
        // vertex and the distance byte is not among them.
        EXPECT_EQ(back[i].r, colours[i].r) << i;
        EXPECT_EQ(back[i].g, colours[i].g) << i;
        EXPECT_EQ(back[i].b, colours[i].b) << i;
    }
    EXPECT_EQ(nullptr, read.attributes().findAttribute("PaintedVertexColours"));

    // Thinned on the way in, the colours cannot follow: the gradient stands in for them.
    YMavoFur thinned(nullptr, 12);
    // A ratio of 0.5 turns 12 vertices per strand into 6, so the 30 strands need 180 colours while
    // the file holds them for 360 vertices.
    ASSERT_EQ(0, YMavoGroomFileIO::read(thinned, dir.file("c.mv"), 0.5f));
    EXPECT_TRUE(thinned.isColoured());
    // A copy is needed because the reset below rewrites the same buffer to produce the gradient
    // used as the reference.
    const std::vector<YMavoVertexBuffer::ColourAndDist> shown(thinned.vertexBuffer().colours.begin(),
                                                             thinned.vertexBuffer().colours.end());
    thinned.isColoured(false);
    thinned.resetStrandColours(true);
    const auto& expected = thinned.vertexBuffer().colours;
    ASSERT_EQ(expected.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].r, expected[i].r) << i;
        EXPECT_EQ(shown[i].g, expected[i].g) << i;
        EXPECT_EQ(shown[i].b, expected[i].b) << i;
    }
    // Without this check the comparison above would also pass if both the shown and the reference
    // colours were black.
    EXPECT_NE(int(shown[0].r) + shown[0].g + shown[0].b, 0) << "not black";
}

TEST(GroomFile24, SurfaceTransformationIsAppliedOnWrite) {
    mavotest::TempDir dir;
    YMavoFur written(nullptr, 12);
    groomtest::makeGroom(written, 20, 5);
    // Points are row vectors, with the translation in row 3: m(0, 0) doubles x, m(1, 2) adds half
    // of y to z, and (10, -4, 0) divided by 2 moves by (5, -2, 0).
    Yhmat3<double>& m = written.surfaceMatrix();
    m.setidentity();
    m(0, 0) = 2.0;
    m(1, 2) = 0.5;
    m(3, 0) = 10.0;
    m(3, 1) = -4.0;
    m(3, 3) = 2.0;  // the translation is divided by it, the linear part is not
    ASSERT_EQ(0, YMavoGroomFileIO::write(written, dir.file("t.mv"), 6, 24));
    YMavoFur read(nullptr, 12);
    // Spoils the matrix first, so that the identity found after reading must come from the reader
    // and not from a new fur's starting state.
    read.surfaceMatrix()(3, 2) = 99.0;
    ASSERT_EQ(0, YMavoGroomFileIO::read(read, dir.file("t.mv"), 1.0f));
    EXPECT_TRUE(read.surfaceMatrix().isidentity());
    // The comparison relies on the writer leaving the source's own positions untransformed: only
    // what goes into the file is changed.
    const auto& in = written.vertexBuffer().positions;
    const auto& out = read.vertexBuffer().positions;
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Yvec3<float> p = in[i];
        // For example, the point (1, 2, 3) must come back as (2 + 5, 2 - 2, 1 + 3) = (7, 0, 4).
        EXPECT_EQ(2.0f * p.x + 5.0f, out[i].x) << i;
        EXPECT_EQ(p.y - 2.0f, out[i].y) << i;
        EXPECT_EQ(0.5f * p.y + p.z + 0.0f, out[i].z) << i;
    }
    // The hull vertices went through the same transformation.
    const Yvec3<float> hull = read.subd().vh0()[1] + read.subd().localOrigin;
    const Yvec3<float> source = written.subd().vh0()[1] + written.subd().localOrigin;
    EXPECT_FLOAT_EQ(2.0f * source.x + 5.0f, hull.x);
}

// The result stays between 2 and the stored count. Ratios above 1 and infinity keep everything;
// zero, negative and NaN ratios fall to 2. In between it rounds: 3 * 0.5 = 1.5 gives 2, while 2 *
// 0.3 = 0.6 would give 1 and is raised to 2.
TEST(GroomFile24, KeptVertexCounts) {
    struct Case {
        std::size_t stored;
        float ratio;
        std::size_t kept;
    } const cases[] = {{12, 0.5f, 6},  {3, 0.5f, 2},   {2, 0.3f, 2}, {2, 5.0f, 2},       {7, 0.0f, 2},
                       {12, 1.5f, 12}, {12, -1.0f, 2}, {12, NAN, 2}, {12, INFINITY, 12}, {12, 1.0f, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, YMavoGroomFileFormat24::keptVertexCount(c.stored, c.ratio))
            << c.stored << " " << c.ratio;
}

// Evenly spaced straight strands come back evenly spaced on the same segment at every ratio.
TEST(GroomFile24, VertexRatioRefitsStraightStrands) {
    mavotest::TempDir dir;
    YMavoFur written(nullptr, 12);
    groomtest::makeGrid(written.subd(), 4, 3, 0.0f);
    // makeGrid fills the surface in place, so the fur has to rebuild what it derives from it
    // before strands are placed on it.
    written.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    written.startUpdatingStrands();
    ASSERT_TRUE(written.addRandomStraightStrands(30, nullptr));
    written.stopUpdatingStrands(0x4F);
    ASSERT_EQ(0, YMavoGroomFileIO::write(written, dir.file("s.mv"), 6, 0));
    for (float ratio : {0.5f, 0.25f, 0.8f}) {
        YMavoFur read(nullptr, 12);
        ASSERT_EQ(0, YMavoGroomFileIO::read(read, dir.file("s.mv"), ratio));
        // Gives 6, 3 and 10 vertices for the three ratios (12 * 0.8 = 9.6 rounds up). The function
        // itself is pinned by KeptVertexCounts; here it only supplies the expected count.
        const std::size_t kept = YMavoGroomFileFormat24::keptVertexCount(12, ratio);
        ASSERT_EQ(kept, read.numVerticesPerStrand());
        ASSERT_EQ(written.numStrands(), read.numStrands());
        for (std::size_t k = 0; k < read.numStrands(); ++k) {
            const Yvec3<float>* in = written.strand(k)->vertices();
            const Yvec3<float>* out = read.strand(k)->vertices();
            for (std::size_t i = 0; i < kept; ++i) {
                // Root and tip stay in place and the rest are spread evenly between them. With 3
                // kept vertices the middle one lies at 1/2, between stored vertices 5 and 6, so it
                // is interpolated and compared with a tolerance. The divisor cannot be zero, as at
                // least 2 vertices are kept.
                const Yvec3<float> expected = in[0] + (in[11] - in[0]) * (float(i) / float(kept - 1));
                EXPECT_NEAR(expected.x, out[i].x, 1e-4f);
                EXPECT_NEAR(expected.y, out[i].y, 1e-4f);
                EXPECT_NEAR(expected.z, out[i].z, 1e-4f);
            }
        }
    }
}

TEST(GroomFile24, WritesNoStrandsAndNoFacesRefused) {
    mavotest::TempDir dir;
    YMavoFur empty(nullptr, 12);
    {
        // This fur lacks both faces and strands, yet only the faces are reported: that check comes
        // first and ends the write.
        MessageCapture messages;
        EXPECT_EQ(1, YMavoGroomFileIO::write(empty, dir.file("x.mv"), 6, 0));
        EXPECT_EQ("YMavoGroomFileIO::write() - Subd has no faces\n", messages.errors());
    }
    groomtest::makeGrid(empty.subd(), 2, 2);
    empty.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    MessageCapture messages;
    // The message quotes the path with its "#" unexpanded. Comparing the whole text also shows
    // that no further error, such as one about the folder, is added.
    EXPECT_EQ(1, YMavoGroomFileIO::write(empty, "some/#/path.mv", 6, 0));
    EXPECT_EQ("YMavoGroomFileIO::write() - Will not write some/#/path.mv since fur has no strands\n",
              messages.errors());
}

// Refusals at the container: the fur stays untouched and the messages name the cause.
TEST(GroomFileIO, ReadRefusals) {
    mavotest::TempDir dir;
    YMavoFur source(nullptr, 12);
    groomtest::makeGroom(source, 10, 3);
    ASSERT_EQ(0, YMavoGroomFileIO::write(source, dir.file("good.mv"), 6, 0));
    const std::string body = groomtest::gunzipFile(dir.file("good.mv"));
    // Five bytes are too few for the 8-byte magic number, so the reader must report the short read
    // before it can judge the value.
    groomtest::gzipFile(dir.file("five.mv"), body.substr(0, 5));
    // The magic number is a little-endian 64-bit value, so the bytes D7 C4 repeated four times
    // appear in the message as c4d7c4d7c4d7c4d7.
    std::string update = std::string("\xD7\xC4\xD7\xC4\xD7\xC4\xD7\xC4", 8) + body.substr(8);
    groomtest::gzipFile(dir.file("update.mv"), update);
    std::string v2 = body;
    // Byte 16 follows the 8-byte magic and the 8-byte VERSION tag, so it is the lowest byte of the
    // version number: 24 becomes 2.
    v2[16] = 2;
    groomtest::gzipFile(dir.file("v2.mv"), v2);
    struct Case {
        std::string path;
        std::string error;
    } const cases[] = {
        {"", "YMavoGroomFileIO::read() - File path empty\n"},
        {dir.file("missing.mv"),
         "YMavoGroomFileIO::read() - File '" + dir.file("missing.mv") + "' does not exist\n"},
        {dir.file("five.mv"), "YMavoGroomFileIO::read() - Could not read 8 bytes for magic number from '" +
                                  dir.file("five.mv") + "'. Got 5 bytes instead. "},
        {dir.file("update.mv"),
         "YMavoGroomFileIO::read() - This is not a Mavo groom file. Magic number should be f079f079f079f079, "
         "but "
         "it's c4d7c4d7c4d7c4d7\n\tfilename - '" +
             dir.file("update.mv") + "'\n"},
        {dir.file("v2.mv"),
         "YMavoGroomFileIO::read() - Unknown groom file format: " + dir.file("v2.mv") + " is version 2\n"},
    };
    for (const Case& c : cases) {
        YMavoFur fur(nullptr, 12);
        groomtest::makeGroom(fur, 7, 9);
        // The same strand count and seed give a twin that no read has touched, so any difference
        // found below was made by the refused read.
        YMavoFur reference(nullptr, 12);
        groomtest::makeGroom(reference, 7, 9);
        MessageCapture messages;
        EXPECT_EQ(1, YMavoGroomFileIO::read(fur, c.path, 1.0f)) << c.path;
        // Searches for the text instead of comparing it whole, so other messages around it do not
        // fail the case.
        EXPECT_NE(std::string::npos, messages.errors().find(c.error)) << messages.errors();
        EXPECT_EQ("", groomtest::groomDifferences(reference, fur)) << c.path;
    }
}

// zlib reads a plain file transparently; level 0 writes stored blocks that still decompress.
TEST(GroomFileIO, PlainFilesReadLikeCompressedOnes) {
    mavotest::TempDir dir;
    YMavoFur source(nullptr, 12);
    groomtest::makeGroom(source, 25, 4);
    ASSERT_EQ(0, YMavoGroomFileIO::write(source, dir.file("g.mv"), 0, 0));
    const std::string plain = groomtest::gunzipFile(dir.file("g.mv"));
    EXPECT_EQ(std::string("\x79\xF0\x79\xF0\x79\xF0\x79\xF0", 8), plain.substr(0, 8));
    // Written without any gzip wrapper, so the file starts directly with the magic number.
    mavotest::writeFile(dir.file("plain.mv"), plain);
    YMavoFur read(nullptr, 12);
    ASSERT_EQ(0, YMavoGroomFileIO::read(read, dir.file("plain.mv"), 1.0f));
    EXPECT_EQ("", groomtest::groomDifferences(source, read));
}

// Format 24's vertex block and vertex ratio at their edges: a kept count exactly on a half rounds
// up, and a block that holds more vertices than the strands need (all its bytes present) is read
// for the strands alone.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileFormat24.h"
#include "YMavoGroomFileIO.h"
#include "mavotest/TempDir.h"

namespace {

// The decompressed body of a format 24 file of `strands` strands written from a made groom.
std::string writtenBody(const mavotest::TempDir& dir, YMavoFur& source, std::size_t strands) {
    groomtest::makeGroom(source, strands, 77);
    EXPECT_EQ(0, YMavoGroomFileIO::write(source, dir.file("source.mv"), 6, 24));
    return groomtest::gunzipFile(dir.file("source.mv"));
}

// The body with `extra` vertices of junk appended to its vertex block (the body's last record),
// its byte count raised to match.
std::string withLongerVertexBlock(std::string body, std::size_t extra) {
    const std::size_t tag = body.find(groomtest::tagBytes("VRTXDATA"));
    EXPECT_NE(std::string::npos, tag);
    if (tag == std::string::npos) return body;
    unsigned long bytes = 0;
    std::memcpy(&bytes, &body[tag + 8], sizeof bytes);
    EXPECT_EQ(body.size(), tag + 16 + bytes) << "the vertex block ends the body";
    bytes += extra * sizeof(Yvec3<float>);
    std::memcpy(&body[tag + 8], &bytes, sizeof bytes);
    const float junk[3] = {7.0e6f, -3.0e6f, 1.0e30f};
    for (std::size_t i = 0; i < extra; ++i) body.append(reinterpret_cast<const char*>(junk), sizeof junk);
    return body;
}

}  // namespace

TEST(GroomFile24Block, KeptVertexCountOnAHalfRoundsUp) {
    struct Case {
        std::size_t stored;
        float ratio;
        std::size_t kept;
    } const cases[] = {{9, 0.5f, 5},   {5, 0.5f, 3},   {7, 0.5f, 4},  {11, 0.5f, 6},
                       {13, 0.5f, 7},  {10, 0.25f, 3}, {6, 0.75f, 5}, {3, 0.5f, 2},
                       {9, 0.49f, 4},  {9, 0.51f, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, YMavoGroomFileFormat24::keptVertexCount(c.stored, c.ratio))
            << c.stored << " x " << c.ratio;
}

// More vertices in the block than the strands hold: the strands get their own, the rest is passed
// over, at the stored count and when re-fitting to fewer vertices. The surplus is large, so that a
// read copying it into the strands' vertices would run far past them.
TEST(GroomFile24Block, SurplusVerticesInTheBlockAreNotRead) {
    mavotest::TempDir dir;
    YMavoFur source(nullptr, 12);
    const std::string body = writtenBody(dir, source, 5);
    for (std::size_t extra : {std::size_t(1), std::size_t(11), std::size_t(12 * 3), std::size_t(1) << 20}) {
        SCOPED_TRACE(extra);
        groomtest::gzipFile(dir.file("long.mv"), withLongerVertexBlock(body, extra));
        for (float ratio : {1.0f, 0.5f}) {
            SCOPED_TRACE(ratio);
            YMavoFur expected(nullptr, 12), read(nullptr, 12);
            ASSERT_EQ(0, YMavoGroomFileIO::read(expected, dir.file("source.mv"), ratio));
            groomtest::MessageCapture messages;
            ASSERT_EQ(0, YMavoGroomFileIO::read(read, dir.file("long.mv"), ratio)) << messages.errors();
            EXPECT_EQ("", messages.errors());
            ASSERT_EQ(5u, read.numStrands());
            EXPECT_EQ(expected.numVerticesPerStrand(), read.numVerticesPerStrand());
            EXPECT_EQ(5 * read.numVerticesPerStrand(), read.vertexBuffer().positions.size());
            EXPECT_EQ(groomtest::positionsOf(expected), groomtest::positionsOf(read));
            if (ratio == 1.0f) {
                EXPECT_EQ("", groomtest::groomDifferences(source, read));
            }
        }
    }
}

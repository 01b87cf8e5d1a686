// Update files that must not be taken for frames, damaged update files, and failed saves.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "mavotest/TempDir.h"

using groomtest::MessageCapture;
using groomtest::positionsOf;

namespace {

using Positions = std::vector<Yvec3<float>>;

// Writes the fur moved by `offset` (roots kept) at `path` (no '#'), then moves it back.
void writeMoved(YMavoFur& fur, const std::string& path, float offset, long version = 9) {
    const Positions kept = positionsOf(fur);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (i % fur.numVerticesPerStrand()) fur.vertexBuffer().positions[i].x += offset;
    ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, path, 1.0f, 0.0f, 6, version));
    std::copy(kept.begin(), kept.end(), fur.vertexBuffer().positions.begin());
}

// The x offset a read gave the second vertex of strand 0.
float offsetRead(const YMavoFur& fur, const Positions& base) {
    return fur.vertexBuffer().positions[1].x - base[1].x;
}

}  // namespace

// Only names of the pattern with a frame text in place of the '#' are frames: five-digit frames
// count, backups and other suffixes do not, and where two names give one time the choice is the
// same whatever order the folder lists them in.
TEST(UpdateFileNames, FramesBackupsAndTies) {
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 6, 8);
    const Positions base = positionsOf(fur);
    for (int order = 0; order < 2; ++order) {
        mavotest::TempDir dir;
        struct File {
            const char* name;
            float offset;
        } files[] = {{"hair.9999.x", 1.0f},    {"hair.12345.x", 2.0f},    {"hair.0012.x", 3.0f},
                     {"hair.0012.bak", 4.0f},  {"hair.0012.x.bak", 5.0f}, {"hair.00012.x", 6.0f},
                     {"hair.0012.rev.x", 7.0f}};
        const int count = sizeof files / sizeof files[0];
        for (int i = 0; i < count; ++i) {
            const File& f = files[order == 0 ? i : count - 1 - i];
            writeMoved(fur, dir.file(f.name), f.offset);
        }
        std::vector<float> times;
        std::vector<std::string> names;
        float low = 0, high = 0;
        ASSERT_EQ(0, YMavoUpdateFileIO::findFiles(dir.file("hair.#.x"), times, names, low, high));
        EXPECT_EQ((std::vector<std::string>{dir.file("hair.00012.x"), dir.file("hair.0012.x"),
                                            dir.file("hair.9999.x"), dir.file("hair.12345.x")}),
                  names);
        EXPECT_EQ((std::vector<float>{12, 12, 9999, 12345}), times);
        struct Read {
            float time;
            float offset;
        } const reads[] = {{12345.0f, 2.0f}, {9999.0f, 1.0f}, {12.0f, 6.0f}};
        for (const Read& r : reads) {
            ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("hair.#.x"), true, r.time));
            EXPECT_FLOAT_EQ(r.offset, offsetRead(fur, base)) << "time " << r.time << " order " << order;
        }
        // Between 12 and 9999: the blend of one of the files at 12 (the same one) and 9999.
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("hair.#.x"), true, 12.0f + 9987.0f / 2.0f));
        EXPECT_NEAR(3.5f, offsetRead(fur, base), 1e-4f);
        std::copy(base.begin(), base.end(), fur.vertexBuffer().positions.begin());
        // A pattern with more after the frame text finds its own files.
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("hair.#.rev.x"), true, 12.0f));
        EXPECT_FLOAT_EQ(7.0f, offsetRead(fur, base));
        std::copy(base.begin(), base.end(), fur.vertexBuffer().positions.begin());
    }
}

TEST(UpdateFileNames, FolderAndPatternRefusals) {
    mavotest::TempDir dir;
    std::vector<float> times;
    std::vector<std::string> files;
    float low = 5, high = 5;
    {
        MessageCapture messages;
        EXPECT_EQ(1, YMavoUpdateFileIO::findFiles(dir.file("none/hair.#.x"), times, files, low, high));
        EXPECT_EQ("YMavoUpdateFileIO::findFiles() - Cannot open directory " + dir.file("none") + "\n",
                  messages.errors());
    }
    MessageCapture messages;
    EXPECT_EQ(1, YMavoUpdateFileIO::findFiles(dir.file("hair.#.x"), times, files, low, high));
    EXPECT_EQ("", messages.errors());
    EXPECT_EQ(0, YMavoUpdateFileIO::findFiles("hair.#.x", times, files, low, high));
    EXPECT_EQ((std::vector<std::string>{"hair.#.x"}), files);
    EXPECT_EQ(0.0f, low);
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 3, 1);
    EXPECT_EQ(1, YMavoUpdateFileIO::read(fur, dir.file("hair.#.x"), true, 1.0f));
}

// Damaged files fail before any position changes, also as the second file of a blend.
TEST(UpdateFileDamage, DamagedFilesLeaveTheGroom) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 9, 12);
    for (long v : {7l, 8l, 9l}) writeMoved(fur, dir.file("good" + std::to_string(v)), 0.5f, v);
    const std::string v7 = groomtest::gunzipFile(dir.file("good7"));
    const std::string v9 = groomtest::gunzipFile(dir.file("good9"));
    auto patched = [](std::string bytes, const char* find, const std::string& replacement,
                      std::size_t skip = 0) {
        const std::size_t at = bytes.find(groomtest::tagBytes(find));
        EXPECT_NE(std::string::npos, at) << find;
        bytes.replace(at + skip, replacement.size(), replacement);
        return bytes;
    };
    const unsigned long thirteen = 13;
    struct Case {
        std::string bytes;
        std::string message;
    } const cases[] = {
        {patched(v9, "FRSTNVST", groomtest::tagBytes("FRSTNVSX")), "Did not get expected tag 'FRSTNVST'"},
        {patched(v9, "FRSTNST", groomtest::tagBytes("FRSTNSX")), "Did not get expected tag 'FRSTNST '"},
        {patched(v9, "FRSTBBOX", groomtest::tagBytes("FRSTBBOY")), "Did not get expected tag 'FRSTBBOX'"},
        {patched(v9, "FRSTVRTS", groomtest::tagBytes("FRSTVRTZ")), "Did not get expected tag 'FRSTVRTS'"},
        {patched(v9, "FRSTNST", groomtest::bytesOf(-4l), 8), "the file gives -4 strands"},
        {v9.substr(0, v9.size() - 1), "ends inside the strand records"},
        {v9.substr(0, v9.size() - 12 * 12 - 3), "ends inside the strand records"},
        {patched(v7, "FRSTVRTS", groomtest::bytesOf(thirteen), 8), "a vertex record holds 13 bytes"},
        {patched(v9, "FRSTNVST", groomtest::bytesOf(11l), 8),
         "YMavoUpdateFileFormat09::read( ) - update file has 11 vertices per strand, but fur has 12"},
    };
    const Positions base = positionsOf(fur);
    for (const Case& c : cases) {
        groomtest::gzipFile(dir.file("bad.0002.x"), c.bytes);
        MessageCapture messages;
        EXPECT_EQ(1, YMavoUpdateFileIO::read(fur, dir.file("bad.0002.x"), false, 0.0f)) << c.message;
        EXPECT_NE(std::string::npos, messages.errors().find(c.message)) << messages.errors();
        EXPECT_EQ(base, positionsOf(fur)) << c.message;
        // As the second file of a blend, the first file's positions do not stay behind either.
        writeMoved(fur, dir.file("bad.0001.x"), 0.25f);
        EXPECT_EQ(1, YMavoUpdateFileIO::read(fur, dir.file("bad.#.x"), false, 1.5f)) << c.message;
        EXPECT_EQ(base, positionsOf(fur)) << c.message;
    }
}

// More strand records than strands: the extra ones are read and dropped.
TEST(UpdateFileDamage, ExtraRecordsAreDropped) {
    mavotest::TempDir dir;
    YMavoFur big(nullptr, 12), small(nullptr, 12);
    groomtest::makeGroom(big, 12, 3);
    groomtest::makeGroom(small, 10, 3);
    writeMoved(big, dir.file("big.x"), 2.0f);
    const Positions base = positionsOf(small);
    EXPECT_EQ(1, YMavoUpdateFileIO::read(small, dir.file("big.x"), true, 0.0f));
    ASSERT_EQ(0, YMavoUpdateFileIO::read(small, dir.file("big.x"), false, 0.0f));
    const Positions moved = positionsOf(big);
    for (std::size_t i = 0; i < base.size(); ++i)
        EXPECT_FLOAT_EQ(moved[i].x + (i % 12 ? 2.0f : 0.0f), small.vertexBuffer().positions[i].x) << i;
}

// A save under a file-size limit fails and keeps the previous update file byte for byte.
TEST(UpdateFileDamage, FailedSaveKeepsThePreviousFile) {
    mavotest::TempDir dir;
    YMavoFur small(nullptr, 12), large(nullptr, 12);
    groomtest::makeGroom(small, 4, 1);
    groomtest::makeGroom(large, 4000, 2);
    const std::string path = dir.file("u.0001.x");
    ASSERT_EQ(0, YMavoUpdateFileIO::write(small, dir.file("u.#.x"), 1.0f, 1.0f, 6, 0));
    const std::string before = mavotest::readFile(path);
    struct Save {
        YMavoFur* fur;
        std::string pattern;
    } save{&large, dir.file("u.#.x")};
    const int child = groomtest::runUnderFileSizeLimit(
        before.size() + 2048,
        [](void* context) {
            const Save& s = *static_cast<Save*>(context);
            MessageCapture messages;
            const int status = YMavoUpdateFileIO::write(*s.fur, s.pattern, 1.0f, 1.0f, 1, 8);
            return status == 1 && messages.errors().find("could not write update file") != std::string::npos
                       ? 0
                       : 1;
        },
        &save);
    EXPECT_EQ(0, child) << "the save did not report its failure";
    EXPECT_EQ(before, mavotest::readFile(path));
}

// Single changed bytes inside the deflate data of real update files of each format: a file zlib
// refuses must fail and leave the positions; one it takes must give the saved positions.
TEST(UpdateFileDamage, ChangedDeflateBytesFailOrGiveTheSamePositions) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 3000, 5);
    const Positions base = positionsOf(fur);
    for (long v : {7l, 9l}) {
        const std::string good = dir.file("good" + std::to_string(v) + ".x");
        writeMoved(fur, good, 0.75f, v);
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, good, true, 0.0f));
        const Positions moved = positionsOf(fur);
        std::copy(base.begin(), base.end(), fur.vertexBuffer().positions.begin());
        const std::string path = dir.file("flipped.x");
        int refused = 0;
        groomtest::forEachDeflateFlip(
            mavotest::readFile(good), path, 120, [&](std::size_t at, bool zlibTakesIt) {
                MessageCapture messages;
                const int status = YMavoUpdateFileIO::read(fur, path, true, 0.0f);
                const std::string what = "format " + std::to_string(v) + " byte " + std::to_string(at);
                if (status == 0) {
                    EXPECT_TRUE(zlibTakesIt) << what << ": zlib refuses the file, the read succeeded";
                    EXPECT_TRUE(moved == positionsOf(fur)) << what << ": other positions";
                    std::copy(base.begin(), base.end(), fur.vertexBuffer().positions.begin());
                } else {
                    ++refused;
                    EXPECT_EQ(base, positionsOf(fur)) << what;
                }
            });
        EXPECT_GT(refused, 80) << "format " << v;
    }
}

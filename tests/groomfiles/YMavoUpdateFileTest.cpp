// Update files: names by frame, the three formats, single reads and blends, and their failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoUpdateFileFormats.h"
#include "YMavoUpdateFileIO.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using groomtest::lines;
using groomtest::MessageCapture;
using groomtest::positionsOf;

namespace {

using Positions = std::vector<Yvec3<float>>;

// Moves every vertex but the roots by `offset` times its index along the strand.
void animate(YMavoFur& fur, const Yvec3<float>& offset) {
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        Yvec3<float>* v = fur.strand(k)->vertices();
        for (std::size_t i = 1; i < n; ++i) v[i] += offset * float(i);
    }
}

// Positions equal, the roots (which the reader puts back on the surface) to within rounding.
void expectPositions(const Positions& expected, const YMavoFur& fur, const std::string& what) {
    const Positions got = positionsOf(fur);
    ASSERT_EQ(expected.size(), got.size()) << what;
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (i % n == 0) {
            EXPECT_NEAR(expected[i].x, got[i].x, 1e-5f) << what << " root " << i / n;
            EXPECT_NEAR(expected[i].y, got[i].y, 1e-5f) << what << " root " << i / n;
            EXPECT_NEAR(expected[i].z, got[i].z, 1e-5f) << what << " root " << i / n;
        } else {
            EXPECT_EQ(expected[i], got[i]) << what << " vertex " << i;
        }
    }
}

}  // namespace

TEST(UpdateFile, FrameTextsNameTheFiles) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 8, 1);
    const std::string pattern = dir.file("hair.#.x");
    struct Case {
        float time;
        const char* name;
    } const cases[] = {{12.0f, "hair.0012.x"},
                       {12.5f, "hair.0012_5000.x"},
                       {-3.0f, "hair.-0003.x"},
                       {12345.0f, "hair.12345.x"},
                       {0.0f, "hair.0000.x"}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, pattern, 1.0f, c.time, 6, 0));
        EXPECT_EQ(0, mavotest::runProcess({"/bin/gzip", "-t", dir.file(c.name)}).exitCode) << c.name;
    }
    std::vector<float> times;
    std::vector<std::string> files;
    float low = 0, high = 0;
    ASSERT_EQ(0, YMavoUpdateFileIO::findFiles(pattern, times, files, low, high));
    EXPECT_EQ((std::vector<float>{-3.0f, 0.0f, 12.0f, 12.5f, 12345.0f}), times);
    EXPECT_EQ(dir.file("hair.12345.x"), files.back());
    EXPECT_EQ(-3.0f, low);
    EXPECT_EQ(12345.0f, high);

    float t = 0;
    EXPECT_TRUE(YMavoUpdateFileIO::frameTextToTime("0001_2500", t) && t == 1.25f);
    EXPECT_TRUE(YMavoUpdateFileIO::frameTextToTime("-0003", t) && t == -3.0f);
    EXPECT_TRUE(YMavoUpdateFileIO::frameTextToTime("123456", t) && t == 123456.0f);
    for (const char* bad : {"", "-", "00a2", "0012_25", "0012.bak", "12_", "0012_12345", "1234567890"})
        EXPECT_FALSE(YMavoUpdateFileIO::frameTextToTime(bad, t)) << bad;
}

// The layout of each format, decoded by Python's struct; sizes by the format table.
TEST(UpdateFile, FormatsLayoutAndSizes) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 11, 2);
    const std::size_t n = 12, strands = 11;
    // The strand box over the enabled strands, as the readers see it.
    float box[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (std::size_t k = 0; k < strands; ++k) {
        if (!fur.strand(k)->isEnabled()) continue;
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                box[c] = std::min(box[c], fur.strand(k)->vertices()[i][c]);
                box[c + 3] = std::max(box[c + 3], fur.strand(k)->vertices()[i][c]);
            }
    }
    std::size_t sizes[10] = {0};
    for (long v : {7l, 8l, 9l}) {
        const std::string pattern = dir.file("v" + std::to_string(v) + ".#.up");
        ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, pattern, 0.5f, 1.0f, 6, v));
        const std::string path = dir.file("v" + std::to_string(v) + ".0001.up");
        const std::size_t written = v == 9 ? 5 : strands;  // format 09 alone takes the fraction
        const std::size_t record = v == 7 ? 20 * n : v == 8 ? 12 * n : 1 + 12 * n;
        sizes[v] = groomtest::gunzipFile(path).size();
        EXPECT_EQ(24 + 16 + 40 + 16 + 16 + 8 + written * record, sizes[v]) << v;
        std::string layout = "8X T q T q T S T q T q T";
        // The first record: its flags byte (09), then vertex 0 as a buffer (07) or three floats.
        layout += v == 9 ? " B" : "";
        layout += v == 7 ? " Q f f f" : " f f f";
        const std::vector<std::string> got = lines(groomtest::runPython("gzstruct.py", {path, layout}));
        ASSERT_GE(got.size(), 14u);
        EXPECT_EQ("d7c4d7c4d7c4d7c4", got[0]);
        EXPECT_EQ("[VERSION ]", got[1]);
        EXPECT_EQ(std::to_string(v), got[2]);
        EXPECT_EQ("[SUBDID  ]", got[3]);
        EXPECT_EQ("-1", got[4]);
        EXPECT_EQ("[FRSTBBOX]", got[5]);
        std::string boxHex;
        for (float b : box) {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&b);
            char hex[9];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
            boxHex += hex;
        }
        EXPECT_EQ(boxHex, got[6]);
        EXPECT_EQ("[FRSTNVST]", got[7]);
        EXPECT_EQ("12", got[8]);
        EXPECT_EQ("[FRSTNST ]", got[9]);
        EXPECT_EQ(std::to_string(written), got[10]);
        EXPECT_EQ("[FRSTVRTS]", got[11]);
        std::size_t at = 12;
        if (v == 9) {
            EXPECT_EQ(std::to_string(fur.attributes().flagsAttr()->value(0)), got[at++]);
        }
        if (v == 7) {
            EXPECT_EQ("12", got[at++]);
        }
        EXPECT_EQ(double(fur.strand(0)->vertices()[0].x), std::stod(got[at]));
    }
    EXPECT_EQ(8 * n * strands, sizes[7] - sizes[8]);
}

TEST(UpdateFile, StrandFractionOfFormat09) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 10, 3);
    struct Case {
        float fraction;
        long strands;
    } const cases[] = {{0.5f, 5},   {0.995f, 10}, {1.005f, 10}, {3.0f, 10},
                       {-0.5f, 10}, {NAN, 10},    {0.0f, 0},    {0.25f, 2}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, dir.file("f.#.x"), c.fraction, 1.0f, 6, 0));
        const std::vector<std::string> got =
            lines(groomtest::runPython("gzstruct.py", {dir.file("f.0001.x"), "8X T q T q T S T q T q"}));
        ASSERT_EQ(11u, got.size());
        EXPECT_EQ("9", got[2]);
        EXPECT_EQ(std::to_string(c.strands), got[10]) << c.fraction;
    }
    // The last file holds 2 of 10 strands: strict reads refuse it, others move strands 0 and 1 only.
    YMavoFur target(nullptr, 12);
    groomtest::makeGroom(target, 10, 3);
    animate(target, Yvec3<float>(0.5f, 0, 0));
    const Positions before = positionsOf(target);
    {
        MessageCapture messages;
        EXPECT_EQ(1, YMavoUpdateFileIO::read(target, dir.file("f.#.x"), true, 1.0f));
        EXPECT_EQ("YMavoUpdateFileFormat09::read() - update file has 2 strands, but fur has 10\n",
                  messages.errors());
        EXPECT_EQ(before, positionsOf(target));
    }
    ASSERT_EQ(0, YMavoUpdateFileIO::read(target, dir.file("f.#.x"), false, 1.0f));
    Positions expected = before;
    const Positions source = positionsOf(fur);
    std::copy(source.begin(), source.begin() + 24, expected.begin());
    expectPositions(expected, target, "two strands of ten");
    // A file of no strands: warning and failure.
    ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, dir.file("g.#.x"), 0.0f, 1.0f, 6, 9));
    MessageCapture messages;
    EXPECT_EQ(1, YMavoUpdateFileIO::read(target, dir.file("g.#.x"), false, 1.0f));
    EXPECT_EQ("YMavoUpdateFileFormat09::read() - update file contains no strands for fur\n",
              messages.warnings());
}

// A groom animates by a sequence of update files of every format: frames read alone give the
// written positions, times between frames the blend of the two around them.
TEST(UpdateFile, GroomAnimatesAloneAndBlended) {
    for (long v : {7l, 8l, 9l}) {
        mavotest::TempDir dir;
        YMavoFur fur(nullptr, 12);
        groomtest::makeGroom(fur, 30, 4);
        const unsigned char flagsBefore = fur.attributes().flagsAttr()->value(3);
        std::vector<Positions> frames;
        for (int frame = 1; frame <= 4; ++frame) {
            animate(fur, Yvec3<float>(0.01f * frame, -0.02f, 0.003f * frame * frame));
            frames.push_back(positionsOf(fur));
            // The flags written with the frames do not come back into the groom.
            fur.attributes().flagsAttr()->value(3) = static_cast<unsigned char>(frame);
            ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, dir.file("anim.#.upd"), 1.0f, float(frame), 6, v));
        }
        fur.attributes().flagsAttr()->value(3) = flagsBefore;
        for (int frame = 1; frame <= 4; ++frame) {
            ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("anim.#.upd"), true, float(frame)));
            expectPositions(frames[frame - 1], fur,
                            "frame " + std::to_string(frame) + " v" + std::to_string(v));
        }
        EXPECT_EQ(flagsBefore, fur.attributes().flagsAttr()->value(3));
        struct Blend {
            float time;
            int low;
            float fraction;
        } const blends[] = {{2.25f, 2, 0.25f}, {3.5f, 3, 0.5f}, {1.9f, 1, (1.9f - 1.0f) / 1.0f}};
        for (const Blend& b : blends) {
            ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("anim.#.upd"), true, b.time));
            Positions expected = frames[b.low - 1];
            const Positions& next = frames[b.low];
            for (std::size_t i = 0; i < expected.size(); ++i)
                for (int c = 0; c < 3; ++c)
                    expected[i][c] = expected[i][c] * (1.0f - b.fraction) + next[i][c] * b.fraction;
            expectPositions(expected, fur, "time " + std::to_string(b.time));
        }
        // Within 0.01 of a frame: that frame alone; beyond the range: the end, with a warning.
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("anim.#.upd"), true, 3.005f));
        expectPositions(frames[2], fur, "3.005");
        MessageCapture messages;
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, dir.file("anim.#.upd"), true, 20.0f));
        expectPositions(frames[3], fur, "clamped");
        EXPECT_EQ(
            "YMavoUpdateFileIO::read() -- clamping time 20 to 4, the high end of update file time range "
            "[1,4] "
            "of '" +
                dir.file("anim.#.upd") + "'\n",
            messages.warnings());
    }
}

// The file choice stays within the files whatever the time: one that is not a number is taken as
// the low end of the range, infinities as its ends, and frames far from 0 (beyond a million) are
// chosen and blended like any others.
TEST(UpdateFile, EveryTimeChoosesFilesWithinTheList) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 10, 2);
    const std::string pattern = dir.file("far.#.upd");
    std::vector<Positions> frames;
    const float farTimes[] = {-2000000.0f, 2000000.0f};
    for (float time : farTimes) {
        animate(fur, Yvec3<float>(time > 0 ? 0.02f : -0.02f, 0.01f, 0.0f));
        frames.push_back(positionsOf(fur));
        ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, pattern, 1.0f, time, 6, 8));
    }
    struct Case {
        float time;
        float fraction;  // of the way from the first frame to the second
        const char* warning;
    } const cases[] = {
        {0.0f, 0.5f, ""},
        {-1000000.0f, 0.25f, ""},
        {-2000000.0f, 0.0f, ""},
        {std::nanf(""), 0.0f, "clamping time nan to -2e+06, the low end"},
        {-HUGE_VALF, 0.0f, "clamping time -inf to -2e+06, the low end"},
        {HUGE_VALF, 1.0f, "clamping time inf to 2e+06, the high end"},
        {FLT_MAX, 1.0f, "the high end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        MessageCapture messages;
        ASSERT_EQ(0, YMavoUpdateFileIO::read(fur, pattern, true, c.time));
        Positions expected = frames[0];
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (int k = 0; k < 3; ++k)
                expected[i][k] = frames[0][i][k] * (1.0f - c.fraction) + frames[1][i][k] * c.fraction;
        if (c.fraction == 0.0f) expected = frames[0];
        if (c.fraction == 1.0f) expected = frames[1];
        expectPositions(expected, fur, "time");
        if (*c.warning == 0)
            EXPECT_EQ("", messages.warnings());
        else
            EXPECT_NE(std::string::npos, messages.warnings().find(c.warning)) << messages.warnings();
    }
}

// The weights of one file read: above 0.99 the file's positions, below 0.01 the groom's own, in
// between the blend; the roots are put back on the surface in every case.
TEST(UpdateFile, FormatReaderWeights) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 12, 5);
    const Positions original = positionsOf(fur);
    animate(fur, Yvec3<float>(0.2f, 0.1f, 0.0f));
    const Positions moved = positionsOf(fur);
    ASSERT_EQ(0, YMavoUpdateFileIO::write(fur, dir.file("w.x"), 1.0f, 0.0f, 6, 8));
    for (float weight : {0.995f, 0.5f, 0.3f, 0.005f}) {
        YMavoFur target(nullptr, 12);
        groomtest::makeGroom(target, 12, 5);
        // Displace the roots: every read puts those of strands not separated from the surface back.
        for (std::size_t k = 0; k < 12; ++k)
            if (!target.strand(k)->isSeparated()) target.strand(k)->vertices()[0].y += 1.0f;
        gzFile stream = gzopen(dir.file("w.x").c_str(), "rb");
        char header[24];
        ASSERT_EQ(24, gzread(stream, header, 24));
        EXPECT_EQ(0, (YMavoUpdateFileFormat08::read(stream, target, true, weight)));
        gzclose(stream);
        Positions expected = original;
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                if (weight >= 0.99f)
                    expected[i][c] = moved[i][c];
                else if (weight > 0.01f)
                    expected[i][c] = original[i][c] * (1.0f - weight) + moved[i][c] * weight;
            }
        expectPositions(expected, target, "weight " + std::to_string(weight));
    }
}

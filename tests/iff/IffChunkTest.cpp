// The IFF container: chunk layout and padding, group sizes, nesting limits and the walk over a
// file, including files that are cut short or claim more data than they hold.

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <yiff/Yiff.h>

#include <cstring>
#include <string>
#include <vector>

#include "IffTestFiles.h"

namespace {

using ifftest::be32;
using ifftest::chunk;
using ifftest::group;

constexpr int kFOR4 = YIFFtag("FOR4");
constexpr int kLIS4 = YIFFtag("LIS4");
constexpr int kCIMG = YIFFtag("CIMG");
constexpr int kTBMP = YIFFtag("TBMP");
constexpr int kDATA = YIFFtag("DATA");
constexpr int kNONE = YIFFtag("NONE");

template <class F>
int errorOf(F&& f) {
    try {
        f();
    } catch (const YIFFexception& e) {
        return e.getError();
    }
    return 0;
}

// One step of a walk as the reader reports it.
struct Step {
    int tag;
    int type;
    std::uint32_t size;
    std::uint32_t dataSize;
    int depth;
};

std::vector<Step> walk(const std::string& path) {
    YIFFReader r;
    r.YIFFopen(path.c_str());
    std::vector<Step> steps;
    r.YIFFinit();
    for (;;) {
        steps.push_back(
            {r.YIFFgetTag(), r.YIFFgetType(), r.YIFFgetSize(), r.YIFFgetDataSize(), r.YIFFgroupDepth()});
        r.YIFFnext();
        if (r.YIFFisDone()) break;
    }
    return steps;
}

class IffChunk : public ::testing::Test {
protected:
    // Writes `bytes` as the file and starts a walk over it.
    void startWalk(YIFFReader& r, const std::string& bytes) {
        mavotest::writeFile(path, bytes);
        r.YIFFopen(path.c_str());
        r.YIFFinit();
    }

    mavotest::TempDir dir;
    std::string path = dir.file("c.iff");
};

TEST_F(IffChunk, ChunkIsPaddedFromItsAbsolutePositionAndGroupsCountTheirChildren) {
    {
        YIFFWriter w;
        w.YIFFopen(path.c_str());
        w.YIFFstartWriteGroup(kFOR4, kCIMG);
        EXPECT_EQ(w.YIFFtell(), 12);
        w.YIFFputChunk(kDATA, 5, "abcde");
        EXPECT_EQ(w.YIFFtell(), 28);
        w.YIFFendWriteGroup();
        EXPECT_TRUE(w.YIFFclose());
    }
    const std::string bytes = mavotest::readFile(path);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 12), "FOR4" + be32(20) + "CIMG");
    EXPECT_EQ(bytes.substr(12), std::string("DATA") + be32(5) + "abcde" + std::string(3, '\0'));
}

TEST_F(IffChunk, OpenGroupsAreFinishedWithTheirSizesAndPadding) {
    {
        YIFFWriter w;
        w.YIFFopen(path.c_str());
        w.YIFFstartWriteGroup(kFOR4, kCIMG);
        w.YIFFstartWriteGroup(kLIS4, kTBMP);
        w.YIFFputData(3, "xyz");  // leaves the group unaligned
        w.YIFFendWriteGroup();
        w.YIFFendWriteGroup();
        w.YIFFendWriteGroup();  // nothing open: ignored
        EXPECT_TRUE(w.YIFFclose());
    }
    const std::string bytes = mavotest::readFile(path);
    EXPECT_EQ(bytes,
              "FOR4" + be32(4 + 16) + "CIMG" + "LIS4" + be32(4 + 3) + "TBMP" + "xyz" + std::string(1, '\0'));
}

TEST_F(IffChunk, HackOverwritesInPlaceAndReturnsToTheEnd) {
    {
        YIFFWriter w;
        w.YIFFopen(path.c_str());
        w.YIFFputULong(0);
        w.YIFFputULong(0);
        w.YIFFhackLong(0, 0x01020304);
        w.YIFFhackShort(6, 0x0506);
        EXPECT_EQ(w.YIFFtell(), 8);
        w.YIFFputChar('z');
        w.YIFFclose();
    }
    EXPECT_EQ(mavotest::readFile(path), std::string("\x01\x02\x03\x04\x00\x00\x05\x06z", 9));
}

TEST_F(IffChunk, GroupsNestAtMost32Deep) {
    YIFFWriter w;
    w.YIFFopen(path.c_str());
    for (int i = 0; i < YIFFWriter::MaxDepth; ++i) w.YIFFstartWriteGroup(kFOR4, kCIMG);
    EXPECT_EQ(errorOf([&] { w.YIFFstartWriteGroup(kFOR4, kCIMG); }), YIFFexception::TooDeep);
    w.YIFFclose();

    std::string nested = chunk("DATA", "x");
    for (int depth = 0; depth < 33; ++depth) nested = group("FOR4", "CIMG", nested);
    YIFFReader r;
    startWalk(r, nested);
    const int err = errorOf([&] {
        for (int i = 0; i < 40; ++i) r.YIFFnext();
    });
    EXPECT_EQ(err, YIFFexception::TooDeep);
    EXPECT_EQ(r.YIFFgroupDepth(), 32);
}

TEST_F(IffChunk, WalkVisitsEveryChunkInFileOrder) {
    const std::string odd = chunk("DATA", "12345");
    mavotest::writeFile(path, group("FOR4", "CIMG", odd + chunk("NONE", "") + group("LIS4", "TBMP", odd)) +
                                  group("FOR4", "TBMP", odd));
    const std::vector<Step> steps = walk(path);
    const std::vector<Step> expected = {
        {kFOR4, kCIMG, 4 + 16 + 8 + 28, 0, 1},
        {kDATA, 0, 5, 5, 1},
        {kNONE, 0, 0, 0, 1},
        {kLIS4, kTBMP, 4 + 16, 0, 2},
        {kDATA, 0, 5, 5, 2},
        {kFOR4, kTBMP, 4 + 16, 0, 1},
        {kDATA, 0, 5, 5, 1},
    };
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].tag, expected[i].tag);
        EXPECT_EQ(steps[i].type, expected[i].type);
        EXPECT_EQ(steps[i].size, expected[i].size);
        EXPECT_EQ(steps[i].dataSize, expected[i].dataSize);
        EXPECT_EQ(steps[i].depth, expected[i].depth);
    }
}

TEST_F(IffChunk, ChunkDataIsHandedOutUnpadded) {
    YIFFReader r;
    startWalk(r, group("FOR4", "CIMG", chunk("DATA", "12345")));
    r.YIFFnext();
    ASSERT_EQ(r.YIFFgetDataSize(), 5u);
    EXPECT_EQ(std::string(static_cast<const char*>(r.YIFFgetData()), 5), "12345");
    r.YIFFnext();
    EXPECT_TRUE(r.YIFFisDone());
    EXPECT_EQ(r.YIFFgetData(), nullptr);
}

TEST_F(IffChunk, BadFilesAreRefusedWithTheirCodes) {
    const std::string good = group("FOR4", "CIMG", chunk("DATA", "12345678"));
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    const Case cases[] = {
        {"starts with LIS4", group("LIS4", "CIMG", chunk("DATA", "1")), YIFFexception::NotForm},
        {"starts with another tag", chunk("ABCD", "1234"), YIFFexception::NotForm},
        {"cut inside a chunk of a group", good.substr(0, good.size() - 4), YIFFexception::ShortChunk},
        {"last chunk of an odd size without all its data",
         group("FOR4", "CIMG", chunk("DATA", "1234567")).substr(0, 22), YIFFexception::ShortChunk},
        {"cut inside a chunk header", good.substr(0, 18), YIFFexception::EndInGroup},
        {"cut between chunks of a group",
         group("FOR4", "CIMG", chunk("DATA", "1234") + chunk("DATA", "5678")).substr(0, 24),
         YIFFexception::EndInGroup},
        {"chunk claims 4 GB", "FOR4" + be32(100) + "CIMG" + "DATA" + be32(0xFFFFFFF0u) + "tiny",
         YIFFexception::ShortChunk},
        {"chunk claims one byte more than the file",
         "FOR4" + be32(20) + "CIMG" + "DATA" + be32(9) + "12345678", YIFFexception::ShortChunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mavotest::writeFile(path, c.bytes);
        YIFFReader r;
        r.YIFFopen(path.c_str());
        const int err = errorOf([&] {
            r.YIFFinit();
            for (int i = 0; i < 10; ++i) r.YIFFnext();
        });
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(r.YIFFgetData(), nullptr);
    }
}

TEST_F(IffChunk, FileEndingAfterACompleteGroupEndsTheWalkQuietly) {
    YIFFReader r;
    startWalk(r, group("FOR4", "CIMG", chunk("DATA", "1234")));
    r.YIFFnext();
    EXPECT_FALSE(r.YIFFisDone());
    EXPECT_EQ(errorOf([&] { r.YIFFnext(); }), 0);
    EXPECT_TRUE(r.YIFFisDone());
    EXPECT_EQ(errorOf([&] { r.YIFFnext(); }), 0);
}

TEST_F(IffChunk, OpeningTwiceOrNothingFails) {
    YIFFWriter w;
    w.YIFFopen(path.c_str());
    w.YIFFputULong(0x41424344);
    const std::string other = dir.file("other.iff");
    try {
        w.YIFFopen(other.c_str());
        ADD_FAILURE() << "second open accepted";
    } catch (const YIFFexception& e) {
        EXPECT_EQ(e.getError(), YIFFexception::AlreadyOpen);
        EXPECT_EQ(e.getLocation(), 4);
        EXPECT_STREQ(e.what(), "<Unset>");
    }
    w.YIFFputULong(0x45464748);  // the first file is still the one written
    EXPECT_TRUE(w.YIFFclose());
    EXPECT_EQ(mavotest::readFile(path), "ABCDEFGH");

    YIFFReader r;
    try {
        r.YIFFopen(dir.file("missing.iff").c_str());
        ADD_FAILURE() << "missing file opened";
    } catch (const YIFFexception& e) {
        EXPECT_EQ(e.getError(), YIFFexception::OpenFailed);
        EXPECT_EQ(e.getLocation(), 0);
    }
    EXPECT_EQ(errorOf([&] { w.YIFFopen(dir.file("no/such/dir.iff").c_str()); }), YIFFexception::OpenFailed);
}

TEST_F(IffChunk, WithoutAFileNothingIsWrittenOrRead) {
    YIFFWriter w;
    EXPECT_EQ(w.YIFFtell(), -1);
    w.YIFFputChunk(kDATA, 4, "1234");
    w.YIFFhackLong(0, 1);
    YIFFReader r;
    r.YIFFinit();
    r.YIFFnext();
    EXPECT_EQ(r.YIFFgetLong(), 0);
    EXPECT_FALSE(r.YIFFisDone());
}

}  // namespace

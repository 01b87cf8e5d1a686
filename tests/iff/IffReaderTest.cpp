// The IFF image reader: header chunks, result codes, tile decoding (raw and run-length), Cineon
// conversion, incremental reading of a growing file, and refusal of corrupt or truncated files.

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <yiff/YiffImageNew.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IffTestFiles.h"

namespace {

using ifftest::be16;
using ifftest::be32;
using ifftest::chunk;
using ifftest::group;
using ifftest::image;
using ifftest::tbhd;
using ifftest::tile;

using R = YiffImageReaderNew;

// The header of a w x h image of one 8-bit channel.
std::string gray8(unsigned w, unsigned h) {
    return chunk("TBHD", tbhd(w, h, 0, 0, 1));
}

class IffReader : public ::testing::Test {
protected:
    // Opens `bytes` as a file and reads its header.
    int openBytes(const std::string& bytes) {
        mavotest::writeFile(path, bytes);
        EXPECT_EQ(reader.Open(path.c_str()), R::Ok);
        return reader.ReadHeader();
    }

    mavotest::TempDir dir;
    std::string path = dir.file("r.iff");
    R reader;
};

TEST_F(IffReader, CodesWithoutOrWithAFile) {
    EXPECT_EQ(reader.NextTile(), R::NotOpen);
    EXPECT_EQ(reader.ReadHeader(), R::NotOpen);
    EXPECT_EQ(reader.Open(dir.file("missing.iff").c_str()), R::OpenFailed);
    mavotest::writeFile(path, image(gray8(1, 1), ""));
    EXPECT_EQ(reader.Open(path.c_str()), R::Ok);
    EXPECT_EQ(reader.Open(path.c_str()), R::AlreadyOpen);
    EXPECT_EQ(reader.ReadHeader(), R::Ok);
    EXPECT_EQ(reader.NextTile(), R::NeedData);
    int x = 0;
    EXPECT_EQ(reader.GetTileCoordinates(&x, &x, nullptr, &x), R::NoOutput);
    EXPECT_EQ(reader.GetRGBATile(nullptr, false), R::NoOutput);
    unsigned char buf[4];
    EXPECT_EQ(reader.GetRGBATile(buf, false), R::NeedData);  // no tile is current
    reader.Close();
    EXPECT_EQ(reader.GetBytesRead(), 0);
}

TEST_F(IffReader, FilesThatAreNoImagesGiveCode4) {
    EXPECT_EQ(openBytes(chunk("TBHD", tbhd(1, 1, 0, 0, 1))), R::NotImage);
    reader.Close();
    EXPECT_EQ(openBytes(group("FOR4", "TBMP", chunk("RGBA", tile(0, 0, 0, 0, "x")))), R::NotImage);
    reader.Close();
    // Another group around the image is entered without a check.
    EXPECT_EQ(openBytes(group("CAT4", "ANIM", image(gray8(1, 1), chunk("RGBA", tile(0, 0, 0, 0, "x"))))),
              R::Ok);
    EXPECT_EQ(reader.NextTile(), R::Ok);
}

TEST_F(IffReader, HeaderChunksFillTheRecord) {
    const std::string flds =
        std::string("DOD\x04", 4) + be32(16) + be32(1) + be32(2) + be32(30) + be32(40) + std::string(8, '\0');
    const std::string header = chunk("FVER", be16(2) + be16(4096)) + chunk("TBHD", tbhd(7, 5, 0x103, 1, 9)) +
                               chunk("AUTH", std::string("abc \0\0", 6)) + chunk("DATE", "Wed Dec 16") +
                               chunk("JUNK", "ignored") + chunk("FLDS", flds) +
                               chunk("COMT", std::string("orvo_comment: hello\n\0", 21)) +
                               chunk("COMT", std::string("plain one\0", 10)) + chunk("COMT", "   ");
    ASSERT_EQ(openBytes(image(header, "")), R::Ok);
    const YlifInfo& info = reader.GetInfo();
    EXPECT_TRUE(info.hasFVER);
    EXPECT_EQ(info.major, 2);
    EXPECT_EQ(info.minor, 4096);
    EXPECT_EQ(reader.GetWidth(), 7u);
    EXPECT_EQ(reader.GetHeight(), 5u);
    EXPECT_EQ(reader.GetChannels(), 0x103u);
    EXPECT_EQ(reader.GetNumChannels(), 4);
    EXPECT_EQ(reader.GetBitDepth(), 2);
    EXPECT_EQ(reader.GetNumTiles(), 9);
    EXPECT_EQ(info.author, "abc");
    EXPECT_EQ(info.date, "Wed Dec 16");
    ASSERT_TRUE(reader.HasDod());
    int d[4];
    reader.GetDod(&d[0], &d[1], &d[2], &d[3]);
    EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{1, 2, 30, 40}));
    ASSERT_TRUE(reader.HasOrvoComments());
    EXPECT_EQ(info.orvoComments, std::vector<std::string>{"hello"});
    ASSERT_TRUE(reader.HasComments());
    EXPECT_EQ(info.comments, std::vector<std::string>{"plain one"});
    EXPECT_FALSE(reader.HasCineonEncoding());
    EXPECT_EQ(reader.GetBytesRead(), std::int64_t(image(header, "").size()));

    reader.Close();
    EXPECT_FALSE(reader.GetInfo().hasTBHD);
    EXPECT_EQ(reader.GetWidth(), 7u);  // numbers stay
}

TEST_F(IffReader, RecordKeepsOnlyWellFormedChunks) {
    YlifInfo info;
    std::string t = tbhd(3, 4, 1, 0, 1);
    info.setTBHD(&t[0], 31);
    std::string longer = t + "x";
    info.setTBHD(&longer[0], 33);
    EXPECT_FALSE(info.hasTBHD);
    EXPECT_EQ(info.width, 0u);
    info.setTBHD(&t[0], 32);
    EXPECT_TRUE(info.hasTBHD);
    EXPECT_EQ(info.height, 4u);
    EXPECT_EQ(t[3], 0);  // now in host order: width 3 is 03 00 00 00
    EXPECT_EQ(t[0], 3);

    info.setAUTH(" \0 \0", 4);
    EXPECT_FALSE(info.hasAUTH);
    info.setFVER("\0\1\0", 3);
    EXPECT_FALSE(info.hasFVER);
    info.setFLDS(std::string(31, '\1').data(), 31);
    EXPECT_FALSE(info.hasDOD);

    const std::string four = "black: 1\nwhite: 2\nngamma: 3\ndgamma: 4\n";
    info.setCineon(four.data(), unsigned(four.size()));
    EXPECT_FALSE(info.hasCineon);
    EXPECT_EQ(info.black, 0.0);
    EXPECT_EQ(info.softclip, 0.0);
    const std::string five = four + "softclip: 5\n";
    info.setCineon(five.data(), unsigned(five.size()));
    EXPECT_TRUE(info.hasCineon);
    EXPECT_EQ(info.dgamma, 4.0);
    EXPECT_EQ(info.softclip, 5.0);

    EXPECT_EQ(YlifInfo::channelsFromFlags(0x112), 2);
    EXPECT_EQ(YlifInfo::channelsFromFlags(4), 1);
    EXPECT_EQ(YlifInfo::channelsFromFlags(5), 3);
    EXPECT_EQ(YlifInfo::channelsFromFlags(7), 4);
    EXPECT_EQ(YlifInfo::channelsFromFlags(0), 1);
    EXPECT_EQ(YlifInfo::bytesFromCode(3), 4);
    EXPECT_EQ(YlifInfo::bytesFromCode(2), 1);
}

TEST_F(IffReader, RawTilesComeOutInLogicalChannelOrder) {
    // One 8-bit RGBA pixel stored alpha first, and a 16-bit pixel of the same kind.
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 1, 3, 0, 1)),
                              chunk("RGBA", tile(1, 0, 1, 0, "\x04\x03\x02\x01")))),
              R::Ok);
    ASSERT_EQ(reader.NextTile(), R::Ok);
    EXPECT_TRUE(reader.IsTileRGBA());
    EXPECT_FALSE(reader.IsTileZBUF());
    int b[4];
    ASSERT_EQ(reader.GetTileCoordinates(&b[0], &b[1], &b[2], &b[3]), R::Ok);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(reader.GetTileBytes(), 4);
    unsigned char px[4];
    ASSERT_EQ(reader.GetRGBATile(px, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(reader.NextTile(), R::NeedData);
    reader.Close();

    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(1, 1, 3, 1, 1)),
                              chunk("RGBA", tile(0, 0, 0, 0, std::string("\0\4\0\3\0\2\0\1", 8))))),
              R::Ok);
    ASSERT_EQ(reader.NextTile(), R::Ok);
    unsigned short px16[4];
    ASSERT_EQ(reader.GetRGBATile(px16, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px16, px16 + 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(IffReader, ShorterPixelDataThanRawIsRunLengthCoded) {
    struct Case {
        const char* what;
        std::string data;  // pixel data of a one-row tile of one 8-bit channel
        std::vector<int> expected;
        int code = R::Ok;
    };
    // A packet that runs past the plane would leave pixels of the caller's buffer unwritten: the
    // tile is damaged.
    const Case cases[] = {
        {"run", "\x83\x07", {7, 7, 7, 7}},
        {"literal and run", "\x01\x05\x09\x83\x02", {5, 9, 2, 2, 2, 2}},
        {"exactly raw size is raw", "\x83\x07\x01\x02", {0x83, 7, 1, 2}},
        {"run longer than the plane", "\x84\x07", {0xEE, 0xEE, 0xEE, 0xEE}, R::Corrupt},
        {"later packet past the plane", "\x81\x03\x82", {3, 3, 0xEE, 0xEE}, R::Corrupt},
        {"literal past the plane",
         "\x80\x01\x03\x01\x02\x03\x04",
         {1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
         R::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = int(c.expected.size());
        ASSERT_EQ(openBytes(image(gray8(w, 1), chunk("RGBA", tile(0, 0, w - 1, 0, c.data)))), R::Ok);
        ASSERT_EQ(reader.NextTile(), R::Ok);
        std::vector<unsigned char> px(w, 0xEE);
        ASSERT_EQ(reader.GetRGBATile(px.data(), false), c.code);
        if (c.code == R::Ok) {
            EXPECT_EQ(std::vector<int>(px.begin(), px.end()), c.expected);
        }
        reader.Close();
    }
}

TEST_F(IffReader, CodedPlanesGoFromTheMostSignificantByteAndTheLastChannel) {
    // Two 16-bit channels, 4 x 1 pixels: planes (high byte of channel 1, of channel 0, then low bytes).
    const std::string planes = "\x83\xA1\x83\xA0\x03\x11\x12\x13\x14\x03\x01\x02\x03\x04";
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(4, 1, 18, 1, 1)), chunk("RGBA", tile(0, 0, 3, 0, planes)))),
              R::Ok);
    ASSERT_EQ(reader.GetNumChannels(), 2);
    ASSERT_EQ(reader.NextTile(), R::Ok);
    unsigned short px[8];
    ASSERT_EQ(reader.GetRGBATile(px, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px, px + 8),
              (std::vector<int>{0xA001, 0xA111, 0xA002, 0xA112, 0xA003, 0xA113, 0xA004, 0xA114}));
}

TEST_F(IffReader, DepthTilesAreFloats) {
    // 1, -2, 1, -2 raw, then coded: four planes, the first two literal, the last two runs.
    const std::string one("\x3F\x80\x00\x00", 4), minusTwo("\xC0\x00\x00\x00", 4);
    const std::string raw = one + minusTwo + one + minusTwo;
    const std::string coded = std::string("\x03\x3F\xC0\x3F\xC0\x03\x80\x00\x80\x00\x83\x00\x83\x00", 14);
    ASSERT_EQ(openBytes(image(gray8(4, 1), chunk("ZBUF", tile(0, 0, 3, 0, raw)) + chunk("JUNK", "skipped") +
                                               chunk("ZBUF", tile(0, 0, 3, 0, coded)))),
              R::Ok);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(reader.NextTile(), R::Ok);
        EXPECT_TRUE(reader.IsTileZBUF());
        EXPECT_EQ(reader.GetTileBytes(), 16);
        float z[4] = {};
        ASSERT_EQ(reader.GetZBUFTile(z), R::Ok);
        EXPECT_EQ(std::vector<float>(z, z + 4), (std::vector<float>{1, -2, 1, -2}));
    }
    EXPECT_EQ(reader.NextTile(), R::NeedData);
}

TEST_F(IffReader, OddSizedChunksAreReadWithTheirPadding) {
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(3, 1, 1, 0, 1)) + chunk("AUTH", "abcde"),
                              chunk("RGBA", tile(0, 0, 0, 0, "\x03\x02\x01")) +
                                  chunk("RGBA", tile(1, 0, 2, 0, "\x06\x05\x04\x09\x08\x07")))),
              R::Ok);
    EXPECT_EQ(reader.GetInfo().author, "abcde");
    unsigned char px[6];
    ASSERT_EQ(reader.NextTile(), R::Ok);
    ASSERT_EQ(reader.GetRGBATile(px, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px, px + 3), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(reader.NextTile(), R::Ok);
    ASSERT_EQ(reader.GetRGBATile(px, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px, px + 6), (std::vector<int>{4, 5, 6, 7, 8, 9}));
}

TEST_F(IffReader, CutFileContinuesWhenTheRestArrives) {
    std::string pixels(64 * 3, '\0');
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7);
    const std::string bytes =
        image(chunk("TBHD", tbhd(8, 8, 1, 0, 1)), chunk("RGBA", tile(0, 0, 7, 7, pixels)));
    for (size_t cut : {size_t(30), size_t(70), bytes.size() - 50}) {
        SCOPED_TRACE(cut);
        mavotest::writeFile(path, bytes.substr(0, cut));
        R r;
        ASSERT_EQ(r.Open(path.c_str()), R::Ok);
        int rc = r.ReadHeader();
        if (rc == R::NeedData) {
            mavotest::writeFile(path, bytes);
            rc = r.ReadHeader();
        }
        ASSERT_EQ(rc, R::Ok);
        rc = r.NextTile();
        if (rc == R::NeedData) {
            EXPECT_EQ(r.NextTile(), R::NeedData);
            mavotest::writeFile(path, bytes);
            rc = r.NextTile();
        }
        ASSERT_EQ(rc, R::Ok);
        std::string out(pixels.size(), '\0');
        ASSERT_EQ(r.GetRGBATile(&out[0], false), R::Ok);
        EXPECT_EQ(out[0], pixels[2]);
        EXPECT_EQ(out[5], pixels[3]);
        EXPECT_EQ(r.NextTile(), R::NeedData);
        EXPECT_EQ(r.GetBytesRead(), std::int64_t(bytes.size()));
    }
}

TEST_F(IffReader, CineonTableMatchesTheCurve) {
    std::string comment =
        "ORVO_CINEON_PARAMS:\nblack: 95\nwhite: 685\nngamma: 0.6\ndgamma: 1.7\nsoftclip: 0\n";
    comment.push_back('\0');
    // Two 16-bit RGBA pixels: code 43883 colours with alpha 1/2, and colours of 0 with alpha 1.
    const std::string raw =
        be16(32768) + be16(43883) + be16(43883) + be16(43883) + be16(65535) + be16(0) + be16(0) + be16(6085);
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 1, 3, 1, 1)) + chunk("COMT", comment),
                              chunk("RGBA", tile(0, 0, 1, 0, raw)))),
              R::Ok);
    ASSERT_TRUE(reader.HasCineonEncoding());
    EXPECT_EQ(reader.GetCineonWhitePoint(), 685.0);
    const std::vector<float>& table = reader.GetCineonTable();
    for (int i = 0; i <= 6085; ++i) ASSERT_EQ(table[i], 0.0f) << i;
    EXPECT_GT(table[6086], 0.0f);
    const auto firstOne = std::find_if(table.begin(), table.end(), [](float v) { return v >= 1.0f; });
    EXPECT_EQ(firstOne - table.begin(), 43883);
    EXPECT_NEAR(table[65535], 13.52f, 0.01f);

    ASSERT_EQ(reader.NextTile(), R::Ok);
    float px[8];
    ASSERT_EQ(reader.GetRGBATile(px, true), R::Ok);
    const float a = 32768 / 65535.0f;
    EXPECT_FLOAT_EQ(px[0], table[43883] * a);
    EXPECT_FLOAT_EQ(px[2], table[43883] * a);
    EXPECT_FLOAT_EQ(px[3], a);
    EXPECT_EQ(px[4], 0.0f);
    EXPECT_EQ(px[7], 1.0f);
    // Without the conversion the stored codes come out.
    unsigned short codes[8];
    ASSERT_EQ(reader.GetRGBATile(codes, false), R::Ok);
    EXPECT_EQ(codes[0], 43883);
    EXPECT_EQ(codes[3], 32768);
}

TEST_F(IffReader, CorruptTilesAreRefused) {
    struct Case {
        const char* what;
        std::string tiles;
        int next;    // code of NextTile
        int decode;  // code of GetRGBATile when NextTile succeeded
    };
    const Case cases[] = {
        {"tile chunk shorter than its bounds", chunk("RGBA", std::string(3, '\0')), R::Corrupt, 0},
        {"inverted columns", chunk("RGBA", tile(2, 0, 1, 0, "xx")), R::Corrupt, 0},
        {"inverted rows", chunk("RGBA", tile(0, 3, 0, 2, "xx")), R::Corrupt, 0},
        {"right of the image", chunk("RGBA", tile(3, 0, 4, 0, "xx")), R::Corrupt, 0},
        {"below the image", chunk("RGBA", tile(0, 1, 0, 2, "xx")), R::Corrupt, 0},
        {"negative bound", chunk("RGBA", tile(-1, 0, 0, 0, "xx")), R::Corrupt, 0},
        {"literal runs past the data", chunk("RGBA", tile(0, 0, 3, 0, "\x03\x01\x02")), R::Ok, R::Corrupt},
        {"run without its byte", chunk("RGBA", tile(0, 0, 3, 0, "\x81")), R::Ok, R::Corrupt},
        {"planes end early", chunk("RGBA", tile(0, 0, 3, 0, "\x81\x01")), R::Ok, R::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(openBytes(image(gray8(4, 1), c.tiles)), R::Ok);
        EXPECT_EQ(reader.NextTile(), c.next);
        if (c.next == R::Ok) {
            unsigned char px[4];
            EXPECT_EQ(reader.GetRGBATile(px, false), c.decode);
        } else {
            EXPECT_FALSE(reader.IsTileRGBA());
            EXPECT_EQ(reader.GetTileBytes(), 0);
        }
        reader.Close();
    }
}

// Records the largest read it was asked for.
class CountingReader : public YiffImageReaderNew {
public:
    int largest = 0;

protected:
    int Read(char* p, int n) override {
        largest = std::max(largest, n);
        return YiffImageReaderNew::Read(p, n);
    }
};

TEST_F(IffReader, HugeChunkSizesNeitherAllocateNorWrap) {
    // A tile claiming almost 4 GB on a tiny file: reading stops at the end of the data.
    const std::string huge = std::string("RGBA") + be32(0xFFFFFFF0u) + tile(0, 0, 0, 0, "x");
    mavotest::writeFile(path, image(gray8(1, 1), "") + huge);
    CountingReader r;
    ASSERT_EQ(r.Open(path.c_str()), R::Ok);
    ASSERT_EQ(r.ReadHeader(), R::Ok);
    EXPECT_EQ(r.NextTile(), R::NeedData);
    EXPECT_LT(r.largest, 1 << 20);

    // A skipped chunk whose rounded size would wrap to 0 in 32 bits must not expose its data
    // (here a well-formed tile) as the next chunk.
    const std::string wrap = std::string("JUNK") + be32(0xFFFFFFFDu) + chunk("RGBA", tile(0, 0, 0, 0, "x"));
    EXPECT_EQ(openBytes(image(gray8(1, 1), "") + wrap), R::Ok);
    EXPECT_EQ(reader.NextTile(), R::NeedData);
    reader.Close();

    // A header chunk too large to hand on is refused.
    EXPECT_EQ(openBytes(group("FOR4", "CIMG", std::string("COMT") + be32(0x80000000u) + "abc")), R::Corrupt);
}

TEST_F(IffReader, RawTileMissingItsRoundedUpEndIsWhole) {
    // Some writers declare a raw tile's size rounded up to 4 and end the file without those bytes.
    const std::string pixels = "\x03\x02\x01\x06\x05\x04";
    const std::string declared = std::string("RGBA") + be32(16) + tile(0, 0, 1, 0, pixels);
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 1, 1, 0, 1)), "") + declared), R::Ok);
    ASSERT_EQ(reader.NextTile(), R::Ok);
    unsigned char px[6];
    ASSERT_EQ(reader.GetRGBATile(px, false), R::Ok);
    EXPECT_EQ(std::vector<int>(px, px + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.NextTile(), R::NeedData);
    reader.Close();

    // Missing pixel bytes are not padding: the tile waits for them.
    const std::string cut = std::string("RGBA") + be32(16) + tile(0, 0, 1, 0, pixels.substr(0, 5));
    ASSERT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 1, 1, 0, 1)), "") + cut), R::Ok);
    EXPECT_EQ(reader.NextTile(), R::NeedData);
}

}  // namespace

namespace {

// Header codes that no writer uses are refused; every code writers use is read.
TEST_F(IffReader, HeaderCodesNoWriterUsesAreRefused) {
    for (std::uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 16u, 18u, 0x112u})
        for (std::uint16_t code : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " code " << code);
            EXPECT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 2, flags, code, 0)), "")), R::Ok);
            reader.Close();
        }
    // A 16-bit, 3-channel file whose bytes code was changed must not read as 8-bit samples.
    for (std::uint16_t code : {2, 4, 255})
        for (std::uint32_t flags : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "code " << code);
            EXPECT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 2, flags, code, 0)), "")), R::Corrupt);
            reader.Close();
        }
    for (std::uint32_t flags : {8u, 15u, 17u, 19u, 0x40u, 0xFFu}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        EXPECT_EQ(openBytes(image(chunk("TBHD", tbhd(2, 2, flags, 0, 0)), "")), R::Corrupt);
        reader.Close();
    }
}

// Tiles cannot be read without the image header: a file without one (or with one of the wrong
// size, which is not taken) is refused when the tiles begin.
TEST_F(IffReader, FileWithoutAnImageHeaderIsRefused) {
    const std::string pixel = chunk("RGBA", tile(0, 0, 0, 0, "\x05"));
    EXPECT_EQ(openBytes(image("", pixel)), R::Corrupt);
    reader.Close();
    EXPECT_EQ(openBytes(image(chunk("TBHD", tbhd(1, 1, 0, 0, 1).substr(0, 31)), pixel)), R::Corrupt);
    reader.Close();
    EXPECT_EQ(openBytes(image(gray8(1, 1), pixel)), R::Ok);
}

// The end of the data is only the end of the image while more may arrive; once the caller says
// the input is complete, a file that ends before the header's tile count, or inside a chunk, is
// damaged.
TEST_F(IffReader, MissingTilesAreDamageOnceTheInputIsComplete) {
    const std::string one = chunk("RGBA", tile(0, 0, 0, 0, "\x05"));
    const std::string two = chunk("RGBA", tile(1, 0, 1, 0, "\x06"));
    const std::string header = chunk("TBHD", tbhd(2, 1, 0, 0, 2));
    struct Case {
        const char* what;
        std::string bytes;
        int tiles;    // delivered before the end
        int endCode;  // NextTile at the end of a complete input
    } const cases[] = {
        {"every tile", image(header, one + two), 2, R::NeedData},
        {"one tile of two", image(header, one), 1, R::Corrupt},
        {"no tile of two", image(header, ""), 0, R::Corrupt},
        {"cut inside the second tile",
         image(header, one + two).substr(0, image(header, one + two).size() - 5), 1, R::Corrupt},
        {"cut inside a chunk header", image(header, one) + "RGB", 1, R::Corrupt},
    };
    for (const Case& c : cases) {
        for (bool complete : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (complete ? ", complete" : ", still arriving"));
            ASSERT_EQ(openBytes(c.bytes), R::Ok);
            reader.SetInputComplete(complete);
            for (int t = 0; t < c.tiles; ++t) ASSERT_EQ(reader.NextTile(), R::Ok);
            EXPECT_EQ(reader.GetTilesRead(), c.tiles);
            EXPECT_EQ(reader.NextTile(), complete ? c.endCode : int(R::NeedData));
            reader.Close();
            EXPECT_FALSE(reader.IsInputComplete());
        }
    }
}

}  // namespace

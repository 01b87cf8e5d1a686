// The IFF image writer: run-length packets and their room, raw or coded tiles, header chunks
// and texts, the tile count, Cineon tiles, refusal of values the format cannot hold, and
// reporting of write failures.

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <yiff/YiffImageNew.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "IffTestFiles.h"
#include "mavotest/RequiredTools.h"

namespace {

using ifftest::be16;
using ifftest::be32;
using ifftest::chunksOf;
using W = YiffImageWriter;
using Bytes = std::vector<unsigned char>;

// Runs the encoder over `in` with `room` bytes; the bytes it wrote, or none when it gave up.
Bytes encode(const Bytes& in, int room, int stride = 1) {
    Bytes out(room > 0 ? size_t(room) : 0);
    const int n = W::compressrle(reinterpret_cast<char*>(out.data()), room,
                                 reinterpret_cast<const char*>(in.data()), int(in.size()) / stride, stride);
    out.resize(size_t(n));
    return out;
}

// Packets of the format, decoded independently of the reader.
Bytes decode(const Bytes& packets) {
    Bytes out;
    for (size_t p = 0; p < packets.size();) {
        const int n = (packets[p] & 0x7F) + 1;
        if (packets[p++] & 0x80) {
            out.insert(out.end(), size_t(n), packets[p++]);
        } else {
            out.insert(out.end(), packets.begin() + long(p), packets.begin() + long(p) + n);
            p += size_t(n);
        }
    }
    return out;
}

TEST(IffRle, PacketsAreChosenGreedily) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    Bytes distinct127, distinct130;
    for (int i = 0; i < 127; ++i) distinct127.push_back(static_cast<unsigned char>(i));
    for (int i = 0; i < 130; ++i) distinct130.push_back(static_cast<unsigned char>(i));
    Bytes lit127 = distinct127;
    lit127.push_back(126);
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            for (unsigned char b : p) out.push_back(b);
        return out;
    };
    const Bytes lit127out = join({{125}, Bytes(distinct127.begin(), distinct127.begin() + 126), {0x81, 126}});
    const Bytes lit128out =
        join({{127}, Bytes(distinct130.begin(), distinct130.begin() + 128), {1, 128, 129}});

    const Case cases[] = {
        {"pair inside a literal", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
        {"triple breaks the literal", {1, 2, 2, 2, 3}, {0x00, 1, 0x82, 2, 0x00, 3}},
        {"run then single", {1, 1, 2}, {0x81, 1, 0x00, 2}},
        {"single byte", {9}, {0x00, 9}},
        {"130 equal bytes", Bytes(130, 5), {0xFF, 5, 0x81, 5}},
        {"129 equal bytes", Bytes(129, 5), {0xFF, 5, 0x00, 5}},
        {"literal of 127 meets a pair", lit127, lit127out},
        {"literal stops at 128", distinct130, lit128out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes out = encode(c.in, 1000);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(decode(out), c.in);
    }
    // Every stride-th byte is coded.
    EXPECT_EQ(encode({7, 0, 7, 1, 7, 2, 7, 3}, 100, 2), (Bytes{0x83, 7}));
    EXPECT_TRUE(encode({}, 100).empty());
    EXPECT_TRUE(encode({1, 1}, 1).empty());
}

TEST(IffRle, NeverWritesIntoOrPastItsRoom) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes in(1 + rng() % 300);
        const int alphabet = 1 + int(rng() % 4);
        for (auto& b : in) b = static_cast<unsigned char>(rng() % alphabet == 0 ? rng() : 42);
        const Bytes full = encode(in, 10000);
        ASSERT_EQ(decode(full), in);
        for (int room : {int(full.size()) - 1, int(full.size()), int(full.size()) + 1, int(in.size()) / 2}) {
            if (room < 0) continue;
            // The bytes from out + room on must stay untouched.
            Bytes out(size_t(room) + 16, 0xAB);
            const int n = W::compressrle(reinterpret_cast<char*>(out.data()), room,
                                         reinterpret_cast<const char*>(in.data()), int(in.size()), 1);
            for (size_t i = size_t(room); i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << "room " << room;
            if (room > int(full.size())) {
                EXPECT_EQ(n, int(full.size()));
            } else {
                EXPECT_EQ(n, 0) << "room " << room;  // packets must end strictly before the room's end
            }
        }
    }
}

class IffWriter : public ::testing::Test {
protected:
    // Opens the writer with an 8-bit header of `channels` channels.
    void start(int channels, int bytes = 1, int w = 4, int h = 1) {
        ASSERT_EQ(writer.Open(path.c_str()), W::Ok);
        writer.SetWidth(w);
        writer.SetHeight(h);
        static const unsigned char flags[4] = {0, 18, 1, 3};
        writer.SetChannels(flags[channels - 1]);
        writer.SetNumChannels(channels);
        writer.SetBitDepth(bytes);
    }
    // The file's chunks after closing the writer.
    std::vector<ifftest::ChunkAt> finish() {
        EXPECT_EQ(writer.Close(), W::Ok);
        bytes = mavotest::readFile(path);
        return chunksOf(bytes);
    }
    std::string dataOf(const ifftest::ChunkAt& c) const { return bytes.substr(c.data, c.size); }

    mavotest::TempDir dir;
    std::string path = dir.file("w.iff");
    std::string bytes;
    W writer;
};

TEST_F(IffWriter, TilesAreCodedOnlyWhenThatIsShorter) {
    start(1);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    const unsigned char sevens[4] = {7, 7, 7, 7};
    ASSERT_EQ(writer.WriteRGBATileData(0, 0, 1, 0, sevens, 1, 0), W::Ok);
    ASSERT_EQ(writer.WriteRGBATileData(0, 0, 3, 0, sevens, 1, 0), W::Ok);
    const auto chunks = finish();
    ASSERT_EQ(chunks.size(), 6u);  // FVER TBHD AUTH DATE RGBA RGBA
    EXPECT_EQ(chunks[4].tag, "RGBA");
    EXPECT_EQ(dataOf(chunks[4]), be16(0) + be16(0) + be16(1) + be16(0) + "\x07\x07");
    EXPECT_EQ(dataOf(chunks[5]), be16(0) + be16(0) + be16(3) + be16(0) + "\x83\x07");
}

TEST_F(IffWriter, RawPixelsStoreChannelsReversedAndBigEndian) {
    start(4, 2, 2, 1);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    const unsigned short px[4] = {1, 2, 3, 4};
    ASSERT_EQ(writer.WriteRGBATileData(1, 0, 1, 0, px, 2, 0), W::Ok);
    // Random 16-bit samples do not compress: 8 + 8 bytes per pixel.
    std::mt19937 rng(3);
    std::vector<unsigned short> noise(4 * 4 * 4);
    for (auto& v : noise) v = static_cast<unsigned short>(rng());
    ASSERT_EQ(writer.WriteRGBATileData(0, 0, 3, 3, noise.data(), 2, 0), W::Ok);
    const auto chunks = finish();
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(dataOf(chunks[4]).substr(8), std::string("\0\4\0\3\0\2\0\1", 8));
    EXPECT_EQ(chunks[5].size, 8u + 8 * 16);
}

TEST_F(IffWriter, HeaderChunksCarryTheRecord) {
    start(3, 2, 640, 480);
    writer.SetOriginX(-5);
    writer.SetOriginY(7);
    writer.SetNumTiles(3);
    writer.SetHasDod(true);
    writer.SetDod(1, 2, 300, 400);
    writer.GetInfo().comments = {"first", "", "second"};
    writer.GetInfo().orvoComments = {"made here"};
    writer.SetHasComments(true);
    writer.SetHasOrvoComments(true);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    EXPECT_EQ(writer.WriteHeader(), W::NotAllowed);
    const auto chunks = finish();
    std::vector<std::string> tags;
    for (const auto& c : chunks) tags.push_back(c.tag);
    EXPECT_EQ(tags,
              (std::vector<std::string>{"FVER", "TBHD", "AUTH", "DATE", "FLDS", "COMT", "COMT", "COMT"}));
    EXPECT_EQ(bytes.substr(0, 4), "FOR4");
    EXPECT_EQ(bytes.substr(8, 4), "CIMG");
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "FOR4" + be32(4) + "TBMP");
    EXPECT_EQ(bytes.substr(4, 4), be32(std::uint32_t(bytes.size() - 8)));
    EXPECT_EQ(dataOf(chunks[0]), be16(2) + be16(4096));
    EXPECT_EQ(dataOf(chunks[1]), be32(640) + be32(480) + be16(1) + be16(1) + be32(1) + be16(1) + be16(3) +
                                     be32(1) + be32(std::uint32_t(-5)) + be32(7));
    EXPECT_EQ(dataOf(chunks[4]), std::string("DOD\x04", 4) + be32(16) + be32(1) + be32(2) + be32(300) +
                                     be32(400) + std::string(8, '\0'));
    EXPECT_EQ(dataOf(chunks[5]), std::string("ORVO_COMMENT: made here\n") + '\0');
    EXPECT_EQ(dataOf(chunks[6]), std::string("first") + '\0');
    EXPECT_EQ(dataOf(chunks[7]), std::string("second") + '\0');
    EXPECT_EQ(dataOf(chunks[3]).size(), 24u);
    EXPECT_EQ(dataOf(chunks[3]), writer.GetInfo().date);

    YiffImageReaderNew reader;
    ASSERT_EQ(reader.Open(path.c_str()), YiffImageReaderNew::Ok);
    ASSERT_EQ(reader.ReadHeader(), YiffImageReaderNew::Ok);
    EXPECT_EQ(reader.GetOriginX(), -5);
    EXPECT_EQ(reader.GetInfo().comments, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(reader.GetInfo().orvoComments, std::vector<std::string>{"made here"});
    EXPECT_EQ(reader.GetInfo().author, writer.GetInfo().author);
}

TEST_F(IffWriter, AuthorComesFromUserThenLogname) {
    struct Case {
        const char* user;
        const char* logname;
        std::string expected;
    };
    const Case cases[] = {{"someone", "other", "someone on "},
                          {nullptr, "lognamer", "lognamer on "},
                          {nullptr, nullptr, "unknown on "}};
    for (const Case& c : cases) {
        mavotest::EnvGuard user("USER", c.user);
        mavotest::EnvGuard logname("LOGNAME", c.logname);
        W w;
        ASSERT_EQ(w.Open(path.c_str()), W::Ok);
        w.SetNumChannels(1);
        w.SetBitDepth(1);
        ASSERT_EQ(w.WriteHeader(), W::Ok);
        EXPECT_EQ(w.GetInfo().author.substr(0, c.expected.size()), c.expected);
        EXPECT_GT(w.GetInfo().author.size(), c.expected.size());  // the host name follows
        ASSERT_EQ(w.Close(), W::Ok);
        EXPECT_NE(mavotest::readFile(path).find("AUTH" + be32(std::uint32_t(w.GetInfo().author.size())) +
                                                w.GetInfo().author),
                  std::string::npos);
    }
}

TEST_F(IffWriter, TileCountIsPatchedIntoTheHeader) {
    start(1);
    writer.WriteTileCount(2);
    EXPECT_EQ(writer.GetNumTiles(), 2);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    EXPECT_EQ(writer.WriteTileCount(5), W::Ok);
    const auto chunks = finish();
    EXPECT_EQ(dataOf(chunks[1]).substr(18, 2), be16(5));
    EXPECT_EQ(writer.GetNumTiles(), 5);
}

TEST_F(IffWriter, CallsOutOfOrderAreRefused) {
    const unsigned char px[4] = {};
    EXPECT_EQ(writer.WriteHeader(), W::NotAllowed);  // no file
    start(1);
    EXPECT_EQ(writer.WriteRGBATileData(0, 0, 0, 0, px, 1, 0), W::NotAllowed);
    EXPECT_EQ(writer.WriteShakeRGBATileData(0, 0, 0, 0, px, 1, 0), W::NotAllowed);
    EXPECT_EQ(writer.WriteZBUFTileData(0, 0, 0, 0, nullptr), W::NotAllowed);
    EXPECT_EQ(writer.Open(path.c_str()), W::OpenFailed);
    EXPECT_EQ(writer.Close(), W::Ok);
    EXPECT_EQ(mavotest::readFile(path), "");
    EXPECT_EQ(writer.Open(dir.file("no/dir.iff").c_str()), W::OpenFailed);
}

TEST_F(IffWriter, ValuesTheFormatCannotHoldAreRefused) {
    const unsigned char px[4] = {};
    struct HeaderCase {
        const char* what;
        int channels, bytes, tiles;
        bool cineon;
    };
    const HeaderCase headers[] = {
        {"three bytes a sample", 1, 3, 1, false}, {"no channels", 0, 1, 1, false},
        {"five channels", 5, 1, 1, false},        {"65536 tiles", 1, 1, 65536, false},
        {"negative tiles", 1, 1, -1, false},      {"Cineon with 8-bit samples", 3, 1, 1, true},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.what);
        W w;
        ASSERT_EQ(w.Open(path.c_str()), W::Ok);
        w.SetNumChannels(c.channels);
        w.SetBitDepth(c.bytes);
        w.SetNumTiles(c.tiles);
        w.SetHasCineonEncoding(c.cineon);
        EXPECT_EQ(w.WriteHeader(), W::Unfit);
    }

    start(1, 1, 40000, 1);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    EXPECT_EQ(writer.WriteRGBATileData(32767, 0, 32768, 0, px, 1, 0), W::Unfit);
    EXPECT_EQ(writer.WriteRGBATileData(-32769, 0, 0, 0, px, 1, 0), W::Unfit);
    EXPECT_EQ(writer.WriteRGBATileData(3, 0, 2, 0, px, 1, 0), W::Unfit);
    EXPECT_EQ(writer.WriteRGBATileData(0, 1, 0, 0, px, 1, 0), W::Unfit);
    EXPECT_EQ(writer.WriteRGBATileData(0, 0, 0, 0, px, 2, 0), W::Unfit);
    EXPECT_EQ(writer.WriteRGBATileData(0, 0, 0, 0, px, 1, -1), W::Unfit);
    EXPECT_EQ(writer.WriteTileCount(65536), W::Unfit);
    EXPECT_EQ(writer.WriteTileCount(-1), W::Unfit);
    EXPECT_EQ(writer.WriteTileCount(65535), W::Ok);
    const auto chunks = finish();
    EXPECT_EQ(chunks.size(), 4u);  // no tile was written
    EXPECT_EQ(dataOf(chunks[1]).substr(18, 2), be16(65535));
}

TEST_F(IffWriter, WriteFailuresAreReported) {
    // /dev/full accepts the open and fails every write that reaches it.
    MAVO_REQUIRE_TOOL(std::ifstream("/dev/full"), "/dev/full");
    W w;
    ASSERT_EQ(w.Open("/dev/full"), W::Ok);
    w.SetNumChannels(4);
    w.SetBitDepth(1);
    w.SetChannels(3);
    ASSERT_EQ(w.WriteHeader(), W::Ok);  // still in the stream's buffer
    std::mt19937 rng(5);
    std::vector<unsigned char> noise(64 * 64 * 4);
    for (auto& v : noise) v = static_cast<unsigned char>(rng());
    EXPECT_EQ(w.WriteRGBATileData(0, 0, 63, 63, noise.data(), 1, 0), W::NotAllowed);
    EXPECT_EQ(w.Close(), W::NotAllowed);
}

TEST_F(IffWriter, TilesReadBackAsWritten) {
    std::mt19937 rng(11);
    for (int channels = 1; channels <= 4; ++channels) {
        for (int bytes : {1, 2, 4}) {
            for (int smooth = 0; smooth < 2; ++smooth) {
                SCOPED_TRACE(testing::Message()
                             << channels << " channels, " << bytes << " bytes, smooth " << smooth);
                const int cols = 13, rows = 6, pad = 3;
                // Rows of samples followed by `pad` unused samples; smooth data compresses.
                std::vector<unsigned char> in(size_t((cols * channels + pad) * rows * bytes));
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = static_cast<unsigned char>(smooth ? (i / size_t(bytes * channels * 5)) : rng());
                W w;
                ASSERT_EQ(w.Open(path.c_str()), W::Ok);
                w.SetWidth(20);
                w.SetHeight(10);
                const unsigned char flags[4] = {0, 18, 1, 3};
                w.SetChannels(flags[channels - 1]);
                w.SetNumChannels(channels);
                w.SetBitDepth(bytes);
                ASSERT_EQ(w.WriteHeader(), W::Ok);
                ASSERT_EQ(w.WriteRGBATileData(5, 2, 5 + cols - 1, 2 + rows - 1, in.data(), bytes, pad),
                          W::Ok);
                ASSERT_EQ(w.Close(), W::Ok);

                YiffImageReaderNew r;
                ASSERT_EQ(r.Open(path.c_str()), YiffImageReaderNew::Ok);
                ASSERT_EQ(r.ReadHeader(), YiffImageReaderNew::Ok);
                ASSERT_EQ(r.NextTile(), YiffImageReaderNew::Ok);
                const size_t rowBytes = size_t(cols * channels * bytes);
                ASSERT_EQ(r.GetTileBytes(), std::int64_t(rowBytes * rows));
                std::vector<unsigned char> out(rowBytes * rows);
                ASSERT_EQ(r.GetRGBATile(out.data(), false), YiffImageReaderNew::Ok);
                for (int y = 0; y < rows; ++y)
                    ASSERT_EQ(std::memcmp(out.data() + y * rowBytes,
                                          in.data() + y * (rowBytes + size_t(pad * bytes)), rowBytes),
                              0)
                        << "row " << y;
            }
        }
    }
}

TEST_F(IffWriter, CineonTilesEncodeColoursThroughTheTable) {
    start(4, 2, 3, 1);
    writer.SetHasCineonEncoding(true);
    writer.SetCineonSoftClip(10);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    // Linear colours as floats with alpha: opaque, half transparent, transparent.
    const float px[12] = {0.5f, 0.25f, 1.0f, 1.0f, 0.2f, 0.1f, 0.05f, 0.5f, 0.3f, 0.3f, 0.3f, 0.0f};
    ASSERT_EQ(writer.WriteRGBATileData(0, 0, 2, 0, px, 4, 0), W::Ok);
    // 8-bit input of one odd channel count goes through the same table.
    const auto chunks = finish();

    YiffLut lut;
    lut.AddFunc(new YiffLutRGBLogFunc(95, 685, 0.6, 1.7, 10));
    lut.Build(0, 0, 0, 1, 1, 1);
    const std::string tile = dataOf(chunks.back()).substr(8);
    ASSERT_EQ(tile.size(), 24u);  // raw: 3 pixels of four 16-bit samples
    const std::string expected = be16(65535) + be16(lut.LookupR(1.0f)) + be16(lut.LookupR(0.25f)) +
                                 be16(lut.LookupR(0.5f)) + be16(32767) + be16(lut.LookupR(0.05f / 0.5f)) +
                                 be16(lut.LookupR(0.1f / 0.5f)) + be16(lut.LookupR(0.2f / 0.5f)) + be16(0) +
                                 be16(lut.LookupR(0.3f)) + be16(lut.LookupR(0.3f)) + be16(lut.LookupR(0.3f));
    EXPECT_EQ(tile, expected);
    EXPECT_NE(
        bytes.find("ORVO_CINEON_PARAMS:\nblack: 95\nwhite: 685\nngamma: 0.6\ndgamma: 1.7\nsoftclip: 10\n"),
        std::string::npos);
    lut.DeleteAll();

    // Read back with the conversion: colours return premultiplied by alpha, within the table's steps.
    YiffImageReaderNew r;
    ASSERT_EQ(r.Open(path.c_str()), YiffImageReaderNew::Ok);
    ASSERT_EQ(r.ReadHeader(), YiffImageReaderNew::Ok);
    EXPECT_EQ(r.GetCineonSoftClip(), 10.0);
    ASSERT_EQ(r.NextTile(), YiffImageReaderNew::Ok);
    float back[12];
    ASSERT_EQ(r.GetRGBATile(back, true), YiffImageReaderNew::Ok);
    EXPECT_NEAR(back[0], 0.5f, 2e-3f);
    EXPECT_NEAR(back[1], 0.25f, 2e-3f);
    EXPECT_NEAR(back[4], 0.2f, 2e-3f);
    EXPECT_NEAR(back[7], 0.5f, 1e-4f);
    EXPECT_EQ(back[11], 0.0f);
}

TEST_F(IffWriter, ShakeTilesTakeFourSamplePixelsOrAlphaFirst) {
    YiffLut lut;
    lut.AddFunc(new YiffLutRGBLogFunc(95, 685, 0.6, 1.7, 0));
    lut.Build(0, 0, 0, 1, 1, 1);
    // Three channels: the first three of four samples, rows followed by one padding pixel's samples.
    {
        start(3, 2, 2, 1);
        writer.SetHasCineonEncoding(true);
        ASSERT_EQ(writer.WriteHeader(), W::Ok);
        const unsigned char px[] = {255, 0, 51, 9, 0, 255, 102, 9, 1, 1, 1, 1};
        ASSERT_EQ(writer.WriteShakeRGBATileData(0, 0, 1, 0, px, 1, 4), W::Ok);
        const auto chunks = finish();
        EXPECT_EQ(dataOf(chunks.back()).substr(8), be16(lut.LookupR(1.0f)) + be16(lut.LookupR(0.0f)) +
                                                       be16(lut.LookupR(0.2f)) + be16(lut.LookupR(0.0f)) +
                                                       be16(lut.LookupR(1.0f)) + be16(lut.LookupR(0.4f)));
    }
    // One channel: the second of four samples.
    {
        start(1, 2, 1, 1);
        writer.SetHasCineonEncoding(true);
        ASSERT_EQ(writer.WriteHeader(), W::Ok);
        const unsigned short px[] = {0, 65535, 0, 0};
        ASSERT_EQ(writer.WriteShakeRGBATileData(0, 0, 0, 0, px, 2, 0), W::Ok);
        const auto chunks = finish();
        EXPECT_EQ(dataOf(chunks.back()).substr(8), be16(lut.LookupR(1.0f)));
    }
    // Four channels: alpha first, colours multiplied by it.
    {
        start(4, 2, 1, 1);
        writer.SetHasCineonEncoding(true);
        ASSERT_EQ(writer.WriteHeader(), W::Ok);
        const float px[] = {0.5f, 0.8f, 0.4f, 1.0f};
        ASSERT_EQ(writer.WriteShakeRGBATileData(0, 0, 0, 0, px, 4, 0), W::Ok);
        const auto chunks = finish();
        EXPECT_EQ(dataOf(chunks.back()).substr(8),
                  be16(32767) + be16(lut.LookupR(0.4f)) + be16(lut.LookupR(0.2f)) + be16(lut.LookupR(0.5f)));
    }
    lut.DeleteAll();
    // Without Cineon encoding nothing is written.
    start(1);
    writer.SetHasCineonEncoding(false);
    ASSERT_EQ(writer.WriteHeader(), W::Ok);
    const unsigned char px[4] = {};
    EXPECT_EQ(writer.WriteShakeRGBATileData(0, 0, 0, 0, px, 1, 0), W::Ok);
    EXPECT_EQ(writer.WriteZBUFTileData(0, 0, 0, 0, nullptr), W::Ok);
    EXPECT_EQ(finish().size(), 4u);
}

}  // namespace

// The header's channel flags and the tiles' channel count describe the same pixels: flags never
// set follow the count, flags that give another count (or that no reader knows) are refused.
TEST_F(IffWriter, ChannelFlagsAgreeWithTheChannelCount) {
    struct Case {
        int channels;
        int flags;  // -1: never set
        int result;
        std::uint32_t written;
    } const cases[] = {
        {3, -1, W::Ok, 1},   {4, -1, W::Ok, 3},   {2, -1, W::Ok, 18},  {1, -1, W::Ok, 0},
        {3, 1, W::Ok, 1},    {3, 5, W::Ok, 5},    {3, 3, W::Unfit, 0}, {4, 1, W::Unfit, 0},
        {1, 3, W::Unfit, 0}, {1, 9, W::Unfit, 0}, {2, 2, W::Ok, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, flags " << c.flags);
        W w;
        ASSERT_EQ(w.Open(path.c_str()), W::Ok);
        w.SetWidth(2);
        w.SetHeight(1);
        w.SetNumChannels(c.channels);
        w.SetBitDepth(1);
        if (c.flags >= 0) w.SetChannels(static_cast<unsigned char>(c.flags));
        EXPECT_EQ(w.WriteHeader(), c.result);
        w.Close();
        if (c.result != W::Ok) continue;
        YiffImageReaderNew r;
        ASSERT_EQ(r.Open(path.c_str()), YiffImageReaderNew::Ok);
        ASSERT_EQ(r.ReadHeader(), YiffImageReaderNew::Ok);
        EXPECT_EQ(r.GetChannels(), c.written);
        EXPECT_EQ(r.GetNumChannels(), c.channels);
    }
}

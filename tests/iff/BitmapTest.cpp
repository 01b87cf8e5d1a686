// Bitmaps: sizing, value ranges, sampling by pixel and by texture coordinate, writing as tiled
// IFF images and filling from them tile by tile.

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <ybitmap/Ybitmap.h>
#include <yiff/YiffImageNew.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "IffTestFiles.h"
#include "mavotest/RequiredTools.h"

namespace {

using ifftest::be16;
using ifftest::chunksOf;
using U2 = Yvec2<unsigned>;

// Reads an IFF image into `bm` the way texture maps do; false on any refusal.
template <int N, class T>
bool readBitmap(const std::string& path, YbitmapData<N, T>& bm, const Yvec2<float>& range = {0.0f, 1.0f}) {
    YiffImageReaderNew r;
    if (r.Open(path.c_str()) != YiffImageReaderNew::Ok) return false;
    if (r.ReadHeader() != YiffImageReaderNew::Ok || r.GetBitDepth() != int(sizeof(T))) return false;
    bm.SetMinMax(range);
    if (!bm.SetSize(U2(r.GetWidth(), r.GetHeight()), false)) return false;
    int rc;
    while ((rc = r.NextTile()) == YiffImageReaderNew::Ok) {
        if (!r.IsTileRGBA()) continue;
        int x1, y1, x2, y2;
        r.GetTileCoordinates(&x1, &y1, &x2, &y2);
        if (!bm.ReadRGBATile(r, x1, y1, x2, y2, unsigned(r.GetNumChannels()))) return false;
    }
    return rc == YiffImageReaderNew::NeedData;
}

// Fills every sample of `bm` from `gen(x, y, c)`.
template <int N, class T, class G>
void fill(YbitmapData<N, T>& bm, G gen) {
    const U2 s = bm.GetSize();
    for (unsigned y = 0; y < s.y; ++y)
        for (unsigned x = 0; x < s.x; ++x)
            for (int c = 0; c < N; ++c) bm.GetXY(U2(x, y))[c] = gen(x, y, c);
}

// Writes a w x h bitmap filled from `gen(x, y, c)` in tiles of `tile` pixels.
template <int N, class T, class G>
bool writeFilled(const std::string& path, unsigned w, unsigned h, unsigned tile, G gen) {
    YbitmapData<N, T> bm;
    if (!bm.SetSize(U2(w, h), false)) return false;
    fill(bm, gen);
    return bm.Write(path.c_str(), tile);
}

class Bitmap : public ::testing::Test {
protected:
    mavotest::TempDir dir;
    std::string path = dir.file("b.iff");
};

TEST_F(Bitmap, SizingKeepsOrZeroesSamples) {
    YbitmapData<2, unsigned char> bm;
    EXPECT_EQ(bm.GetSize(), U2(0, 0));
    EXPECT_EQ(bm.SampleXY(U2(0, 0))[1], 0.0f);  // never sized: zeros
    ASSERT_TRUE(bm.SetSize(U2(3, 2), false));
    EXPECT_FALSE(bm.SetSize(U2(0, 5), true));
    EXPECT_FALSE(bm.SetSize(U2(5, 0), true));
    // Samples beyond what memory can address are refused, not wrapped into a small array.
    YbitmapData<4, float> huge;
    EXPECT_FALSE(huge.SetSize(U2(0xFFFFFFFFu, 0xFFFFFFFFu), false));
    EXPECT_EQ(huge.GetSize(), U2(0, 0));
    EXPECT_EQ(bm.GetSize(), U2(3, 2));
    // New samples are zero even without `clear`, so pixels no tile covers are defined.
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(bm.GetXY(U2(x, y))[1], 0);
    bm.GetXY(U2(2, 1))[1] = 9;
    ASSERT_TRUE(bm.SetSize(U2(3, 2), true));
    EXPECT_EQ(bm.GetXY(U2(2, 1))[1], 9);  // same size: kept, not cleared
    EXPECT_EQ(bm.GetXY(U2(2, 1)) - bm.GetXY(U2(0, 0)), (1 * 3 + 2) * 2);
    ASSERT_TRUE(bm.SetSize(U2(4, 4), false));
    EXPECT_EQ(bm.GetXY(U2(2, 1))[1], 0);
}

TEST_F(Bitmap, RangesMapIntegerSamplesAndLeaveFloats) {
    YbitmapData<1, unsigned char> b8;
    b8.SetSize(U2(2, 1), true);
    b8.GetXY(U2(0, 0))[0] = 0;
    b8.GetXY(U2(1, 0))[0] = 255;
    EXPECT_EQ(b8.SampleXY(U2(1, 0))[0], 255.0f);  // scale 1 before any range
    b8.SetMinMax(Yvec2<float>(0, 1));
    EXPECT_EQ(b8.SampleXY(U2(0, 0))[0], 0.0f);
    EXPECT_FLOAT_EQ(b8.SampleXY(U2(1, 0))[0], 1.0f);
    b8.SetMinMax(Yvec2<float>(2, 4));
    EXPECT_FLOAT_EQ(b8.SampleXY(U2(1, 0))[0], 4.0f);
    EXPECT_FLOAT_EQ(b8.SampleXY(U2(0, 0))[0], 2.0f);

    YbitmapData<3, unsigned short> b16;
    b16.SetSize(U2(1, 1), true);
    b16.GetXY(U2(0, 0))[2] = 65535;
    b16.SetMinMax(Yvec2<float>(-1, 1));
    EXPECT_FLOAT_EQ(b16.SampleXY(U2(0, 0))[2], 1.0f);
    EXPECT_FLOAT_EQ(b16.SampleXY(U2(0, 0))[0], -1.0f);

    YbitmapData<4, float> bf;
    bf.SetSize(U2(1, 1), true);
    bf.GetXY(U2(0, 0))[3] = 0.5f;
    bf.SetMinMax(Yvec2<float>(2, 4));
    EXPECT_EQ(bf.SampleXY(U2(0, 0))[3], 0.5f);
}

TEST_F(Bitmap, TextureCoordinatesPickTheNearestPixel) {
    YbitmapData<1, unsigned char> bm;
    bm.SetSize(U2(3, 3), true);
    fill(bm, [](unsigned x, unsigned y, int) { return static_cast<unsigned char>(10 * y + x); });
    struct Case {
        float u, v;
        unsigned x, y;
    };
    const Case cases[] = {{0.5f, 0.5f, 1, 1}, {-1.0f, 2.0f, 0, 2},  {0.0f, 0.0f, 0, 0},
                          {1.0f, 1.0f, 2, 2}, {0.74f, 0.76f, 1, 2}, {NAN, 0.3f, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(bm.SampleUV(Yvec2<float>(c.u, c.v))[0], float(10 * c.y + c.x)) << c.u << " " << c.v;

    // Ties go to the even index: on two columns u = 0.5 is column 0.
    YbitmapData<1, unsigned char> two;
    two.SetSize(U2(2, 2), true);
    fill(two, [](unsigned x, unsigned, int) { return static_cast<unsigned char>(x + 1); });
    EXPECT_EQ(two.SampleUV(Yvec2<float>(0.5f, 0.0f))[0], 1.0f);
    EXPECT_EQ(two.SampleUV(Yvec2<float>(0.51f, 0.0f))[0], 2.0f);
}

TEST_F(Bitmap, WriteLaysTilesOutRowByRowFromRowZero) {
    YbitmapData<3, unsigned char> bm;
    bm.SetSize(U2(100, 70), true);
    ASSERT_TRUE(bm.Write(path.c_str(), 64));
    const std::string bytes = mavotest::readFile(path);
    std::vector<std::string> bounds;
    std::string tbhd;
    for (const auto& c : chunksOf(bytes)) {
        if (c.tag == "TBHD") tbhd = bytes.substr(c.data, c.size);
        if (c.tag == "RGBA") bounds.push_back(bytes.substr(c.data, 8));
    }
    const auto b = [](int x1, int y1, int x2, int y2) {
        return be16(std::uint16_t(x1)) + be16(std::uint16_t(y1)) + be16(std::uint16_t(x2)) +
               be16(std::uint16_t(y2));
    };
    EXPECT_EQ(bounds, (std::vector<std::string>{b(0, 0, 63, 63), b(64, 0, 99, 63), b(0, 64, 63, 69),
                                                b(64, 64, 99, 69)}));
    ASSERT_EQ(tbhd.size(), 32u);
    EXPECT_EQ(tbhd.substr(18, 2), be16(4));
    EXPECT_EQ(tbhd.substr(12, 4), std::string("\0\0\0\1", 4));
}

template <class T>
T randomSample(std::mt19937& rng) {
    if constexpr (std::is_same<T, float>::value)
        return float(rng() % 2001) / 1000.0f - 1.0f;
    else
        return static_cast<T>(rng());
}

template <int N, class T>
void roundTrip(const std::string& path, std::mt19937& rng) {
    SCOPED_TRACE(testing::Message() << N << " channels of " << sizeof(T) << " bytes");
    YbitmapData<N, T> out;
    out.SetSize(U2(37, 21), false);
    // Half the rows random, half in runs, so that raw and coded tiles both occur.
    fill(out, [&](unsigned x, unsigned y, int c) { return y % 2 ? randomSample<T>(rng) : T(x / 7 + c); });
    ASSERT_TRUE(out.Write(path.c_str(), 16));
    YbitmapData<N, T> in;
    ASSERT_TRUE(readBitmap(path, in));
    ASSERT_EQ(in.GetSize(), out.GetSize());
    for (unsigned y = 0; y < 21; ++y)
        for (unsigned x = 0; x < 37; ++x)
            for (int c = 0; c < N; ++c)
                ASSERT_EQ(in.GetXY(U2(x, y))[c], out.GetXY(U2(x, y))[c]) << x << "," << y;
}

TEST_F(Bitmap, EveryKindReadsBackAsWritten) {
    std::mt19937 rng(17);
    roundTrip<1, unsigned char>(path, rng);
    roundTrip<1, unsigned short>(path, rng);
    roundTrip<1, float>(path, rng);
    roundTrip<2, unsigned char>(path, rng);
    roundTrip<2, unsigned short>(path, rng);
    roundTrip<2, float>(path, rng);
    roundTrip<3, unsigned char>(path, rng);
    roundTrip<3, unsigned short>(path, rng);
    roundTrip<3, float>(path, rng);
    roundTrip<4, unsigned char>(path, rng);
    roundTrip<4, unsigned short>(path, rng);
    roundTrip<4, float>(path, rng);
}

TEST_F(Bitmap, ChannelCountsNeedNotMatch) {
    ASSERT_TRUE((writeFilled<4, unsigned char>(path, 5, 4, 3, [](unsigned x, unsigned y, int c) {
        return static_cast<unsigned char>(100 * c + 10 * y + x);
    })));
    YbitmapData<1, unsigned char> red;
    ASSERT_TRUE(readBitmap(path, red));
    EXPECT_EQ(red.GetXY(U2(4, 3))[0], 34);

    ASSERT_TRUE((writeFilled<1, unsigned char>(
        path, 5, 4, 64, [](unsigned x, unsigned y, int) { return static_cast<unsigned char>(10 * y + x); })));
    YbitmapData<4, unsigned char> four;
    four.SetSize(U2(5, 4), true);
    fill(four, [](unsigned, unsigned, int) { return static_cast<unsigned char>(77); });
    ASSERT_TRUE(readBitmap(path, four));
    EXPECT_EQ(four.GetXY(U2(3, 2))[0], 23);
    EXPECT_EQ(four.GetXY(U2(3, 2))[1], 77);
    EXPECT_EQ(four.GetXY(U2(3, 2))[3], 77);
}

TEST_F(Bitmap, TilesThatDoNotFitTheBitmapAreRefused) {
    ASSERT_TRUE((writeFilled<1, unsigned char>(
        path, 4, 4, 64, [](unsigned x, unsigned y, int) { return static_cast<unsigned char>(1 + x + y); })));
    YiffImageReaderNew r;
    ASSERT_EQ(r.Open(path.c_str()), YiffImageReaderNew::Ok);
    ASSERT_EQ(r.ReadHeader(), YiffImageReaderNew::Ok);
    ASSERT_EQ(r.NextTile(), YiffImageReaderNew::Ok);

    YbitmapData<1, unsigned short> wide;  // two bytes a sample against the file's one
    wide.SetSize(U2(4, 4), true);
    EXPECT_FALSE(wide.ReadRGBATile(r, 0, 0, 3, 3, 1));
    EXPECT_EQ(wide.GetXY(U2(1, 1))[0], 0);
    YbitmapData<1, unsigned char> small;
    small.SetSize(U2(3, 3), true);
    EXPECT_FALSE(small.ReadRGBATile(r, 0, 0, 3, 3, 1));   // leaves the bitmap
    EXPECT_FALSE(small.ReadRGBATile(r, 0, 0, 2, 2, 1));   // not the reader's tile
    EXPECT_FALSE(small.ReadRGBATile(r, -1, 0, 2, 2, 1));  // negative
    EXPECT_EQ(small.GetXY(U2(1, 1))[0], 0);
    YbitmapData<1, unsigned char> same;
    same.SetSize(U2(4, 4), true);
    EXPECT_FALSE(same.ReadRGBATile(r, 0, 0, 3, 3, 2));  // not the reader's channel count
    EXPECT_TRUE(same.ReadRGBATile(r, 0, 0, 3, 3, 1));
    EXPECT_EQ(same.GetXY(U2(3, 2))[0], 6);
}

TEST_F(Bitmap, PixelsOfMissingTilesAreZero) {
    // An image of two tiles of which the file holds only the second.
    YiffImageWriter w;
    ASSERT_EQ(w.Open(path.c_str()), YiffImageWriter::Ok);
    w.SetWidth(4);
    w.SetHeight(1);
    w.SetChannels(0);
    w.SetNumChannels(1);
    w.SetBitDepth(1);
    ASSERT_EQ(w.WriteHeader(), YiffImageWriter::Ok);
    const unsigned char px[2] = {5, 6};
    ASSERT_EQ(w.WriteRGBATileData(2, 0, 3, 0, px, 1, 0), YiffImageWriter::Ok);
    ASSERT_EQ(w.Close(), YiffImageWriter::Ok);

    YbitmapData<1, unsigned char> bm;
    ASSERT_TRUE(readBitmap(path, bm));
    EXPECT_EQ(bm.GetXY(U2(0, 0))[0], 0);
    EXPECT_EQ(bm.GetXY(U2(1, 0))[0], 0);
    EXPECT_EQ(bm.GetXY(U2(3, 0))[0], 6);
}

TEST_F(Bitmap, ImagesTheFormatCannotHoldAreRefused) {
    YbitmapData<1, unsigned char> bm;
    EXPECT_FALSE(bm.Write(path.c_str(), 64));  // never sized
    bm.SetSize(U2(300, 300), true);
    EXPECT_FALSE(bm.Write(path.c_str(), 0));  // tiles would never advance
    EXPECT_FALSE(bm.Write(path.c_str(), 1));  // 90000 tiles
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(bm.Write(path.c_str(), 2));  // 22500 tiles

    YbitmapData<1, unsigned char> wide;
    wide.SetSize(U2(32769, 1), true);
    EXPECT_FALSE(wide.Write(path.c_str(), 4096));  // column 32768 has no 16-bit bound
    wide.SetSize(U2(32768, 1), true);
    EXPECT_TRUE(wide.Write(path.c_str(), 4096));
    EXPECT_FALSE(wide.Write(dir.file("no/such/dir.iff").c_str(), 4096));
}

TEST_F(Bitmap, FailingTilesFailTheWrite) {
    MAVO_REQUIRE_TOOL(std::ifstream("/dev/full"), "/dev/full");
    YbitmapData<4, unsigned char> bm;
    bm.SetSize(U2(128, 64), true);
    std::mt19937 rng(2);
    fill(bm, [&](unsigned, unsigned, int) { return static_cast<unsigned char>(rng()); });
    EXPECT_FALSE(bm.Write("/dev/full", 64));
    YbitmapData<1, unsigned char> small;
    small.SetSize(U2(2, 2), true);
    EXPECT_FALSE(small.Write("/dev/full", 64));  // fails only when the file is closed
}

}  // namespace

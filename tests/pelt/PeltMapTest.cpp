// The pelt's maps: the eight sampling types, the map's own random numbers, textures of 8, 16 and
// 32 bits (8 and 16 bits read by OpenImageIO as the same pixels; every depth decoded by a small
// Python reader written from the file format's published layout, which OpenImageIO vouches for
// where it reads the file), their value range, and painted per-vertex data evaluated on the limit
// surface.

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <ybitmap/Ybitmap.h>
#include <ygmath/Yrandom4.h>
#include <ysubd/Ysubd_f1e.h>

#include "PeltFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using U2 = Yvec2<unsigned>;
using Map = YtypedPeltMap<1>;
const char* const kOiiotool = "/usr/bin/oiiotool";
const char* const kIffDecoder = PELT_IFF_DECODER;

// The sequence random4 gives after srandom4(seed), as [0, 1) floats.
std::vector<float> draws(int seed, int count) {
    uint32_t s[kRandom4StateWords];
    srandom4(s, seed);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(float(random4(s)) * 4.656612873077393e-10f);
    return out;
}

struct PeltMaps : ::testing::Test {
    Ypelt pelt;
    pelttest::Mesh mesh = pelttest::square(4, 4, 4.0);
    mavotest::TempDir dir;
    void SetUp() override { pelttest::load(pelt, mesh); }

    // An 8-bit 4 x 1 texture of values 0, 85, 170, 255.
    std::string ramp() {
        YbitmapData<1, unsigned char> bm;
        bm.SetSize(U2(4, 1), false);
        for (unsigned x = 0; x < 4; ++x) bm.GetXY(U2(x, 0))[0] = static_cast<unsigned char>(85 * x);
        const std::string path = dir.file("ramp.iff");
        EXPECT_TRUE(bm.Write(path.c_str(), 64));
        return path;
    }
    // Painted data: the vertex's x coordinate.
    void paintX(Map& m) {
        std::vector<double> v;
        for (size_t i = 0; i < mesh.xyz.size(); i += 3) v.push_back(mesh.xyz[i]);
        ASSERT_TRUE(m.SetM0Data(v.data(), int(v.size())));
    }
};

TEST_F(PeltMaps, EachTypeSamplesAsTabled) {
    const std::string tex = ramp();
    const Yvec2<float> at(1.0f, 0.5f);  // the last texel, 1.0; x = 4 on the painted data
    const float tx = 1.0f;
    const float painted = 4.0f;
    struct Case {
        uint32_t type;
        bool random;
        float expectOverRandom;  // the value divided by the random factor when random
    };
    const Case cases[] = {{0, false, 0.25f},       {1, true, 1.0f},       {2, false, tx},
                          {3, false, 0.25f * tx},  {4, true, tx},         {5, false, painted},
                          {6, false, 0.25f * painted}, {7, true, painted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Map m(pelt, "density", "d");
        paintX(m);
        ASSERT_TRUE(m.SetTexFilename(tex.c_str()));
        m.SetMinMaxPow(0.25f, 0.75f, 1.0f);
        m.SetType(c.type);
        EXPECT_EQ(m.GetType(), c.type);
        m.SetRandomSeed(9);
        const std::vector<float> r = draws(9, 2);
        const float v = m.Sample(at)[0];
        if (c.random) {
            const float rnd = r[0] * 0.5f + 0.25f;
            EXPECT_NEAR(v, rnd * c.expectOverRandom, 1e-5f);
            // One draw per sample, one per StepRandom.
            m.StepRandom();
            m.SetRandomSeed(9);
            m.Sample(at);
            m.StepRandom();
            const float third = m.Sample(at)[0];
            const std::vector<float> r3 = draws(9, 3);
            EXPECT_NEAR(third, (r3[2] * 0.5f + 0.25f) * c.expectOverRandom, 1e-5f);
        } else {
            EXPECT_NEAR(v, c.expectOverRandom, 1e-5f);
            // No draws: the generator is where the seed left it.
            m.StepRandom();
            m.SetType(YpeltMap::kRandom);
            EXPECT_NEAR(m.Sample(at)[0], r[0] * 0.5f + 0.25f, 1e-6f);
        }
    }
    Map m(pelt, "density", "d");
    m.SetType(9);
    EXPECT_EQ(m.GetType(), 0u);
    EXPECT_EQ(m.Sample(at)[0], 0.0f);
}

TEST_F(PeltMaps, RandomValuesRangeAndExponent) {
    Map a(pelt, "a", "a"), b(pelt, "b", "b");
    for (Map* m : {&a, &b}) {
        m->SetType(YpeltMap::kRandom);
        m->SetMinMaxPow(0.5f, 1.0f, 1.0f);
        m->SetRandomSeed(3);
    }
    EXPECT_EQ(a.GetMax(), 1.0f);
    double mean = 0;
    for (int i = 0; i < 2000; ++i) {
        const float va = a.Sample(Yvec2<float>(0, 0))[0];
        EXPECT_EQ(va, b.Sample(Yvec2<float>(0, 0))[0]);
        EXPECT_GE(va, 0.5f);
        EXPECT_LT(va, 1.0f);
        mean += va;
    }
    EXPECT_NEAR(mean / 2000, 0.75, 0.02);
    // An exponent above 1 leans towards min.
    a.SetMinMaxPow(0.0f, 1.0f, 3.0f);
    mean = 0;
    for (int i = 0; i < 2000; ++i) mean += a.Sample(Yvec2<float>(0, 0))[0];
    EXPECT_NEAR(mean / 2000, 0.25, 0.03);  // E[r^3] = 1/4
}

TEST_F(PeltMaps, MissingTextureOrPaintSamplesZeroAndRandomTypesStillDraw) {
    for (uint32_t t : {2u, 3u, 4u, 5u, 6u, 7u}) {
        SCOPED_TRACE(t);
        Map m(pelt, "m", "m");
        m.SetMinMaxPow(0.5f, 1.0f, 1.0f);
        m.SetType(t);
        m.SetRandomSeed(4);
        EXPECT_EQ(m.Sample(Yvec2<float>(0.3f, 0.3f))[0], 0.0f);
        m.SetType(YpeltMap::kRandom);
        const float next = m.Sample(Yvec2<float>(0, 0))[0];
        const std::vector<float> r = draws(4, 2);
        EXPECT_NEAR(next, r[(t == 4 || t == 7) ? 1 : 0] * 0.5f + 0.5f, 1e-6f);
    }
}

TEST_F(PeltMaps, TextureRangeReachesOnlyATextureAlreadyRead) {
    const std::string tex = ramp();
    Map m(pelt, "m", "m");
    m.SetType(YpeltMap::kTexture);
    m.SetTexMinMax(0.2f, 0.8f);
    ASSERT_TRUE(m.SetTexFilename(tex.c_str()));
    EXPECT_NEAR(m.Sample(Yvec2<float>(1, 0))[0], 1.0f, 1e-6f);
    m.SetTexMinMax(0.2f, 0.8f);
    EXPECT_NEAR(m.Sample(Yvec2<float>(1, 0))[0], 0.8f, 1e-6f);
    EXPECT_NEAR(m.Sample(Yvec2<float>(0, 0))[0], 0.2f, 1e-6f);
    // Outside the window: the nearest edge texel.
    EXPECT_NEAR(m.Sample(Yvec2<float>(7, -3))[0], 0.8f, 1e-6f);
    // Clear keeps the name, so the texture can be read again.
    m.Clear();
    EXPECT_EQ(m.Sample(Yvec2<float>(1, 0))[0], 0.0f);
    EXPECT_EQ(std::string(m.GetTexFilename()), tex);
    ASSERT_TRUE(m.ReadTexture());
    EXPECT_NEAR(m.Sample(Yvec2<float>(1, 0))[0], 1.0f, 1e-6f);
    // An unreadable path clears the texture and keeps the old name; an empty name reads nothing.
    EXPECT_FALSE(m.SetTexFilename(dir.file("absent.iff").c_str()));
    EXPECT_FALSE(m.HasTexture());
    EXPECT_EQ(std::string(m.GetTexFilename()), tex);
    Map e(pelt, "e", "e");
    EXPECT_TRUE(e.ReadTexture());
    EXPECT_FALSE(e.HasTexture());
    // A file that is not an image.
    mavotest::writeFile(dir.file("junk.iff"), "not an image");
    EXPECT_FALSE(m.SetTexFilename(dir.file("junk.iff").c_str()));
    EXPECT_FALSE(m.HasTexture());
}

// The pixels oiiotool reads, rows from the file's top, from its --dumpdata listing.
std::vector<unsigned> oiioPixels(const std::string& path, unsigned w, unsigned h, unsigned channels) {
    const mavotest::ProcessResult res = mavotest::runProcess({kOiiotool, "--dumpdata", path});
    if (res.exitCode != 0) return {};
    std::vector<unsigned> samples(size_t(w) * h * channels);
    size_t pos = 0, seen = 0;
    while ((pos = res.out.find("Pixel (", pos)) != std::string::npos) {
        const char* p = res.out.c_str() + pos;
        unsigned x, y;
        int used = 0;
        if (std::sscanf(p, "Pixel (%u, %u):%n", &x, &y, &used) != 2 || x >= w || y >= h) return {};
        p += used;
        for (unsigned c = 0; c < channels; ++c) {
            unsigned v;
            if (std::sscanf(p, " %u%n", &v, &used) != 1) return {};
            p += used;
            samples[(size_t(y) * w + x) * channels + c] = v;
        }
        ++seen;
        ++pos;
    }
    return seen == size_t(w) * h ? samples : std::vector<unsigned>{};
}

template <class T>
void checkAgainstOiio(Ypelt& pelt, mavotest::TempDir& dir, unsigned maxval) {
    SCOPED_TRACE(sizeof(T) * 8);
    const unsigned w = 37, h = 23;
    YbitmapData<3, T> bm;
    ASSERT_TRUE(bm.SetSize(U2(w, h), false));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                bm.GetXY(U2(x, y))[c] = static_cast<T>((x * 977 + y * 7919 + unsigned(c) * 131) % (maxval + 1));
    const std::string path = dir.file("tex" + std::to_string(sizeof(T)) + ".iff");
    ASSERT_TRUE(bm.Write(path.c_str(), 16));
    const std::vector<unsigned> px = oiioPixels(path, w, h, 3);
    ASSERT_FALSE(px.empty()) << "oiiotool did not read " << path;
    Map m(pelt, "m", "m");
    m.SetType(YpeltMap::kTexture);
    ASSERT_TRUE(m.SetTexFilename(path.c_str()));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const Yvec2<float> uv(float(x) / float(w - 1), float(y) / float(h - 1));
            // OpenImageIO's row 0 is the file's last row; the map takes the first channel.
            const unsigned o = px[(size_t(h - 1 - y) * w + x) * 3];
            ASSERT_NEAR(m.Sample(uv)[0], float(o) / float(maxval), 1e-6f) << x << "," << y;
        }
}

TEST_F(PeltMaps, TexturesOf8And16BitsSampleThePixelsOpenImageIOReads) {
    if (!mavotest::haveProgram(kOiiotool)) FAIL() << kOiiotool << " is missing (Debian openimageio-tools)";
    checkAgainstOiio<unsigned char>(pelt, dir, 255);
    checkAgainstOiio<unsigned short>(pelt, dir, 65535);
}

// An image as the Python decoder reads it: samples in the file's own coordinates (y = 0 the
// bottom row), R first, 4-byte samples as the bits of their float.
struct Decoded {
    unsigned width = 0, height = 0, channels = 0, bytes = 0;
    unsigned tiles = 0, compressed = 0, stored = 0;  // tiles run-length coded and stored as they are
    std::vector<std::uint64_t> samples;
    std::uint64_t at(unsigned x, unsigned y, unsigned c) const {
        return samples[(std::size_t(y) * width + x) * channels + c];
    }
};

// Runs the decoder on `path`; false (with the reason in the test's output) when it refuses the file.
bool decodeIff(const std::string& path, Decoded& d) {
    const mavotest::ProcessResult res = mavotest::runProcess({mavotest::systemPython(), kIffDecoder, path});
    EXPECT_EQ(res.exitCode, 0) << "the decoder refused " << path;
    if (res.exitCode != 0) return false;
    std::istringstream in(res.out);
    if (!(in >> d.width >> d.height >> d.channels >> d.bytes >> d.tiles >> d.compressed >> d.stored))
        return false;
    d.samples.assign(std::size_t(d.width) * d.height * d.channels, 0);
    for (unsigned y = 0; y < d.height; ++y)
        for (unsigned x = 0; x < d.width; ++x) {
            unsigned px, py;
            if (!(in >> px >> py) || px != x || py != y) return false;
            for (unsigned c = 0; c < d.channels; ++c)
                if (!(in >> d.samples[(std::size_t(y) * d.width + x) * d.channels + c])) return false;
        }
    std::string rest;
    return !(in >> rest);
}

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float floatOf(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// A scrambled number for pixel (x, y), channel c: bytes without runs, so that those tiles stay
// uncompressed.
std::uint32_t noise(unsigned x, unsigned y, unsigned c) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 1) * 0x85EBCA77u ^ (c + 7) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// Test images of 37 x 23 pixels in tiles of 16: the left column of tiles holds noise, which the
// writer stores as it is, the rest holds rows of one value each, which it run-length codes; the
// right and top tiles are cut short by the image's edge.
const unsigned kTestW = 37, kTestH = 23, kTestTile = 16;

template <class T>
T testSample(unsigned x, unsigned y, unsigned c) {
    if (x < kTestTile) return static_cast<T>(noise(x, y, c));
    return static_cast<T>((y * 2654435761u + c * 40503u) >> (32 - 8 * sizeof(T)));
}

template <>
float testSample<float>(unsigned x, unsigned y, unsigned c) {
    if (x < kTestTile) {
        // Values of every sign and size, and the ones a reader most easily bends.
        switch ((x + 5 * y + 3 * c) % 29) {
            case 0:
                return std::numeric_limits<float>::infinity();
            case 1:
                return -std::numeric_limits<float>::infinity();
            case 2:
                return -0.0f;
            case 3:
                return std::numeric_limits<float>::denorm_min();
            case 4:
                return -std::numeric_limits<float>::max();
            case 5:
                return std::numeric_limits<float>::min();
            default:
                break;
        }
        std::uint32_t b = noise(x, y, c);
        if ((b & 0x7F800000u) == 0x7F800000u) b ^= 0x40000000u;  // no NaN
        return floatOf(b);
    }
    return -2.5f + float(y) * 10.0f + float(c) * 0.25f;
}

template <int N, class T>
std::string writeTestImage(mavotest::TempDir& dir, const std::string& name) {
    YbitmapData<N, T> bm;
    EXPECT_TRUE(bm.SetSize(U2(kTestW, kTestH), false));
    for (unsigned y = 0; y < kTestH; ++y)
        for (unsigned x = 0; x < kTestW; ++x)
            for (unsigned c = 0; c < unsigned(N); ++c) bm.GetXY(U2(x, y))[c] = testSample<T>(x, y, c);
    const std::string path = dir.file(name);
    EXPECT_TRUE(bm.Write(path.c_str(), kTestTile));
    return path;
}

// The decoder's header and tile count for a test image, with both kinds of tile present.
void checkDecodedLayout(const Decoded& d, unsigned channels, unsigned bytes) {
    EXPECT_EQ(d.width, kTestW);
    EXPECT_EQ(d.height, kTestH);
    EXPECT_EQ(d.channels, channels);
    EXPECT_EQ(d.bytes, bytes);
    EXPECT_EQ(d.tiles, 6u);
    EXPECT_EQ(d.compressed + d.stored, d.tiles);
    EXPECT_GE(d.compressed, 1u) << "no run-length coded tile was decoded";
    EXPECT_GE(d.stored, 1u) << "no uncompressed tile was decoded";
}

template <int N, class T>
void checkDecoderAgainstOiio(mavotest::TempDir& dir) {
    SCOPED_TRACE(std::to_string(N) + " channels of " + std::to_string(sizeof(T) * 8) + " bits");
    const std::string path =
        writeTestImage<N, T>(dir, "dec" + std::to_string(N) + "x" + std::to_string(sizeof(T)) + ".iff");
    Decoded d;
    ASSERT_TRUE(decodeIff(path, d));
    checkDecodedLayout(d, N, sizeof(T));
    const std::vector<unsigned> px = oiioPixels(path, kTestW, kTestH, N);
    ASSERT_FALSE(px.empty()) << "oiiotool did not read " << path;
    for (unsigned y = 0; y < kTestH; ++y)
        for (unsigned x = 0; x < kTestW; ++x)
            for (unsigned c = 0; c < unsigned(N); ++c) {
                // OpenImageIO's row 0 is the file's last row.
                ASSERT_EQ(d.at(x, y, c), px[(size_t(kTestH - 1 - y) * kTestW + x) * N + c])
                    << x << "," << y << " channel " << c;
                ASSERT_EQ(d.at(x, y, c), std::uint64_t(testSample<T>(x, y, c)))
                    << x << "," << y << " channel " << c;
            }
}

TEST_F(PeltMaps, TheLayoutDecoderReads8And16BitTexturesAsOpenImageIODoes) {
    if (!mavotest::haveProgram(kOiiotool)) FAIL() << kOiiotool << " is missing (Debian openimageio-tools)";
    checkDecoderAgainstOiio<3, unsigned char>(dir);
    checkDecoderAgainstOiio<4, unsigned char>(dir);
    checkDecoderAgainstOiio<3, unsigned short>(dir);
    checkDecoderAgainstOiio<4, unsigned short>(dir);
}

template <int N>
void checkFloatTexture(Ypelt& pelt, mavotest::TempDir& dir) {
    SCOPED_TRACE(std::to_string(N) + " channels");
    const std::string path = writeTestImage<N, float>(dir, "float" + std::to_string(N) + ".iff");
    Decoded d;
    ASSERT_TRUE(decodeIff(path, d));
    checkDecodedLayout(d, N, 4);
    YtypedPeltMap<N> m(pelt, "m", "m");
    m.SetType(YpeltMap::kTexture);
    ASSERT_TRUE(m.SetTexFilename(path.c_str()));
    ASSERT_TRUE(m.HasTexture());
    ASSERT_EQ(m.Bitmap().GetSize().x, kTestW);
    ASSERT_EQ(m.Bitmap().GetSize().y, kTestH);
    for (unsigned y = 0; y < kTestH; ++y)
        for (unsigned x = 0; x < kTestW; ++x) {
            const auto pixel = m.Bitmap().SampleXY(U2(x, y));
            const auto sampled =
                m.Sample(Yvec2<float>(float(x) / float(kTestW - 1), float(y) / float(kTestH - 1)));
            for (unsigned c = 0; c < unsigned(N); ++c) {
                const std::uint32_t file = std::uint32_t(d.at(x, y, c));
                // The file holds the very bits written...
                ASSERT_EQ(file, bitsOf(testSample<float>(x, y, c))) << x << "," << y << " channel " << c;
                // ...and the map reader gives their value, at the pixel and through the texture.
                ASSERT_EQ(pixel[c], floatOf(file)) << x << "," << y << " channel " << c;
                ASSERT_EQ(sampled[c], floatOf(file)) << x << "," << y << " channel " << c;
            }
        }
}

TEST_F(PeltMaps, FloatTexturesDecodedFromTheFileLayoutAreWhatTheMapReads) {
    checkFloatTexture<3>(pelt, dir);
    checkFloatTexture<4>(pelt, dir);
}

// The decoder takes no partial or miscounted file, so that its agreement above is about whole images.
TEST_F(PeltMaps, TheLayoutDecoderRefusesCutAndMiscountedFiles) {
    const std::string path = writeTestImage<3, float>(dir, "whole.iff");
    const std::string whole = mavotest::readFile(path);
    const size_t header = whole.find("TBHD");
    ASSERT_NE(header, std::string::npos);
    auto refused = [&](const std::string& bytes, const char* what) {
        const std::string bad = dir.file("bad.iff");
        mavotest::writeFile(bad, bytes);
        const mavotest::ProcessResult res =
            mavotest::runProcess({mavotest::systemPython(), kIffDecoder, bad});
        EXPECT_EQ(res.exitCode, 1) << what;
        EXPECT_TRUE(res.out.empty()) << what;
    };
    refused(whole.substr(0, whole.size() - 8), "the last tile cut short");
    std::string miscounted = whole;
    miscounted[header + 8 + 18 + 1] = char(miscounted[header + 8 + 18 + 1] + 1);  // the tile count's low byte
    refused(miscounted, "one tile more counted than stored");
    std::string narrow = whole;
    narrow[header + 8 + 3] = char(narrow[header + 8 + 3] - 1);  // the width's low byte: tiles outside
    refused(narrow, "a tile past the width");
}

TEST_F(PeltMaps, FloatTexturesKeepTheirValues) {
    // One channel, whose header flags name no colour channels: the values written are the
    // reference (OpenImageIO 2.4 reads no float IFF image; the layout decoder above reads RGB
    // and RGBA ones).
    const unsigned w = 5, h = 3;
    YbitmapData<1, float> bm;
    ASSERT_TRUE(bm.SetSize(U2(w, h), false));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) bm.GetXY(U2(x, y))[0] = -2.5f + float(x) * 1.25f + float(y) * 10.0f;
    const std::string path = dir.file("f.iff");
    ASSERT_TRUE(bm.Write(path.c_str(), 2));
    Map m(pelt, "m", "m");
    m.SetType(YpeltMap::kMinValueTimesTexture);
    m.SetMinMaxPow(2.0f, 3.0f, 1.0f);
    ASSERT_TRUE(m.SetTexFilename(path.c_str()));
    m.SetTexMinMax(0.0f, 100.0f);  // float samples keep their stored value
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            EXPECT_FLOAT_EQ(m.Sample(Yvec2<float>(float(x) / (w - 1), float(y) / (h - 1)))[0],
                            2.0f * (-2.5f + float(x) * 1.25f + float(y) * 10.0f));
}

TEST_F(PeltMaps, PaintedDataIsTheLimitOfThePaintedValues) {
    Map m(pelt, "m", "m");
    m.SetType(YpeltMap::kArtisan);
    paintX(m);
    ASSERT_EQ(m.M1Data().count, pelt.numv1());
    // On a flat square painted with x, the limit of the values is the limit surface's x: compare
    // with the surface's own evaluation at the face and parameter the UV search gives.
    for (float u : {0.05f, 0.3f, 0.5f, 0.77f, 0.95f})
        for (float v : {0.1f, 0.5f, 0.9f}) {
            Yvec2<double> param;
            float dist;
            const int f = pelt.Getuvpt().findnearest(param, dist, Yvec2<float>(u, v), 1e19f);
            ASSERT_GE(f, 0);
            Ysubd_f1eval e(pelt, &pelt.f1array[f], pelt.GetSVH1(), pelt.GetSVH1_tdvs());
            e.prepare();
            Yvec3<double> P;
            e.calcpoint(P, param);
            EXPECT_NEAR(m.Sample(Yvec2<float>(u, v))[0], P.x, 1e-5);
        }
    // Painted values of another count than the vertices are kept but give no level-1 data.
    const double few[3] = {1, 2, 3};
    EXPECT_FALSE(m.SetM0Data(few, 3));
    EXPECT_EQ(m.M0Data().count, 3);
    EXPECT_EQ(m.M1Data().count, 0);
    EXPECT_EQ(m.Sample(Yvec2<float>(0.5f, 0.5f))[0], 0.0f);
}

}  // namespace

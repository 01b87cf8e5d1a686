// The pelt's argument string for RenderMan's procedural: its base64 fields decode with coreutils'
// base64 to the surface's binary records, its maps' fields are as listed, a texture name with ":"
// is refused, and a reader that knows only the string rebuilds the same points.

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <ybewriter/Ybinwrite.h>

#include "PeltArgsReader.h"
#include "PeltFixtures.h"
#include "pelt/YpeltArgs.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pelttest::Bytes;
using pelttest::decode;
using pelttest::fields;
using pelttest::rebuild;

std::string record(void (*write)(Ybinwrite&, Ypelt&), Ypelt& p) {
    std::ostringstream out;
    Ybinwrite w(&out);
    write(w, p);
    return out.str();
}

// A pelt on a sphere: density of type 0, baldness painted (one value per vertex), ignore random.
struct Source {
    Ypelt pelt;
    pelttest::Mesh mesh = pelttest::sphere(4, 3.0);
    Source() {
        // Texture coordinates from x and z: faces that overlap in UV lie at the same height, so
        // the painted values, which depend on z only, sample alike on either.
        for (size_t i = 0; i < mesh.xyz.size(); i += 3) {
            mesh.us.push_back(float(mesh.xyz[i] * 0.1 + 0.5));
            mesh.vs.push_back(float(mesh.xyz[i + 2] * 0.1 + 0.5));
        }
        pelttest::load(pelt, mesh);
        pelt.SetN(300);
        pelt.SetIter(12);
        pelt.SetSeed(77);
        pelt.SetKmove(0.2f);
        pelt.SetKden(1.7f);
        pelt.SetBaldnessTol(0.6f);
        pelt.SetIgnoreTol(2.0f);
        pelt.SetMinUV(Yvec2<float>(0.1f, 0.2f));
        pelt.GetDensityMap().SetMinMaxPow(0.3f, 1.0f, 1.0f);
        YtypedPeltMap<1>& b = pelt.GetBaldnessMap();
        b.SetType(YpeltMap::kArtisan);
        std::vector<double> painted;
        for (size_t i = 0; i < mesh.xyz.size(); i += 3) painted.push_back(mesh.xyz[i + 2] > 1.0 ? 1.0 : 0.1 / 3);
        b.SetM0Data(painted.data(), int(painted.size()));
        YtypedPeltMap<1>& ig = pelt.GetIgnoreMap();
        ig.SetType(YpeltMap::kRandom);
        ig.SetMinMaxPow(0.0f, 1.0f, 1.5f);
        ig.SetRandomSeed(5);
    }
};

TEST(PeltArgs, Base64FieldsAreTheSurfaceRecords) {
    Source src;
    std::string s;
    YpeltArgs::appendStatic(s, src.pelt);
    std::string error;
    ASSERT_TRUE(YpeltArgs::appendSample(s, src.pelt, error)) << error;
    const auto f = fields(s);
    ASSERT_GE(f.size(), 6u);
    EXPECT_EQ(f[0].first, "subd");
    EXPECT_EQ(decode(f[0].second),
              record([](Ybinwrite& w, Ypelt& p) { p.tobinary(w, true); }, src.pelt));
    EXPECT_EQ(f[1].first, "r0");
    EXPECT_EQ(decode(f[1].second),
              record([](Ybinwrite& w, Ypelt& p) { Ysubd::vg0_tobinary(p.GetRVH0(), w, true, nullptr); }, src.pelt));
    EXPECT_EQ(f[2], std::make_pair(std::string("mnuv"), std::string("0.100000001,0.200000003")));
    EXPECT_EQ(f[3], std::make_pair(std::string("mxuv"), std::string("1,1")));
    EXPECT_EQ(f[4].first, "uv");
    EXPECT_EQ(decode(f[4].second),
              record([](Ybinwrite& w, Ypelt& p) { p.uv0_tobinary(p.GetSUV0M(), w); }, src.pelt));
    EXPECT_EQ(f[5].first, "s0");
    for (const auto& kv : f) {
        EXPECT_EQ(kv.second.find('='), std::string::npos) << kv.first;
        if (kv.first == "subd" || kv.first == "r0" || kv.first == "uv" || kv.first == "s0") {
            EXPECT_EQ(kv.second.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                      std::string::npos);
        }
    }
    // Two bytes end in three characters, without padding.
    EXPECT_EQ(YpeltArgs::base64("ab"), "YWI");
}

TEST(PeltArgs, MapFieldsByType) {
    Ypelt p;
    std::string error;
    {
        std::string s;
        ASSERT_TRUE(YpeltArgs::appendMap(s, p.GetDensityMap(), error));
        EXPECT_EQ(s, "map=d:dty=0:drs=0:dmn=0:dmx=1:dpw=1");
    }
    {
        YtypedPeltMap<1>& b = p.GetBaldnessMap();
        b.SetType(YpeltMap::kArtisan);
        const double v[4] = {0.5, 1, -2, 0.1};
        b.SetM0Data(v, 4);
        std::string s = "x";
        ASSERT_TRUE(YpeltArgs::appendMap(s, b, error));
        EXPECT_EQ(s, "x:map=bl:blty=5:blrs=0:blmn=0:blmx=1:blpw=1:blar=1,4,0.5,1,-2,0.10000000000000001");
    }
    {
        mavotest::TempDir dir;
        YtypedPeltMap<1>& ig = p.GetIgnoreMap();
        ig.SetType(YpeltMap::kTexture);
        std::string s;
        // No file name: only the common keys.
        ASSERT_TRUE(YpeltArgs::appendMap(s, ig, error));
        EXPECT_EQ(s, "map=ig:igty=2:igrs=0:igmn=0:igmx=1:igpw=1");
        // A name with ":" cannot travel in the string: refused, naming the map.
        const std::string bad = dir.file("a:b.iff");
        mavotest::writeFile(bad, "x");
        ig.SetTexFilename(bad.c_str());
        ASSERT_EQ(std::string(ig.GetTexFilename()), bad);
        s = "kept";
        EXPECT_FALSE(YpeltArgs::appendMap(s, ig, error));
        EXPECT_EQ(s, "kept");
        EXPECT_EQ(error.rfind("ignore: ", 0), 0u) << error;
        std::string sample;
        EXPECT_FALSE(YpeltArgs::appendSample(sample, p, error));
        EXPECT_TRUE(sample.empty());
    }
}

TEST(PeltArgs, AReaderOfTheStringAloneRebuildsTheSamePoints) {
    Source src;
    std::string error;
    std::string s;
    YpeltArgs::appendStatic(s, src.pelt);
    std::string sample;
    ASSERT_TRUE(YpeltArgs::appendSample(sample, src.pelt, error)) << error;
    s += ":motionSamples=1:sample=0:" + sample;
    // The generator describes the maps as they stand before the build draws from them.
    ASSERT_TRUE(src.pelt.Build());

    Ypelt back;
    rebuild(back, s, 0);
    ASSERT_TRUE(back.Build());
    ASSERT_EQ(back.points.size(), src.pelt.points.size());
    int bald = 0;
    for (size_t i = 0; i < back.points.size(); ++i) {
        EXPECT_EQ(back.points[i].position, src.pelt.points[i].position) << i;
        EXPECT_EQ(back.points[i].bald, src.pelt.points[i].bald) << i;
        bald += back.points[i].bald;
    }
    EXPECT_GT(bald, 0);
    EXPECT_LT(bald, 300);
}

}  // namespace

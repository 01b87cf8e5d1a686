// The pelt's argument string for RenderMan's procedural: its base64 fields decode with coreutils'
// base64 to the surface's binary records, its maps' fields are as listed, a texture name with ":"
// is refused, and a reader that knows only the string rebuilds the same points.

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <ybewriter/Ybinwrite.h>

#include "PeltFixtures.h"
#include "pelt/YpeltArgs.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fields of an argument string in order, split at ":" and at the first "=".
std::vector<std::pair<std::string, std::string>> fields(const std::string& s) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos) end = s.size();
        const std::string f = s.substr(start, end - start);
        const size_t eq = f.find('=');
        out.emplace_back(f.substr(0, eq), eq == std::string::npos ? "" : f.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

// coreutils' decoding, after the padding the string leaves out.
std::string decode(std::string text) {
    while (text.size() % 4) text += '=';
    const mavotest::ProcessResult r = mavotest::runProcess({"/usr/bin/base64", "-d"}, text);
    EXPECT_EQ(r.exitCode, 0);
    return r.out;
}

// Big-endian reader of the binary records.
struct Bytes {
    std::string b;
    size_t pos = 0;
    unsigned u8() { return pos < b.size() ? uint8_t(b[pos++]) : (ADD_FAILURE() << "short record", 0u); }
    unsigned uintv() {
        unsigned v = 0;
        for (int i = 0; i < 5; ++i) {
            const unsigned c = u8();
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) break;
        }
        return v;
    }
    uint64_t raw(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | u8();
        return v;
    }
    double f64() {
        const uint64_t bits = raw(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    float f32() {
        const uint32_t bits = uint32_t(raw(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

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

// Stands in for the procedural library: rebuilds the pelt of sample `j` from the string alone.
void rebuild(Ypelt& out, const std::string& args, int j) {
    const auto f = fields(args);
    std::map<std::string, std::string> stat;
    size_t i = 0;
    for (; i < f.size() && f[i].first != "sample"; ++i) stat[f[i].first] = f[i].second;
    // The fields of sample j.
    std::vector<std::pair<std::string, std::string>> smp;
    for (; i < f.size(); ++i) {
        if (f[i].first != "sample" || std::atoi(f[i].second.c_str()) != j) continue;
        for (++i; i < f.size() && f[i].first != "sample"; ++i) smp.push_back(f[i]);
        break;
    }
    ASSERT_FALSE(smp.empty());

    Bytes t{decode(stat["subd"])};
    ASSERT_EQ(t.u8(), 1u);
    t.u8();
    t.u8();
    const unsigned nf = t.uintv();
    t.uintv();
    const unsigned nv = t.uintv();
    t.uintv();
    pelttest::Mesh m;
    for (unsigned k = 0; k < nf; ++k) {
        std::vector<int32_t> c(t.uintv());
        for (int32_t& v : c) v = int32_t(t.uintv());
        m.mesh.addface(c.data(), int(c.size()));
    }
    m.mesh.numberedges();
    const auto values = [](const std::string& b64) {
        Bytes r{decode(b64)};
        EXPECT_EQ(r.u8(), 3u);
        r.u8();
        const unsigned n = r.uintv(), nc = r.uintv();
        EXPECT_EQ(r.u8(), 8u);
        std::vector<double> v;
        for (unsigned k = 0; k < n * nc; ++k) v.push_back(r.f64());
        return v;
    };
    m.xyz = values(stat["r0"]);
    ASSERT_EQ(m.xyz.size(), size_t(nv) * 3);
    pelttest::load(out, m);
    // Texture coordinates: the face-varying record.
    Bytes u{decode(stat["uv"])};
    ASSERT_EQ(u.u8(), 4u);
    u.u8();
    const unsigned nuv = u.uintv(), nf0 = u.uintv(), nfaces = u.uintv();
    ASSERT_EQ(nf0, nf);
    std::vector<float> us, vs;
    for (unsigned k = 0; k < nuv; ++k) {
        us.push_back(u.f32());
        vs.push_back(u.f32());
    }
    std::vector<int32_t> counts, ids;
    for (unsigned k = 0; k < nfaces; ++k) {
        counts.push_back(int32_t(u.uintv()));
        for (int32_t c = 0; c < counts.back(); ++c) ids.push_back(int32_t(u.uintv()));
    }
    out.uv0_fromarrays(out.GetSUV0M(), us.data(), vs.data(), int(us.size()), counts.data(), ids.data(),
                       int(ids.size()), true);
    out.calc_uv1_from_uv0(out.GetSUV1M(), out.GetSUV0M());
    out.Getuvpt().attach(out, out.GetSUV1M());
    out.Getuvpt().build(nullptr, false);

    YtypedPeltMap<1>* map = nullptr;
    float mn = 0, mx = 1, pw = 1;
    for (const auto& kv : smp) {
        const std::string& k = kv.first;
        const std::string& v = kv.second;
        if (k == "s0") pelttest::setShape(out, values(v));
        else if (k == "num") out.SetN(std::atoi(v.c_str()));
        else if (k == "it") out.SetIter(std::atoi(v.c_str()));
        else if (k == "rsd") out.SetSeed(std::atoi(v.c_str()));
        else if (k == "bs") out.SetBucketSize(std::atoi(v.c_str()));
        else if (k == "k") out.SetKmove(std::strtof(v.c_str(), nullptr));
        else if (k == "kd") out.SetKden(std::strtof(v.c_str(), nullptr));
        else if (k == "btol") out.SetBaldnessTol(std::strtof(v.c_str(), nullptr));
        else if (k == "itol") out.SetIgnoreTol(std::strtof(v.c_str(), nullptr));
        else if (k == "map")
            map = v == "d" ? &out.GetDensityMap() : v == "bl" ? &out.GetBaldnessMap() : &out.GetIgnoreMap();
        else if (map && k == map->shortName + "ty") map->SetType(uint32_t(std::atoi(v.c_str())));
        else if (map && k == map->shortName + "rs") map->SetRandomSeed(std::atoi(v.c_str()));
        else if (map && k == map->shortName + "mn") mn = std::strtof(v.c_str(), nullptr);
        else if (map && k == map->shortName + "mx") mx = std::strtof(v.c_str(), nullptr);
        else if (map && k == map->shortName + "pw") {
            pw = std::strtof(v.c_str(), nullptr);
            map->SetMinMaxPow(mn, mx, pw);
        } else if (map && k == map->shortName + "ar") {
            std::vector<double> d;
            std::stringstream in(v);
            std::string item;
            std::getline(in, item, ',');
            ASSERT_EQ(item, "1");
            std::getline(in, item, ',');
            const int n = std::atoi(item.c_str());
            while (std::getline(in, item, ',')) d.push_back(std::strtod(item.c_str(), nullptr));
            ASSERT_EQ(int(d.size()), n);
            map->SetM0Data(d.data(), n);
        }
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

#pragma once

// A reader of the pelt's argument string that knows nothing but the string, standing in for the
// RenderMan procedural library ("yrPelt.so"): it splits the ":"-joined fields, decodes the
// base64 surface records with coreutils' base64 and rebuilds the pelt of one motion sample.

#include <gtest/gtest.h>
#include <mavotest/Process.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PeltFixtures.h"

namespace pelttest {

// The fields of an argument string in order, split at ":" and at the first "=".
inline std::vector<std::pair<std::string, std::string>> fields(const std::string& s) {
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
inline std::string decode(std::string text) {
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

// Stands in for the procedural library: rebuilds the pelt of sample `j` from the string alone.
inline void rebuild(Ypelt& out, const std::string& args, int j) {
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

}  // namespace pelttest

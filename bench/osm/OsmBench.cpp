// A 2048 x 2048 occupancy slab map written and read through the map classes, against a bare
// OpenEXR tiled file of the same channels, tile and compression moving the same arrays.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfTiledInputFile.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "YMavoOSMFileIn.h"
#include "YMavoOSMFileOut.h"

namespace {

constexpr unsigned kSize = 2048;
constexpr std::size_t kPixels = std::size_t(kSize) * kSize;

struct Arrays {
    std::vector<float> depth = std::vector<float>(2 * kPixels), slab = std::vector<float>(4 * kPixels);
    std::vector<unsigned> occupancy = std::vector<unsigned>(4 * kPixels);
};

// Smooth depths and sparse occupancy, as a shadow map holds: compressible but not trivial.
const Arrays& source() {
    static Arrays a = [] {
        Arrays r;
        std::mt19937 rng(3);
        for (std::size_t p = 0; p < kPixels; ++p) {
            const float x = float(p % kSize), y = float(p / kSize);
            r.depth[2 * p] = 1.0f + 0.001f * x;
            r.depth[2 * p + 1] = 2.0f + 0.001f * y;
            for (int k = 0; k < 4; ++k) {
                r.slab[4 * p + k] = (rng() % 8 == 0) ? float(rng() % 1000) * 0.001f : 0.0f;
                r.occupancy[4 * p + k] = (rng() % 4 == 0) ? unsigned(rng()) : 0u;
            }
        }
        return r;
    }();
    return a;
}

std::string path(const char* name) {
    return "/tmp/" + std::string(name) + "." + std::to_string(getpid()) + ".exr";
}

const char* const kNames[10] = {"depth.near", "depth.far",   "slab.r",      "slab.g",      "slab.b",
                                "slab.a",     "occupancy.r", "occupancy.g", "occupancy.b", "occupancy.a"};

Imf::FrameBuffer bareFrameBuffer(Arrays& a) {
    Imf::FrameBuffer fb;
    for (int c = 0; c < 10; ++c) {
        char* base = c < 2   ? reinterpret_cast<char*>(a.depth.data() + c)
                     : c < 6 ? reinterpret_cast<char*>(a.slab.data() + (c - 2))
                             : reinterpret_cast<char*>(a.occupancy.data() + (c - 6));
        const std::size_t xs = c < 2 ? 8 : 16;
        fb.insert(kNames[c], Imf::Slice(c < 6 ? Imf::FLOAT : Imf::UINT, base, xs, xs * kSize));
    }
    return fb;
}

void BM_OsmWrite(benchmark::State& state) {
    const Arrays& a = source();
    const std::string p = path("osmbench");
    for (auto _ : state) {
        YMavoOSMFileOut out(p.c_str(), {"furShape1"}, {kSize, kSize}, Yhmat3<float>(), kYMavoOSMRowMajor);
        out.write(a.depth.data(), a.slab.data(), a.occupancy.data(), true, true, true);
    }
    std::remove(p.c_str());
}

void BM_BareExrTiledWrite(benchmark::State& state) {
    Arrays a = source();
    const std::string p = path("osmbench-bare");
    for (auto _ : state) {
        Imf::Header h{int(kSize), int(kSize)};
        h.compression() = Imf::ZIP_COMPRESSION;
        for (int c = 0; c < 10; ++c)
            h.channels().insert(kNames[c], Imf::Channel(c < 6 ? Imf::FLOAT : Imf::UINT));
        h.setTileDescription(Imf::TileDescription(kSize, kSize));
        Imf::TiledOutputFile out(p.c_str(), h);
        out.setFrameBuffer(bareFrameBuffer(a));
        out.writeTile(0, 0);
    }
    std::remove(p.c_str());
}

void BM_OsmRead(benchmark::State& state) {
    const Arrays& a = source();
    const std::string p = path("osmbench-read");
    {
        YMavoOSMFileOut out(p.c_str(), {"furShape1"}, {kSize, kSize}, Yhmat3<float>(), kYMavoOSMRowMajor);
        out.write(a.depth.data(), a.slab.data(), a.occupancy.data(), true, true, true);
    }
    Arrays back;
    for (auto _ : state) {
        YMavoOSMFileIn in(p.c_str());
        in.read(back.depth.data(), back.slab.data(), back.occupancy.data(), true, true, true);
    }
    if (back.occupancy != a.occupancy) state.SkipWithError("the map read back differs");
    std::remove(p.c_str());
}

void BM_BareExrTiledRead(benchmark::State& state) {
    const Arrays& a = source();
    const std::string p = path("osmbench-bareread");
    {
        YMavoOSMFileOut out(p.c_str(), {"furShape1"}, {kSize, kSize}, Yhmat3<float>(), kYMavoOSMRowMajor);
        out.write(a.depth.data(), a.slab.data(), a.occupancy.data(), true, true, true);
    }
    Arrays back;
    for (auto _ : state) {
        Imf::TiledInputFile in(p.c_str());
        in.setFrameBuffer(bareFrameBuffer(back));
        in.readTile(0, 0);
    }
    std::remove(p.c_str());
}

BENCHMARK(BM_OsmWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareExrTiledWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OsmRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareExrTiledRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

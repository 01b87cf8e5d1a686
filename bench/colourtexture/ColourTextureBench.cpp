// ymMavoColours's colouring of a groom from an 8K RGBA half-float texture, side by side with the floor:
// reading the same file into memory with Imf::RgbaInputFile alone. The colouring reads the whole
// texture once and then does one texel lookup and one ramp per strand, so it should stay close to the
// floor. Run with --benchmark_repetitions for medians; state the machine's load (uptime) with them.
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchGrid.h"
#include "YMavoFur.h"
#include "YMavoVertex.h"
#include "YmMavoColoursCmd_core.h"

namespace {

constexpr int kSide = 8192;
constexpr std::size_t kStrands = 200000;
constexpr std::size_t kVertices = 12;

// The texture, written once per run: a smooth gradient with a little noise, so that compression has
// some work but not a constant's.
const std::string& texturePath() {
    static const std::string path = [] {
        const std::string p = "/tmp/colourtexture-bench." + std::to_string(getpid()) + "_1001.exr";
        std::vector<Imf::Rgba> row(kSide);
        Imf::RgbaOutputFile out(p.c_str(), kSide, kSide, Imf::WRITE_RGBA);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> noise(0.0f, 0.01f);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                row[x] = Imf::Rgba(float(x) / kSide + noise(rng), float(y) / kSide, 0.5f + noise(rng), 1.0f);
            out.setFrameBuffer(row.data() - std::size_t(y) * kSide, 1, kSide);
            out.writePixels(1);
        }
        return p;
    }();
    return path;
}

std::unique_ptr<YMavoFur> makeGroom() {
    auto fur = std::make_unique<YMavoFur>(nullptr, kVertices);
    mavobench::makeGrid(fur->subd(), 100);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur->reserveStrands(kStrands);
    fur->startUpdatingStrands();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<YMavoVertex> vertices(kVertices, YMavoVertex());
    for (std::size_t i = 0; i < kVertices; ++i) vertices[i].position = Yvec3<float>(0.0f, 0.1f * float(i), 0.0f);
    for (std::size_t k = 0; k < kStrands; ++k)
        fur->addStrand(vertices, YSubdF1Index(std::uint32_t(k % 10000), std::uint32_t(k % 4)), Yvec2<double>(0.5, 0.5),
                       Yvec2<float>(unit(rng), unit(rng)), 0x1B, 1.0f, 1.0f);
    fur->stopUpdatingStrands(0x3);
    return fur;
}

void BM_RgbaInputFileAlone(benchmark::State& state) {
    const std::string& path = texturePath();
    for (auto _ : state) {
        Imf::RgbaInputFile file(path.c_str(), Imf::globalThreadCount());
        const Imath::Box2i w = file.dataWindow();
        const std::size_t width = std::size_t(w.max.x - w.min.x + 1), height = std::size_t(w.max.y - w.min.y + 1);
        std::vector<Imf::Rgba> pixels(width * height);
        file.setFrameBuffer(pixels.data(), 1, width);
        file.readPixels(w.min.y, w.max.y);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_ColourGroomFromTexture(benchmark::State& state) {
    const std::string& path = texturePath();
    std::unique_ptr<YMavoFur> fur = makeGroom();
    double readMs = 0.0, colourMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        YmMavoColoursCore::Texture texture;
        std::string error;
        if (!YmMavoColoursCore::readTexture(path, texture, error)) state.SkipWithError(error.c_str());
        const auto read = std::chrono::steady_clock::now();
        const std::size_t coloured = YmMavoColoursCore::colourFur(*fur, texture, Yvec2<float>(0.0f, 0.0f),
                                                                  YmMavoColoursCore::DistanceMode::kFraction, 1.5);
        benchmark::DoNotOptimize(coloured);
        const auto done = std::chrono::steady_clock::now();
        readMs += std::chrono::duration<double, std::milli>(read - start).count();
        colourMs += std::chrono::duration<double, std::milli>(done - read).count();
    }
    // The two phases, so that the share of the texture read stands beside the floor.
    state.counters["strands"] = double(kStrands);
    state.counters["read_ms"] = readMs / double(state.iterations());
    state.counters["colour_ms"] = colourMs / double(state.iterations());
}

BENCHMARK(BM_RgbaInputFileAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ColourGroomFromTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    Imf::setGlobalThreadCount(6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(texturePath().c_str());
    return 0;
}

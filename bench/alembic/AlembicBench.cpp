// A groom of 1M strands × 12 vertices exported as one packed curves object, against writing the
// same positions and widths to a file as raw bytes (the floor any container has to pay).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "MavoAlembicIO.h"
#include "YMavoStrand.h"

namespace {

constexpr std::size_t kStrands = 1000000;

YMavoFur& groom() {
    static std::unique_ptr<YMavoFur> fur = alembictest::makeGroom(kStrands, 12);
    return *fur;
}

std::string path(const char* name) {
    return "/tmp/" + std::string(name) + "." + std::to_string(getpid());
}

void BM_AlembicExportPacked(benchmark::State& state) {
    const YMavoFur* furs[1] = {&groom()};
    const std::string p = path("alembicbench.abc");
    std::uint64_t count = 0;
    for (auto _ : state) {
        if (!MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, p.c_str(),
                                           std::uint32_t(state.range(0)), nullptr, nullptr, &count))
            state.SkipWithError("export failed");
    }
    state.counters["curves"] = double(count);
    std::remove(p.c_str());
}

void BM_RawPositionsWrite(benchmark::State& state) {
    const YMavoFur& fur = groom();
    const std::string p = path("alembicbench.raw");
    for (auto _ : state) {
        std::vector<float> positions(fur.numStrands() * 12 * 3), widths(fur.numStrands());
        for (std::size_t s = 0; s < fur.numStrands(); ++s) {
            const Yvec3<float>* v = fur.strand(s)->vertices();
            for (int j = 0; j < 12; ++j)
                for (int c = 0; c < 3; ++c) positions[(s * 12 + j) * 3 + c] = v[j][c];
            widths[s] = fur.width();
        }
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(positions.data(), sizeof(float), positions.size(), f);
        std::fwrite(widths.data(), sizeof(float), widths.size(), f);
        std::fclose(f);
    }
    std::remove(p.c_str());
}

// Packed layout (0x4), with the game-engine properties (0x4 | 0x8).
BENCHMARK(BM_AlembicExportPacked)->Arg(0x5)->Arg(0xD)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPositionsWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// CRC-32C throughput over the bytes a mesh stamp reads (four doubles a vertex): the processor's
// instruction, the table loop it falls back to, and Boost.CRC's table-driven crc_optimal.
//
// Argument: vertex count.

#include <benchmark/benchmark.h>

#include <boost/crc.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "YCRC32C.h"

namespace {

const std::vector<double>& Points(std::size_t vertices) {
    static std::vector<double> points;
    if (points.size() != 4 * vertices) {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> unit(-10.0, 10.0);
        points.resize(4 * vertices);
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = (i % 4 == 3) ? 1.0 : unit(rng);
    }
    return points;
}

void Finish(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Crc32cHardware(benchmark::State& state) {
    if (!YCRC32C::hardwareAvailable()) {
        state.SkipWithError("no SSE4.2 on this processor");
        return;
    }
    const std::vector<double>& p = Points(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(YCRC32C::updateHardware(YCRC32C::kStart, p.data(), p.size() * sizeof(double)));
    Finish(state, p.size() * sizeof(double));
}

void BM_Crc32cSoftware(benchmark::State& state) {
    const std::vector<double>& p = Points(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(YCRC32C::updateSoftware(YCRC32C::kStart, p.data(), p.size() * sizeof(double)));
    Finish(state, p.size() * sizeof(double));
}

void BM_BoostCrc32c(benchmark::State& state) {
    const std::vector<double>& p = Points(std::size_t(state.range(0)));
    for (auto _ : state) {
        boost::crc_optimal<32, 0x1EDC6F41, 0xFFFFFFFF, 0xFFFFFFFF, true, true> crc;
        crc.process_bytes(p.data(), p.size() * sizeof(double));
        benchmark::DoNotOptimize(crc.checksum());
    }
    Finish(state, p.size() * sizeof(double));
}

}  // namespace

BENCHMARK(BM_Crc32cHardware)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32cSoftware)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostCrc32c)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The field grooming pass on 100k strands of 16 vertices grown on the 100 x 100 bumpy grid: restoring
// the strands straight, then the bend (BM_FieldGroomBend) or the bend and a wave (BM_FieldGroomWave,
// two waves per unit length). BM_FieldGroomFloor restores the strands' positions from a copy, the
// memory traffic every pass pays at least, so the three side by side show the shaping's own cost.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGrid.h"
#include "YMavoFieldGroom.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

namespace {

constexpr std::size_t kStrands = 100000;

YMavoFur& groom() {
    static std::unique_ptr<YMavoFur> fur;
    if (!fur) {
        fur = std::make_unique<YMavoFur>(nullptr, 16);
        mavobench::makeGrid(fur->subd(), 100);
        fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        fur->growthSeed(3);
        fur->startUpdatingStrands();
        fur->addRandomStraightStrands(kStrands, nullptr);
        fur->stopUpdatingStrands(0x3);
    }
    return *fur;
}

YMavoFieldGroom::Directions directions(const YMavoFur& fur) {
    YMavoFieldGroom::Directions out;
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        if (fur.strand(k)->isEnabled()) out[k] = Yvec3<double>(1.0, 0.0, 0.0);
    return out;
}

void groomPass(benchmark::State& state, bool wave) {
    YMavoFur& fur = groom();
    const YMavoFieldGroom::Directions d = directions(fur);
    YMavoFieldGroom::Groomer groomer;
    groomer.recordSolvedLengths(fur);
    groomer.settings.bendAngle = 3.0;
    groomer.settings.wavyControl = wave;
    groomer.settings.waveLengthMin = 0.5;
    groomer.settings.amplitudeMin = 0.02;
    for (auto _ : state) {
        groomer.restoreStrands(fur);
        groomer.groom(fur, d);
        benchmark::DoNotOptimize(fur.vertexBuffer().positions.data());
    }
    state.counters["strands"] = double(d.size());
}

void BM_FieldGroomBend(benchmark::State& state) {
    groomPass(state, false);
}
BENCHMARK(BM_FieldGroomBend)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FieldGroomWave(benchmark::State& state) {
    groomPass(state, true);
}
BENCHMARK(BM_FieldGroomWave)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FieldGroomFloor(benchmark::State& state) {
    YMavoFur& fur = groom();
    const std::vector<Yvec3<float>> saved(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    for (auto _ : state) {
        std::copy(saved.begin(), saved.end(), fur.vertexBuffer().positions.begin());
        benchmark::DoNotOptimize(fur.vertexBuffer().positions.data());
    }
}
BENCHMARK(BM_FieldGroomFloor)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

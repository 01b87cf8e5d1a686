// One braid of 10 strands x 5,000 samples: the curve sampled, the layout flattened, the tuft and
// the hulls computed. The argument is the OpenMP thread count; the 1-thread run is the floor the
// parallel hull loops are measured against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchThreads.h"
#include "core/Braid.h"
#include "core/BraidLayoutParameters.h"
#include "core/Strand.h"

using namespace orvo::trelix;

namespace {

void BM_BraidTenStrandsFiveThousandSamples(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    // A gently waving curve 1,250 long: 5,000 samples at 4 per unit length.
    std::vector<double> cvs, knots;
    const int n = 40;
    for (int k = 0; k < n; ++k) cvs.insert(cvs.end(), {3.0 * std::sin(0.4 * k), 2.0 * std::cos(0.3 * k), 1250.0 * k / (n - 1), 1.0});
    for (int k = 0; k < 3; ++k) knots.push_back(0.0);
    for (int k = 1; k < n - 3; ++k) knots.push_back(k);
    for (int k = 0; k < 3; ++k) knots.push_back(n - 3);
    CurveProperties cp;
    cp.SamplingRate = 4.0;
    cp.MaxNumSamples = 5000;
    StandardBraidLayoutParameters params;
    params.NumStrands = 10;
    TuftProperties tuft;
    tuft.TuftTieStart = 40.0;
    tuft.TuftTieLen = 5.0;
    tuft.TuftTieRadius = 0.8;
    tuft.TuftTransitionLen = 20.0;
    Braid braid;
    braid.setCurveProperties(cp);
    braid.setLayoutParams(0, &params);
    braid.setTuftProperties(tuft);
    for (auto _ : state) {
        braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(cvs.data()), n, knots.data(), 3, 0, nullptr, nullptr,
                              0, nullptr, nullptr, nullptr, nullptr);
        braid.updateFinalStrands(nullptr, nullptr);
        std::uint64_t count = 0;
        benchmark::DoNotOptimize(braid.getFinalStrands(count));
    }
    std::uint64_t count = 0;
    Strand* const* finals = braid.getFinalStrands(count);
    state.counters["strands"] = static_cast<double>(count);
    state.counters["samples"] = count ? finals[0]->numSamples : 0;
}

}  // namespace

BENCHMARK(BM_BraidTenStrandsFiveThousandSamples)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

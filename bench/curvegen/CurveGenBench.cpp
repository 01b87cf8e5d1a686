// The braid node's compute (paths, widths and the three lofted strand surfaces) at its defaults and
// at a steep angle with a thin braid, beside the floor of sampling the base curve's frames alone.

#include <benchmark/benchmark.h>

#include "Ybraid.h"

namespace {

Ynunbsc baseCurve() {
    const Yvec3<double> cvs[] = {{0, 0, 0}, {3, 0.5, 0}, {6, -0.5, 1}, {10, 0, 2}};
    const double knots[] = {0, 0, 0, 1, 1, 1};
    return Ynunbsc(cvs, knots, 4, 3);
}

void configure(Ybraid& b, float angle, float size) {
    const Ynunbsc c = baseCurve();
    b.setInputCurve(c);
    b.setBraidParams(float(c.chordlengthperspan(32)), size, false, 0.0f);
    b.setStrandParams(3, 1.0f, angle, 1.0f, 1.0f, 0.0f, false);
    b.setUpVector(0, 1, 0);
    b.setUpSqueeze({{0.0f, {1.0f, YsplineAttr::Linear}}});
}

void BM_BraidCompute(benchmark::State& state) {
    Ybraid b;
    const bool steep = state.range(0) != 0;
    configure(b, steep ? 85.0f : 30.0f, steep ? 0.1f : 1.0f);
    for (auto _ : state) {
        if (!b.compute()) {
            state.SkipWithError(b.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(b.strandPoints.data());
    }
    state.SetLabel(std::string(steep ? "angle 85, size 0.1, " : "defaults, ") + std::to_string(b.sampleCount) +
                   " samples per strand");
}
BENCHMARK(BM_BraidCompute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the base curve's arc-length samples and frames for the same sample count.
void BM_CurveFramesAlone(benchmark::State& state) {
    Ybraid b;
    const bool steep = state.range(0) != 0;
    configure(b, steep ? 85.0f : 30.0f, steep ? 0.1f : 1.0f);
    b.compute();
    const int m = b.sampleCount - 1;
    const float length = float(baseCurve().chordlengthperspan(32));
    for (auto _ : state) {
        b.baseCurve.computeSpacedParams(m, length);
        b.baseCurve.computeReferenceFrames();
        benchmark::DoNotOptimize(b.baseCurve.spacedParams().data());
    }
    state.SetLabel(std::to_string(b.sampleCount) + " samples");
}
BENCHMARK(BM_CurveFramesAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Length fixing alone, on the strands clump application hands it: 100,000 strands of 12 vertices in
// 1,000 clumps (stochastic noise on), clumped once without length fixing; each timing puts every
// strand's clumped shape back and brings it to its recorded length. One thread. Its floor, side by
// side: the same copy, the polyline length and a uniform scale about the root to that length.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"

namespace {

namespace A = YMavoClumpApply;
using V3 = Yvec3<double>;
using Points = std::vector<Yvec3<float>>;
constexpr std::size_t kVertices = 12, kStrands = 100000, kClumps = 1000;

// The clumped shapes of the clump-application benchmark's groom, before their lengths are fixed.
struct Inputs {
    YMavoClumpStrandMap strands;
    std::vector<Points> clumped;

    Inputs() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-0.5, 0.5);
        std::vector<YMavoClumpCurveSamples> curves(kClumps);
        std::vector<std::unique_ptr<YMavoSingleClump>> clumps;
        for (std::size_t c = 0; c < kClumps; ++c) {
            YMavoClumpCurveSamples& curve = curves[c];
            curve.valid = true;
            curve.startPoint = V3(2.0 * double(c % 40), 0, 2.0 * double(c / 40));
            for (std::size_t i = 0; i < kVertices; ++i) {
                const double a = 0.5 * double(i) / double(kVertices - 1);
                curve.points.push_back(curve.startPoint + V3(std::sin(a), 3.0 * double(i) / double(kVertices - 1), 0));
                curve.tangents.emplace_back(std::cos(a), 3, 0);
            }
            clumps.push_back(std::make_unique<YMavoSingleClump>(nullptr));
            clumps.back()->clumpId = c;
            clumps.back()->rootPoint = MPoint(curve.startPoint.x, curve.startPoint.y, curve.startPoint.z);
            clumps.back()->packingLength = -1;
        }
        for (std::size_t s = 0; s < kStrands; ++s) {
            auto r = std::make_shared<YMavoClumpedStrand>(s);
            const V3 root = curves[s % kClumps].startPoint + V3(d(rng), 0, d(rng));
            for (std::size_t i = 0; i < kVertices; ++i)
                r->originalShape.push_back(Yvec3<float>(root + V3(0.02 * d(rng), 0.3 * double(i), 0)));
            r->currentShape = r->originalShape;
            r->originalLength = r->length();
            clumps[s % kClumps]->members.push_back(&*strands.emplace(s, r).first);
        }
        YMavoClumpAttrData attr;
        attr.clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.2f, YsplineAttr::Linear}}};
        attr.deformedStrandsRatio = 0.5f;
        attr.angularMagnitude = 0.2f;
        attr.radialMagnitude = 0.1f;
        attr.tangentialMagnitude = 0.1f;
        std::vector<A::Job> jobs;
        for (std::size_t c = 0; c < kClumps; ++c)
            jobs.push_back({clumps[c].get(), &curves[c], std::vector<bool>(clumps[c]->members.size(), true), {}});
        A::applyClumps(attr, A::makeTables(attr, kVertices), jobs, Yhmat3<double>(), false, A::StrandWriter(), 1);
        for (const auto& [index, record] : strands) clumped.push_back(record->currentShape);
    }
};

Inputs& inputs() {
    static Inputs in;
    return in;
}

void BM_FixLength(benchmark::State& state) {
    Inputs& in = inputs();
    for (auto _ : state) {
        std::size_t i = 0;
        for (auto& [index, record] : in.strands) {
            record->currentShape = in.clumped[i++];
            record->fixLength(1.0f);
        }
        benchmark::DoNotOptimize(in.strands.begin()->second->currentShape.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(in.strands.size()));
}

// The floor: the same copy, then the length reached by a plain scale about the root.
void BM_CopyAndScaleFloor(benchmark::State& state) {
    Inputs& in = inputs();
    for (auto _ : state) {
        std::size_t i = 0;
        for (auto& [index, record] : in.strands) {
            Points& p = record->currentShape;
            p = in.clumped[i++];
            const float L = record->length();
            const float scale = L > 0 ? record->originalLength / L : 1.0f;
            for (std::size_t v = 1; v < p.size(); ++v) p[v] = p[0] + (p[v] - p[0]) * scale;
        }
        benchmark::DoNotOptimize(in.strands.begin()->second->currentShape.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(in.strands.size()));
}

}  // namespace

BENCHMARK(BM_CopyAndScaleFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FixLength)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

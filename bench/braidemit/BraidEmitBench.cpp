// Emitting the fibers of 8 braids (1M fibers of 32 samples) with 3 motion keys into an Arnold
// curves node, as the braid procedural does, against the floor of copying the same point bytes
// into a points array of three keys (plus the counts and radii arrays of the same sizes).
//
// Counters: time/key (seconds per motion key), points (per key).
#include <ai.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TrelixBraidArrays.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

using namespace orvo::trelix;

namespace {

constexpr int kBraids = 8;
constexpr int kFibersPerBraid = 131072;
constexpr int kKeys = 3;

using Keys = std::vector<std::vector<std::unique_ptr<FiberBundle>>>;

// Three motion keys of the same braids, each key's curves moved a little along x.
Keys& MotionKeys() {
    static Keys* keys = [] {
        auto* k = new Keys(kKeys);
        for (int key = 0; key < kKeys; ++key) {
            BraidSet s;
            for (int i = 0; i < kBraids; ++i) {
                InputBraidData* d = s.editBraidData(i);
                const double x = 3.0 * i + 0.05 * key;
                // 7.75 long at 4 samples per unit: 32 samples.
                d->curve.cvs = {x, 0, 0, 1, x + 0.3, 0, 2.5, 1, x - 0.3, 0.2, 5.0, 1, x, 0, 7.75, 1};
                d->curve.knots = {0, 0, 0, 1, 1, 1};
                d->layoutParameters.NumStrands = 5;
                d->fiberProperties.NumFibers = kFibersPerBraid;
            }
            s.updateAllEmptyBraidStrands(false, false);
            FibersGenerator generator;
            s.computeAllBraidFibers((*k)[key], generator, 0);
        }
        return k;
    }();
    return *keys;
}

template <typename Emit>
void timeEmission(benchmark::State& state, Emit emit) {
    AtUniverse* u = AiUniverse();
    std::size_t points = 0;
    for (auto _ : state) {
        AtNode* curves = AiNode(u, AtString("curves"), AtString("bench/curves"));
        emit(curves);
        const AtArray* p = AiNodeGetArray(curves, AtString("points"));
        points = p ? AiArrayGetNumElements(p) : 0;
        benchmark::DoNotOptimize(p);
        state.PauseTiming();
        AiUniverseDestroy(u);
        u = AiUniverse();
        state.ResumeTiming();
    }
    AiUniverseDestroy(u);
    state.counters["points"] = double(points);
    state.counters["time/key"] = benchmark::Counter(double(kKeys), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

void BM_EmitFibers(benchmark::State& state) {
    Keys& keys = MotionKeys();
    timeEmission(state, [&](AtNode* curves) { createFibersGuts(curves, keys); });
}

// The floor: the bundles' positions, as they lie, copied key by key into a points array of three
// keys, with one count per fiber and one radius per point.
void BM_CopyPointBytes(benchmark::State& state) {
    Keys& keys = MotionKeys();
    std::size_t points = 0, fibers = 0;
    for (const auto& b : keys[0]) {
        points += b->numVertices;
        for (std::size_t f : b->fibersPerStrand) fibers += f;
    }
    timeEmission(state, [&](AtNode* curves) {
        AtArray* p = AiArrayAllocate(static_cast<uint32_t>(points), kKeys, AI_TYPE_VECTOR);
        for (int k = 0; k < kKeys; ++k) {
            auto* out = static_cast<AtVector*>(AiArrayMapKey(p, static_cast<uint8_t>(k)));
            std::size_t at = 0;
            for (const auto& b : keys[std::size_t(k)])
                for (std::size_t i = 0; i < b->numVertices; ++i, ++at)
                    out[at] = AtVector(b->positions[i][0], b->positions[i][1], b->positions[i][2]);
            AiArrayUnmap(p);
        }
        std::vector<unsigned> counts(fibers, 32);
        std::vector<float> radii(points, 0.005f);
        AiNodeSetArray(curves, AtString("points"), p);
        AiNodeSetArray(curves, AtString("num_points"), AiArrayConvert(uint32_t(fibers), 1, AI_TYPE_UINT, counts.data()));
        AiNodeSetArray(curves, AtString("radius"), AiArrayConvert(uint32_t(points), 1, AI_TYPE_FLOAT, radii.data()));
    });
}

}  // namespace

BENCHMARK(BM_CopyPointBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmitFibers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

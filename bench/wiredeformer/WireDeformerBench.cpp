// A groom of 100k strands x 12 vertices, all bound to one cubic wire of 12 control points that has been
// bent since it was bound. "Evaluation" is what the deformer does each time the fur node pulls it: the
// wire's displacement from its reference at the 12 vertex fractions (through the host's curves), then every
// bound vertex set to rest + influence x offset. "Floor" adds one precomputed offset per vertex to the rest
// positions in a plain loop over the same bytes. "PerVertex" measures the wire at every vertex of every
// strand instead, the form the evaluation replaces; it reports x_floor like the others.
#include <benchmark/benchmark.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoWireBinding.h"
#include "YmMavoWireCurves.h"

namespace {

constexpr std::size_t kStrands = 100000;
constexpr std::size_t kVertices = 12;

struct Scene {
    mayasim::Session session;
    YMavoFur fur{nullptr, kVertices};
    YmMavoWireBindings bindings;
    MObject wire, reference;
    Yhmat3<double> inverse;
    std::vector<Yvec3<float>> rest;

    static MObject curve(double bend) {
        MPointArray cvs;
        for (std::size_t i = 0; i < kVertices; ++i) {
            const double h = double(i) / double(kVertices - 1);
            cvs.append(MPoint(bend * h * h, 2.0 * h, 0.3 * bend * h));
        }
        MDoubleArray knots;
        const int spans = int(kVertices) - 3;
        for (int i = 0; i < 3; ++i) knots.append(0.0);
        for (int i = 1; i < spans; ++i) knots.append(double(i));
        for (int i = 0; i < 3; ++i) knots.append(double(spans));
        MObject data = MFnNurbsCurveData().create();
        MFnNurbsCurve().create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, data);
        return data;
    }

    Scene() {
        fur.resetNumStrands(kStrands);
        std::vector<unsigned long> all;
        for (std::size_t k = 0; k < kStrands; ++k) {
            YMavoStrand* s = fur.strand(k);
            s->isRootEnabled(true);
            s->isMaskEnabled(true);
            Yvec3<float>* v = s->vertices();
            for (std::size_t i = 0; i < kVertices; ++i)
                v[i] = Yvec3<float>(float(k % 300), 0.2f * float(i), float(k / 300));
            all.push_back(static_cast<unsigned long>(k));
        }
        YMavoWireBinding::bindStrands(fur, bindings, all, true);
        for (const auto& [k, b] : bindings) rest.insert(rest.end(), b.pinnedPositions.begin(), b.pinnedPositions.end());
        reference = curve(0.0);
        wire = curve(0.8);
        YMavoWireBinding::invertGroomMatrix(fur.surfaceMatrix(), inverse);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The wire's displacement from its reference at the groom's n vertex fractions, as the deformer measures it.
void wireOffsets(const Scene& s, std::vector<Yvec3<double>>& offsets) {
    offsets.assign(kVertices, Yvec3<double>(0.0, 0.0, 0.0));
    for (std::size_t i = 0; i < kVertices; ++i)
        YmMavoWireCurves::offsetAt(s.wire, s.reference, double(i) / double(kVertices - 1), s.inverse, offsets[i]);
}

double g_floorSeconds = 0.0;

void Floor(benchmark::State& state) {
    Scene& s = scene();
    std::vector<Yvec3<double>> offsets;
    wireOffsets(s, offsets);
    std::vector<Yvec3<float>> out(s.rest.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t k = 0; k < kStrands; ++k)
            for (std::size_t i = 0; i < kVertices; ++i) {
                const std::size_t j = k * kVertices + i;
                out[j] = Yvec3<float>(float(s.rest[j].x + offsets[i].x), float(s.rest[j].y + offsets[i].y),
                                      float(s.rest[j].z + offsets[i].z));
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    g_floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     double(state.iterations());
}

void Evaluation(benchmark::State& state) {
    Scene& s = scene();
    // The deformer keeps its bindings packed between evaluations while they do not change.
    const YMavoWireBinding::PackedBindings packed = YMavoWireBinding::pack(s.bindings, kVertices);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<Yvec3<double>> offsets;
        wireOffsets(s, offsets);
        benchmark::DoNotOptimize(YMavoWireBinding::followWire(s.fur, packed, offsets).size());
        benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    if (g_floorSeconds > 0.0) state.counters["x_floor"] = seconds / g_floorSeconds;
}

// The wire's part of an evaluation alone: its displacement at the 12 fractions.
void Offsets(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        std::vector<Yvec3<double>> offsets;
        wireOffsets(s, offsets);
        benchmark::DoNotOptimize(offsets.data());
    }
}

void PerVertex(benchmark::State& state) {
    Scene& s = scene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& [k, b] : s.bindings) {
            Yvec3<float>* v = s.fur.strand(k)->vertices();
            for (std::size_t i = 1; i < kVertices; ++i) {
                Yvec3<double> d(0.0, 0.0, 0.0);
                YmMavoWireCurves::offsetAt(s.wire, s.reference, double(i) / double(kVertices - 1), s.inverse, d);
                v[i] = Yvec3<float>(float(b.pinnedPositions[i].x + b.influence * d.x),
                                    float(b.pinnedPositions[i].y + b.influence * d.y),
                                    float(b.pinnedPositions[i].z + b.influence * d.z));
            }
        }
        benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    if (g_floorSeconds > 0.0) state.counters["x_floor"] = seconds / g_floorSeconds;
}

}  // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Evaluation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Offsets)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PerVertex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

BENCHMARK_MAIN();

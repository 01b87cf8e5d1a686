// The groom pose of a fur node of 1,048,576 strands x 12 vertices (positions and the groom file's
// strand attributes) through ymMavoUsd at the default time, each half against its anchor:
// - BM_Export: the fur-node writer's groom-pose export (`ExportGroomPose`) onto a fur-node prim of a
//   new in-memory stage. BM_ExportAnchor: one copy of the same bytes (every attribute's values and
//   the positions) into VtArrays, no USD attribute.
// - BM_Import: what the fur-node reader does with the prim apart from Maya: the groom-pose and width
//   read into a new groom, then the copy into the node's groom (`YMavoCopyFur::Copy`, as the fur
//   node's copy function does). BM_ImportAnchor: the USD library's groom-pose read alone.
// Each reports milliseconds per run (`ms`).
#include <benchmark/benchmark.h>
#include <procedural/MavoFurNodeQuery.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/stage.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

#include "BenchFurNodePrim.h"
#include "MavoStrandAttrExport.h"
#include "YMMapManager.h"
#include "YMavoCopyFur.h"
#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "utils/MavoUtils.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kGrid = 64;
constexpr int kPerSubFace = 64;
constexpr int kVertices = 12;

// The fur-node prim, and the groom read from it: the groom a fur node of that size holds.
struct Fixture {
    UsdStageRefPtr stage;
    UsdPrim prim;
    std::unique_ptr<YMavoFur> groom;

    Fixture() {
        // As both plug-ins select at load.
        YMMapManager::useWhichAllocator() = 0;
        MavoUtils::UseHeapStorage();
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        stage = UsdStage::CreateInMemory();
        prim = mavobench::defineFurNodePrim(stage, kGrid, kPerSubFace, kVertices);
        jentra::MavoUsdFurGeo(stage->GetPrimAtPath(SdfPath("/Geo"))).CreatePointsAttr().Set(mavobench::furGeoPoints(kGrid, 0));
        groom = std::make_unique<YMavoFur>(nullptr, kVertices);
        MavoFurNodeQuery query{jentra::MavoUsdFurNode(prim)};
        if (!query.readGroomPose(*groom)) groom.reset();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <class Body>
void timed(benchmark::State& state, Body body) {
    if (!fixture().groom) {
        state.SkipWithError("the fixture's groom pose could not be read");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double ms = msSince(t0);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = total / double(state.iterations());
    state.counters["strands"] = double(fixture().groom->numStrands());
}

void BM_Export(benchmark::State& state) {
    timed(state, [] {
        UsdStageRefPtr target = UsdStage::CreateInMemory();
        UsdPrim prim = jentra::MavoUsdFurNode::Define(target, SdfPath("/Fur")).GetPrim();
        MavoUsd::ExportGroomPose(*fixture().groom, prim);
        benchmark::DoNotOptimize(prim);
    });
}

void BM_ExportAnchor(benchmark::State& state) {
    timed(state, [] {
        const YMavoFur& fur = *fixture().groom;
        std::vector<VtArray<unsigned char>> copies;
        for (const YMavoStrandAttributes::AttributeInterface* a : fur.attributes().attributes()) {
            if (!(a->flags() & YMavoStrandAttributes::GroomFile)) continue;
            YMavoStrandAttributes::visit(*a, [&](const auto& typed) {
                const auto& values = typed.values();
                const std::size_t bytes = values.size() * sizeof(values[0]);
                VtArray<unsigned char> copy(bytes);
                if (bytes) std::memcpy(copy.data(), values.data(), bytes);
                copies.push_back(std::move(copy));
            });
        }
        const auto& positions = fur.vertexBuffer().positions;
        static_assert(sizeof(positions[0]) == sizeof(GfVec3f), "positions are packed float triples");
        VtArray<GfVec3f> points(positions.size());
        std::memcpy(static_cast<void*>(points.data()), positions.data(), positions.size() * sizeof(GfVec3f));
        benchmark::DoNotOptimize(points.cdata());
        benchmark::DoNotOptimize(copies.data());
    });
}

void BM_Import(benchmark::State& state) {
    timed(state, [] {
        YMavoFur node(nullptr, kVertices);
        YMavoFur groom(nullptr, kVertices);
        MavoFurNodeQuery query{jentra::MavoUsdFurNode(fixture().prim)};
        if (query.readGroomPose(groom) && query.readStrandWidth(groom)) YMavoCopyFur::Copy(node, groom);
        benchmark::DoNotOptimize(node.numStrands());
    });
}

void BM_ImportAnchor(benchmark::State& state) {
    timed(state, [] {
        YMavoFur groom(nullptr, kVertices);
        MavoFurNodeQuery query{jentra::MavoUsdFurNode(fixture().prim)};
        benchmark::DoNotOptimize(query.readGroomPose(groom));
    });
}

BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ExportAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ImportAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();

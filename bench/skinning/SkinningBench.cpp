// One skinning frame (updateBones, then applySkinning) of 1,002,528 strands of 12 vertices in two
// clumps, for the curves, surface and cage controllers, on 1 and 16 threads; and one memcpy of the
// same vertex bytes, the floor that applySkinning is measured against. Frame and applySkinning
// runs report x_memcpy (their time over the copy's in the same run) and speedup (the one-thread
// run's time over their own), each against the median of the repetitions run so far: the last
// repetition alone moves with whatever else the machine did meanwhile. The copy also runs split over
// 16 threads (x_copy16): one thread's copy is bound by that core's own bandwidth, which differs
// more between machines than what 16 threads reach. BM_ApplyBytes streams the bytes the cage apply
// moves (the bind pose, an 8-bit bone and a weight per influence, the positions read and written
// back) with next to no arithmetic: the cage apply rows report their time over it as x_bytes, how
// far the apply stands from what the memory gives it.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "BenchThreads.h"
#include "SkinningScene.h"

namespace {

// 708 x 708 strands per clump, two clumps.
constexpr unsigned kPerSide = 708;

// One bound scene at a time: the cage's bindings alone take about a gigabyte.
skintest::Scene& BoundScene(skintest::Kind kind) {
    static std::unique_ptr<skintest::Scene> scene;
    if (!scene || scene->kind != kind) {
        scene.reset();
        scene.reset(new skintest::Scene(kind, kPerSide));
        scene->bind();
        // The bones of a bent pose, so that every frame does the same work.
        const std::vector<float> bent = scene->bentPoints(0.4f);
        scene->ctrl->updateAllControlCVs(bent.data(), 3,
                                         static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    }
    return *scene;
}

void SetLabel(benchmark::State& state, const skintest::Scene& scene) {
    state.SetLabel(skintest::kindName(scene.kind) + ", " + std::to_string(scene.fur->numStrands()) +
                   " strands");
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(scene.fur->vertexBuffer().positions.size()) * 12);
}

// Seconds per copy of the vertex bytes, and per one-thread run of each benchmark and kind, from
// the latest runs in this process: the runs report their time against both.
std::vector<double> g_copyRuns, g_copy16Runs;
std::map<int64_t, std::vector<double>> g_bytesRuns;
std::map<std::string, std::vector<double>> g_oneThreadRuns;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// x_memcpy: the run's time over the copy's; speedup: the one-thread run's time over this one's.
void ReportRatios(benchmark::State& state, const char* name, double seconds) {
    const double each = seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const std::string key = std::string(name) + std::to_string(state.range(0));
    if (state.range(1) == 1) g_oneThreadRuns[key].push_back(each);
    if (!g_copyRuns.empty()) state.counters["x_memcpy"] = each / mavobench::Median(g_copyRuns);
    if (!g_copy16Runs.empty()) state.counters["x_copy16"] = each / mavobench::Median(g_copy16Runs);
    const auto bytes = g_bytesRuns.find(state.range(1));
    if (state.range(0) == int64_t(skintest::Kind::Cage) && bytes != g_bytesRuns.end())
        state.counters["x_bytes"] = each / mavobench::Median(bytes->second);
    const auto one = g_oneThreadRuns.find(key);
    if (one != g_oneThreadRuns.end()) state.counters["speedup"] = mavobench::Median(one->second) / each;
}

void BM_Frame(benchmark::State& state) {
    skintest::Scene& scene = BoundScene(skintest::Kind(state.range(0)));
    mavobench::Threads threads(state.range(1));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool ok = scene.ctrl->updateBones(*scene.fur, 1.0f);
        ok = scene.ctrl->applySkinning(*scene.fur) && ok;
        if (!ok) state.SkipWithError("skinning refused");
        benchmark::ClobberMemory();
    }
    ReportRatios(state, "frame", secondsSince(start));
    SetLabel(state, scene);
}

void BM_UpdateBones(benchmark::State& state) {
    skintest::Scene& scene = BoundScene(skintest::Kind(state.range(0)));
    mavobench::Threads threads(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(scene.ctrl->updateBones(*scene.fur, 1.0f));
    SetLabel(state, scene);
}

void BM_ApplySkinning(benchmark::State& state) {
    skintest::Scene& scene = BoundScene(skintest::Kind(state.range(0)));
    mavobench::Threads threads(state.range(1));
    if (!scene.ctrl->updateBones(*scene.fur, 1.0f)) state.SkipWithError("no bones");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.ctrl->applySkinning(*scene.fur));
        benchmark::ClobberMemory();
    }
    ReportRatios(state, "apply", secondsSince(start));
    SetLabel(state, scene);
}

// One copy of the groom's vertex bytes (12 bytes a vertex) on the calling thread, or (range 0 above
// 1) in as many equal runs on that many threads, each thread writing the pages it first touched.
void BM_MemcpyVertices(benchmark::State& state) {
    const std::size_t bytes = std::size_t(2) * kPerSide * kPerSide * 12 * 12;
    const int threads = int(std::max<int64_t>(1, state.range(0)));
    mavobench::Threads team(threads);
    std::vector<char> from(bytes), to(bytes);
    const auto run = [&](const auto& copy) {
#pragma omp parallel for schedule(static) if (threads > 1)
        for (int t = 0; t < threads; ++t) {
            const std::size_t first = bytes * std::size_t(t) / std::size_t(threads);
            const std::size_t end = bytes * std::size_t(t + 1) / std::size_t(threads);
            copy(first, end);
        }
    };
    run([&](std::size_t first, std::size_t end) {
        std::memset(from.data() + first, 1, end - first);
        std::memset(to.data() + first, 0, end - first);
    });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (threads == 1)
            std::memcpy(to.data(), from.data(), bytes);
        else
            run([&](std::size_t first, std::size_t end) {
                std::memcpy(to.data() + first, from.data() + first, end - first);
            });
        benchmark::ClobberMemory();
    }
    const double each =
        secondsSince(start) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    (threads == 1 ? g_copyRuns : g_copy16Runs).push_back(each);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Influences a vertex of the cage bindings, counted on a small cage scene bound the same way.
std::size_t CageInfluencesPerVertex() {
    skintest::Scene small(skintest::Kind::Cage, 20);
    if (!small.bind()) return 0;
    const std::vector<std::uint32_t>& offsets = small.ctrl->getInfluenceOffsets();
    const std::size_t vertices = offsets.size() - 1;
    return vertices != 0 && offsets.back() % vertices == 0 ? offsets.back() / vertices : 0;
}

// The cage apply's memory traffic with no skinning: per vertex its bind-pose point, its influences'
// weights and 8-bit bones and its position read and written back, each strand's 8-byte influence
// entry, on the given thread count (range 0) in the same runs of 1,024 strands the apply hands out.
void BM_ApplyBytes(benchmark::State& state) {
    static const std::size_t c = CageInfluencesPerVertex();
    if (c == 0) {
        state.SkipWithError("the cage bindings have no common influence count");
        return;
    }
    const std::size_t strands = std::size_t(2) * kPerSide * kPerSide, n = 12, vertices = strands * n;
    mavobench::Threads threads(state.range(0));
    const long count = long(strands);
    std::vector<Yvec3<float>> bind(vertices), positions(vertices);
    std::vector<float> weights(vertices * c);
    std::vector<std::uint8_t> bones(vertices * c);
    std::vector<std::uint64_t> entries(strands);
    for (std::size_t s = 0; s < strands; ++s) entries[s] = s * n * c;
    for (Yvec3<float>& p : bind) p = Yvec3<float>(1.0f, 2.0f, 3.0f);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 1024)
        for (long s = 0; s < count; ++s) {
            const std::size_t first = std::size_t(entries[std::size_t(s)]);
            for (std::size_t k = 0, j = std::size_t(s) * n; k < n; ++k, ++j) {
                float w = 0.0f;
                unsigned b = 0;
                for (std::size_t u = 0; u < c; ++u) {
                    w += weights[first + k * c + u];
                    b |= bones[first + k * c + u];
                }
                positions[j] = positions[j] + bind[j] * (w + float(b));
            }
        }
        benchmark::ClobberMemory();
    }
    g_bytesRuns[state.range(0)].push_back(
        secondsSince(start) / double(std::max<benchmark::IterationCount>(1, state.iterations())));
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(vertices * (2 * sizeof(Yvec3<float>) + c * 5) + strands * 8));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_MemcpyVertices", BM_MemcpyVertices)
        ->Arg(1)
        ->Arg(16)
        ->ArgName("threads")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ApplyBytes", BM_ApplyBytes)
        ->Arg(1)
        ->Arg(16)
        ->ArgName("threads")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Kind after kind, so that each scene is bound once.
    for (int kind = 0; kind < 3; ++kind) {
        const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
            {"BM_Frame", BM_Frame},
            {"BM_UpdateBones", BM_UpdateBones},
            {"BM_ApplySkinning", BM_ApplySkinning}};
        for (const auto& run : runs)
            for (int threads : {1, 16})
                benchmark::RegisterBenchmark(run.first, run.second)
                    ->Args({kind, threads})
                    ->ArgNames({"kind", "threads"})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

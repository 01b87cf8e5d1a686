// The fiber memory estimate beside the measured peak: two braids of 3 strands, 40,000 fibers each,
// on rings of 16, 64 and 256 vertices, their bundles held for 1, 3 and 5 motion keys at once as
// the render procedural holds them, each key made by its own generator. The peak is the most live
// heap bytes (every form of new counted by its usable size) above those live before the export.
// Counters: estimate and peak in bytes, and their ratio (estimate / peak).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace {

std::atomic<std::int64_t> g_live{0}, g_peak{0};

void* Counted(void* p) {
    if (!p) throw std::bad_alloc();
    const std::int64_t now =
        g_live.fetch_add(std::int64_t(malloc_usable_size(p))) + std::int64_t(malloc_usable_size(p));
    std::int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Uncounted(void* p) {
    if (!p) return;
    g_live.fetch_sub(std::int64_t(malloc_usable_size(p)));
    std::free(p);
}

void* Aligned(std::size_t n, std::align_val_t a) {
    void* p = nullptr;
    const std::size_t alignment = std::max(std::size_t(a), sizeof(void*));
    if (posix_memalign(&p, alignment, n ? n : 1) != 0) p = nullptr;
    return Counted(p);
}

}  // namespace

void* operator new(std::size_t n) {
    return Counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return Counted(std::malloc(n ? n : 1));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return Aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return Aligned(n, a);
}
void operator delete(void* p) noexcept {
    Uncounted(p);
}
void operator delete[](void* p) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Uncounted(p);
}

using namespace orvo::trelix;

namespace {

std::unique_ptr<BraidSet> MakeSet(int ring) {
    auto s = std::make_unique<BraidSet>();
    for (int i = 0; i < 2; ++i) {
        InputBraidData* d = s->editBraidData(i);
        // 7.75 long at 4 samples per unit: 32 samples.
        d->curve.cvs = {3.0 * i,       0,   0,   1, 3.0 * i + 0.3, 0, 2.5,  1,
                        3.0 * i - 0.3, 0.2, 5.0, 1, 3.0 * i,       0, 7.75, 1};
        d->curve.knots = {0, 0, 0, 1, 1, 1};
        d->curveProperties.NumRadialDiv = ring;
        d->layoutParameters.NumStrands = 3;
        d->fiberProperties.NumFibers = 40000;
    }
    s->updateAllEmptyBraidStrands(false, false);
    return s;
}

void BM_FiberMemoryEstimate(benchmark::State& state) {
    const int ring = static_cast<int>(state.range(0));
    const std::uint32_t keys = static_cast<std::uint32_t>(state.range(1));
    const std::unique_ptr<BraidSet> set = MakeSet(ring);
    BraidSet::FiberExportCopies copies;
    copies.keys = keys;
    std::uint64_t estimate = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        std::vector<bool> admitted;
        {
            FibersGenerator probe;
            admitted = set->admitExportFibers(probe, 0, copies, nullptr, &estimate);
        }
        const std::int64_t before = g_live.load();
        g_peak.store(before);
        {
            std::vector<std::vector<std::unique_ptr<FiberBundle>>> held(keys);
            for (std::uint32_t k = 0; k < keys; ++k) {
                FibersGenerator generator;
                set->computeAllBraidFibers(held[k], generator, 0, nullptr, &admitted);
            }
            benchmark::DoNotOptimize(held);
        }
        peak = g_peak.load() - before;
    }
    state.counters["estimate"] = double(estimate);
    state.counters["peak"] = double(peak);
    state.counters["ratio"] = peak > 0 ? double(estimate) / double(peak) : 0.0;
}
BENCHMARK(BM_FiberMemoryEstimate)
    ->ArgsProduct({{16, 64, 256}, {1, 3, 5}})
    ->ArgNames({"ring", "keys"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

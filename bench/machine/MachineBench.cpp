// What this machine's processors give to work split over threads, for reading the scaling figures
// of the other benchmarks: the same fixed amount of arithmetic on one thread and shared equally
// over T plain threads, timed side by side in each iteration. Two kinds of work:
// - `BM_VectorFmaScaling`: eight independent chains of four-lane double fused multiply-adds, which
//   keep a core's vector units busy (throughput-bound, as a blend kernel in lanes is);
// - `BM_ScalarChainScaling`: four dependent chains of scalar multiply-adds, each waiting on its own
//   last result (latency-bound: a core shared with another thread hides most of it).
// The arguments are the thread count T and the work in millions of steps. The counter `speedup` is
// the one-thread time over the T-thread time. On processors that share a
// core's vector units between two of them, the first stays near half the thread count while the
// second does not. Each thread also times its own equal share: `slowest_share` is the largest share's
// time over the median share's (the mean over iterations), which a call split into equal static
// shares waits for.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "BenchStats.h"

namespace {

__attribute__((target("avx2,fma"))) double vectorWork(long steps, double seed) {
    __m256d v[8];
    for (int j = 0; j < 8; ++j) v[j] = _mm256_set1_pd(seed + j);
    const __m256d m = _mm256_set1_pd(0.9999999), a = _mm256_set1_pd(1e-7);
    for (long i = 0; i < steps; ++i)
        for (int j = 0; j < 8; ++j) v[j] = _mm256_fmadd_pd(v[j], m, a);
    __m256d s = v[0];
    for (int j = 1; j < 8; ++j) s = _mm256_add_pd(s, v[j]);
    alignas(32) double o[4];
    _mm256_store_pd(o, s);
    return o[0] + o[1] + o[2] + o[3];
}

double scalarWork(long steps, double seed) {
    double a = seed, b = seed * 0.5, c = seed * 0.25, d = seed * 0.125;
    for (long i = 0; i < steps; ++i) {
        a = a * 0.9999999 + 1e-7;
        b = b * 0.9999998 + 2e-7;
        c = c * 0.9999997 + 3e-7;
        d = d * 0.9999996 + 4e-7;
    }
    return a + b + c + d;
}

struct Shared {
    double seconds;       // the whole run, from the first thread's start to the last join
    double slowestShare;  // the largest share's own time over the median share's
};

// `threads` plain threads running `work` over steps / threads steps each.
template <class Work>
Shared timeShared(int threads, long steps, Work work) {
    // Each thread's result and time a cache line apart.
    std::vector<double> out(std::size_t(threads) * 8), own(std::size_t(threads) * 8);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            const auto begin = std::chrono::steady_clock::now();
            out[std::size_t(t) * 8] = work(steps / threads, 1.0 + t);
            own[std::size_t(t) * 8] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        });
    for (std::thread& r : running) r.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
    std::vector<double> shares;
    for (int t = 0; t < threads; ++t) shares.push_back(own[std::size_t(t) * 8]);
    const double slowest = *std::max_element(shares.begin(), shares.end());
    return {seconds, slowest / mavobench::Median(shares)};
}

template <class Work>
void scaling(benchmark::State& state, Work work) {
    const int threads = int(state.range(0));
    const long steps = state.range(1) * 1'000'000;
    double one = 0.0, many = 0.0, slowest = 0.0;
    for (auto _ : state) {
        one += timeShared(1, steps, work).seconds;
        const Shared t = timeShared(threads, steps, work);
        many += t.seconds;
        slowest += t.slowestShare;
        state.SetIterationTime(t.seconds);
    }
    state.counters["one_thread_ms"] = 1e3 * one / double(state.iterations());
    state.counters["speedup"] = one / many;
    state.counters["slowest_share"] = slowest / double(state.iterations());
}

void BM_VectorFmaScaling(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("no AVX2 and FMA on this processor");
        return;
    }
    scaling(state, vectorWork);
}

void BM_ScalarChainScaling(benchmark::State& state) { scaling(state, scalarWork); }

// Thread counts and millions of steps of each chain in all: 100 million take about as long on
// sixteen threads as one clump application of the clump tool's benchmark, eight times as many
// show what is left once the threads' start is paid for.
void threadCounts(benchmark::internal::Benchmark* b) {
    for (int t : {2, 4, 8, 12, 16}) b->Args({t, 100});
    b->Args({16, 800});
    b->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_VectorFmaScaling)->Apply(threadCounts);
BENCHMARK(BM_ScalarChainScaling)->Apply(threadCounts);

BENCHMARK_MAIN();

// Where a sixteen-thread clump application's time goes, timed inside each worker: the application of
// BM_ClumpApply (the same groom, parameters and shares), its workers' start and end times from the
// call's start and each share's thread CPU time. Counters are medians over the iterations, in ms:
//   call        the whole call;
//   start0      when worker 0 starts; startLast  when the last worker to start does;
//   shareMean / shareMax   a share's wall time (its start to its end), mean and largest;
//   cpuMean / cpuMax       a share's thread CPU time, mean and largest;
//   endSpread   the last share's end minus the first's; joinTail  the call's end minus the last end;
//   s0, s1, ... each worker's start, with MAVO_BENCH_EACH_START set;
//   c0, c1, ... each share's thread CPU time, with MAVO_BENCH_EACH_SHARE set;
//   adjacent    after the first application, the fraction of point lists that follow the list before
//               them in the order of the walk directly on the heap.
// With MAVO_BENCH_EACH_CALL set, each call's shares (processor and CPU time) and the caller's processor
// before and after are printed on stderr.
// Argument: the thread count (1: the share of one thread is the whole call, on the calling thread).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClumpBenchScene.h"

namespace {

using namespace clumpbench;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Of the point lists of each clump's records, taken in the order an application walks them (member by
// member: original shape, current shape, unweighted and working offsets), the fraction that begins at
// most 32 bytes after the end of the list before it (the allocator's header between them).
double adjacentLists(const Scene& s) {
    std::size_t pairs = 0, adjacent = 0;
    for (const auto& clump : s.clumps) {
        const char* end = nullptr;
        for (const auto* member : clump->members) {
            const YMavoClumpedStrand& r = *member->second;
            for (const auto* list : {&r.originalShape, &r.currentShape, &r.unweightedOffsets, &r.workingOffsets}) {
                const char* begin = reinterpret_cast<const char*>(list->data());
                if (end) {
                    ++pairs;
                    if (begin >= end && begin <= end + 32) ++adjacent;
                }
                end = begin + list->capacity() * sizeof(Yvec3<float>);
            }
        }
    }
    return pairs ? double(adjacent) / double(pairs) : 0.0;
}

struct ShareTimes {
    Clock::time_point start, end;
    double cpu = 0;
    int core = -1;  // the processor the share started on
};

// Runs `apply(j)` for every id j < ids in the shares of `hardware` threads once per iteration, timing
// each share inside its worker, and sets the counters above.
template <class Apply>
void timeShares(benchmark::State& state, std::size_t ids, unsigned hardware, const Apply& apply) {
    const std::size_t workers = A::threadCount(ids, hardware);
    std::vector<ShareTimes> times(workers);
    std::vector<std::vector<double>> startOf(workers), cpuOf(workers);
    const bool eachCall = std::getenv("MAVO_BENCH_EACH_CALL") != nullptr;
    std::vector<double> call, start0, startLast, shareMean, shareMax, cpuMean, cpuMax, endSpread, joinTail;
    for (auto _ : state) {
        std::size_t worker = 0;
        const std::vector<std::size_t> shares = A::threadShares(ids, unsigned(workers));
        std::vector<std::size_t> firstOf;
        for (std::size_t b = 0; worker < shares.size(); b += shares[worker++]) firstOf.push_back(b);
        const Clock::time_point t0 = Clock::now();
        const int callerBefore = sched_getcpu();
        A::runShares(ids, hardware, [&](std::size_t begin, std::size_t end) {
            ShareTimes& t = times[std::size_t(std::lower_bound(firstOf.begin(), firstOf.end(), begin) - firstOf.begin())];
            t.start = Clock::now();
            t.core = sched_getcpu();
            const double c0 = threadCpuMs();
            for (std::size_t j = begin; j < end; ++j) apply(j);
            t.cpu = threadCpuMs() - c0;
            t.end = Clock::now();
        });
        const Clock::time_point t1 = Clock::now();
        const int callerAfter = sched_getcpu();
        double last = 0, sum = 0, most = 0, cpuSum = 0, cpuMost = 0;
        Clock::time_point firstEnd = times[0].end, lastEnd = times[0].end;
        for (const ShareTimes& t : times) {
            last = std::max(last, ms(t.start - t0));
            sum += ms(t.end - t.start);
            most = std::max(most, ms(t.end - t.start));
            cpuSum += t.cpu;
            cpuMost = std::max(cpuMost, t.cpu);
            firstEnd = std::min(firstEnd, t.end);
            lastEnd = std::max(lastEnd, t.end);
        }
        // With MAVO_BENCH_EACH_CALL set, one line a call on stderr: for each share in share order, the
        // processor it started on and its thread CPU time, so that the slowest share can be seen to
        // follow a processor (or not).
        if (eachCall) {
            std::fprintf(stderr, "call %.2f ms, caller on %d then %d, share processor:cpu ms", ms(t1 - t0), callerBefore,
                         callerAfter);
            for (const ShareTimes& t : times) std::fprintf(stderr, " %d:%.2f", t.core, t.cpu);
            std::fprintf(stderr, "\n");
        }
        for (std::size_t w = 0; w < workers; ++w) {
            startOf[w].push_back(ms(times[w].start - t0));
            cpuOf[w].push_back(times[w].cpu);
        }
        call.push_back(ms(t1 - t0));
        start0.push_back(ms(times[0].start - t0));
        startLast.push_back(last);
        shareMean.push_back(sum / double(times.size()));
        shareMax.push_back(most);
        cpuMean.push_back(cpuSum / double(times.size()));
        cpuMax.push_back(cpuMost);
        endSpread.push_back(ms(lastEnd - firstEnd));
        joinTail.push_back(ms(t1 - lastEnd));
    }
    state.counters["call"] = median(call);
    state.counters["start0"] = median(start0);
    state.counters["startLast"] = median(startLast);
    state.counters["shareMean"] = median(shareMean);
    state.counters["shareMax"] = median(shareMax);
    state.counters["cpuMean"] = median(cpuMean);
    state.counters["cpuMax"] = median(cpuMax);
    state.counters["endSpread"] = median(endSpread);
    state.counters["joinTail"] = median(joinTail);
    // With MAVO_BENCH_EACH_START set, each worker's start too (s0, s1, ...).
    if (std::getenv("MAVO_BENCH_EACH_START"))
        for (std::size_t w = 0; w < workers; ++w) state.counters["s" + std::to_string(w)] = median(startOf[w]);
    // With MAVO_BENCH_EACH_SHARE set, each share's CPU time too (c0, c1, ...), to tell a share that is
    // larger or slower every time (imbalance) from cores that are slower at random.
    if (std::getenv("MAVO_BENCH_EACH_SHARE"))
        for (std::size_t w = 0; w < workers; ++w) state.counters["c" + std::to_string(w)] = median(cpuOf[w]);
}

void BM_ClumpApplyWorkers(benchmark::State& state) {
    Scene& s = scene(false);
    const YMavoClumpAttrData attr = parameters(Effects::None);
    const A::Tables tables = A::makeTables(attr, kVertices);
    const A::StrandWriter write = yClumpGroomWriter(&s.groom);
    const A::StrandWaver wave = yClumpGroomWaver(&s.groom, attr.effect, attr.adjustStrandLength);
    const unsigned hardware = unsigned(state.range(0));
    A::applyClumps(attr, tables, s.jobs, Yhmat3<double>(), true, write, hardware, wave);
    state.counters["adjacent"] = adjacentLists(s);
    timeShares(state, s.jobs.size(), hardware, [&](std::size_t j) {
        A::applyToClump(attr, tables, s.jobs[j], Yhmat3<double>(), true, write, wave);
    });
    benchmark::DoNotOptimize(s.groom.strand(0)->vertices());
}

// The control: the same shares of as many ids, each id a fixed run of arithmetic that touches no
// memory (a dependent multiply-add chain, square roots, a pseudo-random branch), about as long as one
// clump's application on one thread. What a share's CPU time gains on 16 threads here is the
// processors' own (cores shared underneath the machine, clocks), not the memory's: the application's
// cpuMean ratio (16 threads against a sixteenth of one) over this one's is what memory adds.
void BM_ComputeControl(benchmark::State& state) {
    const std::size_t ids = scene(false).jobs.size();
    const unsigned hardware = unsigned(state.range(0));
    std::vector<double> results(ids);
    timeShares(state, ids, hardware, [&](std::size_t j) {
        double a = 1.0001, c = 0, d = 0;
        unsigned x = unsigned(j) * 2654435761u + 1u;
        for (int i = 0; i < 32000; ++i) {
            a = a * 0.9999 + 1e-9;
            c += std::sqrt(a + double(i));
            x = x * 1664525u + 1013904223u;
            d += (x & 0x100u) ? a : -a;
        }
        results[j] = a + c + d;
    });
    benchmark::DoNotOptimize(results.data());
}

}  // namespace

BENCHMARK(BM_ClumpApplyWorkers)->Arg(1)->Arg(16)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputeControl)->Arg(1)->Arg(16)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

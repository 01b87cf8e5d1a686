// Hulls of 40 braids of 3 strands, 5,000 samples each at ring size 256, with every smoothing pass
// the strands ask for, beside two floors with the same thread count: writing the same hull vertices
// (both sets) once, and the smoothing passes alone on fields of the same size (both ring fields,
// along each strand and around each ring, as many passes as each braid's strands ask for). The
// argument is the OpenMP thread count. The floors run first, nine repetitions each with their
// median, least, largest and spread; the hull row then gives its time over the sum of the two
// floors' medians of the same thread count (`x_floors`).
//
// The braids share one set of working strands (a braid's hull sets are 125 MB), each braid's
// strands are laid out afresh, untimed, before its hulls are generated: hull generation scales
// the free rings it finds in place.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "BenchSpread.h"
#include "BenchStats.h"
#include "BenchThreads.h"
#include "core/DebrisGenerator.h"
#include "core/HullGenerator.h"
#include "core/Strand.h"
#include "mavotest/WoundStrands.h"

using namespace orvo::trelix;

namespace {

constexpr int kBraids = 40;
constexpr int kStrands = 3;
constexpr std::uint32_t kSamples = 5000;
constexpr std::uint32_t kRing = 256;

// The strands wind 12 turns over a length of 50; `braid` varies the winding a little from braid
// to braid.
void LayOut(std::vector<Strand>& strands, int braid) {
    mavotest::LayWoundStrands(strands, kSamples, kRing, 12.0 + 0.05 * braid, 50.0);
}

// Each floor's repetitions by thread count, for the hull row's ratio.
std::map<std::int64_t, std::vector<double>> g_floorRuns, g_smoothingRuns;

double Seconds(const benchmark::State& state, double start) {
    return (omp_get_wtime() - start) / double(state.iterations());
}

std::size_t Pad4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

/// Passes and weight of one direction of the smoothing: `base` passes below a rate of 1, else the
/// rate times `base` rounded (half up), the weight making passes times weight 0.25 * base * rate.
void PassesFor(double x, double base, std::uint64_t& K, float& c) {
    if (x < 1.0) {
        K = std::uint64_t(base);
        c = float(0.25 * x);
        return;
    }
    K = std::uint64_t(std::floor(base * x + 0.5));
    c = float(0.25 * (base * x / double(K)));
}

/// The smoothing passes of a local strand laid out as the hull row's, asked of a generator with
/// `others` strands: along the strand from the strand's parameter span, around the ring from h.
void SmoothingPasses(const Strand& s, double sigma, std::size_t others, std::uint64_t& K1, float& c1,
                     std::uint64_t& K2, float& c2) {
    const double span = (s.params()[s.numSamples - 1] - s.params()[0]) * double(others) /
                        (2.0 * 3.141592653589793) / double(s.numSamples - 1);
    PassesFor((0.01 / span) * (0.01 / span) * sigma, 10.0, K1, c1);
    PassesFor(sigma * (s.numHullVertices / 64.0) * (s.numHullVertices / 64.0), 4.0, K2, c2);
}

/// The smoothing passes of one braid's fields and nothing else: along the strand K1 passes over
/// every column of ring vertices (old values as neighbours, the ends their own neighbours, a sample
/// that is not adjustable kept), then around the ring K2 passes over every sample's row (the ring
/// closed, the lower bound from the adjustable mask). A column block is a cache line of sixteen
/// ring vertices and a row is a sample's ring, each taking all its passes on one thread back to
/// back, since neither meets another within a pass. Plain loops, compiled for the baseline
/// processor.
struct SmoothingFloor {
    static constexpr std::size_t kLanes = 16;
    std::size_t stride = Pad4(kRing), rows = Pad4(kSamples);
    std::vector<float> fields;
    std::vector<std::int32_t> adjustable;

    SmoothingFloor() : fields(2 * kStrands * stride * rows), adjustable(rows, -1) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i] = 0.5f + 0.5f * float((i * 2654435761u) % 1024) / 1024.0f;
    }

    void along(float* field, std::size_t v0, std::uint64_t K, float c) const {
        const float keep = 1.0f - 2.0f * c;
        const std::size_t N = kSamples;
        for (std::uint64_t k = 0; k < K; ++k) {
            float prev[kLanes], cur[kLanes];
            std::copy(field + v0, field + v0 + kLanes, prev);
            std::copy(prev, prev + kLanes, cur);
            for (std::size_t j = 0; j < N; ++j) {
                float* x = field + j * stride + v0;
                const float* next = j + 1 < N ? x + stride : x;
                const bool adjust = adjustable[j] != 0;
                for (std::size_t l = 0; l < kLanes; ++l) {
                    const float n = next[l], r = cur[l];
                    const float v = std::min(c * (prev[l] + n) + keep * r, r);
                    x[l] = adjust ? v : r;
                    prev[l] = r;
                    cur[l] = n;
                }
            }
        }
    }

    void around(float* row, std::int32_t adjust, std::uint64_t K, float c) const {
        const float keep = 1.0f - 2.0f * c;
        const std::int32_t bits = ~adjust & 0x7f7fffff;
        float bound;
        std::memcpy(&bound, &bits, sizeof bits);
        // The old values with the ring closed: vertex h - 1 before vertex 0, vertex 0 after h - 1.
        float a[kRing + 2];
        for (std::uint64_t k = 0; k < K; ++k) {
            std::copy(row, row + kRing, a + 1);
            a[0] = row[kRing - 1];
            a[kRing + 1] = row[0];
            for (std::size_t v = 0; v < kRing; ++v) {
                const float x = a[v + 1];
                row[v] = std::min(std::max(c * (a[v] + a[v + 2]) + keep * x, bound), x);
            }
        }
    }

    void smooth(std::uint64_t K1, float c1, std::uint64_t K2, float c2) {
        const std::int64_t fieldCount = 2 * kStrands;
        const std::int64_t blocks = std::int64_t(stride / kLanes);
#pragma omp parallel
        {
#pragma omp for schedule(static)
            for (std::int64_t b = 0; b < fieldCount * blocks; ++b)
                along(fields.data() + std::size_t(b / blocks) * stride * rows,
                      std::size_t(b % blocks) * kLanes, K1, c1);
#pragma omp for schedule(static)
            for (std::int64_t r = 0; r < fieldCount * std::int64_t(kSamples); ++r) {
                const std::size_t f = std::size_t(r) / kSamples, j = std::size_t(r) % kSamples;
                around(fields.data() + f * stride * rows + j * stride, adjustable[j], K2, c2);
            }
        }
    }
};

void BM_SmoothingFloor(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    std::vector<Strand> strands(kStrands);
    const double sigma = HullGenerator().getHullProperties().StrandsSmoothness;
    struct Passes {
        std::uint64_t K1, K2;
        float c1, c2;
    };
    std::vector<Passes> passes(kBraids);
    std::uint64_t along = 0;
    for (int b = 0; b < kBraids; ++b) {
        LayOut(strands, b);
        Passes& p = passes[std::size_t(b)];
        SmoothingPasses(strands[0], sigma, kStrands, p.K1, p.c1, p.K2, p.c2);
        along += p.K1;
    }
    SmoothingFloor floor;
    const double start = omp_get_wtime();
    for (auto _ : state)
        for (const Passes& p : passes) {
            floor.smooth(p.K1, p.c1, p.K2, p.c2);
            benchmark::DoNotOptimize(floor.fields.data());
        }
    g_smoothingRuns[state.range(0)].push_back(Seconds(state, start));
    state.counters["along"] = double(along) / kBraids;
    state.counters["around"] = double(passes[0].K2);
}

void BM_HullGeneration(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    double timed = 0.0;
    for (auto _ : state)
        for (int b = 0; b < kBraids; ++b) {
            state.PauseTiming();
            LayOut(strands, b);
            state.ResumeTiming();
            const double start = omp_get_wtime();
            generator.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr,
                                   nullptr);
            timed += omp_get_wtime() - start;
            benchmark::DoNotOptimize(strands[0].hullData.data());
        }
    state.counters["MB"] = double(kBraids) * kStrands * kSamples * kRing * 4 * sizeof(double) / 1e6;
    const auto floor = g_floorRuns.find(state.range(0));
    const auto smoothing = g_smoothingRuns.find(state.range(0));
    if (floor != g_floorRuns.end() && smoothing != g_smoothingRuns.end())
        state.counters["x_floors"] =
            timed / double(state.iterations()) /
            (mavobench::Median(floor->second) + mavobench::Median(smoothing->second));
}

void BM_MemoryFloor(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    // One braid's hull sets, written once per braid: as large as the working strands above, so
    // they do not stay in cache from one braid to the next either.
    const std::size_t doubles = std::size_t(kStrands) * kSamples * kRing * 4;
    std::vector<double> buffer(doubles, 1.0);
    const long long n = static_cast<long long>(doubles);
    double value = 0.0;
    const double start = omp_get_wtime();
    for (auto _ : state)
        for (int b = 0; b < kBraids; ++b) {
            value += 1.0;
#pragma omp parallel for schedule(static)
            for (long long i = 0; i < n; ++i) buffer[std::size_t(i)] = value;
            benchmark::DoNotOptimize(buffer.data());
        }
    g_floorRuns[state.range(0)].push_back(Seconds(state, start));
    state.counters["MB"] = double(kBraids) * double(doubles) * sizeof(double) / 1e6;
}

/// Nine repetitions of a floor, with their median, least, largest and spread.
void Floor(benchmark::internal::Benchmark* b) {
    b->Arg(1)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    mavobench::WithSpread(b);
}

// The hull settings of the rows below: the ray reach (FlyAwayLoopOffset) and the smoothness, each
// given in tenths.
HullProperties TenthsProperties(std::int64_t reach, std::int64_t smoothness) {
    HullProperties props;
    props.FlyAwayLoopOffset = double(reach) / 10.0;
    props.StrandsSmoothness = double(smoothness) / 10.0;
    return props;
}

// The work bound's rows, on one thread: three strands of ring size 16 wound as above, the
// arguments the samples a strand, the ray reach (FlyAwayLoopOffset) in tenths and the smoothness
// in tenths. Each row gives the weighed work in seconds (`weighed_s`) and the time over it
// (`x_weighed`, the weights' error); past the bound the computation is refused and takes only the
// weighing. The last rows are the longest the bound admits: samples grown until the weighing is
// just under it.
void BM_WeighedHulls(benchmark::State& state) {
    mavobench::Threads threads(1);
    const std::uint32_t N = static_cast<std::uint32_t>(state.range(0));
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    generator.setHullProperties(TenthsProperties(state.range(1), state.range(2)));
    mavotest::LayWoundStrands(strands, N, 16, 12.0, 50.0);
    const SmoothingWork weighed = generator.weighHulls(list.data(), list.size(), list.data(), list.size());
    double timed = 0.0;
    bool done = false;
    for (auto _ : state) {
        state.PauseTiming();
        mavotest::LayWoundStrands(strands, N, 16, 12.0, 50.0);
        state.ResumeTiming();
        const double start = omp_get_wtime();
        done = generator.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
        timed += omp_get_wtime() - start;
        benchmark::DoNotOptimize(strands[0].hullData.data());
    }
    timed /= double(state.iterations());
    state.counters["weighed_s"] = double(weighed.work) * 1e-12;
    state.counters["smoothing_s"] = double(weighed.smoothed) * HullGenerator::kSmoothedValuePicoseconds * 1e-12;
    state.counters["smoothed"] = double(weighed.smoothed);
    state.counters["rays"] = double(weighed.rays);
    state.counters["separation"] = double(weighed.separation);
    state.counters["seconds"] = timed;
    state.counters["admitted"] = done ? 1.0 : 0.0;
    state.counters["x_weighed"] = done ? timed / (double(weighed.work) * 1e-12) : 0.0;
}

// Samples a strand at which the weighed work of the rows above reaches the bound.
std::int64_t LongestAdmitted(std::int64_t reach, std::int64_t smoothness) {
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    generator.setHullProperties(TenthsProperties(reach, smoothness));
    std::int64_t lo = 16, hi = 1 << 18;
    while (hi - lo > 16) {
        const std::int64_t mid = (lo + hi) / 2;
        mavotest::LayWoundStrands(strands, static_cast<std::uint32_t>(mid), 16, 12.0, 50.0);
        const SmoothingWork w = generator.weighHulls(list.data(), list.size(), list.data(), list.size(),
                                                     HullGenerator::kMaxSmoothingWork);
        (w.work > HullGenerator::kMaxSmoothingWork ? hi : lo) = mid;
    }
    return lo;
}

void WeighedRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"samples", "reach", "smoothness"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    for (std::int64_t n : {2000, 8000, 32000}) b->Args({n, 20, 10});
    b->Args({2000, 200, 10});   // a reach of 20 radii
    b->Args({2000, 20, 1000});  // a smoothness of 100
    b->Args({162000, 20, 0});   // refused
    b->Args({LongestAdmitted(20, 10), 20, 10});
    b->Args({LongestAdmitted(20, 0), 20, 0});
}

// The longest edit of a braid the bound admits, on one thread: an edit with the topology locked hulls
// the braid twice, its reference pose and then its current pose, the second weighed against what the
// first left of the bound (as BraidSet does). The strands of both passes are the wound strands above,
// sampled until the two weighed together are just under the bound (`samples`, at the default reach
// and smoothness). The row gives the edit's weighed work in seconds (`weighed_s`), its time
// (`seconds`), their ratio (`x_weighed`) and whether both passes were admitted.
void BM_LongestEdit(benchmark::State& state) {
    mavobench::Threads threads(1);
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    generator.setHullProperties(HullProperties());
    const auto weigh = [&](std::uint32_t n) {
        mavotest::LayWoundStrands(strands, n, 16, 12.0, 50.0);
        return generator.weighHulls(list.data(), list.size(), list.data(), list.size(),
                                    HullGenerator::kMaxSmoothingWork);
    };
    std::uint32_t lo = 16, hi = 1 << 18;
    while (hi - lo > 16) {
        const std::uint32_t mid = (lo + hi) / 2;
        (2 * weigh(mid).work > HullGenerator::kMaxSmoothingWork ? hi : lo) = mid;
    }
    double timed = 0.0;
    std::uint64_t weighed = 0;
    bool admitted = true;
    for (auto _ : state) {
        std::uint64_t left = HullGenerator::kMaxSmoothingWork;
        weighed = 0;
        admitted = true;
        for (int pass = 0; pass < 2; ++pass) {
            state.PauseTiming();
            mavotest::LayWoundStrands(strands, lo, 16, 12.0, 50.0);
            generator.setMaxSmoothingWork(left);
            state.ResumeTiming();
            const double start = omp_get_wtime();
            admitted = generator.computeHulls(list.data(), list.size(), list.data(), list.size(), true,
                                              nullptr, nullptr) &&
                       admitted;
            timed += omp_get_wtime() - start;
            weighed += generator.weighedWork().work;
            left -= std::min(left, generator.weighedWork().work);
        }
        benchmark::DoNotOptimize(strands[0].hullData.data());
    }
    timed /= double(state.iterations());
    state.counters["samples"] = double(lo);
    state.counters["weighed_s"] = double(weighed) * 1e-12;
    state.counters["seconds"] = timed;
    state.counters["admitted"] = admitted ? 1.0 : 0.0;
    state.counters["x_weighed"] = weighed ? timed / (double(weighed) * 1e-12) : 0.0;
}

// Resident bytes of the process at their peak since the last reset (VmHWM), and the reset (Linux:
// "5" written to clear_refs sets the peak to the present size).
std::size_t PeakResident() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::size_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtoull(line + 6, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}
bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The weighing of a refused edit, the three wound strands of ring size 16 above, by thread count:
// arguments the thread count, the samples a strand, the ray reach (FlyAwayLoopOffset) in tenths
// and the smoothness in tenths. The rows are the sweep's two refused cases (162,000 samples at
// smoothing 0; a reach of a million radii at 5,000 samples). The one-thread row is the weighing as
// it ran before its meetings were counted on the team. Beside it (`floor_s`) the floor of one walk:
// the strands' segment trees built, as every weighing builds them, with nothing counted;
// `x_floor` is the weighing's time over it.
void BM_RefusedWeighing(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    const std::uint32_t N = static_cast<std::uint32_t>(state.range(1));
    std::vector<Strand> strands(kStrands);
    std::vector<const Strand*> list;
    for (const Strand& s : strands) list.push_back(&s);
    HullGenerator generator;
    generator.setHullProperties(TenthsProperties(state.range(2), state.range(3)));
    mavotest::LayWoundStrands(strands, N, 16, 12.0, 50.0);
    double floor = omp_get_wtime();
    benchmark::DoNotOptimize(generator.weighHulls(nullptr, 0, list.data(), list.size()).work);
    floor = omp_get_wtime() - floor;
    SmoothingWork weighed;
    const double start = omp_get_wtime();
    for (auto _ : state) {
        weighed = generator.weighHulls(list.data(), list.size(), list.data(), list.size(),
                                       HullGenerator::kMaxSmoothingWork);
        benchmark::DoNotOptimize(weighed.work);
    }
    const double seconds = Seconds(state, start);
    state.counters["seconds"] = seconds;
    state.counters["x_floor"] = floor > 0.0 ? seconds / floor : 0.0;
    state.counters["refused"] = weighed.work > HullGenerator::kMaxSmoothingWork ? 1.0 : 0.0;
    state.counters["weighed_s"] = double(weighed.work) * 1e-12;
    state.counters["rays"] = double(weighed.rays);
    state.counters["floor_s"] = floor;
}

void RefusedRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "samples", "reach", "smoothness"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (std::int64_t t : {1, 4, 16}) {
        b->Args({t, 162000, 20, 0});
        b->Args({t, 5000, 10000000, 10});
    }
}

// The debris estimate against the peak it holds: three hulled wound strands (2,000 samples, ring
// 16), one slot placed and baked on the hulls at the density given (instances an area unit). The
// row gives the instances, the estimate (instances times DebrisGenerator::kInstanceBytes), the
// measured growth of the resident peak, and the estimate over the peak (`x_peak`, to be within 1.0
// to 1.5). The densities stay below what the slot's bound admits (about 12.8 million instances).
void BM_DebrisPeak(benchmark::State& state) {
    mavobench::Threads threads(1);
    // glibc raises its mmap threshold each time a mapped block is freed, so after the first row the
    // buffers come from the heap, where the resident growth a row measures depends on the holes the
    // rows before it left (the first row read 0.74 to 1.05 from one run to the next). The threshold
    // set once keeps it where a fresh process starts: every buffer of a row is mapped for it alone.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::vector<Strand> strands(kStrands);
    std::vector<Strand*> list;
    for (Strand& s : strands) list.push_back(&s);
    mavotest::LayWoundStrands(strands, 2000, 16, 12.0, 50.0);
    HullGenerator hulls;
    hulls.computeHulls(list.data(), list.size(), list.data(), list.size(), true, nullptr, nullptr);
    std::vector<const Strand*> placed(list.begin(), list.end());
    DebrisGenerator generator;
    DebrisProperties properties;
    properties.DebrisDensity = double(state.range(0));
    generator.setDebrisProperties(properties);
    generator.setStrands(placed.data(), placed.size());
    double instances = 0.0, peak = 0.0;
    for (auto _ : state) {
        LocalDebrisInstances out;
        std::vector<Transform> baked;
        ResetPeakResident();
        const double before = double(PeakResident());
        generator.update(out);
        generator.bakeHullInstances(baked, out);
        peak = double(PeakResident()) - before;
        instances = double(out.instances.size());
        benchmark::DoNotOptimize(baked.data());
    }
    const double estimate = instances * double(DebrisGenerator::kInstanceBytes);
    state.counters["instances"] = instances;
    state.counters["estimate_MB"] = estimate / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["x_peak"] = peak > 0.0 ? estimate / peak : 0.0;
}

}  // namespace

BENCHMARK(BM_DebrisPeak)->Arg(4000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WeighedHulls)->Apply(WeighedRows);
BENCHMARK(BM_RefusedWeighing)->Apply(RefusedRows)->Iterations(3);
BENCHMARK(BM_LongestEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MemoryFloor)->Apply(Floor);
BENCHMARK(BM_SmoothingFloor)->Apply(Floor);
BENCHMARK(BM_HullGeneration)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// Clump detection on large grooms: k-means with 1,000 clumps on a million strands (against a
// Lloyd iteration over nanoflann's k-d tree, run first: the k-means reports x_nanoflann, its time
// over the reference's on as many threads in the same process), spectral detection on 100,000 strands, and the
// surface, centre curve and tube of one clump. Argument: the OpenMP thread count.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "YMavoClump.h"
#include "YMavoClumpVolumes.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandSegmentBVH.h"

namespace {

using V3 = Yvec3<float>;

// `count` strands of 8 vertices in tufts over a 100 x 100 patch, as a groom grows them; roots
// spread by `spread` around their tuft's centre (0: by the tuft count).
std::unique_ptr<YMavoFur> Groom(std::size_t count, std::size_t tufts, unsigned seed, float spread = 0.0f) {
    auto fur = std::make_unique<YMavoFur>(nullptr, 8);
    fur->resetNumStrands(count);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<V3> centres(tufts);
    for (V3& c : centres) c = V3(100.0f * unit(rng), 0.0f, 100.0f * unit(rng));
    if (spread <= 0.0f) spread = 50.0f / float(std::sqrt(double(tufts)));
    V3* positions = fur->vertexBuffer().positions.data();
    for (std::size_t k = 0; k < count; ++k) {
        const V3 root = centres[rng() % tufts] + spread * V3(g(rng), 0.0f, g(rng));
        const V3 step(0.1f * g(rng), 1.0f, 0.1f * g(rng));
        for (std::size_t v = 0; v < 8; ++v) positions[k * 8 + v] = root + float(v) * step;
        fur->attributes().flagsAttr()->value(k) = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    }
    return fur;
}

const YMavoFur& MillionStrands() {
    static const std::unique_ptr<YMavoFur> fur = Groom(1000000, 5000, 1);
    return *fur;
}

const YMavoFur& HundredThousandStrands() {
    static const std::unique_ptr<YMavoFur> fur = Groom(100000, 500, 2);
    return *fur;
}

constexpr unsigned long KMeansClumps = 1000, KMeansIterations = 10;

// Seeds spread over the strand list.
std::vector<const YMavoStrand*> Seeds(const YMavoFur& fur, std::size_t k) {
    std::vector<const YMavoStrand*> seeds(k);
    for (std::size_t c = 0; c < k; ++c) seeds[c] = fur.strand(c * (fur.numStrands() / k));
    return seeds;
}

// Seconds per reference run by thread count, from the latest runs in this process.
std::map<std::int64_t, double> g_referenceSeconds;

double secondsEach(const benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The same Lloyd iterations on the same projected points with nanoflann's k-d tree over the
// centres for the assignment.
struct Centres {
    const std::vector<V3>& points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t d) const { return points[i][int(d)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Centres>, Centres, 3,
                                                   std::uint32_t>;

// The reference's Lloyd iterations from the seeds' points.
void NanoflannLloyd(const std::vector<V3>& points, const std::vector<V3>& seedPoints,
                    std::vector<std::uint32_t>& ids) {
    const std::size_t n = points.size();
    std::vector<V3> live = seedPoints;
    for (unsigned long it = 0; it < KMeansIterations; ++it) {
        const Centres cloud{live};
        KdTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(16));
        tree.buildIndex();
        const long count = long(n);
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i) {
            std::uint32_t index = 0;
            float d = 0.0f;
            tree.knnSearch(points[i].data(), 1, &index, &d);
            ids[i] = index;
        }
        std::vector<double> sums(4 * live.size(), 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            for (int a = 0; a < 3; ++a) sums[4 * ids[i] + a] += points[i][a];
            sums[4 * ids[i] + 3] += 1.0;
        }
        std::vector<V3> next;
        for (std::size_t c = 0; c < live.size(); ++c)
            if (sums[4 * c + 3] > 0.0)
                next.push_back(V3(float(sums[4 * c] / sums[4 * c + 3]), float(sums[4 * c + 1] / sums[4 * c + 3]),
                                  float(sums[4 * c + 2] / sums[4 * c + 3])));
        live.swap(next);
    }
}

// The reference's input: the strands' projected points and the seeds' among them.
struct ReferenceInput {
    std::vector<V3> points, seedPoints;
    explicit ReferenceInput(const YMavoFur& fur) : points(fur.numStrands()), seedPoints(KMeansClumps) {
        YMavoClump::ProjectStrandFeatures(points.data(), fur.strands().data(), fur.numStrands(), 0x7, nullptr);
        const std::vector<const YMavoStrand*> seeds = Seeds(fur, KMeansClumps);
        for (std::size_t c = 0; c < KMeansClumps; ++c) seedPoints[c] = points[seeds[c]->index()];
    }
};

void KMeans(const YMavoFur& fur, const std::vector<const YMavoStrand*>& seeds, std::vector<unsigned>& ids) {
    YMavoClump::ComputeClumpsKMeans(ids.data(), fur.strands().data(), fur.numStrands(), seeds.data(), KMeansClumps,
                                    KMeansIterations, 0x7, nullptr, true);
}

void BM_KMeans1MNanoflannLloyd(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    const ReferenceInput input(MillionStrands());
    std::vector<std::uint32_t> ids(input.points.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        NanoflannLloyd(input.points, input.seedPoints, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    g_referenceSeconds[state.range(0)] = secondsEach(state, start);
    state.SetLabel("reference: nanoflann assignment, same points and iterations");
}
BENCHMARK(BM_KMeans1MNanoflannLloyd)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KMeans1M(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    const YMavoFur& fur = MillionStrands();
    const std::vector<const YMavoStrand*> seeds = Seeds(fur, KMeansClumps);
    std::vector<unsigned> ids(fur.numStrands());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        KMeans(fur, seeds, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    const auto reference = g_referenceSeconds.find(state.range(0));
    if (reference != g_referenceSeconds.end())
        state.counters["x_nanoflann"] = secondsEach(state, start) / reference->second;
    state.SetLabel("1M strands, 1000 clumps, 10 iterations");
}
BENCHMARK(BM_KMeans1M)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The k-means and the reference back to back in every iteration, their order swapped each time:
// load that comes and goes on a shared machine weighs on both halves of a pair alike. Reports the
// medians of the k-means runs (kmeans_ms), of the reference's (reference_ms) and of the ratio
// within each pair (ratio, the goal's figure).
void BM_KMeans1MAgainstNanoflannPaired(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    const YMavoFur& fur = MillionStrands();
    const std::vector<const YMavoStrand*> seeds = Seeds(fur, KMeansClumps);
    const ReferenceInput input(fur);
    std::vector<unsigned> ids(fur.numStrands());
    std::vector<std::uint32_t> referenceIds(fur.numStrands());
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        double seconds[2];
        for (int half = 0; half < 2; ++half) {
            const bool oursNow = (half == 0) == (ratios.size() % 2 == 0);
            const auto start = std::chrono::steady_clock::now();
            if (oursNow)
                KMeans(fur, seeds, ids);
            else
                NanoflannLloyd(input.points, input.seedPoints, referenceIds);
            seconds[oursNow ? 0 : 1] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        benchmark::DoNotOptimize(ids.data());
        benchmark::DoNotOptimize(referenceIds.data());
        ours.push_back(seconds[0]);
        theirs.push_back(seconds[1]);
        ratios.push_back(seconds[0] / seconds[1]);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    };
    state.counters["kmeans_ms"] = 1000.0 * median(ours);
    state.counters["reference_ms"] = 1000.0 * median(theirs);
    state.counters["ratio"] = median(ratios);
    state.SetLabel("k-means over nanoflann's Lloyd, paired");
}
BENCHMARK(BM_KMeans1MAgainstNanoflannPaired)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Spectral100k(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    const YMavoFur& fur = HundredThousandStrands();
    std::vector<unsigned> ids(fur.numStrands());
    for (auto _ : state) {
        YMavoClump::ComputeClumpsSpectral(ids.data(), fur.strands().data(), fur.numStrands(), 100, 1.0f, 8,
                                          0.0f, 0);
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetLabel("100k strands, 100 clumps, radius 1, 8 neighbours");
}
BENCHMARK(BM_Spectral100k)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The similarity graph alone, the part of spectral detection before the clustering.
void BM_SpectralGraph100k(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    const YMavoFur& fur = HundredThousandStrands();
    std::vector<YMavoTriplet> triplets;
    for (auto _ : state) {
        YMavoStrandSegmentBVH tree;
        tree.build(fur.strands().data(), fur.numStrands());
        tree.buildSimilarityGraph(triplets, 8, 1.0f, 0.0f, false, 4294967295ul);
        benchmark::DoNotOptimize(triplets.data());
    }
    state.SetLabel(std::to_string(triplets.size()) + " edges");
}
BENCHMARK(BM_SpectralGraph100k)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClumpVolume(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    auto fur = Groom(400, 1, 3, 1.0f);
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    std::fill(attr->values().begin(), attr->values().end(), 0);
    YMavoClumpVolumes volumes;
    volumes.initialize(*fur, "ClumpID", true, -1.0f);
    std::vector<V3> curve, tube;
    std::vector<unsigned> quads;
    for (auto _ : state) {
        volumes.evalLocalDensities(0, 1.0f, 1u << 24, 0.25f, false);
        volumes.computeCenterCurve(curve, 1.0f);
        volumes.computeTubularMesh(tube, quads, nullptr, nullptr, 16, 1.0f);
        benchmark::DoNotOptimize(tube.data());
    }
    state.SetLabel(std::to_string(volumes.isoTriangles.size() / 3) + " surface triangles");
}
BENCHMARK(BM_ClumpVolume)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

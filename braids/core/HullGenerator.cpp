#include "core/HullGenerator.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/HullSeparation.h"
#include "core/Strand.h"
#include "core/StrandIntersection.h"
#include "core/TeamAllocation.h"
#include "core/TemporalIntersection.h"

namespace orvo::trelix {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// Smoothing passes along a strand whose parameter does not grow (or is not a number): the count
// it asks for is endless.
constexpr std::uint64_t kMaxSmoothingIterations = 10000;
// Scale values below which a smoothing pass runs on the calling thread: waking the team costs more
// than the pass.
constexpr std::size_t kParallelSmoothing = 1 << 16;
/// Below this many ring vertices a world strand's rays are cast on the calling thread: the scalp's
/// patches and colliders are short, and waking a team for each of them costs more than the rays.
constexpr std::size_t kParallelWorldRays = 2048;
/// The radius fields of local strands whose rays are cast together stay within this many floats
/// (64 MB) beyond the first strand's: the generator keeps them between calls.
constexpr std::size_t kLocalBatchFloats = std::size_t(1) << 24;
/// Samples whose rays a thread casts at a time: samples near a neighbour meet many more segments
/// than the rest, so the runs are short, keeping the last ones from holding the team up.
constexpr std::int64_t kRaysRun = 4;
/// Ring vertices swept together by the fly-away sweep (their ranges share cache lines).
constexpr std::size_t kFlyAwayBlock = 8;

/// Which strand's run holds `r`, where strand k's runs of one loop begin at first[k] and the
/// last entry is their total.
inline std::size_t runOwner(const std::vector<std::int64_t>& first, std::int64_t r) {
    return static_cast<std::size_t>(std::upper_bound(first.begin() + 1, first.end(), r) -
                                    (first.begin() + 1));
}

inline std::size_t pad4(std::size_t x) {
    return (x + 3) & ~std::size_t(3);
}

// std::min(value, bound) and std::max(value, 0) as values rather than references, which lets
// the smoothing loops run four or more values side by side.
inline float lowerOf(float value, float bound) {
    return bound < value ? bound : value;
}
inline float notBelowZero(float value) {
    return value < 0.0f ? 0.0f : value;
}

struct SmoothingParams {
    std::uint64_t K1 = 0, K2 = 0;
    double c1 = 0.0, c2 = 0.0;
};

// Iterations and weight whose product is `base` * x, `base` iterations below x = 1. A count past
// what 64 bits hold is kept as the largest they hold: far past kMaxSmoothingWork, it is refused
// before any pass runs.
void iterationsFor(double x, double base, std::uint64_t& K, double& c) {
    if (!(x >= 0.0)) x = 0.0;
    if (x < 1.0) {
        K = static_cast<std::uint64_t>(base);
        c = 0.25 * x;
        return;
    }
    const double total = base * x;
    if (!(total < 18446744073709551616.0)) {
        K = UINT64_MAX;
        c = 0.25;
        return;
    }
    K = static_cast<std::uint64_t>(std::floor(total + 0.5));
    c = 0.25 * (total / static_cast<double>(K));
}

// Strands the generator hulls with world rays, and with local ones.
bool IsWorld(const Strand& s) {
    return s.numHullVertices > 0 && (s.hullTypes == 2 || s.hullTypes == 3);
}
bool IsLocal(const Strand& s) {
    return s.numHullVertices > 0 && s.hullTypes == 1;
}

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t p;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The query of the rays of a sample at `p`: the box reaching reach[a] to either side along each
// axis, the sample and its section plane's normal.
// The counts one wave of the rays' weighing takes (samples times strands), at first and at most:
// the first is enough to keep a team busy past its wake-up; later waves are sized from the
// meetings a count met so far, to an eighth of what the bound leaves, so that a refusal's last
// wave walks a small share of the leaves past its stop.
constexpr std::size_t kFirstWeighedWave = 64, kMaxWeighedWave = 16384;

IntersectionData SampleQuery(double box[6], const double p[3], const double reach[3], const double* plane) {
    for (int a = 0; a < 3; ++a) {
        box[a] = p[a] - reach[a];
        box[3 + a] = p[a] + reach[a];
    }
    IntersectionData q;
    q.box = box;
    q.origin = p;
    q.planeNormal = plane;
    return q;
}

void AddWork(SmoothingWork& w, std::uint64_t count, std::uint64_t picoseconds) {
    w.work = SaturatingSum(w.work, SaturatingProduct(count, picoseconds));
}

// The values one strand's smoothing works on, as the passes run them: along the strand every row
// (pad4(h) values, padding included) of every sample, K1 times; around the ring the h values of
// each sample, K2 times (only free samples take these, which the rays decide: all are counted);
// for each field the strand smooths. Strands of fewer than 3 samples are not smoothed.
std::uint64_t StrandSmoothingWork(const SmoothingParams& p, std::uint64_t N, std::uint64_t h,
                                  std::uint64_t fields) {
    if (N < 3 || h == 0) return 0;
    const std::uint64_t along = SaturatingProduct(p.K1, SaturatingProduct(N, pad4(h)));
    const std::uint64_t around = SaturatingProduct(p.K2, SaturatingProduct(N, h));
    return SaturatingProduct(fields, SaturatingSum(along, around));
}

}  // namespace

struct HullGenerator::State {
    HullProperties properties;
    std::uint64_t iterationCount = 0;
    bool localSeparation = true;
    std::uint64_t maxSmoothingWork = kMaxSmoothingWork;
    SmoothingWork refused;
    SmoothingWork weighed;
    std::uint64_t iteration = 0;
    /// The allocations of the current computeHulls' teams (reset by each).
    TeamAllocation allocation;

    std::vector<const Strand*> local;
    std::vector<const Strand*> world;
    std::vector<StrandData> localData;
    std::vector<std::array<double, 3>> vectors;  // per local strand 3(N - 1) + N
    std::vector<std::array<double, 6>> boxes;    // per local strand 2N - 3

    std::vector<TemporalStrandData> temporal;  // per world strand
    BVH topLevel;                              // over the world strands' moving meshes

    std::vector<double> rays;  // per thread: n directions, n lower and n upper bounds
    std::vector<double> cosTable, sinTable;
    std::vector<double> unitCircle;

    /// The radius fields of the strand being hulled and what goes with them. Small world strands
    /// are hulled several at once, each thread in its own.
    struct Fields {
        std::vector<float> fields;  // A and B, pad4(h) floats a row, pad4(N) rows (kept as large as needed)
        std::size_t stride = 0, rows = 0;
        std::vector<std::int32_t> adjustable, tip;
        std::vector<std::uint64_t> excluded;  // bit set over the world list

        float* fieldA() { return fields.data(); }
        float* fieldB() { return fields.data() + stride * rows; }
    };
    std::vector<Fields> fieldsPerThread = std::vector<Fields>(1);
    std::vector<Fields> fieldsPerLocalStrand;  // a batch of local strands' fields (kept as large as needed)

    void initStrandsData(const Strand* const* others, std::uint64_t numOthers);
    /// Adds to `asked` the local rays and the separation of `strands` against the local list
    /// (initStrandsData run), stopping once the work passes `bound`; returns the work.
    std::uint64_t weighLocalRays(SmoothingWork& asked, const Strand* const* strands, std::uint64_t count,
                                 std::uint64_t bound) const;
    void resizeRadiusBuffer(Fields& w, std::uint32_t N, std::uint32_t h);
    /// Sizes the fields of `count` strands of ring size h, `N[k]` samples for w[k], without
    /// clearing them.
    void sizeRadiusBuffers(Fields* w, const std::uint32_t* N, std::size_t count, std::uint32_t h);
    /// Sizes and clears the fields of `count` strands of ring size h, `N[k]` samples for w[k].
    void resizeRadiusBuffers(Fields* w, const std::uint32_t* N, std::size_t count, std::uint32_t h);
    struct Finish;
    /// Casts the section rays of `count` local strands of one ring size in one parallel loop over
    /// all their samples, strand k into `w[k]` (its place in the local list `positions[k]`); then
    /// the same team finishes them (`jobs[k]` for strand k, see finishHulls).
    void computeIntersectionsLocal(Fields* w, Strand* const* strands, const std::int64_t* positions,
                                   std::size_t count, const Finish* jobs, bool flyAwayRanges,
                                   std::uint64_t numOthers);
    void computeIntersectionsWorld(Fields& w, Strand& strand, std::int64_t position, const std::uint64_t* exclusions,
                                   std::uint64_t numExclusions);
    /// The fly-away sweep of the ring vertices [kFlyAwayBlock block, kFlyAwayBlock (block + 1)).
    void flyAwayBlock(Fields& w, Strand& strand, std::uint64_t numOthers, std::size_t block);
    /// Blends each run of tuft-end samples into the next real hull (or drops its tuft marks).
    void blendTuftEnds(Fields& w, Strand& strand);
    void fixHullContinuityRange(Fields& w, Strand& strand, std::uint32_t first, std::uint32_t end);
    /// A blended tuft end's rings become unit directions and their lengths go into the fields; a
    /// fixed sample's lengths go into the fields. A free sample's rings are left to scaleSample.
    void fixHullContinuitySample(Fields& w, Strand& strand, std::size_t s);
    SmoothingParams computeSmoothingParams(const Strand& strand, std::uint64_t numOthers) const;
    SmoothingParams computeWorldSmoothingParams(const Strand& strand) const;
    /// Scales sample s's rings by its smoothed fields (a free sample's rings are the unit circle
    /// scaled).
    void scaleSample(Fields& w, Strand& strand, std::size_t s);
    /// A strand whose rays are cast, to finish: a local one (both fields smoothed, its tuft ends
    /// blended) or a world one (field A smoothed).
    struct Finish {
        Fields* w;
        Strand* strand;
        SmoothingParams p;
        bool local;
    };
    /// What the phases after the rays of a set of strands share: each phase's work over all the
    /// strands as runs of one list (`first[k]` where strand k's runs begin, the last entry their
    /// total), and the sizes the team's scratch takes.
    struct FinishPlan {
        const Finish* jobs = nullptr;
        std::size_t count = 0;
        bool flyAwayRanges = false, anyLocal = false, wide = false;
        std::uint64_t numOthers = 0;
        std::vector<std::int64_t> blocks, samples, rows;
        /// The runs along the strands, laid out by one thread of the team that runs the phases.
        mutable std::vector<std::int64_t> columns;
        std::size_t work = 0, longest = 0, widest = 0;
        std::int64_t groups = 0;
    };
    /// Lays out the phases of `count` strands (fields sized) and makes the unit circle.
    void planFinish(FinishPlan& plan, const Finish* jobs, std::size_t count, bool flyAwayRanges,
                    std::uint64_t numOthers);
    /// The phases themselves, called by every thread of the team (or outside any team);
    /// `fixRings` false when every local sample is free and none a tuft end (nothing for
    /// fixHullContinuitySample to do).
    /// `swept` when the fly-away sweep and the blends have run already (sweepOrBlend).
    void finishPhases(const FinishPlan& plan, bool fixRings, bool swept);
    /// The sweep's blocks and the blends as one list of tasks: their number, the strand of task
    /// r, and task r itself (a block of the fly-away sweep, or a local strand's tuft-end blend).
    static std::int64_t sweepAndBlendTasks(const FinishPlan& plan);
    static std::size_t sweepOrBlendStrand(const FinishPlan& plan, std::int64_t r);
    void sweepOrBlend(const FinishPlan& plan, std::int64_t r);
    /// The phases after the rays of `count` strands (local ones of one ring size): the fly-away
    /// sweep when `flyAwayRanges`, the tuft ends' blend, the smoothing and the scaling.
    void finishHulls(const Finish* jobs, std::size_t count, bool flyAwayRanges, std::uint64_t numOthers);
};

HullGenerator::HullGenerator() : m_state(new State()) {}

HullGenerator::~HullGenerator() {
    delete m_state;
}

void HullGenerator::setHullProperties(const HullProperties& properties) {
    m_state->properties = properties;
}

const HullProperties& HullGenerator::getHullProperties() const {
    return m_state->properties;
}

void HullGenerator::setNumIntersectorIterations(std::uint64_t count) {
    m_state->iterationCount = count;
}

void HullGenerator::setLocalSeparation(bool enabled) {
    m_state->localSeparation = enabled;
}

void HullGenerator::setMaxSmoothingWork(std::uint64_t work) {
    m_state->maxSmoothingWork = work;
}

const SmoothingWork& HullGenerator::refusedSmoothing() const {
    return m_state->refused;
}

const SmoothingWork& HullGenerator::weighedWork() const {
    return m_state->weighed;
}

SmoothingWork HullGenerator::weighSmoothing(const Strand* const* strands, std::uint64_t count,
                                            std::uint64_t numOthers) const {
    SmoothingWork asked;
    for (std::uint64_t i = 0; strands && i < count; ++i) {
        const Strand* strand = strands[i];
        if (!strand || !(IsWorld(*strand) || IsLocal(*strand))) continue;
        const bool local = IsLocal(*strand);
        const SmoothingParams p = local ? m_state->computeSmoothingParams(*strand, numOthers)
                                        : m_state->computeWorldSmoothingParams(*strand);
        asked.passes = std::max(asked.passes, SaturatingSum(p.K1, p.K2));
        const std::uint64_t smoothed =
            StrandSmoothingWork(p, strand->numSamples, strand->numHullVertices, local ? 2 : 1);
        asked.smoothed = SaturatingSum(asked.smoothed, smoothed);
        AddWork(asked, smoothed, kSmoothedValuePicoseconds);
        if (local) continue;
        // Every ring vertex casts one ray in each intersector iteration and in the final pass,
        // down the hierarchy over the world strands' meshes.
        std::uint64_t levels = 1;
        while (levels < 64 && (std::uint64_t(1) << levels) < numOthers) ++levels;
        const std::uint64_t rays = SaturatingProduct(
            SaturatingProduct(SaturatingSum(m_state->iterationCount, 1), levels),
            SaturatingProduct(strand->numSamples, strand->numHullVertices));
        asked.rays = SaturatingSum(asked.rays, rays);
        AddWork(asked, rays, kWorldRayLevelPicoseconds);
    }
    return asked;
}

SmoothingWork HullGenerator::weighHulls(const Strand* const* strands, std::uint64_t count,
                                        const Strand* const* others, std::uint64_t numOthers,
                                        std::uint64_t stopPast) {
    SmoothingWork asked = weighSmoothing(strands, count, numOthers);
    if (asked.work > stopPast) return asked;
    m_state->initStrandsData(others, numOthers);
    m_state->weighLocalRays(asked, strands, count, stopPast);
    return asked;
}

std::uint64_t HullGenerator::State::weighLocalRays(SmoothingWork& asked, const Strand* const* strands,
                                                   std::uint64_t count, std::uint64_t bound) const {
    const double D = properties.FlyAwayLoopOffset;
    const std::size_t numLocal = localData.size();
    // The meetings of one wave of samples against every other strand, counted on the team; each
    // count is capped at what the bound left when the wave began, which is at least what it leaves
    // at any of the wave's samples, so the running sum below takes each as the walk on one thread
    // would have stopped it. The waves are sized from the counts alone, so the figures (and the
    // point a refusal stops at) are the same whatever the team's size.
    std::vector<std::uint64_t> met(std::max(kMaxWeighedWave, numLocal));
    std::size_t waveCounts = kFirstWeighedWave;
    for (std::uint64_t i = 0; strands && i < count; ++i) {
        const Strand* strand = strands[i];
        if (!strand || !IsLocal(*strand)) continue;
        const auto it = std::find(local.begin(), local.end(), strand);
        const std::size_t self = static_cast<std::size_t>(it - local.begin());
        const std::uint64_t h = strand->numHullVertices, n = (h + 1) / 2;
        // What one neighbour's segment met costs this strand's samples: its ray fan, then its
        // ring's vertices in the separation (which reaches no farther than the rays did).
        const std::uint64_t perSegment = SaturatingSum(SaturatingProduct(n, kLocalRaySegmentPicoseconds),
                                                       SaturatingProduct(h, kSeparationTestPicoseconds));
        const std::uint64_t divisor = std::max<std::uint64_t>(perSegment, 1);
        const double (*P)[3] = reinterpret_cast<const double(*)[3]>(strand->positions());
        const double (*Nm)[3] = reinterpret_cast<const double(*)[3]>(strand->normals());
        const double (*Bn)[3] = reinterpret_cast<const double(*)[3]>(strand->binormals());
        for (std::size_t first = 0, samples = 0; first < strand->numSamples; first += samples) {
            if (asked.work > bound) return asked.work;
            samples = std::min<std::size_t>(std::max<std::size_t>(waveCounts / std::max<std::size_t>(numLocal, 1), 1),
                                            strand->numSamples - first);
            const std::uint64_t waveLeft = (bound - asked.work) / divisor;
            const std::int64_t items = static_cast<std::int64_t>(samples * numLocal);
#pragma omp parallel for schedule(dynamic, 16) if (items >= 64)
            for (std::int64_t k = 0; k < items; ++k) {
                const std::size_t s = first + static_cast<std::size_t>(k) / numLocal;
                const std::size_t o = static_cast<std::size_t>(k) % numLocal;
                if (o == self) continue;
                // The query box the sample's rays are cast in (at least as large: no ray of the fan
                // reaches farther along an axis than the section's two axes together).
                const double plane[3] = {Nm[s][1] * Bn[s][2] - Nm[s][2] * Bn[s][1],
                                         Nm[s][2] * Bn[s][0] - Nm[s][0] * Bn[s][2],
                                         Nm[s][0] * Bn[s][1] - Nm[s][1] * Bn[s][0]};
                double box[6], reach[3];
                for (int a = 0; a < 3; ++a) reach[a] = D * std::hypot(Nm[s][a], Bn[s][a]);
                const IntersectionData q = SampleQuery(box, P[s], reach, plane);
                met[static_cast<std::size_t>(k)] = CountMetLeaves(q, localData[o], waveLeft);
            }
            std::uint64_t metInWave = 0;
            for (std::size_t k = 0; k < samples * numLocal; ++k) {
                if (k % numLocal == self) continue;
                if (asked.work > bound) return asked.work;
                // Counting stops where the work passes the bound.
                const std::uint64_t left = (bound - asked.work) / divisor;
                const std::uint64_t m = left == UINT64_MAX ? met[k] : std::min(met[k], left + 1);
                asked.rays = SaturatingSum(asked.rays, SaturatingProduct(m, n));
                asked.separation = SaturatingSum(asked.separation, SaturatingProduct(m, h));
                AddWork(asked, m, perSegment);
                metInWave = SaturatingSum(metInWave, m);
            }
            const std::uint64_t perCount =
                std::max<std::uint64_t>(metInWave / std::max<std::size_t>(samples * numLocal, 1), 1);
            const std::uint64_t leftAfter = asked.work > bound ? 0 : (bound - asked.work) / divisor;
            waveCounts = static_cast<std::size_t>(
                std::clamp<std::uint64_t>(leftAfter / 8 / perCount, kFirstWeighedWave, kMaxWeighedWave));
        }
    }
    return asked.work;
}

void HullGenerator::State::initStrandsData(const Strand* const* others, std::uint64_t numOthers) {
    allocation.reset();
    local.clear();
    world.clear();
    for (std::uint64_t i = 0; i < numOthers; ++i) {
        const Strand* s = others ? others[i] : nullptr;
        if (!s || s->numHullVertices == 0) continue;
        if (s->hullTypes == 1)
            local.push_back(s);
        else if (s->hullTypes == 2 || s->hullTypes == 3)
            world.push_back(s);
    }
    std::size_t numVectors = 0, numBoxes = 0;
    for (const Strand* s : local) {
        const std::size_t N = s->numSamples;
        if (N == 0) continue;
        numVectors += 3 * (N - 1) + N;
        numBoxes += N >= 2 ? 2 * N - 3 : 0;
    }
    vectors.assign(numVectors, {0.0, 0.0, 0.0});
    boxes.assign(numBoxes, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    localData.assign(local.size(), StrandData());
    std::size_t v = 0, b = 0;
    // Strand k's leaves are leaves [firstLeaf[k], firstLeaf[k + 1]) of one list over the strands.
    std::vector<std::int64_t> firstLeaf(local.size() + 1, 0);
    for (std::size_t i = 0; i < local.size(); ++i) {
        const Strand& s = *local[i];
        StrandData& d = localData[i];
        const std::size_t N = s.numSamples;
        d.numSamples = N;
        firstLeaf[i + 1] = firstLeaf[i] + (N >= 2 ? static_cast<std::int64_t>(N - 1) : 0);
        if (N == 0) continue;
        d.positions = reinterpret_cast<const double(*)[3]>(s.positions());
        d.tangents = reinterpret_cast<const double(*)[3]>(s.tangents());
        d.normals = reinterpret_cast<const double(*)[3]>(s.normals());
        d.binormals = reinterpret_cast<const double(*)[3]>(s.binormals());
        auto slice = [&](std::size_t count) {
            double(*p)[3] = reinterpret_cast<double(*)[3]>(vectors[v].data());
            v += count;
            return p;
        };
        d.sectionNormals = slice(N);
        d.segmentAxes = slice(N - 1);
        d.segmentNormalAxes = slice(N - 1);
        d.segmentBinormalAxes = slice(N - 1);
        if (N >= 2) {
            d.nodeBoxes = reinterpret_cast<double(*)[6]>(boxes[b].data());
            b += 2 * N - 3;
        }
    }
    // The strands' frames, then every strand's leaf boxes in one loop, then each strand's unions:
    // one team for all the local strands instead of three for each (a braid's strands are a few
    // thousand samples, so waking and joining the team cost more than each strand's work). Each
    // box is the same expression on the same inputs as in ComputeAllNodeBBoxes, whose leaves are
    // nodes L - 1 to 2L - 2 and whose unions run from the last inner node to the root.
    const std::int64_t numLocal = static_cast<std::int64_t>(local.size());
    const double f = properties.FlyAwayLoopOffset;
#pragma omp parallel if (firstLeaf[local.size()] >= 2048)
    {
        // Each strand's frame on one thread (its own parallel loops do not split inside the team).
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t i = 0; i < numLocal; ++i)
            if (localData[std::size_t(i)].numSamples > 0) ComputeSegmentNormals(localData[std::size_t(i)]);
#pragma omp for schedule(static)
        for (std::int64_t r = 0; r < firstLeaf[local.size()]; ++r) {
            const std::size_t i = runOwner(firstLeaf, r);
            const StrandData& d = localData[i];
            const std::uint64_t L = d.numSamples - 1;
            const std::uint64_t c = L - 1 + static_cast<std::uint64_t>(r - firstLeaf[i]);
            ComputeBBox(d.nodeBoxes[c], f, d, SegmentOfLeafNode(c, L));
        }
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t i = 0; i < numLocal; ++i) {
            const StrandData& d = localData[std::size_t(i)];
            if (d.numSamples < 2) continue;
            double(*nodes)[6] = d.nodeBoxes;
            for (std::uint64_t c = d.numSamples - 2; c-- > 0;) {
                for (int a = 0; a < 3; ++a) {
                    nodes[c][a] = std::min(nodes[2 * c + 1][a], nodes[2 * c + 2][a]);
                    nodes[c][3 + a] = std::max(nodes[2 * c + 1][3 + a], nodes[2 * c + 2][3 + a]);
                }
            }
        }
    }
    temporal.resize(world.size());
    const std::int64_t numWorld = static_cast<std::int64_t>(world.size());
#pragma omp parallel for schedule(dynamic, 1) if (numWorld > 1)
    for (std::int64_t i = 0; i < numWorld; ++i)
        allocation.run([&] {
            temporal[std::size_t(i)].strand = world[std::size_t(i)];
            BuildTemporalData(temporal[std::size_t(i)], false);
        });
    allocation.rethrow();
    InitTopLevelBVH(topLevel, temporal.data(), temporal.size());
}

void HullGenerator::State::computeIntersectionsWorld(Fields& w, Strand& strand, std::int64_t position,
                                                     const std::uint64_t* exclusions, std::uint64_t numExclusions) {
    const std::uint32_t N = strand.numSamples, h = strand.numHullVertices;
    resizeRadiusBuffer(w, N, h);
    w.excluded.assign((world.size() + 63) / 64, 0);
    auto exclude = [&](std::uint64_t k) {
        if (k < world.size()) w.excluded[k / 64] |= std::uint64_t(1) << (k % 64);
    };
    if (position >= 0) exclude(static_cast<std::uint64_t>(position));
    for (std::uint64_t e = 0; e < numExclusions && exclusions; ++e) exclude(exclusions[e]);
    const bool own = position >= 0 && static_cast<std::size_t>(position) < temporal.size();
    const TemporalStrandData* data = own ? &temporal[static_cast<std::size_t>(position)] : nullptr;
    const double* scales = data && data->hull.size() >= 4 * std::size_t(h) * N ? data->hull.data() + 3 * std::size_t(h) * N
                                                                                 : nullptr;
    const std::uint64_t* frozen =
        data && data->frozen.size() * 64 >= std::size_t(h) * N ? data->frozen.data() : nullptr;
    const double* P = strand.positions();
    const double* W = strand.worldHull(false);
    float* A = w.fieldA();
    float* B = w.fieldB();
#pragma omp parallel for schedule(dynamic, 1) if (std::size_t(N) * h >= kParallelWorldRays)
    for (std::int64_t si = 0; si < static_cast<std::int64_t>(N); ++si) {
        const std::size_t s = static_cast<std::size_t>(si);
        w.tip[s] = 0;
        w.adjustable[s] = (s > 1 && s + 2 < N) ? -1 : 0;
        for (std::size_t v = 0; v < h; ++v) {
            const std::size_t j = s * h + v;
            const double scale = scales ? scales[j] : 1.0;
            if (frozen && ((frozen[j / 64] >> (j % 64)) & 1u)) {
                A[s * w.stride + v] = B[s * w.stride + v] = static_cast<float>(scale);
                continue;
            }
            const double* o = P + 3 * s;
            const double d[3] = {(W[3 * j] - o[0]) * scale, (W[3 * j + 1] - o[1]) * scale, (W[3 * j + 2] - o[2]) * scale};
            double t = 1.0;
            if (!topLevel.nodes.empty()) {
                std::uint32_t stack[32];
                int top = 0;
                stack[top++] = 0;
                while (top > 0) {
                    const std::uint32_t k = stack[--top];
                    const BVHNode& node = topLevel.nodes[k];
                    if (node.leftOrBegin & kBVHLeafBit) {
                        for (std::uint32_t slot = node.leftOrBegin & ~kBVHLeafBit; slot < node.rightOrEnd; ++slot) {
                            const std::uint64_t other = topLevel.primitives[slot];
                            if ((w.excluded[other / 64] >> (other % 64)) & 1u) continue;
                            IntersectStrandMesh(t, o, d, temporal[other]);
                        }
                        continue;
                    }
                    const std::uint32_t children[2] = {node.leftOrBegin, node.rightOrEnd};
                    double entry[2];
                    bool pass[2];
                    for (int c = 0; c < 2; ++c) {
                        const double* box = &topLevel.bboxes[6 * children[c]];
                        double lo = 0.0, hi = t;
                        for (int a = 0; a < 3; ++a) {
                            if (d[a] != 0.0) {
                                double t0 = (box[a] - o[a]) / d[a], t1 = (box[3 + a] - o[a]) / d[a];
                                if (t0 > t1) std::swap(t0, t1);
                                lo = std::max(lo, t0);
                                hi = std::min(hi, t1);
                            } else if (o[a] < box[a] || o[a] > box[3 + a]) {
                                hi = -1.0;
                            }
                        }
                        entry[c] = lo;
                        pass[c] = hi > lo;
                    }
                    const int later = entry[0] >= entry[1] ? 0 : 1;
                    for (int c : {later, 1 - later})
                        if (pass[c] && top < 32) stack[top++] = children[c];
                }
            }
            const float value = static_cast<float>(scales ? std::min(scale * t, 1.0) : t);
            A[s * w.stride + v] = B[s * w.stride + v] = value;
        }
    }
    if (data) UpdateTemporalScalingFromIsectTimes(temporal[static_cast<std::size_t>(position)], A, iteration,
                                                  iterationCount);
}

void HullGenerator::State::resizeRadiusBuffer(Fields& w, std::uint32_t N, std::uint32_t h) {
    resizeRadiusBuffers(&w, &N, 1, h);
}

void HullGenerator::State::sizeRadiusBuffers(Fields* w, const std::uint32_t* N, std::size_t count,
                                             std::uint32_t h) {
    for (std::size_t k = 0; k < count; ++k) {
        w[k].stride = pad4(h);
        w[k].rows = pad4(N[k]);
        const std::size_t size = 2 * w[k].stride * w[k].rows;
        if (w[k].fields.size() < size) w[k].fields.resize(size);
        w[k].adjustable.assign(w[k].rows, 0);
        w[k].tip.assign(w[k].rows, 0);
    }
}

void HullGenerator::State::resizeRadiusBuffers(Fields* w, const std::uint32_t* N, std::size_t count,
                                               std::uint32_t h) {
    std::vector<std::int64_t> firstRow(count + 1, 0);
    sizeRadiusBuffers(w, N, count, h);
    for (std::size_t k = 0; k < count; ++k)
        firstRow[k + 1] = firstRow[k] + static_cast<std::int64_t>(2 * w[k].rows);
    // Cleared over rows in parallel, every strand's in one loop: at the largest rings the two
    // fields are tens of megabytes, which one thread takes milliseconds to write while the others
    // wait.
    const std::size_t floats = static_cast<std::size_t>(firstRow[count]) * pad4(h);
#pragma omp parallel for schedule(static) if (floats >= kParallelSmoothing)
    for (std::int64_t r = 0; r < firstRow[count]; ++r) {
        const std::size_t k = runOwner(firstRow, r);
        std::fill_n(w[k].fields.data() + static_cast<std::size_t>(r - firstRow[k]) * w[k].stride, w[k].stride,
                    0.0f);
    }
}

void HullGenerator::State::computeIntersectionsLocal(Fields* w, Strand* const* strands,
                                                     const std::int64_t* positions, std::size_t count,
                                                     const Finish* jobs, bool flyAwayRanges,
                                                     std::uint64_t numOthers) {
    if (count == 0) return;
    // The strands share one ring size, so one angle table serves them all.
    const std::uint32_t h = strands[0]->numHullVertices;
    std::vector<std::int64_t> firstSample(count + 1, 0);
    std::vector<std::uint32_t> lengths(count);
    for (std::size_t k = 0; k < count; ++k) {
        lengths[k] = strands[k]->numSamples;
        firstSample[k + 1] = firstSample[k] + strands[k]->numSamples;
    }
    // Each sample clears its own rows of both fields before its rays fill them (the last sample
    // of a strand also the padding rows after it), so no loop of its own clears the fields.
    sizeRadiusBuffers(w, lengths.data(), count, h);
    const std::size_t n = (h + 1) / 2;
    const double D = properties.FlyAwayLoopOffset;
    const int threads = std::max(1, omp_get_max_threads());
    if (rays.size() < static_cast<std::size_t>(threads) * 5 * n) rays.resize(static_cast<std::size_t>(threads) * 5 * n);
    cosTable.resize(n);
    sinTable.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        cosTable[k] = std::cos(static_cast<double>(k) * M_PI / static_cast<double>(n));
        sinTable[k] = std::sin(static_cast<double>(k) * M_PI / static_cast<double>(n));
    }
    FinishPlan plan;
    planFinish(plan, jobs, count, flyAwayRanges, numOthers);
    // A sample's rays read only its own strand's first ring and the tubes of the others, which the
    // hulls do not change: the strands' samples form one list of work, so the team waits for its
    // slowest run once for them all rather than once a strand. Samples near a neighbour meet many
    // more segments than the rest: handed out in short runs.
    //
    // The fly-away sweep and the tuft ends' blend of a strand read only its own rays' results, so
    // they follow the rays in the same list: runs of samples first, then the sweep's blocks and
    // the blends, each of which starts once every sample of its strand is cast. Work is taken in
    // the list's order, so a thread waits only for rays already being cast; the threads that find
    // no rays left take the first strands' sweeps while the last rays are still cast, rather than
    // waiting at a barrier for them. Then the same team runs the phases after those.
    const std::int64_t totalSamples = firstSample[count];
    const std::int64_t rayRuns = (totalSamples + kRaysRun - 1) / kRaysRun;
    const std::int64_t sweeps = sweepAndBlendTasks(plan);
    std::atomic<std::int64_t> nextWork{0};
    std::vector<std::atomic<std::int64_t>> samplesLeft(count);
    for (std::size_t k = 0; k < count; ++k) samplesLeft[k].store(lengths[k], std::memory_order_relaxed);
    std::atomic<bool> fixRings{false};
    // A task whose strand still has rays being cast sleeps until the run that casts its last
    // ones wakes it (the team's own waits sleep too, under the passive wait policy).
    std::mutex castMutex;
    std::condition_variable castDone;
#pragma omp parallel num_threads(threads)
    {
    bool fixMine = false;
    auto castSample = [&](std::int64_t gi) { allocation.run([&] {
        const std::size_t which = runOwner(firstSample, gi);
        Strand& strand = *strands[which];
        Fields& f = w[which];
        const std::size_t s = static_cast<std::size_t>(gi - firstSample[which]);
        const double* hull0 = strand.localHull(false);
        const double (*P)[3] = reinterpret_cast<const double(*)[3]>(strand.positions());
        const double (*Nm)[3] = reinterpret_cast<const double(*)[3]>(strand.normals());
        const double (*Bn)[3] = reinterpret_cast<const double(*)[3]>(strand.binormals());
        double* dirs = rays.data() + static_cast<std::size_t>(omp_get_thread_num()) * 5 * n;
        double* lower = dirs + 3 * n;
        double* upper = lower + n;
        f.adjustable[s] = 0;
        f.tip[s] = 0;
        const double u0 = hull0[2 * s * h], v0 = hull0[2 * s * h + 1];
        if (u0 == 0.0 && v0 == 0.0) {
            f.adjustable[s] = -1;
            if (std::signbit(u0)) f.tip[s] = -1;
        }
        fixMine = fixMine || !f.adjustable[s] || f.tip[s];
        double plane[3] = {Nm[s][1] * Bn[s][2] - Nm[s][2] * Bn[s][1], Nm[s][2] * Bn[s][0] - Nm[s][0] * Bn[s][2],
                           Nm[s][0] * Bn[s][1] - Nm[s][1] * Bn[s][0]};
        const double pl = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (pl > 0.0)
            for (double& c : plane) c /= pl;
        double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
        for (std::size_t k = 0; k < n; ++k) {
            for (int a = 0; a < 3; ++a) {
                dirs[3 * k + a] = cosTable[k] * Nm[s][a] + sinTable[k] * Bn[s][a];
                lo[a] = std::min(lo[a], dirs[3 * k + a]);
                hi[a] = std::max(hi[a], dirs[3 * k + a]);
            }
            lower[k] = -D;
            upper[k] = D;
        }
        double box[6], reach[3];
        for (int a = 0; a < 3; ++a) reach[a] = D * std::max(std::fabs(lo[a]), std::fabs(hi[a]));
        IntersectionData q = SampleQuery(box, P[s], reach, plane);
        q.directions = reinterpret_cast<const double(*)[3]>(dirs);
        q.numRays = n;
        q.lowerBounds = lower;
        q.upperBounds = upper;
        q.sectionU = Nm[s];
        q.sectionV = Bn[s];
        q.cosines = cosTable.data();
        q.sines = sinTable.data();
        q.reach = D;
        for (std::size_t o = 0; o < localData.size(); ++o)
            if (static_cast<std::int64_t>(o) != positions[which]) ComputeStrandIntersection(q, localData[o]);
        const std::size_t clearEnd = s + 1 == lengths[which] ? f.rows : s + 1;
        std::fill(f.fieldA() + s * f.stride, f.fieldA() + clearEnd * f.stride, 0.0f);
        std::fill(f.fieldB() + s * f.stride, f.fieldB() + clearEnd * f.stride, 0.0f);
        float* a = f.fieldA() + s * f.stride;
        float* b = f.fieldB() + s * f.stride;
        for (std::size_t k = 0; k < n; ++k) {
            // With an odd ring size the last negative side lands in the row's padding.
            a[k] = static_cast<float>(std::min(upper[k], 1.0));
            a[n + k] = static_cast<float>(std::min(-lower[k], 1.0));
            b[k] = static_cast<float>(upper[k]);
            b[n + k] = static_cast<float>(-lower[k]);
        }
    }); };
    for (;;) {
        const std::int64_t work = nextWork.fetch_add(1, std::memory_order_relaxed);
        if (work < rayRuns) {
            const std::int64_t g0 = work * kRaysRun, g1 = std::min(totalSamples, g0 + kRaysRun);
            for (std::int64_t gi = g0; gi < g1; ++gi) castSample(gi);
            for (std::int64_t gi = g0; gi < g1;) {
                const std::size_t k = runOwner(firstSample, gi);
                const std::int64_t end = std::min(g1, firstSample[k + 1]);
                if (samplesLeft[k].fetch_sub(end - gi, std::memory_order_acq_rel) == end - gi) {
                    const std::lock_guard<std::mutex> lock(castMutex);
                    castDone.notify_all();
                }
                gi = end;
            }
            continue;
        }
        const std::int64_t r = work - rayRuns;
        if (r >= sweeps) break;
        const std::size_t k = sweepOrBlendStrand(plan, r);
        if (samplesLeft[k].load(std::memory_order_acquire) != 0) {
            std::unique_lock<std::mutex> lock(castMutex);
            castDone.wait(lock, [&] { return samplesLeft[k].load(std::memory_order_acquire) == 0; });
        }
        allocation.run([&] { sweepOrBlend(plan, r); });
    }
    if (fixMine) fixRings.store(true, std::memory_order_relaxed);
#pragma omp barrier
    finishPhases(plan, fixRings.load(std::memory_order_relaxed), true);
    }
    allocation.rethrow();
}

void HullGenerator::State::flyAwayBlock(Fields& w, Strand& strand, std::uint64_t numOthers,
                                        std::size_t block) {
    const std::size_t N = strand.numSamples, h = strand.numHullVertices;
    double* ranges = strand.flyAwayRanges();
    const double* param = strand.params();
    const double g = kTwoPi / static_cast<double>(numOthers);
    const float* A = w.fieldA();
    // Every range of an adjustable sample starts at 0; a sweep reads a range only after its own
    // step at that sample, so each step clears its range first. A ring vertex's sweep reads only
    // its own ranges at the neighbouring samples, so the vertices sweep side by side, a block of
    // neighbouring vertices together (their ranges share cache lines) sample by sample.
    // One step of the sweep at sample s for the vertices [v0, v1): backward, each vertex's range
    // reaching towards the strand's start (slot 0, continued from sample s - 1), or forward
    // towards its end (slot 1, from s + 1). A step's range depends only on the sample and the
    // neighbour's range, which neighbouring vertices mostly share: a vertex whose neighbour's
    // range equals the last one stepped takes that step's result (equal doubles, or zeros of
    // either sign, give the same start and end).
    // `forward` is a std::bool_constant, so each direction compiles to its own loop.
    const auto* adjustable = w.adjustable.data();
    const std::size_t stride = w.stride;
    auto step = [=](auto forward, std::size_t s, std::size_t v0, std::size_t v1) {
        if (!adjustable[s]) return;
        const std::size_t slot = forward ? 1 : 0;
        const std::size_t from = forward ? (s + 1 < N ? s + 1 : N - 1) : (s > 0 ? s - 1 : 0);
        double lastIn = 0.0, lastOut = 0.0;
        bool last = false;
        for (std::size_t v = v0; v < v1; ++v) {
            double& range = ranges[2 * (s * h + v) + slot];
            range = 0.0;
            if (!(A[s * stride + v] >= 1.0f)) continue;
            const double in = ranges[2 * (from * h + v) + slot];
            if (last && in == lastIn) {
                range = lastOut;
                continue;
            }
            if constexpr (decltype(forward)::value) {
                const double end = static_cast<double>(from) + in;
                std::size_t c =
                    end < static_cast<double>(N - 1) ? static_cast<std::size_t>(std::max(end, 0.0)) : N - 1;
                while (c > s && param[c] - param[s] > g) --c;
                range = static_cast<double>(c) - static_cast<double>(s);
            } else {
                const double start = static_cast<double>(from) - in;
                std::size_t c = start > 0.0 ? static_cast<std::size_t>(start) : 0;
                while (c < s && param[s] - param[c] > g) ++c;
                range = static_cast<double>(s - c);
            }
            lastIn = in;
            lastOut = range;
            last = true;
        }
    };
    const std::size_t v0 = block * kFlyAwayBlock, v1 = std::min(h, v0 + kFlyAwayBlock);
    for (std::size_t j = 0; j < N; ++j) {
        step(std::false_type{}, j, v0, v1);
        step(std::true_type{}, N - 1 - j, v0, v1);
    }
}

void HullGenerator::State::fixHullContinuityRange(Fields& w, Strand& strand, std::uint32_t i, std::uint32_t k) {
    const std::size_t h = strand.numHullVertices;
    double* set0 = strand.localHull(false);
    double* set1 = strand.localHull(true);
    const float* A = w.fieldA();
    const float* B = w.fieldB();
    const double m = static_cast<double>(k - i);
    for (std::size_t j = i; j < k; ++j) {
        const double g = static_cast<double>(j - i) / m;
        for (std::size_t v = 0; v < h; ++v) {
            const double ux = unitCircle[v], uy = unitCircle[h + v];
            const double qx = set0[2 * (k * h + v)], qy = set0[2 * (k * h + v) + 1];
            const double a = A[j * w.stride + v], b = B[j * w.stride + v];
            set0[2 * (j * h + v)] = g * qx + (1.0 - g) * a * ux;
            set0[2 * (j * h + v) + 1] = g * qy + (1.0 - g) * a * uy;
            set1[2 * (j * h + v)] = g * qx + (1.0 - g) * b * ux;
            set1[2 * (j * h + v) + 1] = g * qy + (1.0 - g) * b * uy;
        }
    }
}

void HullGenerator::State::blendTuftEnds(Fields& w, Strand& strand) {
    const std::uint32_t N = strand.numSamples;
    for (std::uint32_t i = 0; i < N;) {
        if (!w.tip[i]) {
            ++i;
            continue;
        }
        std::uint32_t k = i;
        while (k < N && w.tip[k]) ++k;
        if (k + 1 < N && !w.adjustable[k] && !w.adjustable[k + 1])
            fixHullContinuityRange(w, strand, i, k);
        else
            for (std::uint32_t j = i; j < k; ++j) w.tip[j] = 0;
        i = k;
    }
}

void HullGenerator::State::fixHullContinuitySample(Fields& w, Strand& strand, std::size_t s) {
    // A free sample's rings would be the unit circle here and its fields' lengths times that
    // circle in scaleSample: scaleSample writes the products at once, one pass over the rings
    // instead of two.
    if (!w.tip[s] && w.adjustable[s]) return;
    const std::size_t h = strand.numHullVertices;
    double* set0 = strand.localHull(false);
    double* set1 = strand.localHull(true);
    float* A = w.fieldA();
    float* B = w.fieldB();
    for (std::size_t v = 0; v < h; ++v) {
        double* p0 = set0 + 2 * (s * h + v);
        double* p1 = set1 + 2 * (s * h + v);
        if (w.tip[s]) {
            // A blended tuft end: unit directions, the lengths into the fields. A vertex of
            // length 0 takes its circle direction, so nothing divides by zero.
            for (auto [p, f] : {std::pair<double*, float*>{p0, A}, std::pair<double*, float*>{p1, B}}) {
                const double l = std::hypot(p[0], p[1]);
                f[s * w.stride + v] = static_cast<float>(l);
                if (l > 0.0) {
                    p[0] /= l;
                    p[1] /= l;
                } else {
                    p[0] = unitCircle[v];
                    p[1] = unitCircle[h + v];
                }
            }
        } else {
            A[s * w.stride + v] = static_cast<float>(std::hypot(p0[0], p0[1]));
            B[s * w.stride + v] = static_cast<float>(std::hypot(p1[0], p1[1]));
        }
    }
}

SmoothingParams HullGenerator::State::computeSmoothingParams(const Strand& strand, std::uint64_t numOthers) const {
    SmoothingParams p;
    const double sigma = std::max(properties.StrandsSmoothness, 0.0);
    const std::uint32_t N = strand.numSamples;
    const double h = strand.numHullVertices;
    double x = 0.0;
    bool endless = false;
    if (N >= 2) {
        const double span = (strand.params()[N - 1] - strand.params()[0]) * static_cast<double>(numOthers) /
                            kTwoPi / static_cast<double>(N - 1);
        x = sigma == 0.0 ? 0.0 : (0.01 / span) * (0.01 / span) * sigma;
        // A span of 0 (or not a number) asks for endless smoothing along the strand.
        endless = sigma != 0.0 && !(span != 0.0);
    }
    const double y = sigma * (h / 64.0) * (h / 64.0);
    iterationsFor(x, 10.0, p.K1, p.c1);
    if (endless) {
        p.K1 = kMaxSmoothingIterations;
        p.c1 = 0.25;
    }
    iterationsFor(y, 4.0, p.K2, p.c2);
    return p;
}

SmoothingParams HullGenerator::State::computeWorldSmoothingParams(const Strand& strand) const {
    SmoothingParams p;
    const double x = (strand.numSamples / 50.0) * (strand.numSamples / 50.0);
    const double y = (strand.numHullVertices / 64.0) * (strand.numHullVertices / 64.0);
    iterationsFor(x, 10.0, p.K1, p.c1);
    iterationsFor(y, 4.0, p.K2, p.c2);
    return p;
}

namespace {

// The smoothing's passes, written once and compiled twice: for the plain instruction set and, where
// the processor has it (WideHullKernels), for sixteen-float registers. Each value comes from the same expression on
// the same inputs in either form (no fused multiply-adds in this library), so both give the same
// bits; the wide form only does more of them per instruction.
#define MAVO_SMOOTHING_BODY __attribute__((always_inline)) inline
#if defined(__x86_64__) && !defined(__clang__)
// This compiler otherwise prefers half-width vectors for loops it vectorises on its own.
#define MAVO_SMOOTHING_WIDE __attribute__((target("avx512f,avx512vl,prefer-vector-width=512")))
#elif defined(__x86_64__)
#define MAVO_SMOOTHING_WIDE __attribute__((target("avx512f,avx512vl")))
#else
#define MAVO_SMOOTHING_WIDE
#endif

/// The passes along the strand of `count` ring vertices from `v0` on, W side by side in `a` and
/// `b` (W N floats each); lanes past `count` run on zeros and are not written back.
template <int W>
MAVO_SMOOTHING_BODY void alongTheStrandBody(float* field, std::size_t stride, std::size_t v0, std::size_t count,
                                            std::int64_t N, const std::int32_t* adjust, std::uint64_t K, float c,
                                            float keep, float* a, float* b) {
    for (std::int64_t j = 0; j < N; ++j)
        for (int l = 0; l < W; ++l)
            a[W * j + l] = static_cast<std::size_t>(l) < count ? field[j * stride + v0 + l] : 0.0f;
    for (std::uint64_t it = 0; it < K; ++it) {
        const float* in = a;
        float* out = b;
        for (std::int64_t j = 0; j < N; ++j) {
            const float* r = in + W * j;
            const float* prev = in + W * (j > 0 ? j - 1 : j);
            const float* next = in + W * (j + 1 < N ? j + 1 : j);
            float* o = out + W * j;
            if (!adjust[j]) {
                for (int l = 0; l < W; ++l) o[l] = r[l];
                continue;
            }
#pragma omp simd
            for (int l = 0; l < W; ++l) o[l] = lowerOf(c * (prev[l] + next[l]) + keep * r[l], r[l]);
        }
        std::swap(a, b);
    }
    for (std::int64_t j = 0; j < N; ++j)
        for (std::size_t l = 0; l < count; ++l) field[j * stride + v0 + l] = a[W * j + l];
}

/// K passes around a ring of h values from `a`, `b` the scratch; returns the buffer holding the
/// result. The ring closes over its first and last value; the run between them is contiguous.
MAVO_SMOOTHING_BODY float* aroundTheRingBody(float* a, float* b, std::int64_t h, std::uint64_t K, float c,
                                              float keep) {
    for (std::uint64_t it = 0; it < K; ++it) {
        const float* in = a;
        float* out = b;
        const auto step = [&](std::int64_t v, std::int64_t vp, std::int64_t vn) {
            return lowerOf(notBelowZero(c * (in[vp] + in[vn]) + keep * in[v]), in[v]);
        };
        out[0] = step(0, h - 1, h > 1 ? 1 : 0);
#pragma omp simd
        for (std::int64_t v = 1; v < h - 1; ++v)
            out[v] = lowerOf(notBelowZero(c * (in[v - 1] + in[v + 1]) + keep * in[v]), in[v]);
        if (h > 1) out[h - 1] = step(h - 1, h - 2, 0);
        std::swap(a, b);
    }
    return a;
}

template <int W>
void alongTheStrand(float* field, std::size_t stride, std::size_t v0, std::size_t count, std::int64_t N,
                    const std::int32_t* adjust, std::uint64_t K, float c, float keep, float* a, float* b) {
    alongTheStrandBody<W>(field, stride, v0, count, N, adjust, K, c, keep, a, b);
}

template <int W>
MAVO_SMOOTHING_WIDE void alongTheStrandWide(float* field, std::size_t stride, std::size_t v0, std::size_t count,
                                            std::int64_t N, const std::int32_t* adjust, std::uint64_t K, float c,
                                            float keep, float* a, float* b) {
    alongTheStrandBody<W>(field, stride, v0, count, N, adjust, K, c, keep, a, b);
}

float* aroundTheRing(float* a, float* b, std::int64_t h, std::uint64_t K, float c, float keep) {
    return aroundTheRingBody(a, b, h, K, c, keep);
}

#if defined(__x86_64__)
/// The passes around a ring of up to 16 R values held in R sixteen-float registers from the first
/// pass to the last: each value comes from the same expression on the same inputs as in
/// aroundTheRingBody, its neighbours taken from the registers instead of from the previous pass's
/// stores (which the next pass would read straight back, across two of them, before they leave
/// the processor). The last register holds the ring's last m values (1 to 16); lanes past them
/// never feed a value that is kept.
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline __m512 ringValue(__m512 c, __m512 keep, __m512 prev,
                                                                          __m512 in, __m512 next) {
    const __m512 s = _mm512_add_ps(_mm512_mul_ps(c, _mm512_add_ps(prev, next)), _mm512_mul_ps(keep, in));
    // notBelowZero (s < 0 ? 0 : s) is max(0, s), and lowerOf (in < s ? in : s) is min(in, s): the
    // instructions give their first operand where the lanes compare greater or less, their second
    // otherwise. (Their forms with a zeroing mask of all lanes, as in the separation.)
    return _mm512_maskz_min_ps(__mmask16(0xffff), in, _mm512_maskz_max_ps(__mmask16(0xffff), _mm512_setzero_ps(), s));
}

// The lanes of the pair (high, low) from lane n of low on, and lanes picked by index, in their
// forms with a zeroing mask of all lanes (their plain forms start from an undefined register).
template <int n>
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline __m512 shifted(__m512 high, __m512 low) {
    return _mm512_castsi512_ps(
        _mm512_maskz_alignr_epi32(__mmask16(0xffff), _mm512_castps_si512(high), _mm512_castps_si512(low), n));
}
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline __m512 picked(__m512i index, __m512 x) {
    return _mm512_maskz_permutexvar_ps(__mmask16(0xffff), index, x);
}

template <int R>
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline void aroundTheRingInRegisters(float* a, std::int64_t h,
                                                                                        std::uint64_t K, float c,
                                                                                        float keep) {
    const int m = static_cast<int>(h - 16 * (R - 1));
    const __mmask16 last = static_cast<__mmask16>((1u << m) - 1);
    __m512 r[R];
#pragma GCC unroll 16
    for (int i = 0; i < R - 1; ++i) r[i] = _mm512_maskz_loadu_ps(__mmask16(0xffff), a + 16 * i);
    r[R - 1] = _mm512_maskz_loadu_ps(last, a + 16 * (R - 1));
    // Lane indices of the neighbours that cross the ring's seam. With one register both come from
    // it (v - 1 and v + 1 modulo h); otherwise the first register's value before lane 0 is the
    // last register's lane m - 1 (index 16 + m - 1 of the pair), and the last register's value
    // after lane m - 1 is the first register's lane 0 (index 16).
    alignas(64) std::int32_t before[16], after[16];
    for (int l = 0; l < 16; ++l) {
        if (R == 1) {
            before[l] = static_cast<std::int32_t>((l + h - 1) % h);
            after[l] = static_cast<std::int32_t>((l + 1) % h);
        } else {
            before[l] = l == 0 ? 16 + m - 1 : l - 1;
            after[l] = l + 1 < m ? l + 1 : 16;
        }
    }
    const __m512i beforeSeam = _mm512_load_si512(before), afterSeam = _mm512_load_si512(after);
    const __m512 cc = _mm512_set1_ps(c), kk = _mm512_set1_ps(keep);
    for (std::uint64_t it = 0; it < K; ++it) {
        if constexpr (R == 1) {
            r[0] = ringValue(cc, kk, picked(beforeSeam, r[0]), r[0], picked(afterSeam, r[0]));
        } else {
            // Each register's new values replace its old ones in order: the old first register is
            // kept for the last one's seam, the old previous one for the next's lane 0.
            const __m512 first = r[0];
            __m512 previous = r[0];
            r[0] = ringValue(cc, kk, _mm512_permutex2var_ps(r[0], beforeSeam, r[R - 1]), r[0], shifted<1>(r[1], r[0]));
#pragma GCC unroll 16
            for (int i = 1; i < R - 1; ++i) {
                const __m512 in = r[i];
                r[i] = ringValue(cc, kk, shifted<15>(in, previous), in, shifted<1>(r[i + 1], in));
                previous = in;
            }
            const __m512 in = r[R - 1];
            r[R - 1] = ringValue(cc, kk, shifted<15>(in, previous), in, _mm512_permutex2var_ps(in, afterSeam, first));
        }
    }
#pragma GCC unroll 16
    for (int i = 0; i < R - 1; ++i) _mm512_storeu_ps(a + 16 * i, r[i]);
    _mm512_mask_storeu_ps(a + 16 * (R - 1), last, r[R - 1]);
}

/// P passes along the strand in one sweep over its N rows of sixteen lanes: pass p's row t is
/// worked out as soon as pass p - 1 has row t + 1, from that pass's rows t - 1, t and t + 1 held
/// in registers, so a sweep reads the rows once and writes them once however many passes it
/// runs. Each value comes from the same expression on the same inputs as in alongTheStrandBody.
struct AlongTheStrandPasses {
    const std::int32_t* adjust;
    __m512 c, keep;
    float* out;
};

/// Row `row` after a pass: lowerOf(c (before + after) + keep in, in) lane by lane, which is the
/// instruction min(in, s); a row that is not adjustable stays.
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline __m512 stripValue(const AlongTheStrandPasses& S,
                                                                           std::int64_t row, __m512 before,
                                                                           __m512 in, __m512 after) {
    if (!S.adjust[row]) return in;
    return _mm512_maskz_min_ps(__mmask16(0xffff), in,
                               _mm512_add_ps(_mm512_mul_ps(S.c, _mm512_add_ps(before, after)), _mm512_mul_ps(S.keep, in)));
}

/// Row t of pass p's input arrives as x (the strand's last row when `last`); the row before it
/// and the one before that are held in prev[p] and cur[p].
template <int p, int P>
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline void receiveRow(const AlongTheStrandPasses& S,
                                                                          __m512 (&prev)[P], __m512 (&cur)[P],
                                                                          std::int64_t t, __m512 x, bool last) {
    if constexpr (p == P) {
        _mm512_storeu_ps(S.out + 16 * t, x);
    } else {
        if (t == 0) {
            prev[p] = x;
            cur[p] = x;
        } else {
            const __m512 y = stripValue(S, t - 1, prev[p], cur[p], x);
            prev[p] = cur[p];
            cur[p] = x;
            receiveRow<p + 1, P>(S, prev, cur, t - 1, y, false);
        }
        // The last row is its own next neighbour (and, on a strand of one row, its own previous).
        if (last) receiveRow<p + 1, P>(S, prev, cur, t, stripValue(S, t, prev[p], x, x), true);
    }
}

template <int P>
MAVO_SMOOTHING_WIDE __attribute__((always_inline)) inline void alongTheStrandSweep(const float* in,
                                                                                   const AlongTheStrandPasses& S,
                                                                                   std::int64_t N) {
    __m512 prev[P], cur[P];
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) prev[p] = cur[p] = _mm512_setzero_ps();
    for (std::int64_t t = 0; t < N; ++t)
        receiveRow<0, P>(S, prev, cur, t, _mm512_maskz_loadu_ps(__mmask16(0xffff), in + 16 * t), t + 1 == N);
}

/// alongTheStrandBody for sixteen lanes, four passes a sweep.
MAVO_SMOOTHING_WIDE void alongTheStrandInRegisters(float* field, std::size_t stride, std::size_t v0,
                                                   std::size_t count, std::int64_t N, const std::int32_t* adjust,
                                                   std::uint64_t K, float c, float keep, float* a, float* b) {
    const __mmask16 lanes = static_cast<__mmask16>(count >= 16 ? 0xffff : (1u << count) - 1);
    for (std::int64_t j = 0; j < N; ++j)
        _mm512_storeu_ps(a + 16 * j, _mm512_maskz_loadu_ps(lanes, field + j * stride + v0));
    AlongTheStrandPasses S{adjust, _mm512_set1_ps(c), _mm512_set1_ps(keep), b};
    for (std::uint64_t done = 0; done < K;) {
        const std::uint64_t P = std::min<std::uint64_t>(4, K - done);
        S.out = b;
        switch (P) {
            case 4: alongTheStrandSweep<4>(a, S, N); break;
            case 3: alongTheStrandSweep<3>(a, S, N); break;
            case 2: alongTheStrandSweep<2>(a, S, N); break;
            default: alongTheStrandSweep<1>(a, S, N); break;
        }
        std::swap(a, b);
        done += P;
    }
    for (std::int64_t j = 0; j < N; ++j) _mm512_mask_storeu_ps(field + j * stride + v0, lanes, _mm512_loadu_ps(a + 16 * j));
}

template <int... R>
MAVO_SMOOTHING_WIDE void aroundTheRingInRegistersOf(float* a, std::int64_t h, std::uint64_t K, float c, float keep,
                                                    std::integer_sequence<int, R...>) {
    const int registers = static_cast<int>((h + 15) / 16);
    ((registers == R + 1 ? aroundTheRingInRegisters<R + 1>(a, h, K, c, keep) : void()), ...);
}
#else
/// Without the wide registers sixteen lanes take alongTheStrandBody's loops.
void alongTheStrandInRegisters(float* field, std::size_t stride, std::size_t v0, std::size_t count, std::int64_t N,
                               const std::int32_t* adjust, std::uint64_t K, float c, float keep, float* a, float* b) {
    alongTheStrandBody<16>(field, stride, v0, count, N, adjust, K, c, keep, a, b);
}
#endif

MAVO_SMOOTHING_WIDE float* aroundTheRingWide(float* a, float* b, std::int64_t h, std::uint64_t K, float c,
                                             float keep) {
#if defined(__x86_64__)
    // Rings of up to 256 values fit in sixteen registers, with room for the neighbours and weights.
    if (h >= 1 && h <= 256) {
        aroundTheRingInRegistersOf(a, h, K, c, keep, std::make_integer_sequence<int, 16>());
        return a;
    }
#endif
    return aroundTheRingBody(a, b, h, K, c, keep);
}

#undef MAVO_SMOOTHING_BODY
#undef MAVO_SMOOTHING_WIDE

}  // namespace

void HullGenerator::State::scaleSample(Fields& w, Strand& strand, std::size_t s) {
    const std::size_t h = strand.numHullVertices;
    const float* A = w.fieldA();
    const float* B = w.fieldB();
    if (strand.hullTypes == 2 || strand.hullTypes == 3) {
        const double* P = strand.positions();
        for (bool set1 : {false, true}) {
            double* W = strand.worldHull(set1);
            const float* F = set1 ? B : A;
            for (std::size_t v = 0; v < h; ++v)
                for (int a = 0; a < 3; ++a) {
                    double& q = W[3 * (s * h + v) + a];
                    q = P[3 * s + a] + (q - P[3 * s + a]) * static_cast<double>(F[s * w.stride + v]);
                }
        }
        return;
    }
    if (!w.adjustable[s]) return;
    double* set0 = strand.localHull(false);
    double* set1 = strand.localHull(true);
    if (w.tip[s]) {
        for (std::size_t v = 0; v < h; ++v) {
            const double a = A[s * w.stride + v], b = B[s * w.stride + v];
            set0[2 * (s * h + v)] *= a;
            set0[2 * (s * h + v) + 1] *= a;
            set1[2 * (s * h + v)] *= b;
            set1[2 * (s * h + v) + 1] *= b;
        }
        return;
    }
    // A free sample's rings are the unit circle (fixHullContinuitySample leaves them): the same
    // products as scaling the circle written first.
    for (std::size_t v = 0; v < h; ++v) {
        const double a = A[s * w.stride + v], b = B[s * w.stride + v];
        const double ux = unitCircle[v], uy = unitCircle[h + v];
        set0[2 * (s * h + v)] = ux * a;
        set0[2 * (s * h + v) + 1] = uy * a;
        set1[2 * (s * h + v)] = ux * b;
        set1[2 * (s * h + v) + 1] = uy * b;
    }
}

void HullGenerator::State::finishHulls(const Finish* jobs, std::size_t count, bool flyAwayRanges,
                                       std::uint64_t numOthers) {
    if (count == 0) return;
    FinishPlan plan;
    planFinish(plan, jobs, count, flyAwayRanges, numOthers);
#pragma omp parallel if (plan.work >= kParallelSmoothing)
    finishPhases(plan, true, false);
    allocation.rethrow();
}

namespace {

// Each phase's work over all the strands at once, as runs of one list: `first[k]` is where
// strand k's runs begin (its runs are `first[k + 1] - first[k]`).
template <class Job, class Runs>
void runsOf(std::vector<std::int64_t>& first, const Job* jobs, std::size_t count, Runs runs) {
    first.assign(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k) first[k + 1] = first[k] + runs(jobs[k]);
}

}  // namespace

void HullGenerator::State::planFinish(FinishPlan& plan, const Finish* jobs, std::size_t count,
                                      bool flyAwayRanges, std::uint64_t numOthers) {
    plan.jobs = jobs;
    plan.count = count;
    plan.flyAwayRanges = flyAwayRanges;
    plan.numOthers = numOthers;
    plan.wide = WideHullKernels();
    std::size_t& work = plan.work;
    std::size_t& longest = plan.longest;
    std::size_t& widest = plan.widest;
    std::int64_t& groups = plan.groups;
    for (std::size_t k = 0; k < count; ++k) {
        const Strand& s = *jobs[k].strand;
        work += jobs[k].w->stride * s.numSamples * (jobs[k].local ? 2 : 1);
        longest = std::max<std::size_t>(longest, s.numSamples);
        widest = std::max<std::size_t>(widest, s.numHullVertices);
        if (s.numSamples >= 3)
            groups += static_cast<std::int64_t>(jobs[k].w->stride / 4) * (jobs[k].local ? 2 : 1);
    }
    runsOf(plan.blocks, jobs, count, [&](const Finish& f) {
        const std::size_t N = f.strand->numSamples, h = f.strand->numHullVertices;
        return flyAwayRanges && N > 0 && h > 0
                   ? static_cast<std::int64_t>((h + kFlyAwayBlock - 1) / kFlyAwayBlock)
                   : std::int64_t(0);
    });
    runsOf(plan.samples, jobs, count, [](const Finish& f) { return static_cast<std::int64_t>(f.strand->numSamples); });
    runsOf(plan.rows, jobs, count, [](const Finish& f) {
        const std::int64_t N = f.strand->numSamples;
        return N >= 3 && f.p.K2 != 0 && f.strand->numHullVertices != 0 ? N * (f.local ? 2 : 1)
                                                                       : std::int64_t(0);
    });
    bool& anyLocal = plan.anyLocal;
    for (std::size_t k = 0; k < count; ++k) anyLocal = anyLocal || jobs[k].local;
    if (anyLocal) {
        // The local strands finished together share one ring size (the rays' batches end at a
        // change of size), so one circle serves them.
        const std::size_t h = jobs[0].strand->numHullVertices;
        unitCircle.resize(2 * h);
        for (std::size_t v = 0; v < h; ++v) {
            const double angle = kTwoPi * static_cast<double>(v) / static_cast<double>(h);
            unitCircle[v] = std::cos(angle);
            unitCircle[h + v] = std::sin(angle);
        }
    }
}

std::int64_t HullGenerator::State::sweepAndBlendTasks(const FinishPlan& plan) {
    return plan.count == 0 ? 0
                           : plan.blocks[plan.count] + (plan.anyLocal ? static_cast<std::int64_t>(plan.count) : 0);
}

std::size_t HullGenerator::State::sweepOrBlendStrand(const FinishPlan& plan, std::int64_t r) {
    const std::int64_t blocks = plan.blocks[plan.count];
    return r >= blocks ? static_cast<std::size_t>(r - blocks) : runOwner(plan.blocks, r);
}

void HullGenerator::State::sweepOrBlend(const FinishPlan& plan, std::int64_t r) {
    // The fly-away sweep reads the rays' field A at free samples and writes the ranges; the blend
    // of tuft ends reads the fields and writes the rings and the tuft marks, so the two share one
    // list (each local strand's blend after the sweep's blocks).
    const Finish* jobs = plan.jobs;
    const std::size_t k = sweepOrBlendStrand(plan, r);
    if (r >= plan.blocks[plan.count]) {
        if (jobs[k].local) blendTuftEnds(*jobs[k].w, *jobs[k].strand);
        return;
    }
    flyAwayBlock(*jobs[k].w, *jobs[k].strand, plan.numOthers, static_cast<std::size_t>(r - plan.blocks[k]));
}

void HullGenerator::State::finishPhases(const FinishPlan& plan, bool fixRings, bool swept) {
    const Finish* jobs = plan.jobs;
    const std::size_t count = plan.count;
    if (count == 0) return;
    const bool wide = plan.wide, anyLocal = plan.anyLocal;
    const std::vector<std::int64_t>&samples = plan.samples, &rows = plan.rows;
    const std::size_t longest = plan.longest, widest = plan.widest;
    const std::int64_t groups = plan.groups;
    // Every phase reads only its own strand's fields and rings, and within a strand the fly-away
    // sweep, the blend of tuft ends, each sample's ring, the smoothing along the strand and around
    // the ring and the scaling follow each other: one team runs the phases of all the strands, a
    // barrier between phases, so each value comes from the same inputs in the same order as when
    // each strand's phase was a team of its own. Called by every thread of the team.
    {
        if (!swept) {
            const std::int64_t sweeps = sweepAndBlendTasks(plan);
#pragma omp for schedule(dynamic, 1)
            for (std::int64_t r = 0; r < sweeps; ++r) allocation.run([&] { sweepOrBlend(plan, r); });
        }
        if (anyLocal && fixRings) {
#pragma omp for schedule(static)
            for (std::int64_t r = 0; r < samples[count]; ++r) {
                const std::size_t k = runOwner(samples, r);
                if (jobs[k].local)
                    allocation.run([&] {
                        fixHullContinuitySample(*jobs[k].w, *jobs[k].strand, static_cast<std::size_t>(r - samples[k]));
                    });
            }
        }
        // Along the strand several ring vertices at a time, side by side, so each pass works on
        // whole vectors (the row padding takes part and is never read as a result). Eight lanes
        // (two groups of four; sixteen, one wide register, where the processor has them) give the
        // vector units more to do per sample than its branch and neighbour lookups cost, but only
        // while every thread still gets groups of its own. A ring vertex's column only meets
        // itself, and around the ring a sample's row only meets itself, in either field: a value
        // never feeds its neighbours within an iteration.
        const std::int64_t team = omp_get_num_threads();
        const int lanes = wide && groups >= 4 * team ? 16 : groups >= 2 * team ? 8 : 4;
        // Left empty, on every thread, when it cannot be allocated (the runs are then none).
        std::vector<std::int64_t>& columns = plan.columns;
#pragma omp single
        allocation.run([&] {
            runsOf(columns, jobs, count, [&](const Finish& f) {
                if (f.strand->numSamples < 3 || f.p.K1 == 0) return std::int64_t(0);
                return static_cast<std::int64_t>((f.w->stride + lanes - 1) / lanes) * (f.local ? 2 : 1);
            });
        });
        const std::int64_t columnRuns = columns.size() <= count ? 0 : columns[count];
        std::vector<float> a, b, ra, rb;
        allocation.run([&] {
            a.resize(16 * longest);
            b.resize(16 * longest);
            ra.resize(widest);
            rb.resize(widest);
        });
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t r = 0; r < columnRuns; ++r) {
            if (allocation.failed()) continue;
            const std::size_t k = runOwner(columns, r);
            Fields& w = *jobs[k].w;
            const SmoothingParams& p = jobs[k].p;
            const std::int64_t N = jobs[k].strand->numSamples;
            const std::int64_t tasks = static_cast<std::int64_t>((w.stride + lanes - 1) / lanes);
            const std::int64_t ft = r - columns[k];
            float* field = ft / tasks == 0 ? w.fieldA() : w.fieldB();
            const std::size_t v0 = static_cast<std::size_t>((ft % tasks) * lanes);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lanes), w.stride - v0);
            const float c = static_cast<float>(p.c1), keep = 1.0f - 2.0f * c;
            const std::int32_t* adjust = w.adjustable.data();
            if (lanes == 16)
                alongTheStrandInRegisters(field, w.stride, v0, n, N, adjust, p.K1, c, keep, a.data(), b.data());
            else if (lanes == 8 && wide)
                alongTheStrandWide<8>(field, w.stride, v0, n, N, adjust, p.K1, c, keep, a.data(), b.data());
            else if (lanes == 8)
                alongTheStrand<8>(field, w.stride, v0, n, N, adjust, p.K1, c, keep, a.data(), b.data());
            else
                alongTheStrand<4>(field, w.stride, v0, n, N, adjust, p.K1, c, keep, a.data(), b.data());
        }
        // Around the ring a sample's rows (field A's, and B's for a local strand) meet only
        // themselves, and its scaling reads only those rows: each sample is smoothed and scaled
        // in one step. Samples that are not free cost nothing: handed out in runs, not in equal
        // shares.
#pragma omp for schedule(dynamic, 32)
        for (std::int64_t r = 0; r < samples[count]; ++r) {
            if (allocation.failed()) continue;
            const std::size_t k = runOwner(samples, r);
            Fields& w = *jobs[k].w;
            const std::int64_t j = r - samples[k];
            if (rows[k + 1] > rows[k] && w.adjustable[j]) {
                const SmoothingParams& p = jobs[k].p;
                const std::int64_t h = jobs[k].strand->numHullVertices;
                const float c = static_cast<float>(p.c2), keep = 1.0f - 2.0f * c;
                for (int field = 0; field < (jobs[k].local ? 2 : 1); ++field) {
                    float* row = (field == 0 ? w.fieldA() : w.fieldB()) + j * w.stride;
                    std::copy(row, row + h, ra.begin());
                    const float* result = wide ? aroundTheRingWide(ra.data(), rb.data(), h, p.K2, c, keep)
                                               : aroundTheRing(ra.data(), rb.data(), h, p.K2, c, keep);
                    std::copy(result, result + h, row);
                }
            }
            scaleSample(w, *jobs[k].strand, static_cast<std::size_t>(j));
        }
    }
}

bool HullGenerator::computeHulls(Strand* const* strands, std::uint64_t count, const Strand* const* others,
                                 std::uint64_t numOthers, bool flyAwayRanges,
                                 const std::uint64_t* const* exclusions,
                                 const std::uint64_t* exclusionCounts) {
    State& S = *m_state;
    SmoothingWork asked;
    S.weighed = SmoothingWork();
    // Every allocation of the hulling (on the calling thread, or caught in a team and thrown
    // again once it ended) refuses the strands as work past the bound does.
    try {
        return castHulls(asked, strands, count, others, numOthers, flyAwayRanges, exclusions, exclusionCounts);
    } catch (const std::bad_alloc&) {
        S.allocation.reset();
        S.refused = asked;
        S.refused.work = std::max<std::uint64_t>(S.refused.work, 1);
        S.refused.unallocated = true;
        return false;
    }
}

bool HullGenerator::castHulls(SmoothingWork& asked, Strand* const* strands, std::uint64_t count,
                              const Strand* const* others, std::uint64_t numOthers, bool flyAwayRanges,
                              const std::uint64_t* const* exclusions, const std::uint64_t* exclusionCounts) {
    State& S = *m_state;
    S.allocation.reset();
    // The work is weighed before anything is cast: a count no session waits for leaves every
    // strand as it was. The smoothing and the world rays follow from counts; the local rays from
    // the neighbours' segment trees, which hold only the others' boxes.
    asked = weighHulls(strands, count, others, numOthers, S.maxSmoothingWork);
    S.weighed = asked;
    S.refused = asked.work > S.maxSmoothingWork ? asked : SmoothingWork();
    if (S.refused.work != 0) return false;
    auto positionIn = [](const std::vector<const Strand*>& list, const Strand* s) {
        const auto it = std::find(list.begin(), list.end(), s);
        return it == list.end() ? std::int64_t(-1) : static_cast<std::int64_t>(it - list.begin());
    };
    auto isWorld = [](const Strand* s) { return IsWorld(*s); };
    auto isLocal = [](const Strand* s) { return IsLocal(*s); };
    auto exclusionsOf = [&](std::uint64_t i, std::uint64_t& n) -> const std::uint64_t* {
        n = exclusions && exclusionCounts ? exclusionCounts[i] : 0;
        return exclusions && exclusionCounts ? exclusions[i] : nullptr;
    };
    // World strands with many ring vertices share their rays among threads; the others (the
    // scalp's patches and colliders) are too short for that and are hulled several at once, each
    // by one thread. A strand's rays read the other strands' moving meshes, which change only
    // between iterations, and write its own fields and scales, so the order does not matter.
    std::vector<std::uint64_t> large, small;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Strand* strand = strands ? strands[i] : nullptr;
        if (!strand || !isWorld(strand)) continue;
        (std::size_t(strand->numSamples) * strand->numHullVertices >= kParallelWorldRays ? large : small).push_back(i);
    }
    {
        // A strand listed twice would be written by two threads at once.
        std::vector<const Strand*> seen;
        for (std::uint64_t i : small) seen.push_back(strands[i]);
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
            large.insert(large.end(), small.begin(), small.end());
            std::sort(large.begin(), large.end());
            small.clear();
        }
    }
    const int threads =
        small.size() > 1 ? static_cast<int>(std::min<std::size_t>(std::max(1, omp_get_max_threads()), small.size())) : 1;
    if (S.fieldsPerThread.size() < static_cast<std::size_t>(threads)) S.fieldsPerThread.resize(threads);
    auto hullWorld = [&](State::Fields& w, std::uint64_t i, bool last) {
        Strand& strand = *strands[i];
        std::uint64_t n;
        const std::uint64_t* list = exclusionsOf(i, n);
        S.computeIntersectionsWorld(w, strand, positionIn(S.world, &strand), list, n);
        if (!last) return;
        const State::Finish job{&w, &strand, S.computeWorldSmoothingParams(strand), false};
        S.finishHulls(&job, 1, flyAwayRanges, numOthers);
    };
    auto worldPass = [&](bool last) {
        for (std::uint64_t i : large) hullWorld(S.fieldsPerThread[0], i, last);
        const std::int64_t numSmall = static_cast<std::int64_t>(small.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
        for (std::int64_t k = 0; k < numSmall; ++k)
            S.allocation.run([&] {
                hullWorld(S.fieldsPerThread[static_cast<std::size_t>(omp_get_thread_num())], small[std::size_t(k)],
                          last);
            });
        S.allocation.rethrow();
    };
    // The iterations refine the world strands' moving meshes; local strands cast against fixed
    // tubes, so only the final pass changes them.
    const std::int64_t numTemporal = static_cast<std::int64_t>(S.temporal.size());
    for (S.iteration = 0; S.iteration < S.iterationCount; ++S.iteration) {
        worldPass(false);
#pragma omp parallel for schedule(dynamic, 1) if (numTemporal > 1)
        for (std::int64_t k = 0; k < numTemporal; ++k)
            S.allocation.run([&] { ApplyScalingToTemporalHulls(S.temporal[std::size_t(k)]); });
        S.allocation.rethrow();
    }
    // The samples each local strand's hull was fitted at: only their rings may move when the
    // hulls are made disjoint (the tuft generator's rings stay as they are).
    std::vector<std::vector<std::int32_t>> adjustable(count);
    std::vector<const std::int32_t*> movable(count, nullptr);
    bool anyLocal = false;
    // Neighbouring local strands of one ring size cast their rays together, as many at a time as
    // keep their fields within kLocalBatchFloats (at least one strand); then the same team runs the
    // batch's remaining phases, each strand's in its own order.
    std::vector<std::uint64_t> localOrder;
    for (std::uint64_t i = 0; i < count; ++i) {
        Strand* strand = strands ? strands[i] : nullptr;
        if (strand && isLocal(strand)) localOrder.push_back(i);
    }
    std::vector<Strand*> batch;
    std::vector<std::int64_t> batchPositions;
    std::vector<State::Finish> finishing;
    for (std::size_t first = 0; first < localOrder.size();) {
        batch.clear();
        batchPositions.clear();
        std::size_t floats = 0;
        std::size_t end = first;
        for (; end < localOrder.size(); ++end) {
            Strand* strand = strands[localOrder[end]];
            const std::size_t size = 2 * pad4(strand->numHullVertices) * pad4(strand->numSamples);
            // A strand listed twice is hulled again from its first hulling's rings, so it starts
            // a batch of its own.
            if (end > first &&
                (strand->numHullVertices != batch[0]->numHullVertices || floats + size > kLocalBatchFloats ||
                 std::find(batch.begin(), batch.end(), strand) != batch.end()))
                break;
            floats += size;
            batch.push_back(strand);
            batchPositions.push_back(positionIn(S.local, strand));
        }
        if (S.fieldsPerLocalStrand.size() < batch.size()) S.fieldsPerLocalStrand.resize(batch.size());
        finishing.clear();
        for (std::size_t k = 0; k < batch.size(); ++k)
            finishing.push_back(
                {&S.fieldsPerLocalStrand[k], batch[k], S.computeSmoothingParams(*batch[k], numOthers), true});
        S.computeIntersectionsLocal(S.fieldsPerLocalStrand.data(), batch.data(), batchPositions.data(),
                                    batch.size(), finishing.data(), flyAwayRanges, numOthers);
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const std::uint64_t i = localOrder[first + k];
            adjustable[i].assign(S.fieldsPerLocalStrand[k].adjustable.begin(),
                                 S.fieldsPerLocalStrand[k].adjustable.begin() + batch[k]->numSamples);
            movable[i] = adjustable[i].data();
            anyLocal = true;
        }
        first = end;
    }
    // The rays stop each ring vertex in its own sample plane; between samples a neighbour's
    // blended hull can still reach past it, so the vertices inside another hull are pulled back.
    if (anyLocal && S.localSeparation)
        SeparateLocalHulls(strands, count, movable.data(), S.local.data(), S.local.size());
    worldPass(true);
    return true;
}

}  // namespace orvo::trelix

#include "core/FibersGenerator.h"

#include <immintrin.h>
#include <omp.h>
#include <orvo/YLargePages.h>
#include <orvo/YMemoryHeadroom.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/BraidRandom.h"
#include "core/CpuFeatures.h"
#include "core/CurveGenerator.h"
#include "core/FiberBender.h"
#include "core/FiberBundle.h"
#include "core/FiberBytes.h"
#include "core/Scalp.h"
#include "core/Strand.h"

namespace orvo::trelix {

namespace {

/// Floats past the hull points, so that sums over them run in whole blocks of this size.
constexpr std::uint32_t kHullPointPadding = 32;

/// Storage for the per-fiber arrays the generator keeps between updates (megabytes per strand,
/// read fiber after fiber on every update), on huge pages where the kernel gives them
/// (orvo/YLargePages.h). Elements are value-initialised as with the standard allocator.
template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(YLargePages::Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { YLargePages::Free(p, n * sizeof(T), alignof(T)); }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const LargePageAllocator<U>&) const noexcept {
        return false;
    }
};

template <class T>
using KeptArray = std::vector<T, LargePageAllocator<T>>;

/// Reversed bytes, for the base-2 radical inverse.
constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 1 << (7 - b);
        t[i] = static_cast<std::uint8_t>(r);
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kReversedBytes = MakeReversedBytes();

/// Six ternary digits reversed, for the base-3 radical inverse.
constexpr std::array<std::uint16_t, 729> MakeReversedTernary() {
    std::array<std::uint16_t, 729> t{};
    for (int i = 0; i < 729; ++i) {
        int k = i, r = 0;
        for (int d = 0; d < 6; ++d) {
            r = 3 * r + k % 3;
            k /= 3;
        }
        t[i] = static_cast<std::uint16_t>(r);
    }
    return t;
}
constexpr std::array<std::uint16_t, 729> kReversedTernary = MakeReversedTernary();

/// The base-2 radical inverse over the low 24 bits.
double Halton2(std::uint32_t d) {
    const std::uint32_t r = (std::uint32_t(kReversedBytes[d & 0xff]) << 16) |
                            (std::uint32_t(kReversedBytes[(d >> 8) & 0xff]) << 8) | kReversedBytes[(d >> 16) & 0xff];
    return r / 16777216.0;
}

/// The base-3 radical inverse over 18 digits.
double Halton3(std::uint32_t d) {
    const double r = double(kReversedTernary[d % 729]) * 531441.0 + double(kReversedTernary[(d / 729) % 729]) * 729.0 +
                     double(kReversedTernary[(d / 531441) % 729]);
    return r / 387420489.0;
}

/// Sum of nine 20-bit fields of three states, centred and scaled to unit variance.
double NormalDraw(std::uint64_t x1, std::uint64_t x2, std::uint64_t x3) {
    auto V = [](std::uint64_t x) { return double(((x & 0x3ffff9ffffcffffeull) * 0x40000200001ull) >> 43); };
    return (V(x1) + V(x2) + V(x3) - 2359291.5) * 2.2024164931908648e-6;
}

bool SamePoint(const float a[3], const float b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool IsOrigin(const float a[3]) {
    return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f;
}

void FlipLowestBits(float v[3]) {
    for (int k = 0; k < 3; ++k) {
        std::uint32_t u;
        std::memcpy(&u, &v[k], sizeof u);
        u ^= 1u;
        std::memcpy(&v[k], &u, sizeof u);
    }
}

/// 512 and 1024 steps of the stream as one map each: a fiber's fly-away states lie 1024 steps
/// apart, its tip states 512 after its loop states.
constexpr std::uint64_t kLcg512Add = LcgAdvance(0, 512), kLcg512Mul = LcgAdvance(1, 512) - kLcg512Add;
constexpr std::uint64_t kLcg1024Add = LcgAdvance(0, 1024), kLcg1024Mul = LcgAdvance(1, 1024) - kLcg1024Add;
static_assert(LcgAffinePower(7, kLcg512Mul, kLcg512Add, 2) == LcgAdvance(7, 1024), "jumps compose");

/// The tip stream: one stream over the fibers, three states each, from this start.
constexpr std::uint64_t kTipStart = 0xfedcba0987654321ull;
constexpr std::uint64_t kLcg3Add = LcgAdvance(0, 3), kLcg3Mul = LcgAdvance(1, 3) - kLcg3Add;
static_assert(kLcg3Mul * 7 + kLcg3Add == LcgStep(LcgStep(LcgStep(7))), "three steps as one map");

/// A fiber's first random states: its tip draw's and its fly-aways'. Fiber f + 1's are one jump
/// on from fiber f's, so a thread making a run of fibers steps from one to the next instead of
/// jumping from the stream's start for each.
struct FiberStreams {
    std::uint64_t tip, flyAway;
    FiberStreams next() const { return {kLcg3Mul * tip + kLcg3Add, kLcg1024Mul * flyAway + kLcg1024Add}; }
};

/// x 2^-64: the uniform draw of a state.
double U(std::uint64_t x) {
    return static_cast<double>(x) * 5.421010862427522e-20;
}

/// The uniform draw of a state as a float in [0, 1): a draw within half a float step of 1 would round
/// to 1, where the inverse error function below is infinite (one state in about 2^25 does).
float UnitFloat(std::uint64_t x) {
    return std::min(static_cast<float>(U(x)), 0x1.fffffep-1f);
}

/// The inverse error function in single precision (M. Giles, "Approximating the erfinv function").
float ErfInv(float x) {
    float w = -std::log((1.0f - x) * (1.0f + x)), p;
    if (w < 5.0f) {
        w = w - 2.5f;
        p = 2.81022636e-08f;
        p = 3.43273939e-07f + p * w;
        p = -3.5233877e-06f + p * w;
        p = -4.39150654e-06f + p * w;
        p = 0.00021858087f + p * w;
        p = -0.00125372503f + p * w;
        p = -0.00417768164f + p * w;
        p = 0.246640727f + p * w;
        p = 1.50140941f + p * w;
    } else {
        w = std::sqrt(w) - 3.0f;
        p = -0.000200214257f;
        p = 0.000100950558f + p * w;
        p = 0.00134934322f + p * w;
        p = -0.00367342844f + p * w;
        p = 0.00573950773f + p * w;
        p = -0.0076224613f + p * w;
        p = 0.00943887047f + p * w;
        p = 1.00167406f + p * w;
        p = 2.83297682f + p * w;
    }
    return p * x;
}

bool AnyBit(const std::vector<std::uint32_t>& bits, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if ((bits[i / 32] >> (i % 32)) & 1u) return true;
    return false;
}

void SetBits(std::uint32_t* bits, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) bits[i / 32] |= 1u << (i % 32);
}

/// Share i of n of what remains, the first shares taking the extra ones: ceil(remaining / (n - i)).
std::size_t DealFibers(std::size_t& remaining, std::size_t n, std::size_t i) {
    const std::size_t f = (remaining + n - 1 - i) / (n - i);
    remaining -= f;
    return f;
}

double Length3(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/// out[t] += sum over hull vertices v of w[v] * q[3 v N + t] for t in [0, m), the vertices added
/// in their order from zero before the sum goes to out (one rounded product and one rounded sum
/// each, as in scalar code). The run goes in blocks of kHullPointPadding floats whose sums stay in
/// registers over all the vertices; the last block is summed whole and only its first values are
/// kept (the points carry a block of padding, so the run may pass the last row's end). Vec is a
/// vector of floats; the callers compile it for their instruction set.
template <typename Vec, int Sets>
[[gnu::always_inline]] inline void SumHullRowsWith(float* const* out, const float* const* q0, const float* w,
                                                  std::uint32_t h, std::uint32_t N, std::uint32_t m) {
    constexpr std::uint32_t kWidth = sizeof(Vec) / sizeof(float), kLanes = kHullPointPadding / kWidth;
    Vec acc[Sets][kLanes];
    const auto block = [&](std::uint32_t t0) {
        for (int k = 0; k < Sets; ++k)
            for (std::uint32_t i = 0; i < kLanes; ++i) acc[k][i] = Vec{};
        for (std::uint32_t v = 0; v < h; ++v) {
            const float wv = w[v];
            for (int k = 0; k < Sets; ++k) {
                const float* q = q0[k] + 3 * std::size_t(v) * N + t0;
                for (std::uint32_t i = 0; i < kLanes; ++i) {
                    Vec x;
                    std::memcpy(&x, q + kWidth * i, sizeof x);
                    acc[k][i] = acc[k][i] + wv * x;
                }
            }
        }
    };
    std::uint32_t t0 = 0;
    for (; t0 + kHullPointPadding <= m; t0 += kHullPointPadding) {
        block(t0);
        for (int k = 0; k < Sets; ++k)
            for (std::uint32_t i = 0; i < kLanes; ++i) {
                Vec sum;
                std::memcpy(&sum, out[k] + t0 + kWidth * i, sizeof sum);
                sum = sum + acc[k][i];
                std::memcpy(out[k] + t0 + kWidth * i, &sum, sizeof sum);
            }
    }
    if (t0 < m) {
        block(t0);
        for (int k = 0; k < Sets; ++k) {
            float sums[kHullPointPadding];
            std::memcpy(sums, acc[k], sizeof sums);
            for (std::uint32_t t = 0; t < m - t0; ++t) out[k][t0 + t] += sums[t];
        }
    }
}

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

/// One set of hull points, or two under the same weights (a fiber's place in the hull and in the
/// outer hull), each summed as alone.
template <int Sets>
void SumHullRowsSse(float* const* out, const float* const* q0, const float* w, std::uint32_t h, std::uint32_t N,
                    std::uint32_t m) {
    SumHullRowsWith<Float4, Sets>(out, q0, w, h, N, m);
}

// Eight lanes where the processor has them: the same products and sums (no fused ones), so the
// same bits.
template <int Sets>
__attribute__((target("avx"))) void SumHullRowsAvx(float* const* out, const float* const* q0, const float* w,
                                                   std::uint32_t h, std::uint32_t N, std::uint32_t m) {
    SumHullRowsWith<Float8, Sets>(out, q0, w, h, N, m);
}

// Sixteen lanes, a whole padding block in one register, where the processor has them.
template <int Sets>
__attribute__((target("avx512f"))) void SumHullRowsAvx512(float* const* out, const float* const* q0,
                                                          const float* w, std::uint32_t h, std::uint32_t N,
                                                          std::uint32_t m) {
    SumHullRowsWith<Float16, Sets>(out, q0, w, h, N, m);
}

const bool kHasAvx512 = CpuHas(kCpuAvx512F);
const bool kHasAvx = CpuHas(kCpuAvx);

template <int Sets>
void SumHullRows(float* const* out, const float* const* q0, const float* w, std::uint32_t h, std::uint32_t N,
                 std::uint32_t m) {
    if (kHasAvx512)
        SumHullRowsAvx512<Sets>(out, q0, w, h, N, m);
    else if (kHasAvx)
        SumHullRowsAvx<Sets>(out, q0, w, h, N, m);
    else
        SumHullRowsSse<Sets>(out, q0, w, h, N, m);
}

/// A strand's fiber spots, kept between updates: the seeds follow from the strand's seed, its
/// first fiber and its fiber count alone, their hull coordinates (and each fiber's dominant ring
/// vertex) from the seeds and the ring size, and the nearest reference fibers from the seeds.
/// None of them moves with the pose, so a strand made again takes them as they are.
struct FiberSpots {
    std::uint32_t seedValue = 0;
    std::size_t firstFiber = 0, numFibers = 0;
    bool seedsKnown = false;
    std::uint32_t coordsRing = 0;  // the ring size the hull coordinates are for, 0 for none
    bool nearestKnown = false;
    bool inUse = false;
    std::uint64_t lastUse = 0;
    KeptArray<double> seeds, hullCoords;
    KeptArray<std::uint32_t> dominantVertex, referenceFiber;

    std::size_t bytes() const {
        return sizeof(double) * (seeds.capacity() + hullCoords.capacity()) +
               sizeof(std::uint32_t) * (dominantVertex.capacity() + referenceFiber.capacity());
    }
};

/// A loop's shape along its window of w samples, sin^4(pi i / w) at sample i, for windows of up
/// to kLoopShapeWidths samples: the same float steps as the direct form, taken once for all fibers.
constexpr std::int64_t kLoopShapeWidths = 128;

struct LoopShapes {
    std::vector<float> values;  // window w from w (w - 1) / 2 on
    LoopShapes() {
        values.reserve(std::size_t(kLoopShapeWidths * (kLoopShapeWidths + 1) / 2));
        for (std::int64_t w = 1; w <= kLoopShapeWidths; ++w)
            for (std::int64_t i = 0; i < w; ++i) {
                const float sn = std::sin(3.1415927f * static_cast<float>(i) / static_cast<float>(w));
                values.push_back(sn * sn * sn * sn);
            }
    }
    const float* window(std::int64_t w) const { return values.data() + w * (w - 1) / 2; }
};

const LoopShapes& Shapes() {
    static const LoopShapes shapes;
    return shapes;
}

/// Spots kept beyond this many bytes make way for those used longest ago.
constexpr std::size_t kKeptSpotBytes = std::size_t(320) << 20;

/// The blocks of one update, from the counts it sizes its arrays by: per block its fibers, its
/// samples, its strand's ring size and, for a patch block, the junctions of its braid strand.
struct BlockPlan {
    std::vector<std::size_t> fibers, samples, rings, junctions;
    std::vector<bool> patch;
};

/// What a kept array of `bytes` takes: from a huge page on, whole pages on a page boundary.
std::uint64_t KeptBytes(std::uint64_t bytes) {
    if (bytes < YLargePages::Page) return bytes;
    return SaturatingAdd(
        SaturatingMul((bytes + YLargePages::Page - 1) / YLargePages::Page, YLargePages::Page),
        YLargePages::Page);
}

std::size_t PatchCount(const ScalpPatchData& patches, std::size_t i) {
    return patches.numPatches && patches.patches && patches.sampleIndices && patches.patches[i] &&
                   patches.sampleIndices[i]
               ? patches.numPatches[i]
               : 0;
}

}  // namespace

struct FibersGenerator::Internals {
    FiberProperties properties;
    bool flyAwayEnabled = true;
    bool flyAwayMaskEnabled = false;
    bool densitiesEnabled = false;
    std::uint64_t bytesBesideEachVertex = 0;
    /// The last update's estimate, the bound it was weighed against and whether an allocation
    /// failed while it made the fibers.
    Estimate lastEstimate;
    std::uint64_t boundBytes = 0;
    bool allocationFailed = false;
    /// First sample at which fly-away windows may start (the junction, on a patch strand).
    std::size_t flyAwayStart = 0;
    /// Per-thread scratch of the fly-away pass, one for each thread of its team.
    std::vector<FiberBender> benders;
    std::vector<float> outerHullVertices;  // hull set 1, same layout as hullVertices
    std::vector<float> centreline;         // N points
    KeptArray<std::uint32_t> referenceFiber;
    std::vector<float> referencePositions;  // the reference fibers' hull and outer-hull positions
    /// Per reference sample and ring vertex, min(back + forward stretch, 1) as a float (0 where
    /// the reference has no ring of the strand's size).
    std::vector<float> roomTerms;
    std::int64_t roomSamples = 1;
    void computeRoomTerms(std::uint32_t h);
    std::size_t numReferenceFibers = 0;
    std::vector<float> deformerXforms;  // 12 per transform
    /// Fiber spots of the strands made so far, and the count of updates that stamps their use.
    std::vector<FiberSpots> keptSpots;
    std::uint64_t spotUpdates = 0;
    void takeSpots(Internals& lane);
    void keepSpots(Internals& lane);

    bool flyAwaysActive() const {
        return flyAwayEnabled && (properties.FlyAwayLoopProbability > 0 || properties.FlyAwayTipProbability > 0);
    }
    void blendFlyAway(float (*pos)[3], const float (*outer)[3], std::uint32_t* mask, std::size_t fiber,
                      const float (*refPos)[3], const float (*refOuter)[3], std::size_t refFiber,
                      std::size_t strandIndex, std::uint32_t N, FiberBender& bender, std::uint64_t x) const;

    // Scratch of the strand being filled; resized, never shrunk, between strands.
    Strand twisted;
    std::vector<float> hullVertices;  // ring vertex v of sample k at v * N + k
    std::vector<float> hullNormals;   // the hull's inward unit normals, same layout (with densities)
    std::vector<double> ringPolygon;
    KeptArray<double> hullCoords;  // h per fiber
    KeptArray<std::uint32_t> dominantVertex;
    std::vector<float> lengthFromTip;
    std::vector<float> tipPositions;
    std::vector<std::uint32_t> fiberRanges;  // [begin, end) pairs, fiber after fiber
    std::vector<std::uint32_t> fiberRangeStart;
    KeptArray<double> seeds;
    // With densities: per sample the reference's radius and the fibers present, per ring vertex
    // (cos, sin) of its angle, and per fiber the sum and count of the densities it wrote.
    std::vector<float> sampleRadius;
    std::vector<std::uint32_t> sampleFiberCount;
    std::vector<double> ringAngles;
    std::vector<double> densitySums;
    std::vector<std::uint64_t> densityCounts;
    // Junctions of the braid strand being fed by patches: h x h hull-coordinate maps.
    Strand fused;
    std::vector<double> junctionMatrices;
    std::vector<std::uint32_t> junctionSamples;
    std::vector<double> ownJunctionMatrix;
    std::vector<std::size_t> splitSamples;
    std::vector<const double*> splitMatrices;

    const Strand* strand = nullptr;
    const Strand* reference = nullptr;

    // One block of the bundle being filled. The generator keeps a lane per block, each with its
    // own scratch, so that the fibers of all a braid's strands are made by one team of threads.
    std::vector<Internals> lanes;
    enum class Fill { None, Frame, Hull };
    Fill fill = Fill::None;
    /// What the lane fills: a final strand and its parent, or a patch and its braid strand.
    const Strand* source = nullptr;
    const Strand* parentStrand = nullptr;
    const Strand* patchStrand = nullptr;
    std::uint32_t junction = 0;
    std::size_t block = 0, firstFiber = 0, numFibers = 0;
    std::uint32_t numSamples = 0, ringSize = 0;
    bool flyAways = false;
    /// Whether the lane makes densities and normals (a strand with a hull ring, densities on), and
    /// the factor that brings its mean to 0.25 (0 when there is none to scale).
    bool densities = false;
    float densityScale = 0.0f;
    std::size_t numBent = 0;  // reference fibers made before the others (with fly-aways)
    /// Whether the strand's parameters never fall (none NaN), and samples per unit of them.
    bool paramsRising = false;
    double samplesPerParam = 0.0;
    /// The fly-away draws' scales, the same for every fiber of the lane: the tips' spread and
    /// length, and the loops' 1 - exp(-1 / variance).
    double tipSigma = 0.0, tipEll = 0.0, loopScale = 0.0;
    float (*pos)[3] = nullptr;
    float (*tg)[3] = nullptr;
    float* wd = nullptr;
    float* dn = nullptr;
    float (*nm)[3] = nullptr;
    std::uint32_t* maskWords = nullptr;
    std::size_t wordsPerFiber = 0;
    /// Seeds in blocks: the lane's first block in the team's list, its count, and kept points.
    std::size_t seedBlockBase = 0, seedBlocks = 0;
    std::vector<std::size_t> seedKept;  // 0, then what each block keeps
    /// The seed of the strand the lane fills, known before it is made.
    std::uint32_t seedValue = 0;
    /// Whether the patch lane's fused strand has the block's samples.
    bool fusedMatches = false;
    /// The kept spots the lane fills from (or -1), and what of them it found already made: the
    /// seeds, the hull coordinates for a ring of this size (0 for none), the nearest references.
    std::ptrdiff_t spotsEntry = -1;
    bool seedsKnown = false;
    std::uint32_t knownRing = 0;
    bool coordsKnown = false;
    bool nearestKnown = false;

    void startLane(const Internals& master, FiberBundle& bundle, std::size_t block, std::size_t first);
    void prepareLane();
    void prepareFill(const Strand& strand, const Strand* parent);
    std::size_t seedsBefore(std::size_t k) const;
    bool referencesInFirstBlock() const;
    void walkSeedShortfall();
    void setReferencesAside();
    FiberStreams streamsAt(std::size_t f) const;
    void makeFiber(std::size_t f, FiberBender& bender, const FiberStreams& streams);
    void clearFiber(std::size_t f);
    void fiberDensities(std::size_t f);
    /// Asks for fiber f's hull coordinates and the lines its samples are written to, when f < end.
    void prefetchFiber(std::size_t f, std::size_t end) const;
    void findDensityScale();
    void scaleDensities(std::size_t begin, std::size_t end);
    /// False when an allocation failed on one of the team's threads (the others then skip what
    /// is left, and nothing is thrown out of the team).
    bool fillLanes(FiberBundle& bundle, std::size_t numLanes);
    void planFinal(BlockPlan& plan, std::size_t numStrands, const Strand* const* strands) const;
    void planPatches(BlockPlan& plan, const Strand* const* strands, std::size_t numStrands,
                     const ScalpPatchData& patches) const;
    Estimate estimateOf(const BlockPlan& plan) const;
    /// The bytes this generator and `bundle` hold now that an update takes over or lets go.
    std::uint64_t heldBytes(const FiberBundle& bundle) const;
    /// Sizes the bundle for the plan's blocks, or empties it when their estimate passes
    /// FiberBundle::kMaxBytes or what the process may still take; false then.
    bool sizeBundle(FiberBundle& bundle, const BlockPlan& plan);
    /// Lets go of everything an update that failed on an allocation made.
    void releaseAll(FiberBundle& bundle);

    float L(std::size_t i) const {
        return lengthFromTip.empty() ? 0.0f : lengthFromTip[std::min(i, lengthFromTip.size() - 1)];
    }

    void computePerFiberIndexRange(std::size_t F, std::uint32_t N);
    void cutRangesAtSplits(std::size_t F);
    void computeHullMatrixOffsets(const Strand& twisted, const Strand& patch, std::uint32_t J);
    void computeRefLengthFromTip();
    void prepareFibers(std::size_t F, std::uint32_t h);
    void fiberHullCoordinates(std::size_t f, std::uint32_t h);
    void fiberTipPosition(std::size_t f, std::uint32_t h, std::uint64_t x1);
    std::uint32_t nearestReferenceFiber(std::size_t f) const;
    /// With `out2`, the fiber's place among `points2` too, under the fiber's own coordinates (no
    /// junction remaps them).
    void positionsFromHull(float (*out)[3], std::size_t f, std::uint32_t N, std::uint32_t h,
                           const std::vector<float>& points, bool remap, float (*out2)[3] = nullptr,
                           const std::vector<float>* points2 = nullptr) const;
    void positionsFromFrame(float (*out)[3], std::size_t f) const;
    void fiberWidth(float* widths, const float (*pos)[3], std::size_t f, std::uint32_t N) const;
    void tipRetraction(float (*pos)[3], float* widths, std::size_t f, std::uint32_t N) const;
    void fiberTangents(float (*tangents)[3], const float (*pos)[3], std::size_t f) const;
};

void FibersGenerator::Internals::computePerFiberIndexRange(std::size_t F, std::uint32_t N) {
    const Strand& ref = *reference;
    const std::uint32_t refN = ref.numSamples;
    std::vector<std::uint32_t> count(N, static_cast<std::uint32_t>(F));
    float R = 0;
    std::vector<float> r(N, 0.0f);
    for (std::uint32_t i = 0; i < N; ++i) {
        // A reference shorter than the strand lends its last sample to the rest.
        const std::uint32_t j = std::min(i, refN - 1);
        r[i] = static_cast<float>(Length3(ref.normals() + 3 * std::size_t(j)));
        if (r[i] > R) R = r[i];
    }
    // Without any radius (all normals zero, or none finite) every fiber runs the whole strand.
    if (R > 0 && std::isfinite(R)) {
        const double scale = (F + 0.5) / R;
        for (std::uint32_t i = 0; i < N; ++i) {
            const double c = r[i] * scale;
            count[i] = c >= double(F) ? static_cast<std::uint32_t>(F) : (c > 0 ? static_cast<std::uint32_t>(c) : 0);
        }
    }
    // 1-2. Starts per fiber; a fiber that never starts runs over [0, N).
    fiberRangeStart.assign(F + 1, 0);
    std::uint32_t prev = 0;
    for (std::uint32_t i = 0; i + 1 < N; ++i) {
        for (std::uint32_t f = prev; f < count[i]; ++f) ++fiberRangeStart[f + 1];
        prev = count[i];
    }
    std::vector<std::uint32_t> cursor(F, 0);
    std::vector<bool> never(F, false);
    for (std::size_t f = 0; f < F; ++f) {
        if (fiberRangeStart[f + 1] == 0) {
            fiberRangeStart[f + 1] = 1;
            never[f] = true;
        }
        fiberRangeStart[f + 1] += fiberRangeStart[f];
    }
    fiberRanges.assign(2 * std::size_t(fiberRangeStart[F]), N);
    for (std::size_t f = 0; f < F; ++f)
        if (never[f]) fiberRanges[2 * fiberRangeStart[f]] = 0;
    // 3. Ranges open where the count rises and close where it falls; the open ones end at N.
    prev = 0;
    for (std::uint32_t i = 0; i + 1 < N; ++i) {
        const std::uint32_t c = count[i];
        for (std::uint32_t f = prev; f < c; ++f) fiberRanges[2 * (fiberRangeStart[f] + cursor[f])] = i;
        for (std::uint32_t f = c; f < prev; ++f) fiberRanges[2 * (fiberRangeStart[f] + cursor[f]++) + 1] = i + 1;
        prev = c;
    }
    if (densitiesEnabled) {
        sampleRadius.swap(r);
        sampleFiberCount.swap(count);
    }
    if (!splitSamples.empty()) cutRangesAtSplits(F);
}

void FibersGenerator::Internals::cutRangesAtSplits(std::size_t F) {
    std::vector<std::uint32_t> ranges, starts(F + 1, 0);
    ranges.reserve(fiberRanges.size());
    const std::size_t S = splitSamples.size();
    for (std::size_t f = 0; f < F; ++f) {
        starts[f] = static_cast<std::uint32_t>(ranges.size() / 2);
        const double u = static_cast<float>(Halton2(static_cast<std::uint32_t>(f + 1)));
        std::size_t idx = 0;  // carried over the fiber's ranges
        for (std::uint32_t r = fiberRangeStart[f]; r < fiberRangeStart[f + 1]; ++r) {
            std::size_t b = fiberRanges[2 * r];
            const std::size_t e = fiberRanges[2 * r + 1];
            while (idx < S && splitSamples[idx] <= b) ++idx;
            for (; idx < S && splitSamples[idx] < e; ++idx) {
                const std::size_t t = splitSamples[idx], next = idx + 1 < S ? splitSamples[idx + 1] : e;
                const std::size_t q = static_cast<std::size_t>(double(t) + double(next - t) * u);
                if (b + 1 < q && q < e) {
                    ranges.push_back(static_cast<std::uint32_t>(b));
                    ranges.push_back(static_cast<std::uint32_t>(q));
                    b = q;
                }
            }
            if (e > b + 1) {
                ranges.push_back(static_cast<std::uint32_t>(b));
                ranges.push_back(static_cast<std::uint32_t>(e));
            }
        }
    }
    starts[F] = static_cast<std::uint32_t>(ranges.size() / 2);
    fiberRanges.swap(ranges);
    fiberRangeStart.swap(starts);
}

void FibersGenerator::Internals::computeHullMatrixOffsets(const Strand& twisted, const Strand& patch,
                                                         std::uint32_t J) {
    const std::size_t h = twisted.numHullVertices, Np = patch.numSamples;
    ownJunctionMatrix.assign(h * h, 0.0);
    const double* X = twisted.positions() + 3 * std::size_t(J);
    const double* n = twisted.normals() + 3 * std::size_t(J);
    const double* b = twisted.binormals() + 3 * std::size_t(J);
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    // The junction's ring in the braid strand's own section there.
    std::vector<double> polygon(2 * h);
    const double* local = twisted.hasLocalHulls() ? twisted.localHull(false) + 2 * h * J : nullptr;
    for (std::size_t v = 0; v < h; ++v) {
        polygon[2 * v] = local ? local[2 * v] : twisted.unitRing[2 * v];
        polygon[2 * v + 1] = local ? local[2 * v + 1] : twisted.unitRing[2 * v + 1];
    }
    if (patch.hasWorldHulls() && patch.numHullVertices == h && Np > 0 && nn > 0 && bb > 0)
        for (std::size_t v = 0; v < h; ++v) {
            const double* w = patch.worldHull(false) + 3 * (h * (Np - 1) + v);
            const double d[3] = {w[0] - X[0], w[1] - X[1], w[2] - X[2]};
            const double xy[2] = {(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / nn,
                                  (d[0] * b[0] + d[1] * b[1] + d[2] * b[2]) / bb};
            ComputeMeanValueCoords(&ownJunctionMatrix[h * v], xy, reinterpret_cast<const double(*)[2]>(polygon.data()),
                                   h);
        }
    flyAwayStart = 0;
    splitSamples.clear();
    splitMatrices.clear();
    for (std::size_t k = 0; k < junctionSamples.size(); ++k) {
        const std::size_t t = junctionSamples[k];
        if (t == J) {
            // Fly-aways of a patch that a later junction joins start after the patch.
            flyAwayStart = Np - 1;
            splitSamples.push_back(Np - 1);
            splitMatrices.push_back(ownJunctionMatrix.data());
        } else if (t > J) {
            splitSamples.push_back(Np - 1 + t - J);
            splitMatrices.push_back(&junctionMatrices[h * h * k]);
        }
    }
}

void FibersGenerator::Internals::computeRefLengthFromTip() {
    const Strand& ref = *reference;
    const std::size_t n = ref.numSamples;
    lengthFromTip.assign(n, 0.0f);
    double acc = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double* a = ref.positions() + 3 * (n - i);
        const double* b = ref.positions() + 3 * (n - i - 1);
        const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        acc = lengthFromTip[i - 1] + Length3(d);
        lengthFromTip[i] = static_cast<float>(acc);
    }
}

void FibersGenerator::Internals::prepareFibers(std::size_t F, std::uint32_t h) {
    ringPolygon.resize(2 * std::size_t(h));
    ringAngles.resize(2 * std::size_t(h));
    const double theta = 2 * M_PI / h, rim = 1.0 / std::cos(theta / 2);
    for (std::uint32_t v = 0; v < h; ++v) {
        ringAngles[2 * v] = std::cos(v * theta);
        ringAngles[2 * v + 1] = std::sin(v * theta);
        ringPolygon[2 * v] = ringAngles[2 * v] * rim;
        ringPolygon[2 * v + 1] = ringAngles[2 * v + 1] * rim;
    }
    hullCoords.resize(F * h);
    dominantVertex.resize(F);
    const std::size_t c = reference->numSamples;
    tipPositions.assign(F, static_cast<float>(c > 0 ? c - 1 : 0));
    referenceFiber.resize(F);
}

void FibersGenerator::Internals::fiberHullCoordinates(std::size_t f, std::uint32_t h) {
    double* l = &hullCoords[f * h];
    ComputeMeanValueCoords(l, &seeds[2 * f], reinterpret_cast<const double(*)[2]>(ringPolygon.data()), h);
    dominantVertex[f] = static_cast<std::uint32_t>(std::max_element(l, l + h) - l);
}

void FibersGenerator::Internals::fiberTipPosition(std::size_t f, std::uint32_t h, std::uint64_t x1) {
    const FiberProperties& p = properties;
    const Strand& ref = *reference;
    // The reference's own ring when it has one of the same size, else the strand's.
    const std::vector<double>& ring = ref.unitRing.size() >= 2 * std::size_t(h) ? ref.unitRing : strand->unitRing;
    const std::size_t n = lengthFromTip.size();
    const std::size_t c = ref.numSamples;
    // One stream over the fibers, three states each (x1 the fiber's first), so the fibers can be
    // shared out among threads and still draw what they would in turn.
    double a = 0, b = 0;
    for (std::uint32_t v = 0; v < h && 2 * std::size_t(v) + 1 < ring.size(); ++v) {
        a += hullCoords[f * h + v] * ring[2 * v];
        b += hullCoords[f * h + v] * ring[2 * v + 1];
    }
    const double base = 1.0 - std::sqrt(std::max(0.0, 1.0 - (a * a + b * b)));
    const std::uint64_t x2 = LcgStep(x1), x3 = LcgStep(x2);
    const double G = NormalDraw(x1, x2, x3);
    if (n < 2) return;
    // Without a cap the power adds a zero (it is finite: base lies in [0, 1]).
    const double cap = p.FiberTipCapExtent == 0 && p.FiberTipCapShape >= 0
                           ? p.FiberTipCapExtent * 0.0
                           : p.FiberTipCapExtent * std::pow(base, p.FiberTipCapShape);
    const float o = static_cast<float>(std::max(p.FiberTipRetraction + p.FiberTipRetractionRange * G, 0.0) + cap);
    std::size_t q = n - 1;
    for (std::size_t i = 1; i < n; ++i)
        if (o <= lengthFromTip[i]) {
            q = i;
            break;
        }
    const double den = double(lengthFromTip[q - 1]) - lengthFromTip[q];
    // Repeated samples at the tip give no step to measure: the tip stays at sample q - 1.
    double frac = den != 0 ? (double(o) - lengthFromTip[q]) / den : 1.0;
    frac = std::clamp(frac, 0.0, 1.0);
    tipPositions[f] = static_cast<float>(q < c ? frac + double(c - 1 - q) : frac);
}

void FibersGenerator::Internals::computeRoomTerms(std::uint32_t h) {
    const Strand& ref = *reference;
    const std::uint32_t refN = ref.numSamples;
    const bool usable = refN > 0 && ref.numHullVertices == h;
    roomSamples = std::max<std::int64_t>(refN, 1);
    roomTerms.assign(static_cast<std::size_t>(roomSamples) * h, 0.0f);
    if (!usable) return;
    const double* ranges = ref.flyAwayRanges();
    for (std::size_t j = 0; j < std::size_t(refN) * h; ++j)
        roomTerms[j] = static_cast<float>(std::min(ranges[2 * j] + ranges[2 * j + 1], 1.0));
}

std::uint32_t FibersGenerator::Internals::nearestReferenceFiber(std::size_t f) const {
    const std::size_t K = numReferenceFibers;
    if (f < K) return static_cast<std::uint32_t>(f);
    std::size_t best = 0;
    double bestD = 1e300;
    for (std::size_t r = 0; r < K; ++r) {
        const double dx = seeds[2 * f] - seeds[2 * r], dy = seeds[2 * f + 1] - seeds[2 * r + 1];
        const double d = dx * dx + dy * dy;
        if (d < bestD) bestD = d, best = r;
    }
    return static_cast<std::uint32_t>(best);
}

void FibersGenerator::Internals::positionsFromHull(float (*out)[3], std::size_t f, std::uint32_t N,
                                                   std::uint32_t h, const std::vector<float>& points,
                                                   bool remap, float (*out2)[3],
                                                   const std::vector<float>* points2) const {
    const float(*pts)[3] = reinterpret_cast<const float(*)[3]>(points.data());
    const float(*pts2)[3] = points2 ? reinterpret_cast<const float(*)[3]>(points2->data()) : nullptr;
    const std::size_t S = remap && !out2 ? splitSamples.size() : 0;
    // Coordinates change only at junctions; without any the fiber's own are read in place. Rings
    // of up to kOnStack vertices keep their scratch on the stack.
    constexpr std::uint32_t kOnStack = 256;
    double lambdaStack[2 * kOnStack];
    float weightStack[kOnStack];
    std::vector<double> lambdaHeap;
    std::vector<float> weightHeap;
    double* lambda = lambdaStack;
    float* weights = weightStack;
    if (h > kOnStack) {
        lambdaHeap.resize(2 * std::size_t(h));
        weightHeap.resize(h);
        lambda = lambdaHeap.data();
        weights = weightHeap.data();
    }
    double* next = lambda + h;
    std::size_t idx = 0;  // carried over the fiber's ranges
    // Samples [k0, k1) under one set of coordinates, hull vertex by hull vertex: each vertex's row
    // of samples is contiguous, so the sums run along it. Each sample's sum still adds the hull
    // vertices in their order, starting from zero, before it is added to the output.
    const auto accumulate = [&](const double* l, std::uint32_t k0, std::uint32_t k1) {
        for (std::uint32_t v = 0; v < h; ++v) weights[v] = static_cast<float>(l[v]);
        if (out2) {
            float* const o[2] = {out[k0], out2[k0]};
            const float* const q[2] = {pts[k0], pts2[k0]};
            SumHullRows<2>(o, q, weights, h, N, 3 * (k1 - k0));
        } else {
            float* const o[1] = {out[k0]};
            const float* const q[1] = {pts[k0]};
            SumHullRows<1>(o, q, weights, h, N, 3 * (k1 - k0));
        }
    };
    for (std::uint32_t r = fiberRangeStart[f]; r < fiberRangeStart[f + 1]; ++r) {
        const std::uint32_t b = fiberRanges[2 * r], e = fiberRanges[2 * r + 1];
        const double* l = &hullCoords[f * h];
        if (S > 0) {
            std::copy(l, l + h, lambda);
            l = lambda;
        }
        while (idx < S && splitSamples[idx] <= b) ++idx;
        for (std::uint32_t k = b; k < e;) {
            // A later junction maps the coordinates into the ring that continues from it.
            while (idx < S && splitSamples[idx] <= k) {
                const double* M = splitMatrices[idx++];
                for (std::uint32_t l = 0; l < h; ++l) {
                    double sum = 0;
                    for (std::uint32_t q = 0; q < h; ++q) sum += lambda[q] * M[std::size_t(q) * h + l];
                    next[l] = sum;
                }
                std::swap(lambda, next);
                l = lambda;
            }
            const std::uint32_t end =
                idx < S ? static_cast<std::uint32_t>(std::min<std::size_t>(e, splitSamples[idx])) : e;
            accumulate(l, k, end);
            k = end;
        }
    }
}

void FibersGenerator::Internals::positionsFromFrame(float (*out)[3], std::size_t f) const {
    const double x = static_cast<float>(seeds[2 * f]), y = static_cast<float>(seeds[2 * f + 1]);
    for (std::uint32_t r = fiberRangeStart[f]; r < fiberRangeStart[f + 1]; ++r)
        for (std::uint32_t k = fiberRanges[2 * r]; k < fiberRanges[2 * r + 1]; ++k) {
            const double* P = strand->positions() + 3 * std::size_t(k);
            const double* Nm = strand->normals() + 3 * std::size_t(k);
            const double* B = strand->binormals() + 3 * std::size_t(k);
            for (int c = 0; c < 3; ++c) out[k][c] = static_cast<float>(P[c] + x * Nm[c] + y * B[c]);
        }
}

void FibersGenerator::Internals::fiberWidth(float* widths, const float (*pos)[3], std::size_t f,
                                            std::uint32_t N) const {
    const FiberProperties& p = properties;
    const float W = static_cast<float>(p.FiberWidth);
    for (std::uint32_t r = fiberRangeStart[f]; r < fiberRangeStart[f + 1]; ++r) {
        const std::uint32_t b = fiberRanges[2 * r], e = fiberRanges[2 * r + 1];
        if (e <= b) continue;
        std::uint32_t k = b, pv = std::min(b + 1, e - 1);
        while (true) {
            while (k < e && SamePoint(pos[k], pos[pv])) {
                pv = k;
                ++k;
            }
            if (k >= e || k >= N) break;
            // The run may pass e: a range that ends before N takes in the first vertex after it.
            std::uint32_t l = k;
            while (l < N && !SamePoint(pos[l], pos[pv])) {
                pv = l;
                ++l;
            }
            if (l <= k) break;
            // Lengths from the tip never shrink towards the root, so d >= 0 below (or NaN): only a
            // positive offset tapers.
            if (!(p.FiberTipScaleOffset > 0)) {
                std::fill(widths + k, widths + l, W);
                k = l;
                continue;
            }
            for (std::uint32_t j = k; j < l; ++j) {
                const double d = double(L(N - 1 - j)) - L(N - l);
                if (d < p.FiberTipScaleOffset) {
                    const double t = d / p.FiberTipScaleOffset;
                    widths[j] = static_cast<float>((t + (1 - t) * p.FiberTipScale) * p.FiberWidth);
                } else {
                    widths[j] = W;
                }
            }
            k = l;
        }
    }
}

void FibersGenerator::Internals::tipRetraction(float (*pos)[3], float* widths, std::size_t f, std::uint32_t N) const {
    const FiberProperties& p = properties;
    const double tau = tipPositions[f];
    const std::uint32_t e = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(tau, 0.0)), N - 2);
    const float frac = static_cast<float>(tau - e);
    float T[3] = {0, 0, 0};
    if (!IsOrigin(pos[e]) && !IsOrigin(pos[e + 1])) {
        const bool repeated = SamePoint(pos[e], pos[std::max<std::uint32_t>(e, 1) - 1]);
        for (int c = 0; c < 3; ++c) T[c] = pos[e][c] + frac * (repeated ? 0.0f : pos[e + 1][c] - pos[e][c]);
    }
    // The new tip never repeats the vertex before it.
    if (SamePoint(T, pos[e])) FlipLowestBits(T);
    for (std::uint32_t i = e + 1; i < N; ++i) {
        std::copy(T, T + 3, pos[i]);
        widths[i] = 0.0f;
    }
    widths[e + 1] = static_cast<float>(p.FiberTipScaleOffset > 0 ? p.FiberWidth * p.FiberTipScale : p.FiberWidth);
    const double tipDist = double(L(N - e - 1)) + (double(L(N - e - 2)) - L(N - e - 1)) * frac;
    for (std::uint32_t i = e; i >= 1; --i) {
        if (SamePoint(pos[i], pos[i - 1])) break;
        const double dist = double(L(N - 1 - i)) - tipDist;
        if (dist >= p.FiberTipScaleOffset) break;
        const double t = dist / p.FiberTipScaleOffset;
        widths[i] = static_cast<float>((t + (1 - t) * p.FiberTipScale) * p.FiberWidth);
    }
}

void FibersGenerator::Internals::fiberTangents(float (*tg)[3], const float (*pos)[3], std::size_t f) const {
    for (std::uint32_t r = fiberRangeStart[f]; r < fiberRangeStart[f + 1]; ++r) {
        const std::uint32_t b = fiberRanges[2 * r], e = fiberRanges[2 * r + 1];
        // A one-vertex range has no segment to take a direction from: it stays absent (its entry
        // may hold an outer position from the fly-away pass).
        if (e < b + 2) {
            for (std::uint32_t j = b; j < e; ++j) tg[j][0] = tg[j][1] = tg[j][2] = 0.0f;
            continue;
        }
        bool previousZero = false;
        for (std::uint32_t j = b + 1; j + 1 < e; ++j) {
            if (SamePoint(pos[j], pos[j - 1])) {
                tg[j][0] = tg[j][1] = tg[j][2] = 0.0f;
                previousZero = true;
                continue;
            }
            const float* from = previousZero ? pos[j] : pos[j - 1];
            for (int c = 0; c < 3; ++c) tg[j][c] = pos[j + 1][c] - from[c];
            previousZero = false;
        }
        for (int c = 0; c < 3; ++c) {
            tg[b][c] = 2 * (pos[b + 1][c] - pos[b][c]);
            tg[e - 1][c] = 2 * (pos[e - 1][c] - pos[e - 2][c]);
        }
    }
}

void FibersGenerator::Internals::blendFlyAway(float (*pos)[3], const float (*outer)[3], std::uint32_t* mask,
                                              std::size_t fiber, const float (*refPos)[3],
                                              const float (*refOuter)[3], std::size_t refFiber,
                                              std::size_t strandIndex, std::uint32_t N, FiberBender& bender,
                                              std::uint64_t x) const {
    const FiberProperties& p = properties;
    const Strand& ref = *reference;
    const std::uint32_t h = strand->numHullVertices;
    std::fill(bender.occupancy.begin(), bender.occupancy.end(), 0u);
    std::uint64_t y = kLcg512Mul * x + kLcg512Add;
    const double sigma = tipSigma, ell = tipEll;
    const double Y = p.FlyAwayLoopVariance;
    const double* par = strand->params();
    const double* lambda = &hullCoords[fiber * h];
    const std::uint32_t g = dominantVertex[fiber];
    const std::uint32_t refN = ref.numSamples;
    // The reference's free stretch at a sample, back and forward, for ring vertex v.
    auto range = [&](std::int64_t k, std::uint32_t v, int which) -> double {
        if (refN == 0 || ref.numHullVertices != h) return 0.0;
        const std::size_t at = static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, refN - 1));
        return ref.flyAwayRanges()[2 * (at * h + v) + which];
    };
    // The reference's room at a sample: the fiber's share of its ring's free stretches (capped
    // at 1), each term as the strand's table holds it.
    auto room = [&](std::int64_t lo) {
        const float* terms = &roomTerms[static_cast<std::size_t>(std::clamp<std::int64_t>(lo, 0, roomSamples - 1)) * h];
        float r = 0;
        for (std::uint32_t v = 0; v < h; ++v) r += static_cast<float>(lambda[v]) * terms[v];
        return r;
    };
    const double par0 = par[0];
    const LoopShapes& shapes = Shapes();
    auto search = [&](double target, std::int64_t I, std::int64_t J) {
        // On rising parameters one place in [I, J - 2] has par[lo] <= target < par[lo + 1], short
        // of the ends, and the halving below finds it; a guess from the mean spacing steps to it
        // in a step or two. A NaN target (no such place) goes by the halving.
        if (paramsRising && !std::isnan(target)) {
            const double t = (target - par0) * samplesPerParam;
            std::int64_t lo =
                !(t > double(I)) ? I : (t >= double(J - 2) ? J - 2 : static_cast<std::int64_t>(t));
            while (lo < J - 2 && par[lo + 1] <= target) ++lo;
            while (lo > I && par[lo] > target) --lo;
            return lo;
        }
        std::int64_t lo = I, hi = J - 1;
        while (hi - lo > 1) {
            const std::int64_t mid = (lo + hi) >> 1;
            const bool below = target < par[mid];
            hi = below ? mid : hi;
            lo = below ? lo : mid;
        }
        return lo;
    };
    const std::int64_t start0Floor = static_cast<std::int64_t>(flyAwayStart);
    for (std::uint32_t r = fiberRangeStart[fiber]; r < fiberRangeStart[fiber + 1]; ++r) {
        const std::int64_t I = fiberRanges[2 * r], J = fiberRanges[2 * r + 1];
        if (J - I <= 1) continue;
        const double span = par[J - 1] - par[I];
        // Loops: a stretch of the fiber pulled towards the outer hull.
        x = LcgStep(x);
        const double loops = U(x) + span * p.FlyAwayLoopProbability;
        const std::int64_t numLoops = loops > 0 ? static_cast<std::int64_t>(loops) : 0;
        for (std::int64_t l = 0; l < numLoops; ++l) {
            const std::uint64_t s = LcgStep(x);
            const double target = U(s) * span + par[I];
            const std::int64_t lo = search(target, I, J);
            const float rm = room(lo);
            const std::int64_t start0 = std::max<std::int64_t>(start0Floor, lo - static_cast<std::int32_t>(range(lo, g, 0)));
            const std::int64_t end0 = lo + static_cast<std::int32_t>(range(lo, g, 1));
            const std::int64_t q = (end0 - start0) >> 2;
            const std::int64_t s1 = start0 - q, e1 = end0 + q;
            x = LcgStep(s);
            double a = Y > 0 ? -std::log(1 - loopScale * U(x)) * Y : 0.0;
            a = std::clamp(a, 0.0, 1.0);
            const std::int64_t w = std::max<std::int64_t>(e1 - s1, 1);
            const std::int64_t k0 = std::max(I, s1), k1 = std::min(e1, J);
            if (w <= kLoopShapeWidths) {
                const float* shape = shapes.window(w);
                for (std::int64_t k = k0; k < k1; ++k) {
                    const float beta = shape[k - s1] * rm * static_cast<float>(a);
                    for (int c = 0; c < 3; ++c) pos[k][c] = pos[k][c] * (1 - beta) + outer[k][c] * beta;
                }
            } else {
                const float width = static_cast<float>(w);
                for (std::int64_t k = k0; k < k1; ++k) {
                    const float sn = std::sin(3.1415927f * static_cast<float>(k - s1) / width);
                    const float beta = sn * sn * sn * sn * rm * static_cast<float>(a);
                    for (int c = 0; c < 3; ++c) pos[k][c] = pos[k][c] * (1 - beta) + outer[k][c] * beta;
                }
            }
        }
        // Tips: broken fiber ends bent out of the bundle.
        y = LcgStep(y);
        const double tips = U(y) + span * p.FlyAwayTipProbability;
        const std::int64_t numTips = tips > 0 ? static_cast<std::int64_t>(tips) : 0;
        for (std::int64_t t = 0; t < numTips; ++t) {
            y = LcgStep(y);
            const double target = U(y) * span + par[I];
            const std::int64_t lo = search(target, I, J);
            const float rm = room(lo);
            const std::int64_t start0 = std::max<std::int64_t>(start0Floor, lo - static_cast<std::int32_t>(range(lo, g, 0)));
            const std::int64_t end0 = lo + static_cast<std::int32_t>(range(lo, g, 1));
            const std::uint64_t y1 = LcgStep(y), y2 = LcgStep(y1), y3 = LcgStep(y2);
            y = y3;
            const double len = std::min(std::fabs(NormalDraw(y1, y2, y3)) * ell, 1.0);
            std::int64_t tipEnd = std::min<std::int64_t>(lo + static_cast<std::int64_t>(len * double(end0 - start0)), J - 1);
            const std::int64_t start = std::max(start0, I);
            std::int64_t end2 = std::min<std::int64_t>(tipEnd + static_cast<std::int32_t>(range(tipEnd, g, 1)), J);
            auto occupied = [&] {
                return start < end2 && AnyBit(bender.occupancy, static_cast<std::size_t>(start), static_cast<std::size_t>(end2));
            };
            if (occupied()) {
                end2 = std::min(end0, J);
                tipEnd = lo;
            }
            tipEnd = std::min(tipEnd, end2 - 1);
            if (tipEnd - start < 2 || occupied()) continue;
            y = LcgStep(y);
            const float rho = UnitFloat(y);
            std::uint64_t z = std::uint64_t(refFiber) * 0x685f98a2018fade9ull +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(target / (2 * M_PI))) * 0x4b2c51c6d8d41efull -
                              std::uint64_t(strandIndex) * 0xb046976f22528f5ull + 0x64fc289788c492c7ull;
            const float levels = static_cast<float>(U(z) * p.FlyAwayTipNumClusters + 0.5);
            const float rhoQ = levels > 0 ? std::floor(rho * levels) / levels : 0.0f;
            const std::uint64_t z1 = LcgStep(z);
            const std::size_t n = static_cast<std::size_t>(tipEnd + 1 - start);
            double amount = 0;
            bool bent = false;
            if (U(z1) >= p.FlyAwayTipClustering) {
                amount = std::pow(double(rm), 4.0) * static_cast<float>(ErfInv(rho) * 0.7071067811865476 * sigma);
                bender.bendFiber(pos + start, pos + start, outer + start,
                                 reinterpret_cast<const float(*)[3]>(centreline.data()) + start, n, amount);
                bent = true;
            } else if (U(LcgStep(z1)) >= p.FlyAwayTipClusterSkipRatio) {
                amount = static_cast<float>(ErfInv(rhoQ) * 0.7071067811865476 * sigma);
                bender.bendFiber(pos + start, refPos + start, refOuter + start,
                                 reinterpret_cast<const float(*)[3]>(centreline.data()) + start, n, amount);
                bent = true;
            }
            const std::int64_t cut = tipEnd < end2 - 1 ? tipEnd + 1 : tipEnd;
            if (bent && amount > 0.1) {
                const double step = double(y & 0xff) / 256.0 / double(n - 1);
                float prevDiff[3] = {0, 0, 0};
                for (std::size_t i = 1; i + 1 < n; ++i) {
                    float* v = pos[start + i];
                    const float* w = pos[start + i + 1];
                    for (int c = 0; c < 3; ++c) {
                        prevDiff[c] = w[c] - v[c];
                        v[c] += static_cast<float>(double(i) * step) * prevDiff[c];
                    }
                }
                float* last = pos[start + n - 1];
                for (int c = 0; c < 3; ++c) last[c] += static_cast<float>(double(n - 1) * step) * prevDiff[c];
                if (mask) SetBits(mask, static_cast<std::size_t>(start), static_cast<std::size_t>(cut));
            }
            for (int c = 0; c < 3; ++c) pos[cut][c] = pos[cut - 1][c];
            SetBits(bender.occupancy.data(), static_cast<std::size_t>(start), static_cast<std::size_t>(end2));
        }
    }
    (void)N;
}

FibersGenerator::FibersGenerator() : m(new Internals()) {}

FibersGenerator::~FibersGenerator() {
    delete m;
}

void FibersGenerator::setFiberProperties(const FiberProperties& properties) {
    m->properties = properties;
}

const FiberProperties& FibersGenerator::getFiberProperties() const {
    return m->properties;
}

void FibersGenerator::setFlyAwayEnabled(bool enabled) {
    m->flyAwayEnabled = enabled;
}

void FibersGenerator::setFlyAwayMaskEnabled(bool enabled) {
    m->flyAwayMaskEnabled = enabled;
}

void FibersGenerator::setBytesBesideEachVertex(std::uint64_t bytes) {
    m->bytesBesideEachVertex = bytes;
}

void FibersGenerator::setDensitiesEnabled(bool enabled) {
    m->densitiesEnabled = enabled;
}

float (*FibersGenerator::getDeformerXformBuffer(std::size_t count))[4][3] {
    if (m->deformerXforms.size() < 12 * count) m->deformerXforms.resize(12 * count, 0.0f);
    return reinterpret_cast<float(*)[4][3]>(m->deformerXforms.data());
}

namespace {

/// Candidate c of the seed sequence: a Halton point of the square, kept when it falls inside the
/// unit disc.
bool SeedCandidate(std::uint64_t c, double& x, double& y) {
    const std::uint32_t d = static_cast<std::uint32_t>(c);
    // The sequence is defined on single-precision points. GCC 12 at -O2 was seen to drop this
    // rounding when the two coordinates were vectorised together; volatile keeps it.
    volatile float hx = static_cast<float>(Halton2(d)), hy = static_cast<float>(Halton3(d));
    x = 2.0 * double(hx) - 1.0;
    y = 2.0 * double(hy) - 1.0;
    return x * x + y * y < 1.0;
}

constexpr std::size_t kSeedBlock = 4096;

/// The start counter of the seed sequence of `seed`, at fiber number `first`.
std::uint64_t SeedCounter(std::uint32_t seed, std::size_t first) {
    return std::uint64_t(seed) * 0x2078e0dd6db6401ull + 0x4113488625d50500ull + first;
}

/// The one-by-one walk: points from candidate c on until seeds[from .. need) are filled.
void WalkSeeds(double (*seeds)[2], std::size_t from, std::size_t need, std::uint64_t c) {
    double x, y;
    for (std::size_t i = from; i < need; ++c)
        if (SeedCandidate(c, x, y)) {
            seeds[i][0] = x;
            seeds[i][1] = y;
            ++i;
        }
}

/// Runs of at least this many points go in blocks of candidates shared out among threads.
bool SeedsInBlocks(std::size_t need) {
    return need >= 4 * kSeedBlock;
}

/// Candidate blocks for `need` points: the disc keeps pi/4 of the square, so 1.3 candidates per
/// point are almost always enough.
std::size_t SeedBlocks(std::size_t need) {
    return (need * 13 / 10) / kSeedBlock + 1;
}

/// How many candidates of the block from c0 fall inside the disc.
std::size_t CountSeedBlock(std::uint64_t c0) {
    double x, y;
    std::size_t kept = 0;
    for (std::uint64_t k = 0; k < kSeedBlock; ++k) kept += SeedCandidate(c0 + k, x, y);
    return kept;
}

/// The points of the block from c0, from seeds[i] on and short of seeds[need].
void WriteSeedBlock(double (*seeds)[2], std::size_t i, std::size_t need, std::uint64_t c0) {
    double x, y;
    for (std::uint64_t k = 0; k < kSeedBlock && i < need; ++k)
        if (SeedCandidate(c0 + k, x, y)) {
            seeds[i][0] = x;
            seeds[i][1] = y;
            ++i;
        }
}

}  // namespace

void FibersGenerator::GenerateFiberSeeds(double (*seeds)[2], std::size_t first, std::size_t end,
                                         std::uint32_t seed) {
    std::uint64_t c = SeedCounter(seed, first);
    const std::size_t need = end > first ? end - first : 0;
    if (!SeedsInBlocks(need)) {
        WalkSeeds(seeds, 0, need, c);
        return;
    }
    // Each block counts what it keeps, the counts place each block's points, and a second pass
    // writes them, so the points and their order are those of the one-by-one walk.
    std::size_t filled = 0;
    std::vector<std::size_t> start;
    while (filled < need) {
        const std::size_t blocks = SeedBlocks(need - filled);
        start.assign(blocks + 1, 0);
        const long long numBlocks = static_cast<long long>(blocks);
#pragma omp parallel for schedule(static)
        for (long long b = 0; b < numBlocks; ++b)
            start[std::size_t(b) + 1] = CountSeedBlock(c + std::uint64_t(b) * kSeedBlock);
        for (std::size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
#pragma omp parallel for schedule(static)
        for (long long b = 0; b < numBlocks; ++b)
            WriteSeedBlock(seeds, filled + start[std::size_t(b)], need, c + std::uint64_t(b) * kSeedBlock);
        filled = std::min(need, filled + start[blocks]);
        c += std::uint64_t(blocks) * kSeedBlock;
    }
}

void FibersGenerator::Internals::startLane(const Internals& master, FiberBundle& bundle, std::size_t b,
                                           std::size_t first) {
    properties = master.properties;
    flyAwayEnabled = master.flyAwayEnabled;
    flyAwayMaskEnabled = master.flyAwayMaskEnabled;
    densitiesEnabled = master.densitiesEnabled;
    densities = false;
    densityScale = 0.0f;
    flyAwayStart = 0;
    splitSamples.clear();
    splitMatrices.clear();
    fill = Fill::None;
    block = b;
    firstFiber = first;
    numFibers = bundle.fibersPerStrand[b];
    numSamples = static_cast<std::uint32_t>(bundle.samplesPerFiber[b]);
    const std::size_t v0 = bundle.vertexOffsets[b];
    pos = bundle.positions + v0;
    tg = bundle.tangents + v0;
    wd = bundle.widths + v0;
    dn = bundle.densities ? bundle.densities + v0 : nullptr;
    nm = bundle.normals ? bundle.normals + v0 : nullptr;
    maskWords = bundle.flyAwayMaskWords(b, 0);
    wordsPerFiber = (std::size_t(numSamples) + 31) / 32;
    seedBlocks = 0;
    fusedMatches = false;
    spotsEntry = -1;
    seedsKnown = false;
    knownRing = 0;
    coordsKnown = false;
    nearestKnown = false;
}

void FibersGenerator::Internals::takeSpots(Internals& lane) {
    std::size_t at = keptSpots.size();
    for (std::size_t i = 0; i < keptSpots.size() && at == keptSpots.size(); ++i) {
        const FiberSpots& e = keptSpots[i];
        if (!e.inUse && e.numFibers > 0 && e.seedValue == lane.seedValue && e.firstFiber == lane.firstFiber &&
            e.numFibers == lane.numFibers)
            at = i;
    }
    if (at == keptSpots.size()) {
        // New spots: those used longest ago are let go while the kept ones pass the bound, and a
        // free entry is taken before a new one is added.
        std::size_t total = 0;
        for (const FiberSpots& e : keptSpots) total += e.bytes();
        while (total > kKeptSpotBytes) {
            std::size_t oldest = keptSpots.size();
            for (std::size_t i = 0; i < keptSpots.size(); ++i) {
                const FiberSpots& e = keptSpots[i];
                if (!e.inUse && e.numFibers > 0 &&
                    (oldest == keptSpots.size() || e.lastUse < keptSpots[oldest].lastUse))
                    oldest = i;
            }
            if (oldest == keptSpots.size()) break;
            total -= keptSpots[oldest].bytes();
            keptSpots[oldest] = FiberSpots();
        }
        for (std::size_t i = 0; i < keptSpots.size() && at == keptSpots.size(); ++i)
            if (!keptSpots[i].inUse && keptSpots[i].numFibers == 0) at = i;
        if (at == keptSpots.size()) keptSpots.emplace_back();
        FiberSpots& e = keptSpots[at];
        e = FiberSpots();
        e.seedValue = lane.seedValue;
        e.firstFiber = lane.firstFiber;
        e.numFibers = lane.numFibers;
    }
    FiberSpots& e = keptSpots[at];
    e.inUse = true;
    e.lastUse = spotUpdates;
    lane.spotsEntry = static_cast<std::ptrdiff_t>(at);
    lane.seedsKnown = e.seedsKnown;
    lane.knownRing = e.coordsRing;
    lane.nearestKnown = e.nearestKnown;
    lane.seeds = std::move(e.seeds);
    lane.hullCoords = std::move(e.hullCoords);
    lane.dominantVertex = std::move(e.dominantVertex);
    lane.referenceFiber = std::move(e.referenceFiber);
}

void FibersGenerator::Internals::keepSpots(Internals& lane) {
    if (lane.spotsEntry < 0) return;
    FiberSpots& e = keptSpots[static_cast<std::size_t>(lane.spotsEntry)];
    lane.spotsEntry = -1;
    e.inUse = false;
    // What the lane made is known from now on; what it did not make stays as it was.
    e.seedsKnown = lane.seedsKnown || lane.fill != Fill::None;
    e.coordsRing = lane.fill == Fill::Hull ? lane.ringSize : lane.knownRing;
    e.nearestKnown = lane.nearestKnown || (lane.fill == Fill::Hull && lane.flyAways);
    e.seeds = std::move(lane.seeds);
    e.hullCoords = std::move(lane.hullCoords);
    e.dominantVertex = std::move(lane.dominantVertex);
    e.referenceFiber = std::move(lane.referenceFiber);
}

void FibersGenerator::Internals::prepareLane() {
    if (numSamples == 0) return;
    if (!patchStrand) {
        if (numFibers == 0) return;
        TwistStrand(twisted, *source, properties.FiberTwisting);
        prepareFill(twisted, parentStrand);
        return;
    }
    TwistStrand(twisted, *source, properties.FiberTwisting);
    ComputeMeanCoordMatrices(junctionMatrices, twisted, junctionSamples.data(), junctionSamples.size(),
                             false);
    computeHullMatrixOffsets(twisted, *patchStrand, junction);
    FuseStrands(fused, *patchStrand, twisted, junction);
    // A fused strand of another length than its block has no fibers; its block stays cleared.
    fusedMatches = fused.numSamples == numSamples;
    if (fusedMatches && numFibers > 0) prepareFill(fused, nullptr);
}

void FibersGenerator::Internals::prepareFill(const Strand& s, const Strand* parent) {
    const std::size_t F = numFibers;
    const std::uint32_t N = numSamples;
    strand = &s;
    reference = parent ? parent : &s;
    seeds.resize(2 * F);
    if (!seedsKnown && !SeedsInBlocks(F))
        WalkSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), 0, F, SeedCounter(seedValue, firstFiber));
    computePerFiberIndexRange(F, N);
    numReferenceFibers = std::min<std::size_t>(F, 15);
    computeRefLengthFromTip();
    const std::uint32_t h = s.numHullVertices;
    ringSize = h;
    coordsKnown = h > 0 && knownRing == h;
    // The world hull needs two samples; a one-sample strand takes its fibers from the frame.
    if (h == 0 || N < 2) {
        fill = Fill::Frame;
        return;
    }
    fill = Fill::Hull;
    flyAways = flyAwaysActive();
    hullVertices.assign(3 * std::size_t(h) * N + kHullPointPadding, 0.0f);
    densities = densitiesEnabled && dn && nm;
    if (densities) {
        // The normals come from the same float hull points, turned to point inwards.
        hullNormals.assign(3 * std::size_t(h) * N + kHullPointPadding, 0.0f);
        s.computeHullVerticesWorld(reinterpret_cast<float(*)[3]>(hullVertices.data()),
                                   reinterpret_cast<float(*)[3]>(hullNormals.data()), nullptr, false, 0);
        for (std::size_t k = 0; k < 3 * std::size_t(h) * N; ++k) hullNormals[k] = -hullNormals[k];
        densitySums.assign(F, 0.0);
        densityCounts.assign(F, 0);
    } else {
        s.computeHullVerticesWorld(reinterpret_cast<float(*)[3]>(hullVertices.data()), nullptr, nullptr, false,
                                   0);
    }
    if (flyAways) {
        outerHullVertices.assign(3 * std::size_t(h) * N + kHullPointPadding, 0.0f);
        s.computeHullVerticesWorld(reinterpret_cast<float(*)[3]>(outerHullVertices.data()), nullptr, nullptr,
                                   true, 0);
        const double* par = s.params();
        paramsRising = true;
        for (std::uint32_t k = 1; k < N && paramsRising; ++k) paramsRising = par[k - 1] <= par[k];
        samplesPerParam = double(N - 1) / (par[N - 1] - par[0]);
        const FiberProperties& p = properties;
        tipSigma = p.FlyAwayTipVariance > 0 ? std::sqrt(p.FlyAwayTipVariance) : 0.0;
        tipEll = p.FlyAwayTipLength > 0 ? std::sqrt(p.FlyAwayTipLength) : 0.0;
        loopScale = p.FlyAwayLoopVariance > 0 ? 1 - std::exp(-1 / p.FlyAwayLoopVariance) : 0.0;
        centreline.resize(3 * std::size_t(N));
        for (std::size_t k = 0; k < 3 * std::size_t(N); ++k)
            centreline[k] = static_cast<float>(s.positions()[k]);
        computeRoomTerms(h);
    }
    prepareFibers(F, h);
    numBent = flyAways ? numReferenceFibers : 0;
    referencePositions.assign(2 * 3 * numBent * N, 0.0f);
}

std::size_t FibersGenerator::Internals::seedsBefore(std::size_t k) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i <= k; ++i) n += seedKept[i];
    return n;
}

bool FibersGenerator::Internals::referencesInFirstBlock() const {
    return seedBlocks == 0 || seedKept[1] >= numReferenceFibers;
}

void FibersGenerator::Internals::walkSeedShortfall() {
    if (fill == Fill::None || seedBlocks == 0) return;
    // The blocks fell short: the walk goes on from the candidate after them.
    const std::size_t filled = std::min(numFibers, seedsBefore(seedBlocks));
    if (filled < numFibers)
        WalkSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), filled, numFibers,
                  SeedCounter(seedValue, firstFiber) + std::uint64_t(seedBlocks) * kSeedBlock);
}

void FibersGenerator::Internals::setReferencesAside() {
    // Fibers with fly-aways bend like their reference fiber as it stood before its own
    // fly-aways, so the reference fibers' hull positions are kept aside first.
    if (fill != Fill::Hull) return;
    const std::uint32_t N = numSamples, h = ringSize;
    float(*refPos)[3] = reinterpret_cast<float(*)[3]>(referencePositions.data());
    float(*refOuter)[3] = refPos + numBent * N;
    for (std::size_t r = 0; r < numBent; ++r) {
        const std::size_t o = r * N;
        if (!coordsKnown) fiberHullCoordinates(r, h);
        if (splitSamples.empty()) {
            positionsFromHull(refPos + o, r, N, h, hullVertices, true, refOuter + o, &outerHullVertices);
        } else {
            positionsFromHull(refPos + o, r, N, h, hullVertices, true);
            positionsFromHull(refOuter + o, r, N, h, outerHullVertices, false);
        }
    }
}

void FibersGenerator::Internals::clearFiber(std::size_t f) {
    const std::size_t N = numSamples, o = f * N;
    std::fill(&pos[o][0], &pos[o][0] + 3 * N, 0.0f);
    std::fill(&tg[o][0], &tg[o][0] + 3 * N, 0.0f);
    std::fill(wd + o, wd + o + N, 0.0f);
    if (dn) {
        std::fill(dn + o, dn + o + N, 0.0f);
        std::fill(&nm[o][0], &nm[o][0] + 3 * N, 0.0f);
    }
    if (maskWords) std::fill(maskWords + f * wordsPerFiber, maskWords + (f + 1) * wordsPerFiber, 0u);
}

FiberStreams FibersGenerator::Internals::streamsAt(std::size_t f) const {
    return {LcgAdvance(kTipStart, 3 * std::uint64_t(f) + 1),
            fill == Fill::Hull ? LcgAffinePower(std::uint64_t(strand->seed), kLcg1024Mul, kLcg1024Add, f) : 0};
}

void FibersGenerator::Internals::makeFiber(std::size_t f, FiberBender& bender, const FiberStreams& streams) {
    const std::uint32_t N = numSamples, h = ringSize;
    const std::size_t o = f * N;
    // Each fiber's own samples are cleared by the thread that fills them.
    clearFiber(f);
    if (fill == Fill::None) return;
    if (fill == Fill::Frame) {
        positionsFromFrame(pos + o, f);
        fiberWidth(wd + o, pos + o, f, N);
        fiberTangents(tg + o, pos + o, f);
        return;
    }
    // The fiber is made whole while its samples are in the cache: positions inside the hull,
    // fly-aways, widths, tips and tangents. With fly-aways the fiber's place on the outer hull goes
    // into its tangents for the time being; the tangent step overwrites them.
    const std::size_t K = numBent;
    if (f >= K && !coordsKnown) fiberHullCoordinates(f, h);
    fiberTipPosition(f, h, streams.tip);
    // Without junctions the hull and the outer hull are summed in one pass.
    const bool together = flyAways && splitSamples.empty();
    if (together)
        positionsFromHull(pos + o, f, N, h, hullVertices, true, tg + o, &outerHullVertices);
    else
        positionsFromHull(pos + o, f, N, h, hullVertices, true);
    if (flyAways) {
        if (!together) positionsFromHull(tg + o, f, N, h, outerHullVertices, false);
        const std::uint32_t r = nearestKnown ? referenceFiber[f] : nearestReferenceFiber(f);
        referenceFiber[f] = r;
        // A reference fiber is its own reference and bends in place.
        const bool own = f < K;
        const std::size_t ro = std::size_t(r) * N;
        const float(*refPos)[3] = reinterpret_cast<const float(*)[3]>(referencePositions.data());
        const float(*refOuter)[3] = refPos + K * N;
        blendFlyAway(pos + o, tg + o, maskWords ? maskWords + f * wordsPerFiber : nullptr, f,
                     own ? pos + o : refPos + ro, own ? tg + o : refOuter + ro, r, block, N, bender,
                     streams.flyAway);
    }
    fiberWidth(wd + o, pos + o, f, N);
    tipRetraction(pos + o, wd + o, f, N);
    fiberTangents(tg + o, pos + o, f);
    if (densities) {
        fiberDensities(f);
        positionsFromHull(nm + o, f, N, h, hullNormals, true);
    }
}

void FibersGenerator::Internals::prefetchFiber(std::size_t f, std::size_t end) const {
    if (f >= end || fill != Fill::Hull) return;
    // Fibers are made one after another from arrays far larger than the caches; a few fibers
    // ahead their kept coordinates are read in and their output lines taken for writing.
    const double* l = hullCoords.data() + f * ringSize;
    for (std::size_t b = 0; b < ringSize * sizeof(double); b += 64)
        _mm_prefetch(reinterpret_cast<const char*>(l) + b, _MM_HINT_T0);
    const std::size_t N = numSamples, o = f * N;
    const auto lines = [](const void* p, std::size_t bytes) {
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(63);
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(p) + bytes;
        for (std::uintptr_t a = first; a < last; a += 64) __builtin_prefetch(reinterpret_cast<const void*>(a), 1, 3);
    };
    lines(pos + o, 3 * N * sizeof(float));
    lines(tg + o, 3 * N * sizeof(float));
    lines(wd + o, N * sizeof(float));
}

void FibersGenerator::Internals::fiberDensities(std::size_t f) {
    const std::uint32_t h = ringSize;
    const std::size_t o = f * numSamples;
    // The fiber's radial position: its hull coordinates over the unit ring's directions.
    const double* l = &hullCoords[f * h];
    double a = 0, b = 0;
    for (std::uint32_t v = 0; v < h; ++v) {
        a += l[v] * ringAngles[2 * v];
        b += l[v] * ringAngles[2 * v + 1];
    }
    const float r = static_cast<float>(std::sqrt(a * a + b * b));
    double sum = 0;
    std::uint64_t count = 0;
    for (std::uint32_t q = fiberRangeStart[f]; q < fiberRangeStart[f + 1]; ++q)
        for (std::uint32_t k = fiberRanges[2 * q]; k < fiberRanges[2 * q + 1]; ++k) {
            const float value = LocalDensity(r, sampleRadius[k]) * static_cast<float>(sampleFiberCount[k]);
            dn[o + k] = value;
            sum += value;
            ++count;
        }
    densitySums[f] = sum;
    densityCounts[f] = count;
}

void FibersGenerator::Internals::findDensityScale() {
    densityScale = 0.0f;
    if (!densities) return;
    // The fibers' sums in fiber order, so that the mean does not depend on how the fibers were
    // shared out among threads.
    double sum = 0;
    std::uint64_t count = 0;
    for (std::size_t f = 0; f < numFibers; ++f) {
        sum += densitySums[f];
        count += densityCounts[f];
    }
    const double mean = count > 0 ? sum / double(count) : 0.0;
    // Nothing to scale when every density is 0 (no fiber counted where one is present).
    if (mean > 0 && std::isfinite(mean)) densityScale = static_cast<float>(0.25 / mean);
}

void FibersGenerator::Internals::scaleDensities(std::size_t begin, std::size_t end) {
    if (densityScale == 0.0f) return;
    for (std::size_t k = begin * numSamples; k < end * numSamples; ++k) dn[k] *= densityScale;
}

namespace {

/// How many fibers ahead of the one being made its successors' data is asked for.
constexpr std::size_t kPrefetchFibers = 2;

/// Fibers below this many vertices in a bundle are made on the calling thread alone.
constexpr std::size_t kParallelVertices = 16384;

/// Positions, tangents and widths always; densities and normals, and the fly-away mask, when on.
std::uint32_t BundleFlags(bool densities, bool mask) {
    return FiberBundle::AttrPositions | FiberBundle::AttrTangents | FiberBundle::AttrWidths |
           (densities ? FiberBundle::AttrDensities | FiberBundle::AttrNormals : 0u) |
           (mask ? FiberBundle::AttrFlyAwayMask : 0u);
}

}  // namespace

bool FibersGenerator::Internals::fillLanes(FiberBundle& bundle, std::size_t numLanes) {
    // One team makes the fibers of every block: the lanes are prepared, the seeds of the large
    // blocks are made in blocks of candidates (counted, placed, then written), the reference
    // fibers are set aside, and then all fibers are shared out in runs.
    std::size_t totalSeedBlocks = 0, maxSamples = 0, totalFibers = 0;
    struct Run {
        std::size_t lane, begin, end;
    };
    std::vector<Run> runs;
    ++spotUpdates;
    const int threads = std::min(std::max(1, omp_get_max_threads()), 64);
    const bool team = bundle.numVertices >= kParallelVertices && threads > 1;
    for (std::size_t l = 0; l < numLanes; ++l) {
        Internals& lane = lanes[l];
        if (lane.numFibers == 0 || lane.numSamples == 0) continue;
        maxSamples = std::max<std::size_t>(maxSamples, lane.numSamples);
        takeSpots(lane);
        if (!lane.seedsKnown && SeedsInBlocks(lane.numFibers)) {
            lane.seedBlockBase = totalSeedBlocks;
            lane.seedBlocks = SeedBlocks(lane.numFibers);
            lane.seedKept.assign(lane.seedBlocks + 1, 0);
            totalSeedBlocks += lane.seedBlocks;
        }
        totalFibers += lane.numFibers;
    }
    // Runs shrink as the work left does, so that the team's threads finish close together: a
    // thread that takes one of the last runs holds the others up by little.
    std::size_t fibersLeft = totalFibers;
    for (std::size_t l = 0; l < numLanes; ++l) {
        const Internals& lane = lanes[l];
        if (lane.numFibers == 0 || lane.numSamples == 0) continue;
        for (std::size_t f = 0; f < lane.numFibers;) {
            const std::size_t per = std::clamp<std::size_t>(fibersLeft / (8 * std::size_t(threads)), 8, 256);
            const std::size_t end = std::min(lane.numFibers, f + per);
            runs.push_back({l, f, end});
            fibersLeft -= end - f;
            f = end;
        }
    }
    if (benders.size() < static_cast<std::size_t>(threads)) benders.resize(static_cast<std::size_t>(threads));
    // Each thread writes its bender's scratch for every fiber. Allocated one after another, the
    // small buffers of neighbouring threads would share cache lines (a fiber's occupancy word
    // beside the next thread's first angles), so each buffer leaves spare lines behind its end.
    constexpr std::size_t kSpareBytes = 128;
    for (FiberBender& b : benders) {
        b.angles.reserve(2 * maxSamples + kSpareBytes / sizeof(double));
        b.angles.resize(2 * maxSamples);
        const std::size_t words = (maxSamples + 31) / 32;
        b.occupancy.reserve(words + kSpareBytes / sizeof(std::uint32_t));
        b.occupancy.assign(words, 0u);
    }
    // The seed blocks of all lanes, in one list.
    std::vector<std::size_t> blockLane(totalSeedBlocks);
    for (std::size_t l = 0; l < numLanes; ++l)
        for (std::size_t k = 0; k < lanes[l].seedBlocks; ++k) blockLane[lanes[l].seedBlockBase + k] = l;
    const long long L = static_cast<long long>(numLanes), B = static_cast<long long>(totalSeedBlocks);
    const long long R = static_cast<long long>(runs.size());
    const auto blockCounter = [&](long long b, std::size_t& l, std::size_t& k) {
        l = blockLane[std::size_t(b)];
        k = std::size_t(b) - lanes[l].seedBlockBase;
        return SeedCounter(lanes[l].seedValue, lanes[l].firstFiber) + std::uint64_t(k) * kSeedBlock;
    };
    // Without seed blocks (every lane's seeds kept or walked in its preparation) the lanes'
    // preparations are handed out first and their runs after them in one schedule: a thread that
    // takes a run of a lane still being prepared waits for that lane alone, and no thread waits
    // for the whole team between the two (one held up elsewhere holds up nobody).
    std::unique_ptr<std::atomic<bool>[]> prepared(new std::atomic<bool>[numLanes]);
    for (std::size_t l = 0; l < numLanes; ++l) prepared[l].store(false, std::memory_order_relaxed);
    // An allocation that fails on a thread of the team (a lane's scratch) is caught there: the
    // team is told, every thread skips the work left, and the update is refused once the team is
    // done. No exception may leave the team.
    std::atomic<bool> failed{false};
    const auto guarded = [&](auto&& work) {
        if (failed.load(std::memory_order_acquire)) return;
        try {
            work();
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_release);
        }
    };
    const auto makeRun = [&](const Run& run, FiberBender& bender) {
        Internals& lane = lanes[run.lane];
        FiberStreams streams = lane.streamsAt(run.begin);
        for (std::size_t f = run.begin; f < run.end; ++f, streams = streams.next()) {
            lane.prefetchFiber(f + kPrefetchFibers, run.end);
            lane.makeFiber(f, bender, streams);
        }
    };
#pragma omp parallel num_threads(threads) if (team)
    {
        FiberBender& bender = benders[static_cast<std::size_t>(omp_get_thread_num())];
        if (B == 0) {
#pragma omp for schedule(dynamic, 1) nowait
            for (long long i = 0; i < L + R; ++i) {
                if (i < L) {
                    Internals& lane = lanes[std::size_t(i)];
                    guarded([&] {
                        lane.prepareLane();
                        lane.setReferencesAside();
                    });
                    // Marked prepared even when it failed, so that no run waits on it for ever.
                    prepared[std::size_t(i)].store(true, std::memory_order_release);
                    continue;
                }
                const Run& run = runs[std::size_t(i - L)];
                for (unsigned spins = 0; !prepared[run.lane].load(std::memory_order_acquire); ++spins) {
                    if (spins < 4096)
                        _mm_pause();
                    else
                        std::this_thread::yield();
                }
                guarded([&] { makeRun(run, bender); });
            }
        } else {
            // Lanes are prepared while other threads count the seed candidates; a lane whose seeds
            // its preparation walked sets its reference fibers aside at once.
#pragma omp for schedule(dynamic, 1)
            for (long long i = 0; i < L + B; ++i) {
                if (i < L) {
                    Internals& lane = lanes[std::size_t(i)];
                    guarded([&] {
                        lane.prepareLane();
                        if (lane.seedBlocks == 0) lane.setReferencesAside();
                    });
                    continue;
                }
                std::size_t l, k;
                const std::uint64_t c0 = blockCounter(i - L, l, k);
                lanes[l].seedKept[k + 1] = CountSeedBlock(c0);
            }
            // Each block's points go after those its lane's earlier blocks keep. The writer of a
            // lane's first block sets the reference fibers aside when that block holds their seeds,
            // and the writer of its last block walks on where the blocks fall short.
            bool referencesLeft = false;
            for (std::size_t l = 0; l < numLanes; ++l)
                referencesLeft =
                    referencesLeft || (lanes[l].fill != Fill::None && !lanes[l].referencesInFirstBlock());
#pragma omp for schedule(dynamic, 1)
            for (long long b = 0; b < B; ++b) {
                std::size_t l, k;
                const std::uint64_t c0 = blockCounter(b, l, k);
                Internals& lane = lanes[l];
                if (lane.fill == Fill::None) continue;
                // A lane whose preparation failed has no seeds to write into: the team skips all.
                guarded([&] {
                    WriteSeedBlock(reinterpret_cast<double(*)[2]>(lane.seeds.data()), lane.seedsBefore(k),
                                   lane.numFibers, c0);
                    if (k + 1 == lane.seedBlocks) lane.walkSeedShortfall();
                    if (k == 0 && lane.referencesInFirstBlock()) lane.setReferencesAside();
                });
            }
            // Reference fibers whose seeds lie past the first block wait for all the seeds.
            if (referencesLeft) {
#pragma omp for schedule(dynamic, 1)
                for (long long l = 0; l < L; ++l)
                    if (!lanes[std::size_t(l)].referencesInFirstBlock())
                        guarded([&] { lanes[std::size_t(l)].setReferencesAside(); });
            }
#pragma omp for schedule(dynamic, 1) nowait
            for (long long r = 0; r < R; ++r) guarded([&] { makeRun(runs[std::size_t(r)], bender); });
        }
        // Each strand's densities are scaled to a mean of 0.25 once all its fibers are made.
        if (densitiesEnabled) {
#pragma omp barrier
#pragma omp for schedule(dynamic, 1)
            for (long long l = 0; l < L; ++l)
                if (!failed.load(std::memory_order_acquire)) lanes[std::size_t(l)].findDensityScale();
#pragma omp for schedule(dynamic, 1)
            for (long long r = 0; r < R; ++r) {
                const Run& run = runs[std::size_t(r)];
                if (!failed.load(std::memory_order_acquire))
                    lanes[run.lane].scaleDensities(run.begin, run.end);
            }
        }
    }
    for (std::size_t l = 0; l < numLanes; ++l) keepSpots(lanes[l]);
    return !failed.load(std::memory_order_acquire);
}

void FibersGenerator::Internals::planFinal(BlockPlan& plan, std::size_t numStrands,
                                           const Strand* const* strands) const {
    // A count below 1 deals nothing (a negative one must not become a huge unsigned share).
    std::size_t remaining = properties.NumFibers > 0 ? static_cast<std::size_t>(properties.NumFibers) : 0;
    for (std::size_t i = 0; i < numStrands; ++i) {
        const Strand* s = strands ? strands[i] : nullptr;
        plan.fibers.push_back(DealFibers(remaining, numStrands, i));
        plan.samples.push_back(s ? s->numSamples : 0);
        plan.rings.push_back(s ? s->numHullVertices : 0);
        plan.junctions.push_back(0);
        plan.patch.push_back(false);
    }
}

void FibersGenerator::Internals::planPatches(BlockPlan& plan, const Strand* const* strands,
                                             std::size_t numStrands, const ScalpPatchData& patches) const {
    std::size_t remaining = properties.NumFibers > 0 ? static_cast<std::size_t>(properties.NumFibers) : 0;
    for (std::size_t i = 0; i < numStrands; ++i) {
        std::size_t share = DealFibers(remaining, numStrands, i);
        const std::size_t m_i = PatchCount(patches, i);
        const Strand* s = strands ? strands[i] : nullptr;
        const std::size_t Nb = s ? s->numSamples : 0;
        for (std::size_t c = 0; c < m_i; ++c) {
            plan.fibers.push_back(DealFibers(share, m_i, c));
            const std::size_t Np = patches.patches[i][c].numSamples, J = patches.sampleIndices[i][c];
            // A junction outside the braid strand, or a patch without samples, feeds nothing.
            plan.samples.push_back(Np > 0 && J >= 1 && J < Nb ? Np + Nb - 1 - J : 0);
            plan.rings.push_back(s ? s->numHullVertices : 0);
            plan.junctions.push_back(m_i - 1);
            plan.patch.push_back(true);
        }
    }
}

FibersGenerator::Estimate FibersGenerator::Internals::estimateOf(const BlockPlan& plan) const {
    Estimate e;
    const std::size_t count = plan.fibers.size();
    e.bundleBytes = FiberBundle::BytesFor(count, plan.fibers.data(), plan.samples.data(),
                                          BundleFlags(densitiesEnabled, flyAwayMaskEnabled));
    const bool loops = flyAwaysActive();
    std::uint64_t scratch = 0;
    for (std::size_t b = 0; b < count; ++b) {
        const std::uint64_t F = plan.fibers[b], N = plan.samples[b], h = plan.rings[b];
        e.fibers = SaturatingAdd(e.fibers, F);
        e.vertices = SaturatingAdd(e.vertices, SaturatingMul(F, N));
        if (F == 0 || N == 0) continue;
        // Per fiber in every block: its seed (two doubles, kept), its range starts and at least one
        // range, and the range pass's cursor and flag; per sample the radii and counts.
        std::uint64_t block = SaturatingAdd(KeptBytes(SaturatingMul(F, 16)), SaturatingMul(F, 4 + 8 + 4 + 1));
        block = SaturatingAdd(block, SaturatingMul(N, 4 + 4 + 4));
        // A patch block's ranges are cut at its junctions, the cut ranges made beside the first.
        if (plan.patch[b] && plan.junctions[b] > 0)
            block = SaturatingAdd(
                block, SaturatingMul(F, 8 + 4 + 8 * std::min<std::uint64_t>(plan.junctions[b], 4)));
        // The twisted copy of the strand (and, for a patch block, the fused one) and the junctions'
        // h x h maps.
        block = SaturatingAdd(
            block, SaturatingMul(CurveGenerator::StrandBytes(N, std::uint32_t(h)), plan.patch[b] ? 2 : 1));
        if (plan.patch[b])
            block = SaturatingAdd(block, SaturatingMul(SaturatingMul(h * h, 8), plan.junctions[b] + 1));
        if (h > 0 && N >= 2) {
            // Made from the hull: per fiber its h coordinates (kept, doubles), dominant vertex,
            // reference fiber and tip; the hull points as floats.
            block = SaturatingAdd(block, KeptBytes(SaturatingMul(SaturatingMul(F, h), 8)));
            block =
                SaturatingAdd(block, SaturatingAdd(2 * KeptBytes(SaturatingMul(F, 4)), SaturatingMul(F, 4)));
            const std::uint64_t points =
                SaturatingAdd(SaturatingMul(SaturatingMul(h, N), 12), 4 * kHullPointPadding);
            block = SaturatingAdd(block, points);
            if (densitiesEnabled) block = SaturatingAdd(block, SaturatingAdd(points, SaturatingMul(F, 16)));
            if (loops) {
                // The outer hull, the centreline, the room terms and the reference fibers aside.
                block = SaturatingAdd(block, points);
                block = SaturatingAdd(block, SaturatingMul(N, 12 + 4 * h + 2 * 3 * 15 * 4));
            }
        }
        scratch = SaturatingAdd(scratch, block);
    }
    e.scratchBytes = scratch;
    e.besideBytes = SaturatingMul(e.vertices, bytesBesideEachVertex);
    return e;
}

std::uint64_t FibersGenerator::Internals::heldBytes(const FiberBundle& bundle) const {
    std::uint64_t held = std::uint64_t(bundle.attributeStorage.capacity()) * sizeof(float);
    for (const FiberSpots& e : keptSpots) held = SaturatingAdd(held, e.bytes());
    for (const Internals& lane : lanes)
        held = SaturatingAdd(
            held,
            sizeof(float) * (lane.hullVertices.capacity() + lane.hullNormals.capacity() +
                             lane.outerHullVertices.capacity() + lane.tipPositions.capacity()) +
                sizeof(std::uint32_t) * (lane.fiberRanges.capacity() + lane.fiberRangeStart.capacity()));
    return held;
}

bool FibersGenerator::Internals::sizeBundle(FiberBundle& bundle, const BlockPlan& plan) {
    const std::uint32_t flags = BundleFlags(densitiesEnabled, flyAwayMaskEnabled);
    lastEstimate = estimateOf(plan);
    allocationFailed = false;
    // What the process may still take, with what this generator and the bundle hold already (the
    // update reuses or lets go of it); 0 when nothing says.
    const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
    boundBytes = FiberBundle::kMaxBytes;
    if (headroom != 0) boundBytes = std::min(boundBytes, SaturatingAdd(headroom, heldBytes(bundle)));
    if (lastEstimate.peakBytes() > boundBytes) {
        bundle.setBundleSize(0, nullptr, nullptr, flags);
        return false;
    }
    bundle.setBundleSize(plan.fibers.size(), plan.fibers.data(), plan.samples.data(), flags);
    return true;
}

void FibersGenerator::Internals::releaseAll(FiberBundle& bundle) {
    allocationFailed = true;
    lanes.clear();
    keptSpots.clear();
    std::vector<float>().swap(bundle.attributeStorage);
    bundle.setBundleSize(0, nullptr, nullptr, bundle.attributeFlags);
}

std::uint64_t FibersGenerator::Estimate::peakBytes() const {
    return SaturatingAdd(SaturatingAdd(bundleBytes, scratchBytes), besideBytes);
}

FibersGenerator::Estimate FibersGenerator::estimate(std::size_t numStrands,
                                                    const Strand* const* strands) const {
    BlockPlan plan;
    m->planFinal(plan, numStrands, strands);
    return m->estimateOf(plan);
}

FibersGenerator::Estimate FibersGenerator::estimate(const Strand* const* strands, std::size_t numStrands,
                                                    const ScalpPatchData& patches) const {
    BlockPlan plan;
    m->planPatches(plan, strands, numStrands, patches);
    return m->estimateOf(plan);
}

std::uint64_t FibersGenerator::lastBundleBytes() const {
    return m->lastEstimate.bundleBytes;
}

std::uint64_t FibersGenerator::lastPeakBytes() const {
    return m->lastEstimate.peakBytes();
}

std::uint64_t FibersGenerator::lastBoundBytes() const {
    return m->boundBytes;
}

bool FibersGenerator::lastAllocationFailed() const {
    return m->allocationFailed;
}

void FibersGenerator::refuseAllocation(FiberBundle& bundle) {
    m->releaseAll(bundle);
}

bool FibersGenerator::update(FiberBundle& bundle, std::size_t numStrands, const Strand* const* strands,
                             const Strand* const* parents) {
    try {
        BlockPlan plan;
        m->planFinal(plan, numStrands, strands);
        if (!m->sizeBundle(bundle, plan)) return false;
        for (std::size_t i = 0; i < numStrands; ++i) {
            if (!strands || !strands[i]) continue;
            std::copy(strands[i]->bounds, strands[i]->bounds + 6, &bundle.strandBounds[6 * i]);
        }
        if (m->lanes.size() < numStrands) m->lanes.resize(numStrands);
        std::size_t first = 0;
        for (std::size_t i = 0; i < numStrands; ++i) {
            Internals& lane = m->lanes[i];
            lane.startLane(*m, bundle, i, first);
            first += plan.fibers[i];
            lane.source = strands ? strands[i] : nullptr;
            lane.parentStrand = parents && parents[i] && parents[i]->numSamples > 0 ? parents[i] : nullptr;
            lane.patchStrand = nullptr;
            // A null strand, or one without samples, has an empty block.
            if (!lane.source) lane.numFibers = 0;
            lane.seedValue = lane.source ? lane.source->seed : 0;
        }
        if (m->fillLanes(bundle, numStrands)) return true;
    } catch (const std::bad_alloc&) {
    }
    m->releaseAll(bundle);
    return false;
}

bool FibersGenerator::update(FiberBundle& bundle, const Strand* const* strands, std::size_t numStrands,
                             const ScalpPatchData& patches) {
    Internals& I = *m;
    try {
        BlockPlan plan;
        I.planPatches(plan, strands, numStrands, patches);
        const std::size_t blocks = plan.fibers.size();
        if (!I.sizeBundle(bundle, plan)) return false;
        if (I.lanes.size() < blocks) I.lanes.resize(blocks);
        std::size_t block = 0, first = 0;
        for (std::size_t i = 0; i < numStrands; ++i) {
            const std::size_t m_i = PatchCount(patches, i);
            for (std::size_t c = 0; c < m_i; ++c, ++block) {
                Internals& lane = I.lanes[block];
                lane.startLane(I, bundle, block, first);
                first += plan.fibers[block];
                lane.source = strands[i];
                lane.parentStrand = nullptr;
                lane.patchStrand = &patches.patches[i][c];
                lane.junction = static_cast<std::uint32_t>(patches.sampleIndices[i][c]);
                // The fused strand keeps its own seed; the fusion does not carry one over.
                lane.seedValue = lane.fused.seed;
                lane.junctionSamples.clear();
                for (std::size_t k = 1; k < m_i; ++k)
                    lane.junctionSamples.push_back(static_cast<std::uint32_t>(patches.sampleIndices[i][k]));
            }
        }
        if (I.fillLanes(bundle, blocks)) {
            // The bounds of each block whose fused strand has its samples.
            for (std::size_t b = 0; b < blocks; ++b) {
                const Internals& lane = I.lanes[b];
                if (lane.fusedMatches)
                    std::copy(lane.fused.bounds, lane.fused.bounds + 6, &bundle.strandBounds[6 * b]);
            }
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    I.releaseAll(bundle);
    return false;
}

}  // namespace orvo::trelix

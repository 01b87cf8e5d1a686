// Strand interpolation: targets take attributes, colours and shapes from their nearest sources.

#include "YMavoFurInterpolation.h"

#include <omp.h>
#include <ygmath/Ymath.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YRandomizer.h"
#include "YRandomizerVectorBatches.h"

namespace YMavoFurInterpolation {

float strandToStrandWeight(float maxDistance, float distance, float normalCosine) {
    const float c = normalCosine < 0.0f ? 0.0f : std::min(normalCosine, 1.0f);
    const float r = distance / maxDistance;
    if (r > 1.0f) return 0.0f;
    const float s = r < 1.0e-4f ? 0.01f : std::sqrt(r);
    const float g = (1.0f / s - 1.0f) * c;
    if (g < 0.0f) return 0.0f;
    if (g > 1.0f) return 1.0f;
    if (g < 1.0e-4f) return 0.0f;
    return g;
}

float strandToStrandWeight(float maxDistance, float distance, const Yvec3<float>& na,
                           const Yvec3<float>& nb) {
    return strandToStrandWeight(maxDistance, distance, std::max(0.0f, y_dot(na, nb)));
}

float strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                           float normalCosine) {
    return strandToStrandWeight(maxDistance, (pa - pb).length(), normalCosine);
}

float strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                           const Yvec3<float>& na, const Yvec3<float>& nb) {
    return strandToStrandWeight(maxDistance, (pa - pb).length(), y_dot(na, nb));
}

namespace {

constexpr unsigned char kRootEnabled = YMavoStrand::RootEnabled;
constexpr unsigned char kTarget = YMavoStrand::InterpolationTarget;
// Targets whose jitter draws are made ahead of one parallel sweep: bounds the batches. The first
// block is smaller, as nothing runs beside the making of its draws.
constexpr std::size_t kFirstJitterBlock = 16384;
constexpr std::size_t kJitterBlock = 131072;
// Targets handed to a thread at once.
constexpr std::size_t kChunk = 64;
// The floor of a source's weight, so that every source found enters the blend.
constexpr float kMinWeight = 1.0e-4f;

bool isFinite(const Yvec3<float>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Strand scans shorter than this stay on the calling thread.
constexpr std::size_t kParallelScan = 65536;

// Ascending chunks of a strand scan: their results joined in chunk order keep the strand order.
struct ScanChunks {
    std::size_t count, chunks;
    explicit ScanChunks(std::size_t n)
        : count(n),
          chunks(n < kParallelScan
                     ? 1
                     : std::min<std::size_t>(n / 4096, std::size_t(omp_get_max_threads()) * 4)) {}
    std::size_t begin(std::size_t c) const { return count * c / chunks; }
    bool parallel() const { return chunks > 1; }
};

constexpr unsigned char kEnabledBits = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;

bool enabledFlags(unsigned char flags) {
    return (flags & kEnabledBits) == kEnabledBits;
}

// The sources: every strand that is not a target and has a finite root (a root that is not finite
// can be nobody's neighbour), in strand order; fill() also copies the root-enabled ones to
// `enabled` when given one.
struct SourceScan {
    const unsigned char* flags;
    const Yvec3<float>* positions;
    std::size_t verticesPerStrand;

    bool isSource(std::size_t s) const {
        return !(flags[s] & kTarget) && isFinite(positions[s * verticesPerStrand]);
    }

    // Counts per chunk (offset by one, ready for the prefix): sources and root-enabled sources.
    void count(const ScanChunks& chunks, std::vector<std::size_t>& sources,
               std::vector<std::size_t>& enabled) const {
        sources.assign(chunks.chunks + 1, 0);
        enabled.assign(chunks.chunks + 1, 0);
#pragma omp parallel for schedule(static) if (chunks.parallel())
        for (long c = 0; c < static_cast<long>(chunks.chunks); ++c) {
            std::size_t found = 0, on = 0;
            for (std::size_t s = chunks.begin(std::size_t(c)); s < chunks.begin(std::size_t(c) + 1); ++s) {
                if (!isSource(s)) continue;
                ++found;
                on += (flags[s] & kRootEnabled) != 0;
            }
            sources[std::size_t(c) + 1] = found;
            enabled[std::size_t(c) + 1] = on;
        }
        for (std::size_t c = 0; c < chunks.chunks; ++c) {
            sources[c + 1] += sources[c];
            enabled[c + 1] += enabled[c];
        }
    }

    void fill(const ScanChunks& chunks, const std::vector<std::size_t>& sourceOffsets,
              const std::vector<std::size_t>& enabledOffsets, YMavoBVH::PointsPartition& all,
              YMavoBVH::PointsPartition* enabled) const {
        all.points.resize(sourceOffsets.back());
        if (enabled) enabled->points.resize(enabledOffsets.back());
#pragma omp parallel for schedule(static) if (chunks.parallel())
        for (long c = 0; c < static_cast<long>(chunks.chunks); ++c) {
            std::size_t a = sourceOffsets[std::size_t(c)], e = enabledOffsets[std::size_t(c)];
            for (std::size_t s = chunks.begin(std::size_t(c)); s < chunks.begin(std::size_t(c) + 1); ++s) {
                if (!isSource(s)) continue;
                const YMavoBVH::PointsPartition::Point point(positions[s * verticesPerStrand],
                                                             static_cast<std::uint32_t>(s));
                all.points[a++] = point;
                if (enabled && (flags[s] & kRootEnabled)) enabled->points[e++] = point;
            }
        }
    }
};

// What every target of one call reads: the fur's buffers, the two source sets and the settings.
struct Context {
    YMavoFur* fur;
    YMavoStrandAttributes* attributes;
    const Yvec3<float>* positions;
    YMavoVertexBuffer::ColourAndDist* colours;
    Yvec3<float>* writablePositions;
    const YMavoAffineMatrix<float>* frames;
    std::size_t verticesPerStrand;
    std::size_t k;
    int mode;
    bool preserveLength;
    float jitter;
    const YMavoBVH::PointsPartition* all;
    const YMavoBVH::PointsPartition* enabled;
};

// One thread's working lists, allocated once per call and reused target after target.
struct Scratch {
    std::vector<YMavoBVH::SearchRecord> found;
    std::vector<unsigned long> sources;
    std::vector<float> weights;
};

// Finds T's sources and their normalised weights; false when T's root cannot be searched.
bool weighSources(const Context& c, std::size_t target, Scratch& s) {
    const unsigned char flags = c.attributes->flagsAttr()->value(target);
    const YMavoBVH::PointsPartition& set =
        (c.mode == ShapePass && (flags & kRootEnabled)) ? *c.enabled : *c.all;
    const Yvec3<float>& root = c.positions[target * c.verticesPerStrand];
    if (!YMavoBVH::FindNearest(s.found, set, set.bvh, root.data(), 0.0f, static_cast<std::int32_t>(c.k),
                               true))
        return false;

    // The farthest found sets the scale and, unless it is the only one found, is no source.
    const float scale = std::sqrt(s.found.back().distSq);
    const std::size_t count = s.found.size() > 1 ? s.found.size() - 1 : 1;
    s.sources.resize(count);
    s.weights.resize(count);
    const Yvec3<float>& normal = c.frames[target].yAxis;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long source = set.points[static_cast<std::size_t>(s.found[i].index)].second;
        float a = strandToStrandWeight(scale, std::sqrt(s.found[i].distSq), normal, c.frames[source].yAxis);
        // Not-a-number (coincident roots make the scale 0) counts as the floor too.
        if (!(a >= kMinWeight)) a = kMinWeight;
        s.sources[i] = source;
        s.weights[i] = a;
        sum += a;
    }
    const float inverse = static_cast<float>(1.0 / sum);
    for (float& w : s.weights) w *= inverse;
    return true;
}

// The shape pass's colours, shape and jitter of one target.
void blendVertices(const Context& c, std::size_t target, const Scratch& s, const Yvec3<float>* jitter) {
    const std::size_t n = c.verticesPerStrand;
    const std::size_t count = s.sources.size();
    YMavoVertexBuffer::ColourAndDist* colours = c.colours + target * n;
    for (std::size_t v = 0; v < n; ++v) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const YMavoVertexBuffer::ColourAndDist& src = c.colours[s.sources[i] * n + v];
            r += s.weights[i] * static_cast<float>(src.r);
            g += s.weights[i] * static_cast<float>(src.g);
            b += s.weights[i] * static_cast<float>(src.b);
        }
        colours[v].r = static_cast<unsigned char>(std::min(r, 255.0f));
        colours[v].g = static_cast<unsigned char>(std::min(g, 255.0f));
        colours[v].b = static_cast<unsigned char>(std::min(b, 255.0f));
    }

    Yvec3<float>* out = c.writablePositions + target * n;
    const Yvec3<float> root = out[0];
    for (std::size_t v = 1; v < n; ++v) {
        if (c.preserveLength) {
            float length = 0.0f;
            Yvec3<float> direction(0.0f, 0.0f, 0.0f);
            for (std::size_t i = 0; i < count; ++i) {
                const Yvec3<float>* src = c.positions + s.sources[i] * n;
                const Yvec3<float> segment = src[v] - src[v - 1];
                const float l = segment.length();
                length += s.weights[i] * l;
                direction += s.weights[i] * (segment / (l + Ymath<float>::Min));
            }
            out[v] = out[v - 1] + length * direction;
        } else {
            Yvec3<float> p(0.0f, 0.0f, 0.0f);
            for (std::size_t i = 0; i < count; ++i) {
                const Yvec3<float>* src = c.positions + s.sources[i] * n;
                p += s.weights[i] * ((src[v] - src[0]) + root);
            }
            out[v] = p;
        }
    }

    if (!jitter) return;
    // The wander accumulates along the strand and scales with each segment's unjittered length.
    Yvec3<float> offset(0.0f, 0.0f, 0.0f);
    Yvec3<float> previous = root;
    for (std::size_t v = 1; v < n; ++v) {
        const Yvec3<float> unjittered = out[v];
        offset += jitter[v - 1] * ((unjittered - previous).length() * c.jitter);
        previous = unjittered;
        out[v] = unjittered + offset;
    }
}

void interpolateOne(const Context& c, std::size_t target, Scratch& s, const Yvec3<float>* jitter) {
    if (!weighSources(c, target, s)) return;
    const unsigned long count = static_cast<unsigned long>(s.sources.size());
    if (c.mode == DensityPass) {
        c.attributes->densityScaleAttr()->interpolateValues(count, s.sources.data(), s.weights.data(),
                                                            target);
        return;
    }
    c.attributes->interpolateValues(count, s.sources.data(), s.weights.data(), target);
    blendVertices(c, target, s, jitter);
}

// Progress of one block of jittered targets and of its batch of draws.
struct BlockProgress {
    std::atomic<bool> started{false};  // the batch is prepared: its pieces can be made
    std::atomic<bool> ready{false};    // every piece is made: the targets can read their draws
    std::atomic<std::size_t> nextPiece{0}, piecesMade{0}, nextChunk{0}, chunksDone{0};
    // Events the batch waits for before it is prepared (see interpolateJittered).
    std::atomic<int> events{0};
    std::size_t pieces = 0;
};

// Interpolates jittered targets, whose draws follow target order, in blocks with a batch of draws
// each. Every thread goes through the blocks in order: it helps make the block's pieces, then
// blends the block's targets. Batch b is prepared (the serial step) by the thread that sees the
// last of these: batch b - 1 complete (the randomizer stands after it) and the targets of block
// b - 2 done (they read the slot batch b takes over). No thread waits at a barrier.
void interpolateJittered(const Context& c, const std::vector<std::size_t>& targets, bool serial) {
    const std::size_t n = c.verticesPerStrand;
    const std::size_t total = targets.size();
    if (total == 0) return;
    // Block b covers targets [begin(b), begin(b + 1)).
    auto begin = [&](std::size_t b) {
        return std::min(total, b == 0 ? 0 : kFirstJitterBlock + (b - 1) * kJitterBlock);
    };
    const std::size_t blocks =
        total <= kFirstJitterBlock ? 1 : 2 + (total - kFirstJitterBlock - 1) / kJitterBlock;
    constexpr std::size_t slots = YRandomizerVectorBatches::Slots;
    YRandomizerVectorBatches batches(*c.fur->growthRandomizer(), YRandomizer::Normalize,
                                     YRandomizer::Spherical);
    std::vector<BlockProgress> progress(blocks);
    auto prepare = [&](std::size_t b) {
        batches.prepare(b % slots, (begin(b + 1) - begin(b)) * (n - 1));
        progress[b].pieces = batches.pieces(b % slots);
        progress[b].started.store(true, std::memory_order_release);
    };
    auto event = [&](std::size_t b) {
        if (b < blocks && progress[b].events.fetch_add(1, std::memory_order_acq_rel) + 1 == (b >= 2 ? 2 : 1))
            prepare(b);
    };
    prepare(0);
#pragma omp parallel if (!serial && total > 1)
    {
        Scratch scratch;
        std::vector<Yvec3<float>> jitter(n - 1);
        for (std::size_t b = 0; b < blocks; ++b) {
            BlockProgress& block = progress[b];
            const std::size_t slot = b % slots;
            while (!block.started.load(std::memory_order_acquire)) std::this_thread::yield();
            for (std::size_t p;
                 (p = block.nextPiece.fetch_add(1, std::memory_order_relaxed)) < block.pieces;) {
                batches.makePiece(slot, p);
                if (block.piecesMade.fetch_add(1, std::memory_order_acq_rel) + 1 == block.pieces) {
                    block.ready.store(true, std::memory_order_release);
                    event(b + 1);
                }
            }
            while (!block.ready.load(std::memory_order_acquire)) std::this_thread::yield();
            const std::size_t first = begin(b), end = begin(b + 1);
            const std::size_t chunks = (end - first + kChunk - 1) / kChunk;
            for (std::size_t k; (k = block.nextChunk.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
                for (std::size_t i = first + k * kChunk; i < std::min(end, first + (k + 1) * kChunk); ++i) {
                    batches.vectors(slot, (i - first) * (n - 1), n - 1, jitter.data());
                    interpolateOne(c, targets[i], scratch, jitter.data());
                }
                if (block.chunksDone.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) event(b + 2);
            }
        }
    }
}

// Interpolates the listed targets; strands are independent of each other (targets are never
// sources), so they run in parallel.
void interpolateAll(const Context& c, const std::vector<std::size_t>& targets, bool serial) {
    if (c.mode == ShapePass && c.jitter > 0.0f) {
        interpolateJittered(c, targets, serial);
        return;
    }
    const long count = static_cast<long>(targets.size());
#pragma omp parallel if (!serial && count > 1)
    {
        Scratch scratch;
#pragma omp for schedule(dynamic, kChunk)
        for (long i = 0; i < count; ++i)
            interpolateOne(c, targets[static_cast<std::size_t>(i)], scratch, nullptr);
    }
}

}  // namespace

bool interpolateStrands(YMavoFur& fur, std::vector<YMavoStrand*>& targets, int mode) {
    if (mode != DensityPass && mode != ShapePass) return false;
    if (mode == DensityPass && targets.empty()) return false;
    const std::size_t numStrands = fur.numStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    if (numStrands == 0 || n <= 2) return false;

    YMavoStrandAttributes& attributes = fur.attributes();
    std::vector<unsigned char>& flags = attributes.flagsAttr()->values();
    const std::size_t initialTargets = targets.size();

    // Marks the targets in list order; a strand listed twice is noted, since its two blends must
    // then run in list order. The strand objects are read in parallel, the marks set serially.
    std::vector<std::size_t> indices(initialTargets);
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
#pragma omp parallel for schedule(static) if (initialTargets >= kParallelScan)
    for (long i = 0; i < static_cast<long>(initialTargets); ++i) {
        const YMavoStrand* t = targets[std::size_t(i)];
        indices[std::size_t(i)] = t ? t->index() : kNone;
    }
    bool repeated = false;
    std::size_t listed = 0;
    for (const std::size_t index : indices) {
        if (index == kNone) continue;
        if (flags[index] & kTarget) repeated = true;
        flags[index] |= kTarget;
        indices[listed++] = index;
    }
    indices.resize(listed);
    auto clearMarks = [&]() {
        for (const std::size_t index : indices) flags[index] &= static_cast<unsigned char>(~kTarget);
    };

    const Yvec3<float>* positions = fur.vertexBuffer().positions.data();
    const SourceScan scan{flags.data(), positions, n};
    const ScanChunks strandChunks(numStrands);
    std::vector<std::size_t> sourceOffsets, enabledOffsets;
    scan.count(strandChunks, sourceOffsets, enabledOffsets);
    const std::size_t sourceCount = sourceOffsets.back();
    const std::size_t enabledCount = enabledOffsets.back();

    const std::size_t wanted = fur.growthNumNeighbors();
    const std::size_t withSelf = wanted < std::numeric_limits<std::size_t>::max() ? wanted + 1 : wanted;
    // With a single other strand the neighbour that sets the scale is also the one source, so
    // at least one real source is always blended.
    const std::size_t k =
        std::max<std::size_t>(std::min(std::max<std::size_t>(withSelf, 2), numStrands - 1), 1);
    // Only the shape pass searches the enabled sources; when every source is enabled the two
    // sets are the same, tree and all.
    const bool separateEnabled = mode == ShapePass && enabledCount < sourceCount;
    YMavoBVH::PointsPartition all, enabled;
    if (sourceCount < k || enabledCount < k) {
        clearMarks();
        return false;
    }
    scan.fill(strandChunks, sourceOffsets, enabledOffsets, all, separateEnabled ? &enabled : nullptr);
    if (!all.build(16) || (separateEnabled && !enabled.build(16))) {
        clearMarks();
        return false;
    }

    // The shape pass leaves DensityScale to the density pass.
    YMavoStrandAttributes::Attribute<YFraction1>* density = attributes.densityScaleAttr();
    const auto densitySum = density->weightedSumFun();
    if (mode == ShapePass) density->clearWeightedSumFun();

    Context c;
    c.fur = &fur;
    c.attributes = &attributes;
    c.positions = positions;
    c.writablePositions = fur.vertexBuffer().positions.data();
    c.colours = fur.vertexBuffer().colours.data();
    c.frames = attributes.rootSubdMatrixAttr()->values().data();
    c.verticesPerStrand = n;
    c.k = k;
    c.mode = mode;
    c.preserveLength = fur.growthPreserveLength();
    c.jitter = fur.growthJitter();
    c.all = &all;
    c.enabled = separateEnabled ? &enabled : &all;
    interpolateAll(c, indices, repeated);

    if (mode == ShapePass) density->setWeightedSumFun(densitySum);

    if (mode == DensityPass) {
        // A higher strand count turns on existing strands; they need a fresh shape too. Strands
        // turned on are appended in strand order.
        const std::vector<YFraction1>& scales = density->values();
        std::vector<std::vector<YMavoStrand*>> turnedOn(strandChunks.chunks);
        bool enabledChanged = false;
#pragma omp parallel for schedule(static) if (strandChunks.parallel()) reduction(|| : enabledChanged)
        for (long c = 0; c < static_cast<long>(strandChunks.chunks); ++c) {
            for (std::size_t s = strandChunks.begin(std::size_t(c));
                 s < strandChunks.begin(std::size_t(c) + 1); ++s) {
                const float scale = static_cast<float>(scales[s].value) * (1.0f / 255.0f);
                const bool on = YMavoFur::StrandIsInDensityScaleDisplayRange(scale, s, numStrands);
                const unsigned char before = flags[s];
                flags[s] = on ? static_cast<unsigned char>(before | kRootEnabled)
                              : static_cast<unsigned char>(before & ~kRootEnabled);
                enabledChanged = enabledChanged || enabledFlags(before) != enabledFlags(flags[s]);
                if (on && !(before & kTarget) && !(before & kRootEnabled))
                    turnedOn[std::size_t(c)].push_back(fur.strand(s));
            }
        }
        if (enabledChanged) {
            fur.enabledStrandBVHIsDirty() = true;
            fur.strandBoundingBoxIsDirty() = true;
        }
        for (const std::vector<YMavoStrand*>& list : turnedOn)
            targets.insert(targets.end(), list.begin(), list.end());
    }
    clearMarks();
    return true;
}

bool interpolateStrands(YMavoFur& fur, std::vector<YMavoStrand*>& targets) {
    if (!interpolateStrands(fur, targets, DensityPass)) return false;
    return interpolateStrands(fur, targets, ShapePass);
}

}  // namespace YMavoFurInterpolation

bool YMavoFur::interpolateStrands(std::vector<YMavoStrand*>& targets, int mode) {
    return YMavoFurInterpolation::interpolateStrands(*this, targets, mode);
}

bool YMavoFur::interpolateStrands(std::vector<YMavoStrand*>& targets) {
    return YMavoFurInterpolation::interpolateStrands(*this, targets);
}

float YMavoFur::strandToStrandWeight(float maxDistance, float distance, float normalCosine) {
    return YMavoFurInterpolation::strandToStrandWeight(maxDistance, distance, normalCosine);
}

float YMavoFur::strandToStrandWeight(float maxDistance, float distance, const Yvec3<float>& na,
                                     const Yvec3<float>& nb) {
    return YMavoFurInterpolation::strandToStrandWeight(maxDistance, distance, na, nb);
}

float YMavoFur::strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                                     float normalCosine) {
    return YMavoFurInterpolation::strandToStrandWeight(maxDistance, pa, pb, normalCosine);
}

float YMavoFur::strandToStrandWeight(float maxDistance, const Yvec3<float>& pa, const Yvec3<float>& pb,
                                     const Yvec3<float>& na, const Yvec3<float>& nb) {
    return YMavoFurInterpolation::strandToStrandWeight(maxDistance, pa, pb, na, nb);
}

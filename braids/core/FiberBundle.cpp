/*
 * Packs the fiber arrays of a braid into one float allocation and reads them back as curves.
 * setBundleSize records the block layout and ends in resizeBuffers, which derives the array
 * pointers from that layout, so pointers taken before either call must be fetched again. BytesFor
 * works out the same total from the counts alone, so that a caller can weigh it before anything is
 * allocated. Once the arrays are filled, getAllCurves cuts the fibers into pieces by their
 * tangents.
 */
#include "core/FiberBundle.h"

#include <orvo/YLargePages.h>

#include <algorithm>

#include "core/FiberBytes.h"

namespace orvo::trelix {

namespace {

/// Storage below this size is left to the allocator as it comes.
constexpr std::size_t kAdviseHugePagesFrom = 4 * YLargePages::Page;

// Rounds up, so 32 samples take one word and 33 take two. Each fiber starts on a fresh word, which
// lets threads write the masks of different fibers without sharing one.
std::size_t MaskWords(std::size_t samples) {
    return (samples + 31) / 32;
}

// A missing array must stay null, since an offset added to it would make it look present. The
// offset n counts vertices, so the three-float arrays move by 3n floats.
FiberBundle::FiberAttributes Advanced(const FiberBundle::FiberAttributes& a, std::size_t n) {
    FiberBundle::FiberAttributes r;
    r.positions = a.positions ? a.positions + n : nullptr;
    r.tangents = a.tangents ? a.tangents + n : nullptr;
    r.widths = a.widths ? a.widths + n : nullptr;
    r.densities = a.densities ? a.densities + n : nullptr;
    r.normals = a.normals ? a.normals + n : nullptr;
    return r;
}

// The curve holds pointers into the bundle, not copies, so it is valid only until the storage is
// resized.
void AddFiberToCurves(const FiberBundle::FiberAttributes& attributes, std::size_t begin, std::size_t end,
                      std::vector<FiberBundle::Curve>& curves, std::size_t& total, std::size_t minVertices) {
    if (end - begin < minVertices) return;
    curves.emplace_back(Advanced(attributes, begin), end - begin);
    total += end - begin;
}

// Takes the same parameters as AddFiberToCurves so that getAllCurves can choose either through one
// pointer. As begin is 0 here, end is also the length.
void AddFiberToCurvesSkipUnrooted(const FiberBundle::FiberAttributes& attributes, std::size_t begin,
                                  std::size_t end, std::vector<FiberBundle::Curve>& curves, std::size_t& total,
                                  std::size_t minVertices) {
    if (begin != 0 || end < minVertices) return;
    curves.emplace_back(attributes, end);
    total += end;
}

bool IsZero(const float t[3]) {
    return t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f;
}

/// The floats of one vertex of the arrays of `flags`, the fly-away mask aside.
std::size_t FloatsPerVertex(std::uint32_t f) {
    return (f & FiberBundle::AttrPositions ? 3 : 0) + (f & FiberBundle::AttrTangents ? 3 : 0) +
           (f & FiberBundle::AttrWidths ? 1 : 0) + (f & FiberBundle::AttrDensities ? 1 : 0) +
           (f & FiberBundle::AttrNormals ? 3 : 0);
}

/// a * b + c, or UINT64_MAX when that passes it.
std::uint64_t SaturatingMulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return SaturatingAdd(SaturatingMul(a, b), c);
}

}  // namespace

// Must count what resizeBuffers lays out. For 100 fibers of 40 samples with positions, tangents,
// widths and the mask, a fiber takes 40 x 28 + 2 x 4 = 1128 bytes and the block 112800.
std::uint64_t FiberBundle::BytesFor(std::size_t count, const std::size_t* fibers, const std::size_t* samples,
                                    std::uint32_t flags) {
    const std::uint64_t perVertex = FloatsPerVertex(flags) * sizeof(float);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t perFiber = SaturatingMulAdd(samples[i], perVertex, 0);
        if (flags & AttrFlyAwayMask)
            perFiber = SaturatingMulAdd(MaskWords(samples[i]), sizeof(float), perFiber);
        bytes = SaturatingMulAdd(fibers[i], perFiber, bytes);
    }
    return bytes;
}

// The products here do not saturate, so the counts should have been weighed with BytesFor first. A
// count of 0 reads neither array and leaves a single offset of 0.
void FiberBundle::setBundleSize(std::size_t count, const std::size_t* fibers, const std::size_t* samples,
                                std::uint32_t flags) {
    numStrands = count;
    attributeFlags = flags;
    totalStrandSamples = 0;
    numVertices = 0;
    fibersPerStrand.resize(count);
    samplesPerFiber.resize(count);
    vertexOffsets.resize(count + 1);
    strandBounds.resize(6 * count);
    for (std::size_t i = 0; i < count; ++i) {
        fibersPerStrand[i] = fibers[i];
        samplesPerFiber[i] = samples[i];
        // Stored before the block is added: blocks of 3 x 10 and 2 x 20 vertices give offsets 0,
        // 30 and, after the loop, 70.
        vertexOffsets[i] = numVertices;
        totalStrandSamples += samples[i];
        numVertices += fibers[i] * samples[i];
    }
    vertexOffsets[count] = numVertices;
    resizeBuffers();
}

void FiberBundle::resizeBuffers() {
    const std::uint32_t f = attributeFlags;
    const std::size_t perVertex = FloatsPerVertex(f);
    std::size_t maskWords = 0;
    if (f & AttrFlyAwayMask)
        for (std::size_t i = 0; i < numStrands; ++i) maskWords += MaskWords(samplesPerFiber[i]) * fibersPerStrand[i];
    const std::size_t floats = perVertex * numVertices + maskWords;
    if (floats > attributeStorage.capacity() && floats * sizeof(float) >= kAdviseHugePagesFrom) {
        // A new block of this size is fresh memory that the zero fill below maps page by page;
        // its 2 MiB-aligned inside is asked for huge pages first (advice only: the storage and its
        // contents are those of the vector either way).
        // The capacity the growing resize would take (at least twice the present size).
        const std::size_t capacity = std::max(floats, 2 * attributeStorage.size());
        // Reserving first fixes the block's address, so the resize below fills the advised memory
        // instead of allocating again.
        attributeStorage.reserve(capacity);
        YLargePages::AdviseInside(attributeStorage.data(), capacity * sizeof(float));
    }
    attributeStorage.resize(floats);
    // Arrays that are switched off must read as null, and the resize may have moved the others.
    positions = tangents = normals = nullptr;
    widths = densities = nullptr;
    flyAwayMask = nullptr;
    float* p = attributeStorage.data();
    auto take = [&](std::size_t n) {
        float* r = p;
        p += n * numVertices;
        return r;
    };
    if (f & AttrPositions) positions = reinterpret_cast<float(*)[3]>(take(3));
    if (f & AttrTangents) tangents = reinterpret_cast<float(*)[3]>(take(3));
    if (f & AttrWidths) widths = take(1);
    if (f & AttrDensities) densities = take(1);
    if (f & AttrNormals) normals = reinterpret_cast<float(*)[3]>(take(3));
    // The mask words are 32-bit entries of the same float allocation.
    if (f & AttrFlyAwayMask) flyAwayMask = reinterpret_cast<std::uint32_t*>(p);
}

// Sums over the earlier strands, as their word counts differ. The fiber index is not checked; a
// strand's fibers lie MaskWords(samples) words apart.
std::uint32_t* FiberBundle::flyAwayMaskWords(std::size_t strand, std::size_t fiber) {
    if (!flyAwayMask || strand >= numStrands) return nullptr;
    std::size_t w = 0;
    for (std::size_t i = 0; i < strand; ++i) w += MaskWords(samplesPerFiber[i]) * fibersPerStrand[i];
    return flyAwayMask + w + fiber * MaskWords(samplesPerFiber[strand]);
}

std::size_t FiberBundle::getAllCurves(std::vector<Curve>& curves, std::size_t minVertices, bool skipUnrooted) const {
    auto add = skipUnrooted ? AddFiberToCurvesSkipUnrooted : AddFiberToCurves;
    std::size_t total = 0;
    // Without tangents no vertex can be told absent: nothing is cut out.
    if (!tangents) return 0;
    for (std::size_t i = 0; i < numStrands; ++i) {
        const std::size_t S = samplesPerFiber[i];
        for (std::size_t j = 0; j < fibersPerStrand[i]; ++j) {
            const std::size_t first = vertexOffsets[i] + j * S;
            FiberAttributes a;
            a.positions = positions ? positions + first : nullptr;
            a.tangents = tangents + first;
            a.widths = widths ? widths + first : nullptr;
            a.densities = densities ? densities + first : nullptr;
            a.normals = normals ? normals + first : nullptr;
            std::size_t k = 0;
            while (k < S) {
                while (k < S && IsZero(a.tangents[k])) ++k;
                if (k == S) break;
                // Counted from the fiber's own first vertex, so 0 means the piece starts at the
                // root.
                const std::size_t begin = k;
                while (k < S && !IsZero(a.tangents[k])) ++k;
                // With tangents present at vertices 0-4 and 7-9 of a fiber and minVertices 4, the
                // first run is added as 5 vertices and the second, of 3, is dropped.
                add(a, begin, k, curves, total, minVertices);
            }
        }
    }
    return total;
}

}  // namespace orvo::trelix

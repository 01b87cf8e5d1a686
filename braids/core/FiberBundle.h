#pragma once
// The generated fibers of one braid: per braid strand a block of fibers that all have the strand's
// sample count, with every per-vertex array packed into one float allocation.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/BoundScale.h"

namespace orvo::trelix {

class FiberBundle {
public:
    enum AttributeFlags : std::uint32_t {
        AttrPositions = 0x1,
        AttrTangents = 0x2,
        AttrWidths = 0x4,
        AttrDensities = 0x8,
        AttrNormals = 0x10,
        AttrFlyAwayMask = 0x20,
    };

    /// One fiber, or a piece of one: each pointer at the piece's first vertex, null where the
    /// bundle lacks the array.
    struct FiberAttributes {
        float (*positions)[3] = nullptr;
        float (*tangents)[3] = nullptr;
        float* widths = nullptr;
        float* densities = nullptr;
        float (*normals)[3] = nullptr;
    };
    using Curve = std::pair<FiberAttributes, std::size_t>;

    /// Vertex k of fiber j of strand i is element vertexOffsets[i] + j * samplesPerFiber[i] + k of
    /// every per-vertex array; fibers are numbered strand after strand.
    std::vector<std::size_t> fibersPerStrand;
    std::vector<std::size_t> samplesPerFiber;
    /// numStrands + 1 entries, the last one numVertices.
    std::vector<std::size_t> vertexOffsets;
    /// Per strand: min x, y, z, max x, y, z.
    std::vector<float> strandBounds;
    std::vector<float> attributeStorage;
    std::size_t numStrands = 0;
    /// Sum of the strands' sample counts (one per strand sample, not per fiber vertex).
    std::size_t totalStrandSamples = 0;
    std::size_t numVertices = 0;
    std::uint32_t attributeFlags = 0;
    /// Views into attributeStorage, re-pointed by every resizeBuffers. A tangent of exactly
    /// (0, 0, 0) marks a vertex where the fiber is absent.
    float (*positions)[3] = nullptr;
    float (*tangents)[3] = nullptr;
    /// Diameters.
    float* widths = nullptr;
    float* densities = nullptr;
    /// Inward shading normals.
    float (*normals)[3] = nullptr;
    /// Per fiber ceil(S / 32) words, vertex k at bit k mod 32 of word k / 32; strands after one
    /// another.
    std::uint32_t* flyAwayMask = nullptr;

    /// The most bytes one bundle's arrays may take. Fiber and sample counts come from the scene
    /// (NumFibers reaches 2147483647): a braid asking for more is refused before anything is
    /// allocated rather than left to exhaust the machine.
    static constexpr std::uint64_t kMaxBytes = ScaledBound(std::uint64_t(1) << 32);

    /// The bytes the arrays of `flags` take for numStrands blocks of the given fiber and sample
    /// counts; saturates at UINT64_MAX instead of wrapping.
    static std::uint64_t BytesFor(std::size_t numStrands, const std::size_t* fibersPerStrand,
                                  const std::size_t* samplesPerFiber, std::uint32_t flags);

    FiberBundle() = default;
    FiberBundle(const FiberBundle&) = delete;
    FiberBundle& operator=(const FiberBundle&) = delete;

    /// Sizes the bundle for numStrands blocks of the given fiber and sample counts and the arrays
    /// of `flags`, and re-points the arrays (their contents are not cleared).
    void setBundleSize(std::size_t numStrands, const std::size_t* fibersPerStrand, const std::size_t* samplesPerFiber,
                       std::uint32_t flags);
    /// Resizes the one allocation for the enabled arrays and hands out their regions in flag order.
    void resizeBuffers();
    /// The first fly-away mask word of strand `strand`'s fiber `fiber`; null without the mask.
    std::uint32_t* flyAwayMaskWords(std::size_t strand, std::size_t fiber);
    /// Appends every run of vertices with non-zero tangents of at least minVertices vertices (with
    /// skipUnrooted, only runs that start at the fiber's root) and returns the vertices appended.
    std::size_t getAllCurves(std::vector<Curve>& curves, std::size_t minVertices, bool skipUnrooted) const;
};

}  // namespace orvo::trelix

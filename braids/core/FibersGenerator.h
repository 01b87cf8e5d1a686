#pragma once
// Fills a fiber bundle with the hair fibers of one braid: a fixed total of fibers dealt over the
// braid's strands, each with a fixed spot in its strand's cross-section (a seed in the unit disk
// taken as mean value coordinates of the hull ring), placed at that spot of every sample's ring so
// fibers follow the hull as it narrows, twists and bends. Where the section shrinks fibers end;
// tips are retracted and tapered.
//
// Stray fibers loop out towards the outer hull or stick out at broken tips (fly-aways), with their
// vertices marked in the bundle's fly-away mask when asked. With densities on, every present
// vertex also gets the local fiber density there (scaled so that each strand's mean is 0.25) and
// an inward shading normal from the hull.
#include <cstddef>
#include <cstdint>

#include "core/BraidInput.h"

namespace orvo::trelix {

class FiberBundle;
class Strand;
struct ScalpPatchData;

class FibersGenerator {
public:
    struct Internals;

    FibersGenerator();
    ~FibersGenerator();
    FibersGenerator(const FibersGenerator&) = delete;
    FibersGenerator& operator=(const FibersGenerator&) = delete;

    void setFiberProperties(const FiberProperties& properties);
    const FiberProperties& getFiberProperties() const;
    void setFlyAwayEnabled(bool enabled);
    /// Adds the fly-away mask to the bundle: one bit per fiber vertex that belongs to a fly-away tip.
    void setFlyAwayMaskEnabled(bool enabled);
    /// Adds per-vertex densities and inward shading normals to the bundle (flags 0x8 and 0x10).
    /// Strands without a hull ring get none: their densities and normals stay 0.
    void setDensitiesEnabled(bool enabled);
    /// Bytes the caller holds beside the bundle for each of its vertices while it keeps it (a
    /// viewport's buffer of the fibers and the upload's scratch), weighed with the bundle by every
    /// update and estimate (Estimate::besideBytes); 0 unless set.
    void setBytesBesideEachVertex(std::uint64_t bytes);

    /// Fibers of `numStrands` final strands into `bundle`, one block per strand. A parent strand,
    /// when given, is the reference whose radius and length shape the fibers of strand i. NumFibers
    /// below 1 gives blocks without fibers; a null strand or one without samples an empty block.
    /// Fibers whose update would hold more than FiberBundle::kMaxBytes at once (the bundle and the
    /// scratch beside it, see estimateBytes), or more than the process may still take, leave the
    /// bundle empty and give false, as does an allocation that fails on the way (none is let out
    /// of the threads that make the fibers); so does the form below.
    bool update(FiberBundle& bundle, std::size_t numStrands, const Strand* const* strands,
                const Strand* const* parents);

    /// Fibers of `numStrands` braid strands fed by their scalp patches: one block per patch strand,
    /// the patch fused with its braid strand from the patch's junction sample on. Each braid
    /// strand's share of NumFibers is dealt over its patches; fibers that pass a later patch's
    /// junction take that junction's hull coordinates and break at a random sample after it.
    bool update(FiberBundle& bundle, const Strand* const* strands, std::size_t numStrands,
                const ScalpPatchData& patches);
    /// The bytes the bundle of the last update took or, refused, would have taken.
    std::uint64_t lastBundleBytes() const;
    /// The bytes the last update held at once or, refused, would have held: its estimate.
    std::uint64_t lastPeakBytes() const;
    /// The most the last update was let hold: FiberBundle::kMaxBytes, or less where the process
    /// could take less (what it may still take, with what this generator and the bundle held
    /// before, which the update takes over).
    std::uint64_t lastBoundBytes() const;
    /// Whether the last update was refused because an allocation failed while it made the fibers.
    bool lastAllocationFailed() const;
    /// Empties `bundle` as an update whose allocation failed does, and counts the last update as
    /// refused so: for a step that works on the update's fibers (the fly-aways' deformation) and
    /// could not allocate its scratch.
    void refuseAllocation(FiberBundle& bundle);

    /// What an update of the same arguments holds at once under the present settings: the
    /// bundle's arrays, which the result keeps, and every block's scratch beside them (per fiber
    /// its seed, its hull coordinates of ring-size doubles, its ranges and tip; per strand its hull
    /// points and its twisted copy), all blocks being made by one team. From the same counts the
    /// update sizes its arrays by; each figure saturates at UINT64_MAX.
    struct Estimate {
        std::uint64_t bundleBytes = 0, scratchBytes = 0;
        /// What the caller holds beside the bundle (setBytesBesideEachVertex for every vertex).
        std::uint64_t besideBytes = 0;
        /// The bundle's fibers and vertices, for what a caller copies of them.
        std::uint64_t fibers = 0, vertices = 0;
        std::uint64_t peakBytes() const;
    };
    Estimate estimate(std::size_t numStrands, const Strand* const* strands) const;
    Estimate estimate(const Strand* const* strands, std::size_t numStrands,
                      const ScalpPatchData& patches) const;

    /// The generator's transform scratch, grown to `count` transforms of four rows of three floats
    /// (new ones zero); the fly-away guide deformation uses one per guide point.
    float (*getDeformerXformBuffer(std::size_t count))[4][3];

    /// Points end - first of the Halton sequence in bases 2 and 3, mapped to [-1, 1]^2 and kept
    /// inside the open unit disk, continuing the sequence of `seed` at fiber number `first`.
    static void GenerateFiberSeeds(double (*seeds)[2], std::size_t first, std::size_t end, std::uint32_t seed);

    /// Density around a fiber relative to a lone one: row y for a section of radius y / 8 (y < 8)
    /// or 8 / (16 - y) (y >= 8) holding its fibers evenly, column j for the fiber at j / 15 of the
    /// way from the centre to the rim.
    static const float s_localDensityLUT[16][16];
    /// The table read bilinearly for a fiber at radial position r (0 centre, 1 rim) of a section
    /// of radius rho; radii from 8 on take row 15 times 64 / rho^2. A NaN radius gives 0.
    static float LocalDensity(float r, float rho);

private:
    Internals* m;
};

}  // namespace orvo::trelix

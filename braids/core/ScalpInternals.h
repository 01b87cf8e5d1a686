#pragma once
// The state behind a Scalp. Code outside the scalp reads it only through Scalp::internals().
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BVH.h"
#include "core/HullGenerator.h"
#include "core/Mesh.h"
#include "core/RestrictedPowerDiagram.h"
#include "core/Scalp.h"
#include "core/Strand.h"
#include "core/VariationalSurface.h"

namespace orvo::trelix {

struct RMSplineBuilder;

/// The connection sites of a braid hold their child index in a 64-bit mask, so a braid of more
/// child strands than this gets none.
constexpr std::uint64_t kMaxConnectedChildStrands = 63;
/// Marks, from the patch frames until the patch tubes read it, a site whose loop winds against its
/// normal.
constexpr std::uint64_t kSiteReversedBit = std::uint64_t(1) << 31;

struct Scalp::Internals {
    Mesh scalpMesh;
    BVH scalpBVH;
    bool bvhDirty = false;
    bool patchesDirty = true;
    RestrictedPowerDiagram diagram;
    RPDBuilder* rpdBuilder = nullptr;
    RMSplineBuilder* rmSplineBuilder = nullptr;
    HullGenerator hullGenerator;
    std::uint64_t numRootStrands = 0;
    Strand* const* rootStrands = nullptr;
    Strand* const* const* childStrands = nullptr;
    const std::uint64_t* numChildStrands = nullptr;
    const ScalpProperties* const* scalpProperties = nullptr;
    std::vector<Strand*> allChildStrands;
    std::vector<std::uint64_t> childOffsets;
    std::vector<std::uint64_t> siteOffsets;
    std::vector<std::uint64_t> siteSampleIndices;
    std::vector<double> siteSeeds;
    std::vector<double> clipPlanes;
    std::vector<std::uint64_t> sitePlaneCounts;
    std::vector<double> siteAreas;
    std::vector<Strand> patchStrands;
    /// Per patch, the tube fit of its last update: a patch whose ring size, ring count and
    /// spacings are unchanged (exactly) keeps its factored system instead of building it again.
    std::vector<std::unique_ptr<VariationalSurfaceBuilder>> patchBuilders;
    std::vector<Strand> colliders;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> colliderRanges;
    std::vector<Strand*> patchesPerChild;
    std::vector<std::uint64_t*> sampleIndicesPerChild;
    std::vector<std::uint64_t> numPatchesPerChild;
    std::vector<double> storedSites;
    std::vector<std::uint64_t> storedSiteTriangles;
    std::vector<double> storedLoopPoints;
    std::vector<std::uint64_t> storedLoopTriangles;
    std::vector<std::uint64_t> storedLoopCounts;
    std::vector<double> fittedSpheres;
    /// The strands' space of the last update (its transform), in which connections are written,
    /// and per loop point the scalp triangle it is written against.
    double strandSpace[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<std::uint64_t> loopWriteTriangles;
    /// Why the last update refused stored connections that no update can have written (a length
    /// claimed past the array, a point away from its triangle), and the braid's position among
    /// the root strands; empty when they were read back, absent, or only no longer fit the braids.
    std::string damagedConnections;
    std::uint64_t damagedConnectionsRoot = 0;
    /// Per root strand, the smoothing its patches and colliders asked for when it was more than a
    /// braid's smoothing may take (maxSmoothingWork): they were left out of the
    /// intersection pass and its child strands keep their own hulls; or, with `unallocated`, the
    /// pass's memory could not be allocated and every braid it hulled keeps its own. All 0 for the others.
    std::vector<SmoothingWork> refusedSmoothing;
    std::uint64_t maxSmoothingWork = HullGenerator::kMaxSmoothingWork;
    std::vector<std::uint64_t> smoothingWorkLeft;
    /// What the roots' pieces may take together, in root order (setSharedSmoothingWork), and per
    /// root strand what the roots admitted before it took of it at the last update.
    std::uint64_t sharedSmoothingWork = UINT64_MAX;
    std::vector<std::uint64_t> sharedSmoothingTakenBefore;
    /// What root strand r's patches and colliders may take: maxSmoothingWork, or less where its
    /// edit's other passes took their share.
    std::uint64_t smoothingWorkFor(std::uint64_t r) const {
        return r < smoothingWorkLeft.size() ? std::min(maxSmoothingWork, smoothingWorkLeft[r])
                                            : maxSmoothingWork;
    }

    /// Steps 1-13 and 15 of an update, with the scalp moved into the strands' space; a failed
    /// allocation leaves it by std::bad_alloc (caught in the teams, thrown again after them).
    void updateInStrandSpace(Strand* const* rootStrands, Strand* const* const* childStrands,
                             const std::uint64_t* numChildStrands, const ScalpProperties* const* scalpProperties,
                             std::uint64_t numRootStrands, const double transform[4][4],
                             const double* const* serialisedConnections, const std::uint64_t* serialisedLengths);
    void gatherChildStrands();
    void updateConnectSampleIndices();
    void serializeConnections(std::vector<std::vector<double>>& out) const;
    bool deserializeConnections(const double* const* in, const std::uint64_t* lengths);
    void updateScalpSamples();
    void computePerPatchSurfaceArea();
    void updateFittedSpheres();
    void generateColliders();
    void buildScalpSplines();
    void computeStrandPatches();
    void updatePatchPointers();
    void deformPatchesToMatchScalp();
    void updateCollidersHull();
    void restorePatchNormals();
    void computePatchesHull();
    void deformSourceStrandsFromColliders();
    void rebuildBVHIfDirty();
};

/// Writes into `out` (n points of 2 doubles) the closed ring made of the chord from the point at
/// loose index a of `in` to the one at b, in K segments (1 <= K <= n - 1), followed by the part of
/// `in` from b forwards to a.
void SplitLoop(double* out, const double* in, std::size_t n, double a, double b, std::size_t K);

/// The unit eigenvector of a symmetric 3x3 matrix for its least eigenvalue, by squaring the
/// normalised adjugate four times and taking its column of largest diagonal.
void LeastEigenvector(double out[3], const double C[3][3]);

/// Ring i of a world set: X + a N + b B for each 2D point of `ring`, in the frame of sample `at`.
void PlaceRing(double* world, const double* ring, std::size_t R, const Strand& frame, std::size_t at);

/// v becomes ((v - t)·r0, (v - t)·r1, (v - t)·r2) with t the last row: the inverse of a rigid
/// row-major transform.
void ScalpToStrandSpace(double out[3], const double v[3], const double transform[4][4]);

}  // namespace orvo::trelix

#pragma once
// Fly-aways: the stray fiber runs the fibers generator marks in a bundle's fly-away mask, listed
// run by run and grouped per strand into clumps by k-means over a 3-D embedding (principal
// directions of each run's root and tip).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BoundScale.h"

namespace orvo::trelix {

class FiberBundle;
struct BVH;

/// One fly-away run. Strand indices have 8 bits and vertex indices 16: runs of strands past 255
/// or of fibers longer than 65535 samples are not listed.
struct FlyAwayTopo {
    /// Bits 0-7 the strand (bundle block), bits 8-31 the fiber within it.
    std::uint32_t fiberId = 0;
    std::uint16_t begin = 0;
    /// One past the run's last vertex.
    std::uint16_t end = 0;
    /// -1 after extraction; the clump, then the guide driving the run.
    std::int32_t clumpId = -1;
};

/// Replaces `out` with the marked runs of the bundle: strand by strand, fiber by fiber, by begin.
/// A bundle without a mask has none.
void ExtractFlyAways(std::vector<FlyAwayTopo>& out, const FiberBundle& bundle);

/// The work one operation's clumpings share: what the clumpings before this one took (`before`, in), what
/// this one took (`taken`, out) and whether it was left out (out), in picoseconds of one core.
struct FlyAwayClumpWork {
    std::uint64_t before = 0;
    std::uint64_t taken = 0;
    bool leftOut = false;
};

/// Clumps the runs of each strand (ratio clumps per run, k-means over `iterations` passes, a strand's
/// passes ending early once its assignment no longer changes) and returns the number of clumps; ids
/// are global, contiguous per strand. A ratio above 1 counts as 1 and 0 iterations as 1. The passes
/// are also bounded by the operation work bound (kMaxOperationWork): when that bound stopped a
/// strand before it settled, `why` (when given) says so, naming the passes, the runs and the work.
/// `maxWork` is that bound in picoseconds of one core. With `work`, the clumping takes only what the
/// clumpings before it (`work->before`) left of the bound; when that holds not one pass and they took
/// some, the runs are left unclumped (every id -1), 0 is returned, `work->leftOut` is set and `why` says
/// so with the work taken before. `work->taken` is the work of the passes run.
std::uint32_t ComputeFlyAwayClumps(std::vector<FlyAwayTopo>& runs, const FiberBundle& bundle, float ratio,
                                   std::uint32_t iterations, std::string* why = nullptr,
                                   std::uint64_t maxWork = kMaxOperationWork,
                                   FlyAwayClumpWork* work = nullptr);

/// One guide curve per clump (the largest clump id + 1 of them): the positions of the clump's
/// longest run (the first in list order on ties), 3 floats a point, and each guide's point count.
/// Runs outside the bundle take no part.
void GenerateGuideCurves(std::vector<float>& cvs, std::vector<std::uint32_t>& counts,
                         const std::vector<FlyAwayTopo>& runs, const FiberBundle& bundle);

/// The (root, tip) 6-vector of a run's bundle positions.
void FlyAwayRunEmbedding(double x[6], const FlyAwayTopo& run, const FiberBundle& bundle);

/// Three unit 6-vectors, the principal directions of the embeddings of `count` runs (their
/// scatter matrix regularised by a 6000th of its trace, deflated after each direction).
void ComputeFlyAwayBasis(double (*basis)[6], const FlyAwayTopo* runs, std::size_t count, const FiberBundle& bundle);

/// A symmetric matrix stored as its packed upper triangle, row by row.
template <int N>
struct SymMtx {
    /// The unit eigenvector of the largest eigenvalue, by five squarings (the last four
    /// normalised to unit trace) and the row of the largest diagonal entry.
    static void MaxEigenVec(double* out, const double* packed);
};

/// The point of a BVH over points nearest to q (strictly nearer than any before it, in leaf order),
/// or -1 when the search finds none; at most 32 pending nodes.
std::int64_t BVHNearestPoint(const BVH& bvh, const double (*points)[3], const double q[3]);

}  // namespace orvo::trelix

#pragma once
// The scalp that a braid set's braids are rooted on: its mesh, where each braid's child strands
// leave it (connection sites with their clip planes), the partition of the scalp into one cell per
// site, each cell's area measure and fitted sphere, and the serialised connection data that keeps
// a stored braid on the cells it had.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::trelix {

struct Mesh;
class Strand;
struct ScalpProperties;

/// Per braid, the patch strands of its child strands, each pointer at the braid's first child.
struct ScalpPatchData {
    Strand* const* patches = nullptr;
    const std::uint64_t* numPatches = nullptr;
    std::uint64_t* const* sampleIndices = nullptr;
};

class Scalp {
public:
    struct Internals;

    Scalp();
    ~Scalp();
    Scalp(const Scalp&) = delete;
    Scalp& operator=(const Scalp&) = delete;

    const Mesh& getScalpMesh() const;
    /// The mesh for writing; the hierarchy over it and the patches go stale.
    Mesh& editScalpMesh();
    bool hasValidMesh() const;
    bool hasValidStrandPatches() const;
    /// The most smoothing work the patches and colliders of one braid may take
    /// (HullGenerator::kMaxSmoothingWork unless set); a braid past it is left out of the
    /// intersection pass (Internals::refusedSmoothing).
    void setMaxSmoothingWork(std::uint64_t work);
    /// Per root strand, what is left for its patches and colliders of the hull work its edit may
    /// take (what the braid's own hulls left of it); a root without an entry, or every root while
    /// none is set, may take the whole of setMaxSmoothingWork. Kept for the following updates.
    void setSmoothingWorkLeft(const std::vector<std::uint64_t>& left);
    /// What the next update's braids' patches and colliders may take together, root strand by
    /// root strand in order, each within its own bound (UINT64_MAX unless set: no shared bound).
    void setSharedSmoothingWork(std::uint64_t work);

    /// The patches of braid rootIndex of the last update. An index outside the last update's
    /// braids gives no patches (null pointers), never another braid's.
    void getPatchesForRootStrand(ScalpPatchData& out, std::uint64_t rootIndex) const;
    /// The patches and site sample indices of one child strand of the last update; indices outside
    /// it give count 0, no sample indices and no patches.
    Strand* getPatchesForChildStrand(std::uint64_t*& sampleIndices, std::uint64_t& count,
                                     std::uint64_t rootIndex, std::uint64_t childIndex) const;

    /// One array per braid of the last update: element 0 its length, element 1 its child count,
    /// then per child its sites' sample indices and areas, then per site its triangle and
    /// barycentric position and its loop (count, then per point its triangle and barycentric
    /// position). Positions are taken in the strands' space of that update, where the next
    /// update reads them back.
    void getSerializedConnectionData(std::vector<std::vector<double>>& out) const;

    /// `count` points along the scalp from control point 0 to 3: the mesh's Hermite spline with
    /// end tangents 3(P1 - P0) and 3(P3 - P2), or the geodesic when both are zero. Flag bit 0 moves
    /// P0 onto the surface and makes the start tangent tangent to it (without it, only a start
    /// tangent pointing into the surface is made tangent); bit 1 does the same at the end (there a
    /// tangent pointing out of it). Builds the mesh's edge data and hierarchy when missing; writes
    /// nothing without triangles.
    void computeBezierSpline(double (*out)[3], std::uint64_t count, const double (*controlPoints)[3],
                             std::uint32_t flags) const;

    /// Debugging aid: rebuilds the hierarchy when stale, checks it, and prints
    /// "BVH STATUS: 1" (sane) or "BVH STATUS: 0" on standard output.
    void checkData() const;

    /// Joins the braids to the scalp: the scalp is brought into the strands' space by the inverse
    /// of the rigid `transform` (row-major, translation in the last row); connection sites come
    /// from `serialisedConnections` (one array per braid, `serialisedLengths` holding how many
    /// doubles each array has) when all of them read back, otherwise they and the partition are
    /// found anew. An array whose element 0 claims more values than its length says, or a null
    /// length list, does not read back. The mesh holds its own vertices again on return.
    void updateScalpStrands(Strand* const* rootStrands, Strand* const* const* childStrands,
                            const std::uint64_t* numChildStrands,
                            const ScalpProperties* const* scalpProperties, std::uint64_t numRootStrands,
                            const double transform[4][4], const double* const* serialisedConnections,
                            const std::uint64_t* serialisedLengths);

    /// The state of the last update, read-only (drawing and checks).
    const Internals& internals() const { return *m; }

private:
    std::unique_ptr<Internals> m;
};

}  // namespace orvo::trelix

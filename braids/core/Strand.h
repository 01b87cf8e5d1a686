#pragma once
// A braid strand: a sampled curve with a hull, a closed section contour of a fixed number of
// vertices (the ring size) at every sample.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/SampledCurve.h"

namespace orvo::trelix {

enum FaceType : std::uint32_t { FaceTriangles = 0, FaceQuads = 1 };

/// Hull type bits: 1 = local hulls (the braid's leaf strands), 2 = world hulls (scalp strands).
/// Root and intermediate strands have type 0: their contour is the circle of the radius scale.
///
/// `hullData` blocks, N samples, ring size h; one block's entries run sample by sample:
///   phase steps     N      at 0
///   fly-away ranges 2hN    at N            (backward and forward sample counts per ring vertex)
///   local hull 0    2hN    at N(2h+1)      with bit 0
///   local hull 1    2hN    at N(4h+1)      with bit 0
///   world hull 0    3hN    after the local hulls (or after the fly-away ranges), with bit 1
///   world hull 1    3hN    after world hull 0, with bit 1
/// Older code named the fly-away ranges "ring set 0", the local hulls "ring sets 1 and 2" and the
/// world hulls "world ring sets 1 and 2": the same blocks at the same offsets.
class Strand : public SampledCurve {
public:
    std::vector<double> hullData;
    /// 2h doubles: vertex v at (cos 2 pi v / h, sin 2 pi v / h) unless a twist turned it.
    std::vector<double> unitRing;
    std::uint32_t numHullVertices = 0;
    /// A new or reset strand has no stored hull.
    std::uint32_t hullTypes = 0;

    /// Extra ring blocks of 2hN doubles for each hull type (0, 2, 3, 5).
    static std::size_t extraRingBlocks(std::uint32_t types) { return (0x5320u >> (4 * (types & 3))) & 0xF; }
    static std::size_t hullDataSize(std::uint32_t types, std::uint32_t h, std::uint32_t n) {
        return ((1 + extraRingBlocks(types)) * 2 * std::size_t(h) + 1) * n;
    }
    bool hasLocalHulls() const { return (hullTypes & 1) != 0; }
    bool hasWorldHulls() const { return (hullTypes & 2) != 0; }

    double* phaseSteps() { return hullData.data(); }
    double* flyAwayRanges() { return hullData.data() + numSamples; }
    /// Local hull set 0 or 1: h pairs (u, v) per sample. Only with bit 0.
    double* localHull(bool set1) { return hullData.data() + localHullOffset(set1); }
    /// World hull set 0 or 1: h points per sample. Only with bit 1.
    double* worldHull(bool set1) { return hullData.data() + worldHullOffset(set1); }
    const double* phaseSteps() const { return hullData.data(); }
    const double* flyAwayRanges() const { return hullData.data() + numSamples; }
    const double* localHull(bool set1) const { return hullData.data() + localHullOffset(set1); }
    const double* worldHull(bool set1) const { return hullData.data() + worldHullOffset(set1); }

    std::size_t localHullOffset(bool set1) const {
        return std::size_t(numSamples) * ((set1 ? 4 : 2) * std::size_t(numHullVertices) + 1);
    }
    std::size_t worldHullOffset(bool set1) const {
        const std::size_t h = numHullVertices;
        const std::size_t base = hasLocalHulls() ? 6 * h + 1 : 2 * h + 1;
        return std::size_t(numSamples) * (base + (set1 ? 3 * h : 0));
    }

    /// SampledCurve::setNumSamples, then the hull blocks follow.
    void setNumSamples(std::uint32_t count);
    /// Resizes the hull data for ring size h (new values 0, the content stale) and, when the ring
    /// size changes, rebuilds the unit ring by repeated rotation by 2 pi / h from (1, 0).
    void setNumHullVertices(std::uint32_t h);
    /// Keeps the low two bits, then resizes.
    void setHullTypes(std::uint32_t types);

    /// Hull vertices in world space from sample `first` on, ring vertex by ring vertex (entry
    /// v * n + k - first), with outward mesh normals and along-strand tangents when asked. World
    /// hulls are copied, local hulls placed in the frames, and strands without a stored hull get
    /// the circle of their radius scale (16 vertices when the ring size is 0). Needs two samples
    /// from `first` on. The float form computes positions in double and the rest from the floats.
    void computeHullVerticesWorld(float (*positions)[3], float (*normals)[3], float (*tangents)[3], bool set1,
                                  std::uint32_t first) const;
    void computeHullVerticesWorld(double (*positions)[3], double (*normals)[3], double (*tangents)[3], bool set1,
                                  std::uint32_t first) const;
    /// Rewrites local hull set 0 or 1 of samples [first, end) from world contours (end - first
    /// rows of h points): each ring vertex takes the point where its row polyline crosses the
    /// sample's normal plane, or the nearest end row when it does not. Needs local hulls.
    void updateLocalHullFromWorldHull(const double (*world)[3], std::uint32_t first, std::uint32_t end, bool set1);
};

/// The length of (x, y) as std::hypot gives it (glibc's square root with one correction step),
/// without the call in the common range.
double PlaneLength(double x, double y);
/// Mean value coordinates of a point inside a closed polygon of n 2-D vertices; the weights sum
/// to 1 and do not depend on the polygon's orientation. Undefined on the boundary.
void ComputeMeanValueCoords(double* out, const double point[2], const double (*polygon)[2], std::size_t n);
/// `count` blocks of h x h weights (row-major, out resized and zeroed): block k, for sample
/// s = indices[k], holds in row i the mean value coordinates of ring vertex i of the sample before
/// s in a polygon of the same ring. Hull type 3: world hull vertices of sample s - 1 in its local
/// polygon of the chosen set. Types 1 and 2: local (or world, in the frame of sample s + 1) hull
/// set 0 of sample s - 1 in the ring extrapolated back from samples s, s + 1 and s + 2. Indices
/// outside 1..N (type 3) or 1..N-3 (types 1, 2) leave their blocks zero.
void ComputeMeanCoordMatrices(std::vector<double>& out, const Strand& strand, const std::uint32_t* indices,
                              std::size_t count, bool set1);

}  // namespace orvo::trelix

namespace orvo::trelix {

/// `out` becomes a copy of `in` whose hull rings are turned about the centreline by `rate` radians
/// per radian of weave phase (cyclic Catmull-Rom resampling of each ring); out's phase-steps block
/// then holds the shifts in ring-vertex units. `out` and `in` are distinct.
void TwistStrand(Strand& out, const Strand& in, double rate);

/// Counts for the hull meshes of a strand list (null entries skipped; ring size 0 counts as 16).
std::size_t ComputeStrandsHullNumPoints(const Strand* const* strands, std::size_t count,
                                        const std::uint32_t* firstSamples);
std::size_t ComputeStrandsHullNumUVs(const Strand* const* strands, std::size_t count,
                                     const std::uint32_t* firstSamples);
std::size_t ComputeStrandsHullNumIndices(FaceType type, const Strand* const* strands, std::size_t count,
                                         const std::uint32_t* firstSamples);
/// The hull meshes of a strand list, one after the other; normals, tangents and indices may be
/// null. Faces run ring vertex by ring vertex, sample by sample, ring vertex h-1 joined to 0.
void ComputeStrandsHullMeshes(float (*positions)[3], float (*normals)[3], float (*tangents)[3],
                              std::uint32_t* indices, FaceType type, const Strand* const* strands, std::size_t count,
                              const std::uint32_t* firstSamples, bool set1);
/// Texture coordinates on a grid of h + 1 columns (the seam doubled) by the samples, and their
/// face indices.
void ComputeStrandsHullMeshUVs(float (*uvs)[2], std::uint32_t* uvIndices, FaceType type, const Strand* const* strands,
                               std::size_t count, const std::uint32_t* firstSamples);
/// `out` = strand a without its last sample followed by strand b from sample `start`; the first
/// part keeps b's param at start - 1, so the weave does not advance along it. The strands share
/// their ring size; start is at least 1 (an out-of-range start leaves `out` as it was).
void FuseStrands(Strand& out, const Strand& a, const Strand& b, std::uint32_t start);
/// Writes the hull quads of all samples as OBJ text; nothing when the file cannot be opened.
void ExportStrandsAsOBJ(const Strand* const* strands, std::size_t count, const char* path, bool set1);

}  // namespace orvo::trelix

#pragma once
// Section rays of one strand against another strand modelled as a chain of elliptic tubes. A ray
// parameter counts in the casting strand's radii, and a ray stops where both strands, inflating
// from their centrelines at the same rate, meet: the hull generator keeps hulls apart with it.
#include <cstddef>
#include <cstdint>

namespace orvo::trelix {

/// The two bounding planes of a node of the segment tree for the single-ray form. The plane of
/// sample i passes through its position with its tangent as normal; a node holds what lies on the
/// forward side of its first plane and the backward side of its last.
struct PlnOffsets {
    double firstOffset;  ///< below which along tangents(firstSample) nothing of the node lies
    double lastOffset;   ///< above which along tangents(lastSample) nothing of the node lies
    std::uint64_t firstSample;
    std::uint64_t lastSample;
};

/// The intersection view of one strand of N samples. It points into the strand and into arrays
/// its user owns, and owns nothing.
struct StrandData {
    const double (*positions)[3] = nullptr;
    const double (*tangents)[3] = nullptr;
    const double (*normals)[3] = nullptr;    ///< as long as the section radius along them
    const double (*binormals)[3] = nullptr;  ///< likewise
    std::uint64_t numSamples = 0;
    double (*nodeBoxes)[6] = nullptr;              ///< 2N - 3 boxes (min xyz, max xyz) of the segment tree
    PlnOffsets* planeOffsets = nullptr;            ///< 2N - 3, for the single-ray form only
    double (*segmentNormalAxes)[3] = nullptr;      ///< N - 1, of length 1 / normal radius
    double (*segmentBinormalAxes)[3] = nullptr;    ///< N - 1, of length 1 / binormal radius
    double (*segmentAxes)[3] = nullptr;            ///< N - 1 unit directions of projection
    double (*sectionNormals)[3] = nullptr;         ///< N unit section plane normals
};

/// One query: several rays from one origin in one plane. Bounds are only ever narrowed.
struct IntersectionData {
    const double* box = nullptr;  ///< min xyz, max xyz, holding every ray between its bounds
    const double* origin = nullptr;
    const double* planeNormal = nullptr;
    const double (*directions)[3] = nullptr;
    std::uint64_t numRays = 0;
    double* lowerBounds = nullptr;  ///< at most 0; only raised
    double* upperBounds = nullptr;  ///< at least 0; only lowered
    /// Optional, for rays that fan out evenly around a section: ray j has the direction
    /// cosines[j] * sectionU + sines[j] * sectionV, the cosine and sine of j pi / numRays, and no
    /// bound's magnitude exceeds `reach`. With them each segment meets only the rays its crossing
    /// of the section plane can narrow; the bounds come out the same either way.
    const double* sectionU = nullptr;
    const double* sectionV = nullptr;
    const double* cosines = nullptr;
    const double* sines = nullptr;
    double reach = 0.0;
};

/// Fills the section normals and the segments' axes and ellipse axes.
void ComputeSegmentNormals(StrandData& strand);
/// The box of segment `segment`'s tube with both radii scaled by `factor`, between the section
/// planes of its two samples.
void ComputeBBox(double box[6], double factor, const StrandData& strand, std::uint64_t segment);
/// Every node box of the segment tree: leaves from their segments, inner nodes as unions.
void ComputeAllNodeBBoxes(double (*boxes)[6], double factor, const StrandData& strand);
/// Narrows every ray's bounds against the strand.
void ComputeStrandIntersection(IntersectionData& query, const StrandData& strand);
/// The leaves of `strand`'s segment tree that ComputeStrandIntersection meets for `query` (only
/// its box, origin and plane normal are read), counted up to `limit`: past it the walk stops and
/// `limit` + 1 is returned.
std::uint64_t CountMetLeaves(const IntersectionData& query, const StrandData& strand, std::uint64_t limit);

/// The single-ray form: each ray walks the tree on its own, nearer child first, culled by the
/// nodes' boxes and planes. `ComputeAllPlaneOffsets` fills the planes (after the node boxes, which
/// it does not need: it measures the segments' boxes scaled by `factor` itself).
void ComputeAllPlaneOffsets(PlnOffsets* offsets, double factor, const StrandData& strand);
/// Node `node`'s planes from its children's, pushed out until every segment box below it lies
/// between them.
void ComputeNodePlaneOffsets(PlnOffsets* offsets, double factor, const StrandData& strand,
                             std::uint64_t node);
/// Clips [lo, hi] to the box and to the two planes; false when nothing is left. `lo` is then the
/// entry parameter.
bool RayNodeIntersection(double& lo, double& hi, const double origin[3], const double direction[3],
                         const double box[6], const PlnOffsets& planes, const StrandData& strand);
/// Narrows every ray's bounds against the strand, one ray at a time. Needs the node boxes and the
/// plane offsets.
void ComputeStrandIntersectionSingleRay(IntersectionData& query, const StrandData& strand);

/// Segment held by leaf node `node` of the tree over `numSegments` segments (heap order, the
/// deepest level filled from the left).
std::uint64_t SegmentOfLeafNode(std::uint64_t node, std::uint64_t numSegments);

}  // namespace orvo::trelix

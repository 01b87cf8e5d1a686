#pragma once
// Section rays of one strand against another strand modelled as a chain of elliptic tubes. A ray
// parameter counts in the casting strand's radii, and a ray stops where both strands, inflating
// from their centrelines at the same rate, meet: the hull generator keeps hulls apart with it.
#include <cstddef>
#include <cstdint>

namespace orvo::trelix {

/// The intersection view of one strand of N samples. It points into the strand and into arrays
/// its user owns, and owns nothing.
struct StrandData {
    const double (*positions)[3] = nullptr;
    const double (*tangents)[3] = nullptr;
    const double (*normals)[3] = nullptr;    ///< as long as the section radius along them
    const double (*binormals)[3] = nullptr;  ///< likewise
    std::uint64_t numSamples = 0;
    double (*nodeBoxes)[6] = nullptr;              ///< 2N - 3 boxes (min xyz, max xyz) of the segment tree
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

/// Segment held by leaf node `node` of the tree over `numSegments` segments (heap order, the
/// deepest level filled from the left).
std::uint64_t SegmentOfLeafNode(std::uint64_t node, std::uint64_t numSegments);

}  // namespace orvo::trelix

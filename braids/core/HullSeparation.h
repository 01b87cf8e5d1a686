#pragma once
// Local hulls made disjoint. The section rays stop each ring vertex where two strands inflating
// alike meet, but only in the sample planes: between two samples a strand's hull is the blend of
// its two rings, and a neighbour that crosses between the planes reaches into it. This final step
// pulls every ring vertex of local hull set 0 that lies inside another strand's hull back along
// its own radial direction to that hull's boundary.
#include <cstdint>

namespace orvo::trelix {

class Strand;

/// Whether `point` lies inside the local hull set 0 of `strand` between samples `j` and j + 1:
/// the point lies on or after sample j's section plane (normal to its tangent) and before sample
/// j + 1's; there the position, normal, binormal and ring are blended linearly by the point's
/// offsets from the two planes, and the point's coordinates in the blended frame (least squares
/// in the plane of the blended normal and binormal) lie inside the blended ring polygon
/// (even-odd rule). `reach` bounds the ring's vertex radii at both samples (a point farther out
/// is outside without the polygon test).
bool PointInsideLocalHullSection(const Strand& strand, std::uint32_t j, double reach, const double point[3]);

/// Pulls back, along their own radial directions to the boundary, the ring vertices of local hull
/// set 0 of `strands` (hull type 1; null entries skipped) that lie inside the local hull set 0 of
/// another local strand of `others` (PointInsideLocalHullSection over the other strand's
/// sections). `movable` holds one flag per sample for each strand (non-zero: the sample's ring may
/// move); null moves every sample. The strands are handled in order, each against the others'
/// current hulls, in passes until one moves nothing; hulls only shrink, so no vertex comes back
/// in. Vertices outside every other hull keep their bits. Returns the number of vertex moves.
std::uint64_t SeparateLocalHulls(Strand* const* strands, std::uint64_t count,
                                 const std::int32_t* const* movable, const Strand* const* others,
                                 std::uint64_t numOthers);

/// Whether the hull generator's smoothing, the section rays' fans and the separation may run their
/// forms for the wide registers where the processor has them (the default); both forms give the
/// same bits, which tests check by turning the wide forms off.
void AllowWideHullKernels(bool allow);
/// Whether those wide forms run: allowed and the processor has them.
bool WideHullKernels();

}  // namespace orvo::trelix

#pragma once
// Rays against strand hull meshes that inflate from their centrelines over time: at time 0 every
// ring vertex sits on its sample, at time 1 at its current scaled place. A ray whose point moves
// with the same time stops at the first time it lies on another strand's moving mesh, which is
// where two inflating hulls meet. The hull generator keeps world hulls apart with it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/BVH.h"

namespace orvo::trelix {

class Strand;

/// A node's box at time 0 and at time 1 (min xyz, max xyz each); moving linearly between them it
/// holds the node's primitives at every time in between.
struct TemporalBBox {
    double box0[6];
    double box1[6];
};

/// The moving mesh of one strand. Primitive s h + v is the quad between ring vertices v - 1 and v
/// of samples s and s + 1, as two triangles.
struct TemporalStrandData {
    const Strand* strand = nullptr;
    BVH bvh;
    std::vector<TemporalBBox> temporalBoxes;
    /// Per leaf slot of the moving hierarchy, its primitive's moving box widened by a relative
    /// 1e-9 so that rounding in the box test never drops a hit the triangle test would take: a
    /// leaf tests only the primitives the ray meets while they move.
    std::vector<TemporalBBox> slotBoxes;
    /// Scratch of the primitive boxes at time 0 and 1, kept from update to update.
    std::vector<double> primitiveBoxes0, primitiveBoxes1;
    /// 3 h N vertex positions (vertex s h + v), then h N scales.
    std::vector<double> hull;
    /// Bit j: vertex j has converged; the bits past h N in the last word are set.
    std::vector<std::uint64_t> frozen;
};

/// The corners of primitive p of a hull with h vertices a ring: the quad between ring vertices
/// u = v - 1 and v of samples k and k + 1 (a at k, b at k + 1).
struct HullQuad {
    std::size_t k;
    const double *a0, *a1, *b0, *b1;
};
[[gnu::always_inline]] inline HullQuad HullQuadOf(const double* hull, std::size_t p, std::size_t h) {
    const std::size_t k = p / h, v = p % h, u = v == 0 ? h - 1 : v - 1;
    return {k, hull + 3 * (k * h + u), hull + 3 * (k * h + v), hull + 3 * ((k + 1) * h + u),
            hull + 3 * ((k + 1) * h + v)};
}
inline HullQuad HullQuadOf(const std::vector<double>& hull, std::size_t p, std::size_t h) {
    return HullQuadOf(hull.data(), p, h);
}

/// (Re)builds the data from its strand: world hull set 0 for strands with world hulls, local hull
/// set 0 placed in the frames otherwise; all scales 1. With `isStatic` the hierarchy keeps its own
/// boxes of the current mesh, else only the moving boxes are kept.
void BuildTemporalData(TemporalStrandData& data, bool isStatic);
/// One hierarchy over several strands' moving meshes (each by the union of its root boxes).
void InitTopLevelBVH(BVH& bvh, const TemporalStrandData* data, std::size_t count);
/// Lowers t to the first time in (0, t) at which o + time d lies on the moving mesh.
void IntersectStrandMesh(double& t, const double o[3], const double d[3], const TemporalStrandData& data);
/// Lowers t to the first parameter in (0, t) at which o + parameter d lies on the mesh standing
/// still at its current vertices. Needs the data built with `isStatic`, whose hierarchy keeps its
/// own boxes; other data leaves t as it is.
void IntersectStaticStrandMesh(double& t, const double o[3], const double d[3],
                               const TemporalStrandData& data);
/// One iteration's times (rows of pad4(h) floats per sample) into new scales: each moves part of
/// the way, by 0.5 at the first of n iterations up to 0.9 at the last; a vertex whose time changes
/// by less than 1e-4 is frozen at it.
void UpdateTemporalScalingFromIsectTimes(TemporalStrandData& data, const float* times, std::uint64_t iteration,
                                         std::uint64_t iterationCount);
/// The mesh vertices from the current scales, and the moving boxes refitted.
void ApplyScalingToTemporalHulls(TemporalStrandData& data);

}  // namespace orvo::trelix

#ifndef TRELIXUSD_BRAIDPROCEDURALOUTPUTS_H
#define TRELIXUSD_BRAIDPROCEDURALOUTPUTS_H
// The building blocks of the braid procedural's outputs that work on one fiber bundle or one braid's baked
// debris at a time; the procedural strings them together braid after braid.
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/DebrisGenerator.h"

namespace orvo::trelix {
class BraidSet;
class FiberBundle;
}  // namespace orvo::trelix

namespace orvo::trelix::usd::detail {

using TransformLists = std::vector<std::unique_ptr<std::vector<Transform>>>;

/// Appends the curves of one bundle to every array given (the others stay as they are): each
/// maximal run of at least 4 vertices whose tangent is not exactly (0, 0, 0) is one curve, with
/// one extrapolated element (2·a0 − a1, 2·an − an−1) at each end when `ExtrapolateEnds`. Every
/// array grows once per call. Arrays whose source the bundle lacks are left alone; the density
/// gradients are those of ComputeDensityGradients.
template <bool ExtrapolateEnds>
void PushFibersToBasisCurvesPrim(PXR_NS::VtArray<PXR_NS::GfVec3f>* points, PXR_NS::VtArray<float>* widths,
                                 PXR_NS::VtArray<int>* curveVertexCounts, PXR_NS::VtArray<float>* densities,
                                 PXR_NS::VtArray<PXR_NS::GfVec3f>* densityGradients,
                                 PXR_NS::VtArray<PXR_NS::GfVec3f>* frames, const FiberBundle& bundle);

/// The gradient of the bundle's fiber densities at each of its vertices (numVertices entries;
/// absent vertices get 0): a weighted least-squares fit of the density differences to the
/// nearest fibers of the same cross-section and to the vertex's neighbours along its own fiber,
/// so it carries both how density falls towards a strand's rim and how it changes along the
/// strand. A bundle without densities gives all zeros.
void ComputeDensityGradients(const FiberBundle& bundle, std::vector<PXR_NS::GfVec3f>& gradients);

/// The rotation-minimising frame vectors of a run of r vertices by double reflection, starting
/// from the Y axis turned onto the first tangent. Where the formulas would divide by zero (a
/// first tangent along −X, two equal positions, a tangent equal to its reflected predecessor) or
/// give no finite vector, the previous frame is kept; the first frame then falls back to the Y
/// axis (Z when the tangent is near Y) made perpendicular to the tangent.
void ComputeFrames(PXR_NS::GfVec3f* out, const float (*positions)[3], const float (*tangents)[3], std::size_t r);

/// Appends one braid's colours from its fiber densities: the lowest density (1, 0.5, 0.2), the
/// highest (0.5, 0.2, 0), linearly between; one density value throughout gives the first.
void AppendDensityColors(PXR_NS::VtArray<PXR_NS::GfVec3f>& colors, const PXR_NS::VtArray<float>& densities);

/// Prototype k's share of m instances among n prototypes, `given` being what prototypes 0 to
/// k − 1 received: ceil((m − given) / (n − k)).
std::size_t Share(std::size_t m, std::size_t n, std::size_t k, std::size_t given);

/// Empties the matrices (and the per-prototype lists when given, sized to `numPrototypes`) and
/// reserves room for the instances placed in the braid set now.
void ReserveBakedDebris(PXR_NS::VtArray<PXR_NS::GfMatrix4d>& xforms, std::vector<PXR_NS::VtArray<int>>* protoIndices,
                        const BraidSet& set, std::size_t numPrototypes, const std::uint32_t* numPrototypesPerDebris,
                        std::size_t numDebris);

/// Appends one braid's baked instances, slot after slot, and with the lists and counts given
/// each slot's indices split among its debris prim's prototypes in consecutive ranges.
void PushBakedDebris(PXR_NS::VtArray<PXR_NS::GfMatrix4d>& xforms, std::vector<PXR_NS::VtArray<int>>* protoIndices,
                     const TransformLists& transforms, const std::uint32_t* numPrototypesPerDebris,
                     std::size_t numDebris);

/// The instance matrix of a baked transform: [R | t] transposed into USD's row-vector form.
PXR_NS::GfMatrix4d ToMatrix(const Transform& t);

}  // namespace orvo::trelix::usd::detail

#endif

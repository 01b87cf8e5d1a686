#pragma once
// Fly-away guides: a few curves that drive a braid's fly-away runs. Binding ties each guide to the
// nearest run (by the runs' principal-direction features) and every guide point to a parameter and
// an offset in a frame carried along that run's fiber; reposing rebuilds the guides from those
// bindings on other fibers, and deformation bends the runs after their animated guides.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/FlyAways.h"

namespace orvo::trelix {

class FiberBundle;
class Strand;

/// The deformation settings of a braid's fly-away guides.
struct DeformerProperties {
    /// Overall strength.
    double DeformerEnvelope = 1.0;
    /// How fast the strength rises from root to tip; positive.
    double DeformerProfileBias = 1.0;
};

/// Guides bound to fly-away runs: G guides of T points in all.
struct FlyAwayGuideBindings {
    static constexpr std::uint32_t kUnbound = 0xffffffffu;
    /// G + 1 entries: each guide's first point, then T. Empty before the first binding.
    std::vector<std::uint32_t> guideOffsets;
    /// Per point: vertex index along the bound run's fiber plus a fraction in [0, 0.995].
    std::unique_ptr<float[]> cvParams;
    /// Per point, 3 floats: its coordinates in the fiber frame at its parameter (tangent, normal,
    /// tangent x normal).
    std::unique_ptr<float[]> cvOffsets;
    /// Per guide: the bound run's index in the run list, or kUnbound.
    std::unique_ptr<std::uint32_t[]> guideFlyAways;

    std::size_t numGuides() const { return guideOffsets.empty() ? 0 : guideOffsets.size() - 1; }
    std::size_t numPoints() const { return guideOffsets.empty() ? 0 : guideOffsets.back(); }
    void clear();
};

/// Binds the guides (`counts` points each, 3 floats a point) to the runs extracted from `bundle`,
/// whose blocks were grown on `strands`; writes the runs' clumpId (the guide driving each run of a
/// strand that has bound guides). Guides of fewer than 2 points and runs of fewer than 2 vertices
/// take no part.
void BindFlyAwayGuides(FlyAwayGuideBindings& bindings, std::vector<FlyAwayTopo>& runs, const float (*cvs)[3],
                       const std::vector<std::uint32_t>& counts, const FiberBundle& bundle,
                       const Strand* const* strands);

/// Moves the points of every bound guide onto `bundle`'s fibers by their bindings; unbound guides
/// keep their points.
void ReposeFlyAwayGuides(float (*cvs)[3], const std::vector<FlyAwayTopo>& runs, const FlyAwayGuideBindings& bindings,
                         const FiberBundle& bundle, const Strand* const* strands);

/// Bends the runs that name a bound guide after the animated guide points `cvs`, against the guides
/// reposed on the bundle as it is; `xforms` holds one transform per guide point (four rows of
/// three: the images of x, y and z, then the translation).
void DeformFlyAwaysFromGuides(FiberBundle& bundle, float (*xforms)[4][3], const std::vector<FlyAwayTopo>& runs,
                              const FlyAwayGuideBindings& bindings, const float (*cvs)[3],
                              const Strand* const* strands, const DeformerProperties& properties);

}  // namespace orvo::trelix

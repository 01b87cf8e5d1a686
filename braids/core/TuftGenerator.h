#pragma once
// A braid's tuft: near the tip the plaited strands converge over a transition zone to their own
// places in a packed cross-section of the tie (a Voronoi partition of the disk among them), run
// parallel to the root curve through the tie, and spread out to the tip. The generator writes the
// tie and tuft hulls and marks the samples before the tie for the hull generator to blend.
#include <cstddef>
#include <vector>

#include "core/BraidInput.h"
#include "core/Voronoi.h"

namespace orvo::trelix {

class SampledCurve;
class Strand;

/// Zones and packing of one update. Loose indices are fractional sample indices; each index is
/// floor(loose index) + 1.
struct TuftTopology {
    std::size_t transitionIndex = 0;
    std::size_t tieIndex = 0;
    std::size_t tieEndIndex = 0;
    double transitionStart = 0.0;
    double tieStart = 0.0;
    double tieEnd = 0.0;
    std::vector<double> packedSites;  ///< 2 per strand, in the unit disk
    std::vector<double> packedRings;  ///< 2 h(i) per strand, the cell boundary at the strand's ring size
    std::vector<double> packedRadii;  ///< largest distance from a site to its cell's vertices
    std::vector<std::size_t> ringShifts;
};

class TuftGenerator {
public:
    TuftGenerator();
    ~TuftGenerator();
    TuftGenerator(const TuftGenerator&) = delete;
    TuftGenerator& operator=(const TuftGenerator&) = delete;

    void setTuftProperties(const TuftProperties& properties);
    const TuftProperties& getTuftProperties() const;

    /// Reshapes the leaf strands (hull type 1) of the braid whose root curve is `curve`. Zones and
    /// packing are measured on the reference pose (refStrands and refCurve), or on the strands and
    /// curve themselves when either is null. Without a transition zone the strands are untouched.
    /// Should the packing fail (more strands than the disk packing takes, or coincident strands),
    /// each strand keeps its measured place and a circle of its own ring for the tie.
    void update(Strand* const* strands, std::size_t count, const SampledCurve& curve, const Strand* const* refStrands,
                const SampledCurve* refCurve);

    bool hasTuft() const;
    const TuftTopology& getTopology() const;

    /// Debugging aid: draws the last update's packing into a 1024 x 1024 SVG file, the unit disk
    /// as a circle and every packed ring point as a small cross pulled slightly towards its site.
    /// `strands` (the ones packed) give the ring sizes; strands that do not match the packing
    /// write nothing, with a "[Trelix] " line on standard error, as does a file that cannot be
    /// opened.
    void exportPackedStrandsSVG(const Strand* const* strands, std::size_t count, const char* path) const;

private:
    struct State;
    State* m_state;
};

}  // namespace orvo::trelix

#pragma once
// Hulls that do not overlap: every hull inflates from its centreline at the same relative rate, and
// each ring vertex stops where it meets another strand inflating alike. The scales the rays give
// are smoothed along the strand and around the ring, tuft ends are blended into the next real
// hull, and the free ring vertices record how far their free stretch reaches for fly-away loops.
// Last, a vertex of local hull set 0 that lies inside another local strand's hull between two of
// its samples is pulled back to that hull's boundary (HullSeparation.h).
#include <cstdint>

#include "core/BoundScale.h"
#include "core/BraidInput.h"

namespace orvo::trelix {

class Strand;

/// The work a hull computation asks for: the most smoothing passes one strand asks for (along the
/// strand and around the ring together), the values smoothed over every pass and field, the
/// section rays' meetings with the neighbours' segments (a local ray fan and one segment its tree
/// walk reaches; a world ray and one level of the world hierarchy), the separation's tests of a
/// ring vertex against a neighbour's section, and all of it weighed in picoseconds of one core.
struct SmoothingWork {
    std::uint64_t passes = 0;
    std::uint64_t smoothed = 0;
    std::uint64_t rays = 0;
    std::uint64_t separation = 0;
    std::uint64_t work = 0;
    /// Set when the work was within the bound but its memory could not be allocated (work is then
    /// at least 1, so that it reads as refused).
    bool unallocated = false;
};

/// Fits the hulls of strands with local hulls (hull type 1, a braid's leaf strands: section rays
/// against elliptic tubes) and with world hulls (types 2 and 3, the scalp's strands: rays against
/// the others' inflating meshes, refined over the intersector iterations). Strands of type 0 are
/// left unchanged. One computation at a time.
class HullGenerator {
public:
    HullGenerator();
    ~HullGenerator();
    HullGenerator(const HullGenerator&) = delete;
    HullGenerator& operator=(const HullGenerator&) = delete;

    void setHullProperties(const HullProperties& properties);
    const HullProperties& getHullProperties() const;
    /// Iterations of the world intersections before the final pass.
    void setNumIntersectorIterations(std::uint64_t count);
    /// Whether local hull vertices inside a neighbour's hull between the samples are pulled back
    /// (on by default); off leaves the hulls as the rays and the smoothing give them, to compare.
    void setLocalSeparation(bool enabled);

    /// The most hull work one edit of a braid takes on, in picoseconds of one core: 10 s. The edit
    /// hulls the braid up to three times (its reference pose, its current pose and the scalp
    /// pass), and the three share it (BraidSet): at the bound the session waits about 10 s of one
    /// core, one or two seconds on a workstation's cores, as for a heavy simulation step. A typed
    /// smoothness, a densely sampled strand or a wide ray reach can ask for hours, which no
    /// session waits for. computeHulls weighs against it unless the caller sets what is left.
    static constexpr std::uint64_t kMaxSmoothingWork = kMaxOperationWork;
    /// The weights of the work's parts, in picoseconds of one core, measured on the wound strands
    /// of the hull benchmark (one value smoothed; one local ray and one segment its walk meets;
    /// one world ray and one level of the world hierarchy; one ring vertex and one section near
    /// its ring).
    static constexpr std::uint64_t kSmoothedValuePicoseconds = 150;
    static constexpr std::uint64_t kLocalRaySegmentPicoseconds = 12000;
    static constexpr std::uint64_t kWorldRayLevelPicoseconds = 20000;
    static constexpr std::uint64_t kSeparationTestPicoseconds = 3000;
    /// The bound computeHulls weighs against (kMaxSmoothingWork unless set): a caller that has
    /// weighed the strands of each braid it hands over allows that many braids' worth.
    void setMaxSmoothingWork(std::uint64_t work);
    /// The work computeHulls would ask for on `strands` against `numOthers` others, but for the
    /// local strands' rays and separation, which depend on where the others lie: the smoothing and
    /// the world strands' rays.
    SmoothingWork weighSmoothing(const Strand* const* strands, std::uint64_t count,
                                 std::uint64_t numOthers) const;

    /// All the work computeHulls would ask for on `strands` against `others` (the local strands'
    /// segment trees are built for it); the count stops once the work passes `stopPast`.
    SmoothingWork weighHulls(const Strand* const* strands, std::uint64_t count, const Strand* const* others,
                             std::uint64_t numOthers, std::uint64_t stopPast = UINT64_MAX);

    /// Fits the hulls of `strands` (null entries skipped) against `others`. A sample whose local
    /// hull set 0 starts with (0, 0) is free: its rings become the section circle scaled by the
    /// rays. With `flyAwayRanges` set, every free ring vertex records how many samples back and
    /// forward its free stretch reaches. The last two arguments are per-strand exclusion lists
    /// (positions in the world-strand list) and their lengths; either may be null. A world strand
    /// avoids every world strand but itself and those of its list. Before anything is cast the
    /// work the strands ask for is weighed (the smoothing and the world rays from their counts,
    /// the local rays and the separation from the neighbours' segments each sample's ray fan
    /// reaches): past the bound no strand is touched and false is returned (see refusedSmoothing).
    /// An allocation that fails, on any thread, is refused the same way, but the strands' hulls
    /// are then partly written: the caller leaves them out as it does refused ones.
    bool computeHulls(Strand* const* strands, std::uint64_t count, const Strand* const* others,
                      std::uint64_t numOthers, bool flyAwayRanges, const std::uint64_t* const* exclusions,
                      const std::uint64_t* exclusionCounts);
    /// What the last computeHulls refused; all 0 when it refused none.
    const SmoothingWork& refusedSmoothing() const;
    /// The work the last computeHulls weighed, admitted or refused (refused, the count may have
    /// stopped just past the bound).
    const SmoothingWork& weighedWork() const;

private:
    /// computeHulls but for its refusal of a failed allocation; `asked` is the work weighed.
    bool castHulls(SmoothingWork& asked, Strand* const* strands, std::uint64_t count, const Strand* const* others,
                   std::uint64_t numOthers, bool flyAwayRanges, const std::uint64_t* const* exclusions,
                   const std::uint64_t* exclusionCounts);

    struct State;
    State* m_state;
};

}  // namespace orvo::trelix

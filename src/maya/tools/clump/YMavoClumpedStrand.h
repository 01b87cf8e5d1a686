#pragma once

// The clumping tool's record of one strand: the strand and clump it belongs to, the shape and length it
// had when it came under clump management, the shape clumping made of it, and the offsets from the
// clump's curve that clumping works with. It also owns the strand's length control.

#include <cstdint>
#include <limits>
#include <vector>

#include "orvo/Yvec3.h"

class Ynunbsc;
class YMavoStrand;

class YMavoClumpedStrand {
public:
    /// Id of no clump (and index of no strand): all bits set.
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    YMavoClumpedStrand() = default;
    explicit YMavoClumpedStrand(std::uint64_t index) : strandIndex(index) {}

    /// Writes `originalShape` back into the strand, the root excepted.
    void restoreOriginalShape(YMavoStrand* strand) const;
    /// Polyline length of `currentShape`; 0 below two points.
    float length() const;
    /// Resamples points 1 .. n-1 from the curve and respaces them so that the polyline has `targetLength`;
    /// the first point never moves.
    static void samplePtsFromNurbs(const Ynunbsc& curve, float targetLength, std::vector<Yvec3<float>>& points);
    /// Lengthens `currentShape` to `targetLength`, bending on as the strand bends on average.
    void extendStrand(float targetLength);
    /// Shortens `currentShape` to `targetLength` along the curve through it.
    void shrinkStrand(float targetLength);
    /// Brings `currentShape` to `ratio` times `originalLength`. Length fixing allocates nothing once its
    /// thread has fixed a strand of the same size.
    void fixLength(float ratio);
    /// The same with `currentLength`, the `length()` of `currentShape` as it is now, already measured.
    void fixLength(float ratio, float currentLength);
    /// Points 1 .. n-1 of `earlier`, what the nodes before this one give, become the shape to clump from,
    /// scaled by `lengthScale` about `root`, and its length the one to keep. A jitter goes the same way,
    /// so that an earlier node's re-applying without a change gives the jittered shape bit for bit.
    void followEarlierShape(const Yvec3<float>* earlier, std::size_t n, const Yvec3<float>& root);
    /// Scales the shape to clump from by `factor` about `root` as a length scale: the factor goes into
    /// `lengthScale`, so that it scales again what the nodes before this one give whenever they re-apply,
    /// outlasts what the tool's undo and redo put back, and is saved with the scene. A jitter and a
    /// re-recording at the strands' current lengths go this way; a reset to the clump curve's length goes
    /// through `resetLengthTo`.
    void scaleLength(double factor, const Yvec3<float>& root);
    /// Scales the shape to clump from to `length` about `root` as `scaleLength` does, and keeps `length` as
    /// the one to give whatever length the nodes before this one give.
    void resetLengthTo(double length, const Yvec3<float>& root);
    /// Resamples its shapes to `newCount` points, keeping their roots and lengths.
    void numCVsChanged(std::uint64_t newCount);

    std::uint64_t strandIndex = kNone;
    std::uint64_t clumpId = kNone;
    /// Let go of its clump without going back to `originalShape`: the node's part in the strand is the
    /// shape it had then, kept in `currentShape` and written again whenever an earlier node re-applies.
    bool keepsShape = false;
    /// The factor the node's rescalings of the strand about its root came to (jitters, resets to the clump
    /// curve's length, re-recordings at the strand's length); it scales again the shapes the nodes before
    /// this one give, whenever they re-apply.
    double lengthScale = 1.0;
    /// While `lengthScale` is not 1: the shape the nodes before this one gave, before the scaling.
    std::vector<Yvec3<float>> unscaledShape;
    /// Not 0 after a reset of the strand's length to its clump curve's: the length it was reset to (times
    /// the rescalings after it). The reset asks for a length, not a factor: when the nodes before this one
    /// give the strand another length (one of them deleted, or its own lengths reset), `lengthScale`
    /// becomes what brings their shape to this length again.
    double resetLength = 0.0;
    float originalLength = 0;
    float mapValue = 1.0f;
    Yvec3<double> rootNormal{0, 1, 0};
    std::vector<Yvec3<float>> originalShape;
    std::vector<Yvec3<float>> currentShape;
    std::vector<Yvec3<float>> unweightedOffsets;
    std::vector<Yvec3<float>> workingOffsets;

private:
    // The same with the current length already measured.
    void extendStrand(float targetLength, float currentLength);
    void shrinkStrand(float targetLength, float currentLength);
};

/// Sum of the float segment lengths of a point list; 0 below two points.
float yClumpPolylineLength(const Yvec3<float>* points, std::size_t count);
float yClumpPolylineLength(const std::vector<Yvec3<float>>& points);

/// True when no coordinate of the count points is an infinity or NaN.
bool yClumpAllFinite(const Yvec3<float>* points, std::size_t count);

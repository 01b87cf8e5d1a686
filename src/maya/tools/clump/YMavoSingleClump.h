#pragma once

// One clump: a central curve and the strands gathered about it. The clump keeps a sampled copy of its
// curve in the groom's object space with a rotation frame per sample, the principal axes and the
// equivalent radius of its member roots' layout, and per member a packed root position; clump
// application pulls the members towards those samples.

#include <maya/MDagPath.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "YMavoClumpedStrand.h"
#include "YMavoColour3.h"
#include "orvo/Yhmat3.h"
#include "orvo/Yvec3.h"

class YMavoFur;
class YMavoStrand;
class YRandomizer;

/// A new clump's display colour: three uniform draws, the first giving blue, then green, then red.
void yClumpColour(YRandomizer& randomizer, float (&rgb)[3]);

/// The data manager's strand map: strand index to its shared record.
using YMavoClumpStrandMap = std::map<std::uint64_t, std::shared_ptr<YMavoClumpedStrand>>;

/// What a clump needs of its central curve, read from the scene on the calling thread before any
/// worker starts (workers make no host calls). Points and tangents are in world space.
struct YMavoClumpCurveSamples {
    bool valid = false;                 // the curve could be opened
    Yvec3<double> startPoint{0, 0, 0};  // the point at the start of the knot domain
    double length = 0;                  // with tolerance 0.001
    double scaleY = 1;                  // the curve transform's scaleY
    std::vector<Yvec3<double>> points;  // at arc lengths length * i / (count - 1)
    std::vector<Yvec3<double>> tangents;
    // Per sample, the point 1e-4 of the domain further on: the direction there stands in for a
    // tangent that vanishes.
    std::vector<Yvec3<double>> aheadPoints;
};

class YMavoSingleClump {
public:
    explicit YMavoSingleClump(YMavoFur* groom) : fur(groom) {}

    /// Rebuilds the samples, frames, axes, radius and packed roots from the gathered curve.
    void updateCurveRelatedAttributes(const YMavoClumpCurveSamples& curve, const Yhmat3<double>& surfaceMatrix);
    /// updateCurveRelatedAttributes, then every member's unweighted offsets from the samples.
    void calculateUnweightedShapes(const YMavoClumpCurveSamples& curve, const Yhmat3<double>& surfaceMatrix);
    /// The vertex count the clump's samples must have: that of its first member.
    std::size_t sampleCountWanted() const;
    using Member = YMavoClumpStrandMap::value_type*;
    /// Colours the member's strand from the clump colour at the root to black at the tip.
    void colorStrand(Member member) const;
    /// Colours the member's strand from `rootColour` to `tipColour`.
    void colorStrand(Member member, const YMavoColour3<float>& rootColour, const YMavoColour3<float>& tipColour) const;
    /// Colours every member whose record still names this clump and lists its strand in `touched`.
    void colorStrands(std::vector<YMavoStrand*>& touched) const;
    /// Adds every member's strand index.
    void getStrandIndices(std::set<std::uint64_t>& indices) const;
    /// Re-records the members' original shapes at `newLength` (0: each strand's current length).
    void updateOriginalClumpedStrands(float newLength);
    /// updateOriginalClumpedStrands with the central curve's length.
    void resetClumpStrandLength();
    /// Pushes the strand's vertices back above its root's tangent plane: the vertices after the root are
    /// refitted to the smooth curve through the root and the vertices strictly above the plane, when there
    /// are at least two of those; otherwise the strand is left as it is. The caller brackets the edit.
    void fixInGrow(YMavoStrand* strand) const;
    /// The first point of the original shape of every member with a record, in member order.
    std::vector<Yvec3<float>> getStrandRoots() const;

    YMavoFur* fur = nullptr;  // not owned
    std::uint64_t clumpId = YMavoClumpedStrand::kNone;
    MPoint rootPoint{3.4028234663852886e38, 3.4028234663852886e38, 3.4028234663852886e38, 1};
    MDagPath curvePath;
    double curveScale = 1.0;
    double originalCurveLength = 0;
    float colour[3] = {0, 0, 0};
    bool useFirstWeights = true;
    /// Entries of the manager's strand map; the clump never owns the records.
    std::vector<YMavoClumpStrandMap::value_type*> members;
    float compensationMagnitude = 1.0f;
    float compensationLength = 1.0f;
    float packingMagnitude = 1.0f;
    float packingLength = 1.0f;
    float radius = 0;
    std::vector<Yvec3<float>> packedRoots;
    std::vector<MQuaternion> sampleFrames;
    std::vector<Yvec3<float>> samplePositions;
    std::vector<MVector> sampleTangents;
    MVector firstTangent{0, 0, 0};
    Yvec3<double> majorAxis{0, 0, 0};
    Yvec3<double> minorAxis{0, 0, 0};
};

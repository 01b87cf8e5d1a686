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
#include <vector>

#include "YMavoClumpedStrand.h"
#include "orvo/Yvec3.h"

class YMavoFur;

/// The data manager's strand map: strand index to its shared record.
using YMavoClumpStrandMap = std::map<std::uint64_t, std::shared_ptr<YMavoClumpedStrand>>;

class YMavoSingleClump {
public:
    explicit YMavoSingleClump(YMavoFur* groom) : fur(groom) {}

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

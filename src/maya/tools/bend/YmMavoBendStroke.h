#pragma once

// The parameters one bend stroke hands its strand benders, and the stroke's random values: a smooth
// noise field sampled at per-stroke offsets, or plain draws from the process-wide drand48 sequence.

#include <maya/MDagPath.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

class YNoiseField;

class YmMavoBendStroke {
public:
    /// Noise sets 0-2 give the flood's random directions, 3-7 the benders' angles.
    enum NoiseSet { kDirectionX = 0, kDirectionY, kDirectionZ, kTangentRotation, kTangentBend, kMainBend,
                    kFollicleTilt, kPolarRotation, kNumNoiseSets };
    /// Range 0 asks for a value in [0, 1], range 1 for one in [-1, 1].
    enum NoiseRange { kUnsigned = 0, kSigned = 1 };

    virtual ~YmMavoBendStroke() = default;

    /// Mode 0: the noise field at point + the set's offset (0 without a point or a field); mode 1: a new
    /// drand48 draw on every call; any other mode 0.
    double noise(int set, int range, const Yvec3<float>* point) const;

    /// Draws the eight offsets into the field, x, y, z of each in turn, from drand48.
    void drawNoiseOffsets(int side);

    double bendStart = 0.0, bendEnd = 1.0;
    double bendAngleMin = 0.0, bendAngleMax = 0.0;
    bool deform = false;
    double tangentAngle = 0.0;
    double tangentBendStart = 0.0, tangentBendEnd = 1.0;
    double tangentBendAngleMin = 0.0, tangentBendAngleMax = 0.0;
    bool alongBrush = false;
    bool absoluteArc = false;
    bool globalAngle = false;
    double follicleAngleMin = 0.0, follicleAngleMax = 0.0;
    double polarAngleMin = 0.0, polarAngleMax = 0.0;
    /// The stroke works on every enabled strand (a flood).
    bool allStrands = false;
    /// Curve mode: the selected NURBS curve, and the root normal of the strand nearest its start.
    MDagPath bendCurve;
    MVector curveNormal = MVector(0.0, 0.0, 0.0);

    int noiseMode = 0;
    float noiseScale = 1.0f;
    long long noiseOctaves = 8;
    float noisePersistence = 0.5f;
    Yvec3<float> noiseOffsets[kNumNoiseSets] = {};
    /// The lattice the stroke samples in mode 0; shared, not owned.
    const YNoiseField* noiseField = nullptr;
};

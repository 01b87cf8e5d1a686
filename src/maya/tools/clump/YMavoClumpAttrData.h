#pragma once

// The clump parameters of one clump curve set: 43 scalars and 7 ramps, shared by the curve set node,
// the clump tool node and clump application (which reads them on worker threads through the shared
// pointer of `YmMavoClumpAttribute`). The object enforces no ranges; the curve set node's attributes do.

#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <iosfwd>

#include "YsplineAttr.h"

class YMavoClumpAttrData {
public:
    /// A ramp: position -> (value, interpolation), one key per position.
    using Ramp = YsplineAttr::Keys;
    /// The ramp every profile starts with: one spline key of value 1 at position 0.
    static Ramp defaultRamp();

    YMavoClumpAttrData();
    virtual ~YMavoClumpAttrData() = default;

    // The three serial forms carry all fields in one fixed order with no version or count; records
    // may end after `useMap` (the required part), later fields keep their values. Every reader is
    // bounded by what it was given and changes nothing unless the whole record it read was sound.
    MStatus writeASCII(std::ostream& out) const;
    MStatus readASCII(const MArgList& args, unsigned int& index);
    MStatus writeBinary(std::ostream& out) const;
    /// Reads at most `length` bytes and consumes exactly that many when it succeeds.
    MStatus readBinary(std::istream& in, std::uint64_t length);
    MStatus readFromString(const MString& text);

    /// One ramp: its key count, then position, value and interpolation code per key.
    static void writeWeightCVsASCII(std::ostream& out, const Ramp& ramp);
    /// One ramp: int32 count, then float32 position, float32 value and int16 code per key.
    static void writeWeightCVsBinary(std::ostream& out, const Ramp& ramp);

    Ramp clumpWeights1 = defaultRamp();
    Ramp clumpWeights2 = defaultRamp();
    Ramp splineWeights = defaultRamp();
    Ramp twistWeights = defaultRamp();
    std::int32_t clumpWeightSeed = 0;
    double clumpRandomThreshold = 0;
    double clumpWeightScaler = 1;
    bool useEccentricity = false;
    std::int32_t randomSeed = 0;
    bool mirror = false;
    bool randomizeWaveLength = false;
    double waveLengthMin = 0;
    double waveLengthMax = 0;
    bool randomizeAmplitude = false;
    double amplitudeMin = 0;
    double amplitudeMax = 0;
    Ramp EccentricityOpacity = defaultRamp();
    double twist = 0;  // degrees
    bool mirrorTwist = false;
    bool mirrorPerStrand = false;
    bool randomizeTwist = false;
    std::int32_t randomTwistSeed = 0;
    double twistScaleMin = 1;
    double twistScaleMax = 1;
    double overShootThreshold = 0.3;
    bool trim = false;
    double trimPercentage = 1;
    double effect = 100;  // percent
    bool compensateVolume = true;
    bool useMap = false;
    bool adjustStrandLength = true;
    float compensationMagnitude = 1;
    float compensationLength = 1;
    float packingMagnitude = 1;
    float packingLength = 1;
    std::uint32_t numOctaves = 8;
    float octaveRatio = 0.25f;
    float rootPeriod = 10;
    float angularMagnitude = 0;
    float radialMagnitude = 0;
    float tangentialMagnitude = 0;
    float maxRadialOvershoot = 0;
    float deformedStrandsRatio = 0;
    Ramp StochasticDeformOpacity = defaultRamp();
    std::uint32_t volNumOctaves = 8;
    float volOctaveRatio = 0.25f;
    float volRootPeriod = 10;
    float volStretchMagnitude = 0;
    float volTwistMagnitude = 0;
    Ramp VolumeDeformOpacity = defaultRamp();

    /// Stream position of the last field every record holds.
    static constexpr int kLastRequiredField = 29;
    /// Number of fields of a complete record.
    static constexpr int kFieldCount = 50;

    /// Calls `f(position, field)` for every field in stream order (positions 1 to 50) until it
    /// returns false; the one list the readers, writers, copy and comparison share.
    template <class F>
    bool forEachField(F&& f);
    template <class F>
    bool forEachField(F&& f) const {
        return const_cast<YMavoClumpAttrData*>(this)->forEachField([&](int position, auto& field) {
            const auto& readOnly = field;
            return f(position, readOnly);
        });
    }

    /// Field-by-field equality, ramps key by key.
    bool operator==(const YMavoClumpAttrData& other) const;
    bool operator!=(const YMavoClumpAttrData& other) const { return !(*this == other); }
};

template <class F>
bool YMavoClumpAttrData::forEachField(F&& f) {
    return f(1, clumpWeights1) && f(2, splineWeights) && f(3, twistWeights) && f(4, useEccentricity) &&
           f(5, randomSeed) && f(6, mirror) && f(7, randomizeWaveLength) && f(8, waveLengthMin) &&
           f(9, waveLengthMax) && f(10, randomizeAmplitude) && f(11, amplitudeMin) && f(12, amplitudeMax) &&
           f(13, EccentricityOpacity) && f(14, twist) && f(15, mirrorTwist) && f(16, mirrorPerStrand) &&
           f(17, randomizeTwist) && f(18, randomTwistSeed) && f(19, twistScaleMin) && f(20, twistScaleMax) &&
           f(21, overShootThreshold) && f(22, trim) && f(23, trimPercentage) && f(24, clumpWeights2) &&
           f(25, clumpWeightSeed) && f(26, clumpRandomThreshold) && f(27, effect) && f(28, compensateVolume) &&
           f(29, useMap) && f(30, clumpWeightScaler) && f(31, adjustStrandLength) &&
           f(32, compensationMagnitude) && f(33, compensationLength) && f(34, packingMagnitude) &&
           f(35, packingLength) && f(36, numOctaves) && f(37, octaveRatio) && f(38, rootPeriod) &&
           f(39, angularMagnitude) && f(40, radialMagnitude) && f(41, tangentialMagnitude) &&
           f(42, maxRadialOvershoot) && f(43, deformedStrandsRatio) && f(44, StochasticDeformOpacity) &&
           f(45, volNumOctaves) && f(46, volOctaveRatio) && f(47, volRootPeriod) && f(48, volStretchMagnitude) &&
           f(49, volTwistMagnitude) && f(50, VolumeDeformOpacity);
}

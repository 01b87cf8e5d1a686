// The table of the numeric braid settings and the rule that admits their values.
#include "core/BraidSettings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace orvo::trelix {

namespace {

// Holds the braid and debris settings to their tabled defaults and limits, in place. Each Admit
// overload hands its records to a Visit template, which steps through one table and the record's
// fields together and calls the Admit functor on every pair. The functor passes the value through
// AdmittedBraidSetting and writes the result back. The pairing is by position alone, so a row out
// of order gives a field another setting's limits without any error. Each default lies inside its
// own limits, so admitting a record twice gives the same result as once.
constexpr double kNoMin = kBraidSettingNoMinimum;
constexpr double kNoMax = kBraidSettingNoMaximum;
/// The largest 32-bit int, the upper end of the counts without one of their own.
constexpr double kIntMax = 2147483647;

/// Admits one field; an integral one is held in double and stored back as the int it then is.
struct Admit {
    // A template because the records mix int and floating-point fields. The field's own type
    // decides the cast back; the row's `integral` flag is not consulted.
    template <class Field>
    void operator()(const BraidSettingRow& row, Field& field) const {
        static_assert(std::is_arithmetic_v<Field>);
        // A double holds each 32-bit int exactly, so the round trip loses nothing. Converting an
        // out-of-range double to int is undefined, which is why the integral rows end at kIntMax
        // or lower.
        field = static_cast<Field>(AdmittedBraidSetting(row, static_cast<double>(field)));
    }
};

}  // namespace

// A new setting needs a row here, a visit at the same position in VisitBraidProperties and a
// larger count. With too few rows the array still compiles and its tail is zero-filled, leaving
// null names and limits of 0.
const BraidSettingRow kBraidPropertyRows[kBraidPropertyRowCount] = {
    {"SamplingRate", false, 4, 0, kNoMax, kNoMax},
    {"MaxNumSamples", true, 5000, 100, kIntMax, kNoMax},
    {"NumRadialDiv", true, 16, 4, 256, kNoMax},
    {"RandomSeed", true, 0, 0, kIntMax, kNoMax},
    {"Tapering", false, 1, 0.01, 1, kNoMax},
    {"FreqScaling", false, 1, 0, 1, kNoMax},
    {"StrandsSmoothness", false, 1, 0, 20, kNoMax},
    {"FlyAwayLoopOffset", false, 2, 1, kNoMax, kNoMax},
    {"NumFibers", true, 500, 1, kIntMax, 5000},
    {"FlyAwayLoopProbability", false, 0.6, 0, 1, kNoMax},
    {"FlyAwayLoopVariance", false, 0.1, 0, 1, kNoMax},
    {"FlyAwayTipProbability", false, 0.1, 0, 1, kNoMax},
    {"FlyAwayTipVariance", false, 0.3, 0, kNoMax, kNoMax},
    {"FlyAwayTipLength", false, 0, 0, kNoMax, kNoMax},
    {"FlyAwayTipClustering", false, 0.1, 0, 1, kNoMax},
    {"FlyAwayTipClusterSkipRatio", false, 0.5, 0, 1, kNoMax},
    {"FlyAwayTipNumClusters", false, 4, 1, kNoMax, kNoMax},
    {"FiberTwisting", false, 0, kNoMin, kNoMax, kNoMax},
    {"FiberWidth", false, 0.01, 0, kNoMax, kNoMax},
    {"FiberTipScale", false, 1, 0, 1, kNoMax},
    {"FiberTipScaleOffset", false, 0, 0, kNoMax, kNoMax},
    {"FiberTipRetraction", false, 0, 0, kNoMax, kNoMax},
    {"FiberTipRetractionRange", false, 0, 0, kNoMax, kNoMax},
    {"FiberTipCapExtent", false, 0, 0, kNoMax, kNoMax},
    {"FiberTipCapShape", false, 1, 0.01, kNoMax, kNoMax},
    {"TuftTieStart", false, 0, 0, kNoMax, kNoMax},
    {"TuftTieLen", false, 0, 0, kNoMax, kNoMax},
    {"TuftTieRadius", false, 0, 0, kNoMax, kNoMax},
    {"TuftTransitionLen", false, 0, 0, kNoMax, kNoMax},
    {"TuftRadius", false, 1, 0, kNoMax, kNoMax},
    {"TuftThickness", false, 1, 0, kNoMax, kNoMax},
    {"ScalpConnectionLength", false, 0, 0, kNoMax, kNoMax},
};

// BraidThickness is the one row here open at both ends, so a negative thickness such as -2 is
// kept.
const BraidSettingRow kBraidLayoutRows[kBraidLayoutRowCount] = {
    {"NumStrands", true, 3, 3, 10, kNoMax},
    {"KnotSize", false, 1, 0.1, 10, kNoMax},
    {"KnotOffset", false, 0, 0, 1, kNoMax},
    {"KnotHeterogeneity", false, 0, 0, 5, kNoMax},
    {"BraidRadius", false, 1, 0, kNoMax, kNoMax},
    {"BraidThickness", false, 0.6, kNoMin, kNoMax, kNoMax},
    {"StrandsRadius", false, 2, 0, kNoMax, kNoMax},
    {"StrandsThickness", false, 1, 0.01, 1, kNoMax},
    {"StrandsHeterogeneityFreq", false, 0, 0, 1, kNoMax},
    {"StrandsHeterogeneityRange", false, 0, 0, 1, kNoMax},
};

const BraidSettingRow kDebrisPropertyRows[kDebrisPropertyRowCount] = {
    {"DebrisDensity", false, 0, 0, kNoMax, kNoMax},       {"DebrisTiltAngle", false, 0, 0, 180, kNoMax},
    {"DebrisSpinAngle", false, 0, 0, 180, kNoMax},        {"DebrisMaxDepth", false, 0, 0, 1, kNoMax},
    {"DebrisScaleMin", false, 1, 0, kNoMax, kNoMax},      {"DebrisScaleMax", false, 1, 0, kNoMax, kNoMax},
    {"DebrisScaleDistrBalance", false, 0, -1, 1, kNoMax}, {"DebrisScaleDistrBias", false, 0, -1, 1, kNoMax},
};

// For NumStrands, 12 becomes 10 and 2 becomes 3. The soft maximum plays no part: 8000 fibers stay
// 8000 although that row's slider ends at 5000.
double AdmittedBraidSetting(const BraidSettingRow& row, double value) {
    // This has to come before the clamp, whose comparisons are all false for NaN and would let it
    // through. An infinity also takes the default, not the nearer limit.
    if (!std::isfinite(value)) return row.defaultValue;
    // The sentinels are matched by exact equality, so a row must use the constants themselves to
    // mark an open end.
    const double lo = row.min == kNoMin ? -kLargestBraidSetting : row.min;
    const double hi = row.max == kNoMax ? kLargestBraidSetting : row.max;
    return std::clamp(value, lo, hi);
}

void AdmitBraidSettings(CurveProperties& curve, HullProperties& hull, FiberProperties& fiber,
                        TuftProperties& tuft, ScalpProperties& scalp) {
    VisitBraidProperties(curve, hull, fiber, tuft, scalp, Admit{});
}

void AdmitBraidSettings(StandardBraidLayoutParameters& layout) {
    VisitBraidLayout(layout, Admit{});
}

void AdmitBraidSettings(InputBraidData& braid) {
    AdmitBraidSettings(braid.curveProperties, braid.hullProperties, braid.fiberProperties,
                       braid.tuftProperties, braid.scalpProperties);
    AdmitBraidSettings(braid.layoutParameters);
}

void AdmitDebrisSettings(DebrisProperties& debris) {
    VisitDebrisProperties(debris, Admit{});
}

}  // namespace orvo::trelix

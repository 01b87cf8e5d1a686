#pragma once
// The numeric braid settings as every reader hands them to the generators: each one's name, default
// and limits, and the rule that holds what a scene or a file gives inside them.
#include <cfloat>
#include <cstddef>

#include "core/BraidInput.h"
#include "core/BraidLayoutParameters.h"
#include "core/DebrisGenerator.h"

namespace orvo::trelix {

/// Sentinels of an open end.
constexpr double kBraidSettingNoMinimum = -DBL_MAX;
constexpr double kBraidSettingNoMaximum = DBL_MAX;

/// The largest magnitude a setting without a stated limit reaches the geometry with. The braid's points
/// are exported as floats, and squares and products of two such lengths must stay finite there too.
constexpr double kLargestBraidSetting = 1e9;

/// One numeric setting.
struct BraidSettingRow {
    const char* name;
    bool integral;  ///< stored as a 32-bit int
    double defaultValue;
    double min, max;  ///< the limits, or the sentinels
    double softMax;   ///< the slider's end in an editor, or the sentinel
};

/// The curve, hull, fiber, tuft and scalp settings in the order of their record fields.
constexpr std::size_t kBraidPropertyRowCount = 32;
extern const BraidSettingRow kBraidPropertyRows[kBraidPropertyRowCount];
/// The standard layout's settings in the order of its fields.
constexpr std::size_t kBraidLayoutRowCount = 10;
extern const BraidSettingRow kBraidLayoutRows[kBraidLayoutRowCount];

/// What the generators see of a value a row holds: one that is not finite reads as the row's default,
/// and a finite one is held inside the row's limits, an open end at `kLargestBraidSetting`.
double AdmittedBraidSetting(const BraidSettingRow& row, double value);

/// Calls `visit(row, field)` for each field of the five records, in the order of `kBraidPropertyRows`.
template <class Visit>
void VisitBraidProperties(CurveProperties& curve, HullProperties& hull, FiberProperties& fiber,
                          TuftProperties& tuft, ScalpProperties& scalp, Visit&& visit) {
    const BraidSettingRow* row = kBraidPropertyRows;
    auto v = [&](auto& field) { visit(*row++, field); };
    v(curve.SamplingRate);
    v(curve.MaxNumSamples);
    v(curve.NumRadialDiv);
    v(curve.RandomSeed);
    v(curve.Tapering);
    v(curve.FreqScaling);
    v(hull.StrandsSmoothness);
    v(hull.FlyAwayLoopOffset);
    v(fiber.NumFibers);
    v(fiber.FlyAwayLoopProbability);
    v(fiber.FlyAwayLoopVariance);
    v(fiber.FlyAwayTipProbability);
    v(fiber.FlyAwayTipVariance);
    v(fiber.FlyAwayTipLength);
    v(fiber.FlyAwayTipClustering);
    v(fiber.FlyAwayTipClusterSkipRatio);
    v(fiber.FlyAwayTipNumClusters);
    v(fiber.FiberTwisting);
    v(fiber.FiberWidth);
    v(fiber.FiberTipScale);
    v(fiber.FiberTipScaleOffset);
    v(fiber.FiberTipRetraction);
    v(fiber.FiberTipRetractionRange);
    v(fiber.FiberTipCapExtent);
    v(fiber.FiberTipCapShape);
    v(tuft.TuftTieStart);
    v(tuft.TuftTieLen);
    v(tuft.TuftTieRadius);
    v(tuft.TuftTransitionLen);
    v(tuft.TuftRadius);
    v(tuft.TuftThickness);
    v(scalp.ScalpConnectionLength);
}

/// Calls `visit(row, field)` for each field of the layout parameters, in the order of `kBraidLayoutRows`.
template <class Visit>
void VisitBraidLayout(StandardBraidLayoutParameters& p, Visit&& visit) {
    const BraidSettingRow* row = kBraidLayoutRows;
    auto v = [&](auto& field) { visit(*row++, field); };
    v(p.NumStrands);
    v(p.KnotSize);
    v(p.KnotOffset);
    v(p.KnotHeterogeneity);
    v(p.BraidRadius);
    v(p.BraidThickness);
    v(p.StrandsRadius);
    v(p.StrandsThickness);
    v(p.StrandsHeterogeneityFreq);
    v(p.StrandsHeterogeneityRange);
}

/// The eight numeric debris settings in the order of their record fields. The frame-and-seed word is
/// a set of bit fields, not a quantity, and has no row: each reader packs it from fields of its own.
/// The angles' limits keep the placement's trig on half-turns; the scales' open ends are held at
/// `kLargestBraidSetting` like any other, so a baked point (scale x prototype point, as floats) stays
/// finite for every prototype point below about 3e29.
constexpr std::size_t kDebrisPropertyRowCount = 8;
extern const BraidSettingRow kDebrisPropertyRows[kDebrisPropertyRowCount];

/// Calls `visit(row, field)` for each numeric field of the debris record, in the order of
/// `kDebrisPropertyRows`.
template <class Visit>
void VisitDebrisProperties(DebrisProperties& p, Visit&& visit) {
    const BraidSettingRow* row = kDebrisPropertyRows;
    auto v = [&](double& field) { visit(*row++, field); };
    v(p.DebrisDensity);
    v(p.DebrisTiltAngle);
    v(p.DebrisSpinAngle);
    v(p.DebrisMaxDepth);
    v(p.DebrisScaleMin);
    v(p.DebrisScaleMax);
    v(p.DebrisScaleDistrBalance);
    v(p.DebrisScaleDistrBias);
}

/// Holds each field of the records by `AdmittedBraidSetting`.
void AdmitBraidSettings(CurveProperties& curve, HullProperties& hull, FiberProperties& fiber,
                        TuftProperties& tuft, ScalpProperties& scalp);
void AdmitBraidSettings(StandardBraidLayoutParameters& layout);
/// Both of the above on one braid's records.
void AdmitBraidSettings(InputBraidData& braid);
/// Holds each numeric debris field by `AdmittedBraidSetting`; the frame-and-seed word is left as it is.
void AdmitDebrisSettings(DebrisProperties& debris);

}  // namespace orvo::trelix

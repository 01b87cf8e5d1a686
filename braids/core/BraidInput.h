#pragma once
// Everything one braid is built from: its curve, transform, reference curve, property records,
// layout parameters and render mode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/BraidLayoutParameters.h"

namespace orvo::trelix {

/// One braid curve. A curve is usable for braids with at least 4 control points and at least
/// control points + 2 knots; degree = knots - control points + 1.
struct CurveData {
    /// Homogeneous, 4 per point: x, y, z times the weight, then the weight.
    std::vector<double> cvs;
    /// numCVs + degree - 1 knots (Maya's form).
    std::vector<double> knots;
    /// 3 per normal.
    std::vector<double> normalValues;
    std::vector<double> normalParams;
    std::vector<double> radiusValues;
    std::vector<double> radiusParams;

    std::size_t numCVs() const { return cvs.size() / 4; }
    std::size_t numNormals() const { return std::min(normalValues.size() / 3, normalParams.size()); }
    std::size_t numRadii() const { return std::min(radiusValues.size(), radiusParams.size()); }
    bool isUsable() const { return numCVs() >= 4 && knots.size() >= numCVs() + 2; }
};

struct CurveProperties {
    double SamplingRate = 4.0;
    /// Signed: stored properties and attributes carry it as a 32-bit int.
    std::int32_t MaxNumSamples = 5000;
    std::int32_t NumRadialDiv = 16;
    std::int32_t RandomSeed = 0;
    double Tapering = 1.0;
    double FreqScaling = 1.0;
};

/// The first stored form of the curve properties, with a sample count in place of a rate.
struct CurvePropertiesV1 {
    std::int32_t NumSamples = 0;
    std::uint32_t NumRadialDiv = 16;
    std::uint32_t RandomSeed = 0;
    double Tapering = 1.0;
    double FreqScaling = 1.0;
};

struct TuftProperties {
    double TuftTieStart = 0.0;
    double TuftTieLen = 0.0;
    double TuftTieRadius = 0.0;
    double TuftTransitionLen = 0.0;
    double TuftRadius = 1.0;
    double TuftThickness = 1.0;
};

struct HullProperties {
    double StrandsSmoothness = 1.0;
    double FlyAwayLoopOffset = 2.0;
};

struct FiberProperties {
    std::int32_t NumFibers = 500;
    double FlyAwayLoopProbability = 0.6;
    double FlyAwayLoopVariance = 0.1;
    double FlyAwayTipProbability = 0.1;
    double FlyAwayTipVariance = 0.3;
    double FlyAwayTipLength = 0.0;
    double FlyAwayTipClustering = 0.1;
    double FlyAwayTipClusterSkipRatio = 0.5;
    double FlyAwayTipNumClusters = 4.0;
    double FiberTwisting = 0.0;
    double FiberWidth = 0.01;
    double FiberTipScale = 1.0;
    double FiberTipScaleOffset = 0.0;
    double FiberTipRetraction = 0.0;
    double FiberTipRetractionRange = 0.0;
    double FiberTipCapExtent = 0.0;
    double FiberTipCapShape = 1.0;
};

struct ScalpProperties {
    double ScalpConnectionLength = 0.0;
};

/// The inputs of one braid slot.
struct InputBraidData {
    CurveData curve;
    /// Braid space to world: row-major, points as row vectors, translation in the last row.
    double worldMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    /// The rest curve, in world space.
    CurveData refCurve;
    std::vector<double> refScalpConnections;
    CurveProperties curveProperties;
    TuftProperties tuftProperties;
    HullProperties hullProperties;
    FiberProperties fiberProperties;
    ScalpProperties scalpProperties;
    StandardBraidLayoutParameters layoutParameters;
    /// 0 Disabled, 1 Strands, 2 Fibers; read by the callers.
    std::int32_t renderMode = 1;

    void updateBraidProperties(const CurveProperties& p) { curveProperties = p; }
    void updateBraidProperties(const TuftProperties& p) { tuftProperties = p; }
    void updateBraidProperties(const HullProperties& p) { hullProperties = p; }
    void updateBraidProperties(const FiberProperties& p) { fiberProperties = p; }
    void updateBraidProperties(const ScalpProperties& p) { scalpProperties = p; }
    void updateBraidProperties(const StandardBraidLayoutParameters& p) { layoutParameters.copyValuesFrom(p); }
    /// Converts the old sample count into a rate over the reference curve's first control
    /// points; without a usable reference curve (or a rate that comes out infinite or NaN) the
    /// rate stays 4.
    void updateBraidProperties(const CurvePropertiesV1& p);
};

/// Makes `ref` the world-space copy of `cur`: control points and normals through the matrix,
/// and, when it has no complete normal, one default normal at knots[2], perpendicular to the
/// start tangent and the matrix's up row (the x row when those are parallel).
void UpdateRefCurve(CurveData& ref, const CurveData& cur, const double matrix[4][4]);

}  // namespace orvo::trelix

#pragma once
// The braid library's curve: N samples, each a position with a moving frame, a weave parameter and
// the parameter of the sample on the NURBS curve it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

/// A sampled curve. `sampleData` holds 14 doubles per sample in six blocks of N entries each:
/// positions (3N, offset 0), unit tangents (3N, at 3N), normals (3N, at 6N), binormals (3N, at 9N),
/// params (N, at 12N) and source parameters (N, at 13N). A normal is as long as the local radius
/// scale, the binormal as long as the scale across it, so hull coordinates (u, v) stand for
/// position + u * normal + v * binormal.
///
/// Degenerate geometry never yields non-finite frames: a zero tangent stencil keeps the
/// neighbouring tangent, coincident samples carry the frame unchanged, a first tangent along the
/// up axis takes the x axis for the default start normal, and a zero radius scale counts as 1 in
/// the params.
class SampledCurve {
public:
    std::vector<double> sampleData;
    std::uint32_t numSamples = 0;
    std::uint32_t seed = 0;
    /// min x, y, z then max x, y, z; empty: minima at the largest float, maxima at its negative.
    float bounds[6];

    SampledCurve();

    double* positions() { return sampleData.data(); }
    double* tangents() { return sampleData.data() + 3 * std::size_t(numSamples); }
    double* normals() { return sampleData.data() + 6 * std::size_t(numSamples); }
    double* binormals() { return sampleData.data() + 9 * std::size_t(numSamples); }
    double* params() { return sampleData.data() + 12 * std::size_t(numSamples); }
    double* sourceParams() { return sampleData.data() + 13 * std::size_t(numSamples); }
    const double* positions() const { return sampleData.data(); }
    const double* tangents() const { return sampleData.data() + 3 * std::size_t(numSamples); }
    const double* normals() const { return sampleData.data() + 6 * std::size_t(numSamples); }
    const double* binormals() const { return sampleData.data() + 9 * std::size_t(numSamples); }
    const double* params() const { return sampleData.data() + 12 * std::size_t(numSamples); }
    const double* sourceParams() const { return sampleData.data() + 13 * std::size_t(numSamples); }

    /// Resizes to 14 * count doubles (new ones 0) without moving blocks: after a change every block
    /// is stale. The current count does nothing.
    void setNumSamples(std::uint32_t count);
    /// Takes the other's count and seed, and with samples its data and bounds.
    void copyFrom(const SampledCurve& other);
    /// Unit tangents by five-point differences for samples [first, min(end, N)); needs N >= 5.
    void updateTangents(std::uint32_t first, std::uint32_t end);
    /// Rotation-minimising normals carried by double reflection from the first sample (or the
    /// last, with `fromEnd`). The start normal is startVector's part orthogonal to the tangent,
    /// as long as startVector, or without one the unit (0, 1, 0) x tangent.
    void updateNormals(const double* startVector, bool fromEnd, bool withBinormals);
    /// updateNormals from normalise(up x first tangent).
    void updateNormalsFromUpVector(const double* up, bool withBinormals);
    /// The params block: the integral of speed over radius scale, the scale blended between the
    /// first sample's (0) and the local one (1); a target > 0 rescales so the last equals it.
    void updateParams(double radiusBlend, double targetLength);
    /// Scales normals and binormals by a clamped cubic spline through (params, values).
    void interpolateSampledRadius(std::size_t count, const double* values, const double* params);
    /// Scales normals and binormals linearly in params, from 1 at the first sample to endFactor.
    void applyTapering(double endFactor);
    /// Turns the frames about their tangents so the normals follow the given directions.
    void interpolateSampledNormals(std::size_t count, const double (*normals)[3], const double* params);
    /// The twist-angle spline of interpolateSampledNormals: control values and knots kept in
    /// `storage`; returns the number of control values, 0 when nothing was built.
    std::size_t buildAngleBSplineFromSampledNormals(std::vector<double>& storage, const double*& cvs,
                                                    const double*& knots, std::size_t count,
                                                    const double (*normals)[3], const double* params) const;
    void updateBBox();
    /// Polyline length of the positions.
    double length() const;
    /// The frame at a fractional sample index (Catmull-Rom between samples); N >= 1.
    void evaluateAtLooseIndex(double position[3], double tangent[3], double normal[3], double binormal[3],
                              double x) const;
    /// out[i - firstSample] = position + u * normal + v * binormal of ring vertex `ringVertex`.
    void computeHullVertexSequence(double (*out)[3], const double (*coords)[2], std::uint32_t ringSize,
                                   std::uint32_t ringVertex, std::uint32_t firstSample) const;
    void computeHullVertexSequence(float (*out)[3], const double (*coords)[2], std::uint32_t ringSize,
                                   std::uint32_t ringVertex, std::uint32_t firstSample) const;
};

/// Carries normal r from the frame (Pj, Tj) to (Pk, Tk) by the double-reflection rule of
/// updateNormals: the result is rotation-minimising and perpendicular to Tk.
void CarryNormalByDoubleReflection(double out[3], const double Pj[3], const double Tj[3], const double rj[3],
                                   const double Pk[3], const double Tk[3]);

/// Writes the curves as eight-sided tubes of `radius` radius scales in OBJ text; nothing when the
/// list is null or the file cannot be opened.
void ExportCurvesAsOBJ(const SampledCurve* const* curves, std::size_t count, const char* path, double radius);

}  // namespace orvo::trelix

#pragma once
// Turns a braid's NURBS curve into a sampled curve: samples spread by arc length (denser where
// the radius is small), rotation-minimising frames turned by a twist spline and scaled by a
// radius spline.
#include <cstddef>
#include <cstdint>

#include "core/BoundScale.h"
#include "core/BraidInput.h"
#include "core/SampledCurve.h"

namespace orvo::trelix {

class CurveGenerator {
public:
    CurveGenerator() = default;
    ~CurveGenerator() = default;

    void setCurveProperties(const CurveProperties& p) { properties_ = p; }
    const CurveProperties& getCurveProperties() const { return properties_; }

    /// The count the reference-free sampling uses: floor(length * SamplingRate + 1.5), at most
    /// MaxNumSamples, at least 16. A NaN or negative rate, or a negative maximum, gives 16.
    unsigned long estimateOutputNumSamples(const double (*cvs)[4], unsigned numCVs, const double* knots,
                                           unsigned degree) const;

    /// The most bytes one strand's samples may take, hull rings of both kinds included: the count
    /// comes from the scene (SamplingRate and MaxNumSamples have no upper bound), and a braid asking
    /// for more is refused before its strands are allocated.
    static constexpr std::uint64_t kMaxStrandBytes = ScaledBound(std::uint64_t(1) << 28);
    /// The bytes one strand of `numSamples` samples and `ringSize` hull vertices takes.
    static std::uint64_t StrandBytes(std::uint64_t numSamples, std::uint32_t ringSize);
    /// The sample count the last reference-free sampling refused (its strands would take more than
    /// kMaxStrandBytes), or 0 when it refused none.
    unsigned long refusedNumSamples() const { return refused_; }

    /// Samples the curve into `curve`; invalid knots or a degenerate curve leave it empty, and so
    /// does a sample count refused by kMaxStrandBytes.
    /// Normals (any length) and radii are given at ascending curve parameters.
    void sampleNURBSCurve(SampledCurve& curve, const double (*cvs)[4], unsigned numCVs, const double* knots,
                          unsigned degree, const double* upVector, std::size_t numNormals,
                          const double (*normals)[3], const double* normalParams, std::size_t numRadii,
                          const double* radii, const double* radiusParams) const;
    /// The same with the count, the arc-length distribution and the braid parameters of
    /// `refCurve`. A reference of fewer than 5 samples (too few for the arc-length stencils)
    /// leaves the curve empty.
    void sampleNURBSCurve(SampledCurve& curve, const SampledCurve& refCurve, const double (*cvs)[4],
                          unsigned numCVs, const double* knots, unsigned degree, const double* upVector,
                          std::size_t numNormals, const double (*normals)[3], const double* normalParams,
                          std::size_t numRadii, const double* radii, const double* radiusParams) const;

private:
    CurveProperties properties_;
    mutable unsigned long refused_ = 0;
};

}  // namespace orvo::trelix

namespace orvo::trelix {

/// Control points (numCVs, 3 doubles each) of a cubic on the source knots that runs `offset` away
/// from the braid curve along its twisted unit normal. Only cubic sources have knots a cubic can
/// share: for another degree, or a curve that samples to nothing, the output is the source's own
/// control points.
void GenerateTwistCurve(double (*out)[3], const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                        const double* upVector, std::size_t numNormals, const double (*normals)[3],
                        const double* normalParams, double offset);

}  // namespace orvo::trelix

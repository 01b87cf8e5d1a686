#pragma once
// Turns a braid's NURBS curve into a sampled curve: samples spread by arc length (denser where
// the radius is small), rotation-minimising frames turned by a twist spline and scaled by a
// radius spline.
#include <cstddef>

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

    /// Samples the curve into `curve`; invalid knots or a degenerate curve leave it empty.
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

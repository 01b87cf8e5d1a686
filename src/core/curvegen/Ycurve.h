#pragma once
// A NURBS curve sampled evenly by arc length, with a frame (tangent, normal, binormal) carried
// from sample to sample without spinning about the tangent. The older braid node winds its strands
// about these frames and draws them.

#include <vector>

#include <orvo/Yvec3.h>

#include "nurbs/Ynunbsc.h"

class Ycurve {
public:
    Ycurve() = default;
    Ycurve(const Ycurve&) = delete;
    Ycurve& operator=(const Ycurve&) = delete;

    /// m + 1 samples, sample i at arc length i/m × length from the curve start. Needs m ≥ 1.
    void computeSpacedParams(int m, float length);
    /// The same over the curve's chord length (32 samples per span).
    void computeSpacedParams(int m);
    /// Positions and frames of every sample, from the spaced parameters, up vector and twist.
    void computeReferenceFrames();
    /// The stored sample i (clamped to the last); needs at least one sample.
    void getPosAndFrame(unsigned i, Yvec3<double>& position, Yvec3<double>& tangent, Yvec3<double>& normal,
                        Yvec3<double>& binormal) const;
    /// The frame at curve parameter t: the derivative as evaluated, the mean normal of the two
    /// neighbouring samples; needs at least two samples.
    void getPosAndFrame(float t, Yvec3<double>& position, Yvec3<double>& tangent, Yvec3<double>& normal,
                        Yvec3<double>& binormal) const;
    /// Turns v about the unit axis by sample i's twist increment, then normalises it.
    void applyTwist(const Yvec3<double>& axis, unsigned i, Yvec3<double>& v) const;

    unsigned sampleCount() const { return m_count; }
    const std::vector<float>& spacedParams() const { return m_params; }

    Ynunbsc curve;                          ///< assigned by the owner
    Yvec3<double> up{0.0, 1.0, 0.0};        ///< reference direction of the first frame
    std::vector<double> twist;              ///< accumulated twist per sample (radians); may be empty

private:
    std::vector<float> m_params;
    std::vector<Yvec3<double>> m_tangents, m_normals, m_binormals, m_positions;
    unsigned m_count = 0;
};

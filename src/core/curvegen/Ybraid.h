#pragma once
// The geometry of one three-strand braid wound about a base curve: each strand's sampled path (a
// figure-eight about the curve's frames), its widths and a lofted tube surface per strand.

#include <string>
#include <vector>

#include <orvo/Ymat3.h>
#include <orvo/Yvec3.h>

#include "Ycurve.h"
#include "YsplineAttr.h"
#include "nurbs/Ynunbsc.h"
#include "nurbs/Ynunbss.h"

class Ybraid {
public:
    /// The most samples a strand may have: far more than any braid needs, and still a bounded
    /// allocation when a tiny angle or braid size asks for millions.
    static constexpr int kMaxSamples = 100000;

    Ybraid();
    Ybraid(const Ybraid&) = delete;
    Ybraid& operator=(const Ybraid&) = delete;

    void setInputCurve(const Ynunbsc& curve);
    void setBraidParams(float braidLength, float braidSize, bool stretch, float stretchRevs);
    /// flatness is 1 - strandFlatten (1 = round).
    void setStrandParams(int strandCount, float strandSize, float strandAngle, float flatness, float tailScale,
                         float frequencyBlend, bool flip);
    void setUpVector(float x, float y, float z);
    void setUpSqueeze(const YsplineAttr::Keys& keys);

    /// Rebuilds strand points, widths and surfaces. False, leaving the previous results, when the
    /// parameters give no braid: a negative or non-finite braid length or stretch revolution
    /// count, a braid size not above 0, a strand angle outside (0°, 90°), a base curve of no
    /// length, or more than kMaxSamples samples; `error()` then says why.
    bool compute();
    const std::string& error() const { return m_error; }
    float tailScale() const { return m_tailScale; }
    /// The squeeze ramp's value at position t along the braid.
    float squeezeAt(float t) const { return m_squeeze.getValue(t); }

    void computeBoundingBoxes();
    void getMinMaxPos(Yvec3<double>& mn, Yvec3<double>& mx) const;
    int getStrandWidths(std::vector<float>& out) const;
    int getStrandWidths(std::vector<float>* lists) const;

    // Frames (Part of the strand surfaces and the hull): (tangent, normal) pairs.
    void getT0N0(Yvec3<double>& T, Yvec3<double>& N, const Ynunbsc& curve) const;
    void getT0N0(Yvec3<double>& T, Yvec3<double>& N, int curveIndex) const;
    void getTN(int i, Yvec3<double>& T, Yvec3<double>& N, const Ynunbsc& path) const;
    void getTN(float u, const Yvec3<double>& T0, const Yvec3<double>& N0, Yvec3<double>& T, Yvec3<double>& N,
               const Ynunbsc& curve) const;
    void getTN(float u, const Yvec3<double>& T0, const Yvec3<double>& N0, Yvec3<double>& T, Yvec3<double>& N,
               int curveIndex) const;
    void getTN(float u, Yvec3<double>& T, Yvec3<double>& N, Yvec3<double>& B) const;
    /// The rotation that turns direction a onto b (b is used as given).
    static void getRotationMatrix(const Yvec3<double>& a, const Yvec3<double>& b, Ymat3<double>& M);
    /// The strand's cross-section curve (periodic cubic, 7 CVs) with the given flatness.
    static void profileCurve(Ynunbsc& out, float flatness);

    std::vector<Ynunbss> strandSurfaces;
    std::vector<Yvec3<float>> strandPoints;  ///< strand-major: sample j of strand k at k × N + j
    Ycurve baseCurve;
    int strandCount = 3;
    int sampleCount = 0;
    float strandScale = 0;
    /// The numbers the last successful compute derived from the parameters.
    struct Derived {
        double k = 0;            ///< 1 / (2 cos(π (n − 2) / 2n)): the strand circle's share of a strand
        float radiusScale = 0;   ///< A: the radius scale of one strand
        float centreRadius = 0;  ///< R = A k: the circle the strand centres turn on
        double revolutions = 0;  ///< r: turns of the braid along its length
        int spans = 0;           ///< m = sample count − 1
    } derived;

private:
    void createStrandSurface(int strand, const Ynunbsc& path);

    float m_braidLength = 0, m_braidSize = 1, m_strandSize = 1, m_strandAngle = 30, m_flatness = 1;
    bool m_flip = false;
    float m_tailScale = 1, m_frequencyBlend = 0;
    Yvec3<double> m_up{0.0, 1.0, 0.0};
    Yvec3<double> m_boxMin{0, 0, 0}, m_boxMax{0, 0, 0};
    float m_stretchRevs = 0;
    bool m_stretch = false;
    std::vector<float> m_widths[3];
    YsplineAttr m_squeeze;
    std::string m_error;
};

#include "Ycurve.h"

#include <algorithm>
#include <cmath>

#include "nurbs/Yknotseq.h"

namespace {

// Divides by the length plus the smallest normal double, so that a zero vector stays zero.
Yvec3<double> unit(const Yvec3<double>& v) { return y_normalize(v); }

}  // namespace

void Ycurve::computeSpacedParams(int m, float length) {
    m_count = unsigned(m + 1);
    m_params.clear();
    m_params.reserve(m_count);
    Yknotseq lengths, params;
    curve.calcchordlengthsperspan(lengths, params, 32);
    for (int i = 0; i <= m; ++i) {
        const float x = (float(i) / float(m)) * length;
        m_params.push_back(float(params.findcorresponding(lengths, double(x))));
    }
}

void Ycurve::computeSpacedParams(int m) { computeSpacedParams(m, float(curve.chordlengthperspan(32))); }

void Ycurve::computeReferenceFrames() {
    m_positions.clear();
    m_tangents.clear();
    m_normals.clear();
    m_binormals.clear();
    m_positions.reserve(m_count);
    m_tangents.reserve(m_count);
    m_normals.reserve(m_count);
    m_binormals.reserve(m_count);
    Yvec3<double> B;
    for (unsigned i = 0; i < m_count && i < m_params.size(); ++i) {
        Yvec3<double> P, T;
        curve.calcpoint(P, T, double(m_params[i]));
        T = unit(T);
        Yvec3<double> N;
        if (i == 0) {
            B = unit(y_cross(T, up));
            N = unit(y_cross(B, T));
        } else {
            N = unit(y_cross(B, T));
        }
        applyTwist(T, i, N);
        B = unit(y_cross(T, N));
        m_positions.push_back(P);
        m_tangents.push_back(T);
        m_normals.push_back(N);
        m_binormals.push_back(B);
    }
}

void Ycurve::getPosAndFrame(unsigned i, Yvec3<double>& position, Yvec3<double>& tangent, Yvec3<double>& normal,
                            Yvec3<double>& binormal) const {
    if (m_positions.empty())
        return;
    i = std::min<unsigned>(i, unsigned(m_positions.size()) - 1);
    position = m_positions[i];
    tangent = m_tangents[i];
    normal = m_normals[i];
    binormal = m_binormals[i];
}

void Ycurve::getPosAndFrame(float t, Yvec3<double>& position, Yvec3<double>& tangent, Yvec3<double>& normal,
                            Yvec3<double>& binormal) const {
    curve.calcpoint(position, tangent, double(t));
    const std::size_t n = m_normals.size();
    if (n < 2)
        return;
    std::size_t a = 0;
    if (!(t < m_params[1])) {
        std::size_t b = 2;
        while (b < n && !(m_params[b] > t))
            ++b;
        a = b < n ? b - 1 : n - 2;
    }
    normal = unit(0.5 * (m_normals[a] + m_normals[a + 1]));
    binormal = unit(y_cross(tangent, normal));
}

void Ycurve::applyTwist(const Yvec3<double>& axis, unsigned i, Yvec3<double>& v) const {
    if (twist.empty() || i >= twist.size())
        return;
    const double angle = i > 0 ? twist[i] - twist[i - 1] : twist[0];
    const double c = std::cos(angle), s = std::sin(angle);
    const Yvec3<double> k = unit(axis);
    v = c * v + s * y_cross(k, v) + ((1 - c) * y_dot(k, v)) * k;
    v = unit(v);
}

#include "Ybraid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMin = 2.2250738585072014e-308;  // smallest normal double

Yvec3<double> unit(const Yvec3<double>& v) { return y_normalize(v); }

Yvec3<double> unitDerivative(const Ynunbsc& c, double u) {
    Yvec3<double> p, d;
    c.calcpoint(p, d, u);
    return unit(d);
}

}  // namespace

Ybraid::Ybraid() : strandSurfaces(3) {}

void Ybraid::setInputCurve(const Ynunbsc& curve) { baseCurve.curve = curve; }

void Ybraid::setBraidParams(float braidLength, float braidSize, bool stretch, float stretchRevs) {
    m_braidLength = braidLength;
    m_braidSize = braidSize;
    m_stretch = stretch;
    m_stretchRevs = stretchRevs;
}

void Ybraid::setStrandParams(int count, float strandSize, float strandAngle, float flatness, float tailScale,
                             float frequencyBlend, bool flip) {
    strandCount = count;
    m_strandSize = strandSize;
    m_strandAngle = strandAngle;
    m_flatness = flatness;
    m_tailScale = tailScale;
    m_frequencyBlend = frequencyBlend;
    m_flip = flip;
}

void Ybraid::setUpVector(float x, float y, float z) {
    m_up = Yvec3<double>(x, y, z);
    baseCurve.up = m_up;
}

void Ybraid::setUpSqueeze(const YsplineAttr::Keys& keys) { m_squeeze.set(keys); }

bool Ybraid::compute() {
    m_error.clear();
    const int n = 3;  // the object holds three width lists and surfaces whatever the owner says
    const float D = m_braidSize, S = m_strandSize, a = m_strandAngle, f = m_flatness, tau = m_tailScale,
                q = m_frequencyBlend, L = m_braidLength;
    if (!(L >= 0) || !std::isfinite(L))
        m_error = "the braid length " + std::to_string(L) + " is negative or not a number";
    else if (m_stretch && (!(m_stretchRevs >= 0) || !std::isfinite(m_stretchRevs)))
        m_error = "the stretch revolutions " + std::to_string(m_stretchRevs) + " are negative or not a number";
    else if (!(D > 0) || !std::isfinite(D))
        m_error = "the braid size " + std::to_string(D) + " is not above 0";
    else if (!(a > 0) || !(a < 90))
        m_error = "the strand angle " + std::to_string(a) + " is not between 0 and 90 degrees";
    else if (!baseCurve.curve.valid() || !(baseCurve.curve.chordlengthperspan(32) > 0))
        m_error = "the input curve has no length";
    if (!m_error.empty())
        return false;

    const double k = 1.0 / (2.0 * std::cos(kPi * (n - 2) / (2.0 * n)));
    const float A = float((D / 2.0) / (1.0 + k));
    const float R = float(A * k);
    const float theta = float(kPi / 2 - a * kPi / 180);
    const float st = std::sin(theta), tt = std::tan(theta);
    const float scale = S * A * st;
    const double r = m_stretch ? double(m_stretchRevs) : double(L) / (double(D) * double(tt));
    const double mD = std::trunc(16.0 * r + 8.0);
    if (!(mD + 1 <= kMaxSamples)) {
        m_error = "the braid asks for " + std::to_string(mD + 1) + " samples per strand, more than " +
                  std::to_string(kMaxSamples);
        return false;
    }
    const int m = int(mD), N = m + 1;
    sampleCount = N;
    strandScale = scale;
    derived = Derived{k, A, R, r, m};
    strandPoints.assign(std::size_t(n) * std::size_t(N), Yvec3<float>(0, 0, 0));
    const float u = ((L / float(N)) / tt) * 0.5f;
    // A phase step wider than the strand circle (very few samples per revolution) turns by a half
    // turn rather than by a number that is not one.
    const float phi = float(2.0 * std::asin(std::min(1.0, double(u) / double(R))));

    baseCurve.computeSpacedParams(m, L);
    baseCurve.computeReferenceFrames();
    for (auto& w : m_widths)
        w.clear();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < N; ++j) {
            Yvec3<double> P, T, Nv, B;
            baseCurve.getPosAndFrame(unsigned(j), P, T, Nv, B);
            const float t = 1.0f - float(m - j) / float(m);
            const float tail = (tau - 1.0f) * t + 1.0f;
            const float sq = m_squeeze.getValue(t);
            const float psi = float(std::asin(std::min(1.0, double(u) / double(float(k) * sq * scale * tail))));
            const float a0 = float(2 * kPi * i / n + double(phi) * j);
            const float alpha = float(q * (2 * kPi * i / n + 2.0 * psi * j) + (1 - q) * a0);
            const float rho = R * sq * tail;
            m_widths[i].push_back(sq * scale * tail);
            Yvec3<double> off = double(st) * (-(double(rho) * std::sin(double(alpha))) * B +
                                              (0.66 * double(rho) * double(f) * std::sin(2.0 * double(alpha))) * Nv);
            if (m_flip)
                off = -off;
            const Yvec3<double> p = P + off;
            strandPoints[std::size_t(i) * N + j] = Yvec3<float>(float(p.x), float(p.y), float(p.z));
        }
    }
    std::vector<Yvec3<double>> cvs(static_cast<std::size_t>(N));
    std::vector<double> knots(static_cast<std::size_t>(N));
    for (int j = 0; j < N; ++j)
        knots[std::size_t(j)] = double(j) / double(N - 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < N; ++j) {
            const Yvec3<float>& p = strandPoints[std::size_t(i) * N + j];
            cvs[std::size_t(j)] = Yvec3<double>(p.x, p.y, p.z);
        }
        Ynunbsc path(cvs.data(), knots.data(), N, 1);
        createStrandSurface(i, path);
    }
    return true;
}

void Ybraid::computeBoundingBoxes() {
    const Ynunbsc& c = baseCurve.curve;
    const double big = std::numeric_limits<double>::max();
    m_boxMin = Yvec3<double>(big, big, big);
    m_boxMax = Yvec3<double>(-big, -big, -big);
    for (int i = 0; i < c.ncv(); ++i)
        for (int a = 0; a < 3; ++a) {
            m_boxMin[a] = std::min(m_boxMin[a], c.CV(i)[a]);
            m_boxMax[a] = std::max(m_boxMax[a], c.CV(i)[a]);
        }
    const double h = m_braidSize / 2.0;
    m_boxMin -= Yvec3<double>(h, h, h);
    m_boxMax += Yvec3<double>(h, h, h);
}

void Ybraid::getMinMaxPos(Yvec3<double>& mn, Yvec3<double>& mx) const {
    mn = m_boxMin;
    mx = m_boxMax;
}

int Ybraid::getStrandWidths(std::vector<float>& out) const {
    out.clear();
    out.reserve(std::size_t(strandCount) * std::size_t(sampleCount));
    for (int k = 0; k < 3 && k < strandCount; ++k)
        out.insert(out.end(), m_widths[k].begin(), m_widths[k].end());
    return strandCount;
}

int Ybraid::getStrandWidths(std::vector<float>* lists) const {
    for (int k = 0; k < 3 && k < strandCount; ++k)
        lists[k].insert(lists[k].end(), m_widths[k].begin(), m_widths[k].end());
    return strandCount;
}

void Ybraid::getRotationMatrix(const Yvec3<double>& a, const Yvec3<double>& b, Ymat3<double>& M) {
    const Yvec3<double> ah = unit(a);
    Yvec3<double> axis = y_cross(ah, b);
    axis.z += kMin;
    const double s0 = axis.length() + kMin;
    axis = axis / s0;
    const double d = y_dot(ah, b);
    const double h = std::sqrt(d * d + s0 * s0);
    const double c = d / (h + kMin), s = s0 / (h + kMin), t = 1 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    M = Ymat3<double>(c + t * x * x, t * x * y - s * z, t * x * z + s * y,  //
                      t * x * y + s * z, c + t * y * y, t * y * z - s * x,  //
                      t * x * z - s * y, t * y * z + s * x, c + t * z * z);
}

void Ybraid::getT0N0(Yvec3<double>& T, Yvec3<double>& N, const Ynunbsc& curve) const {
    Yvec3<double> p, d;
    curve.calcpoint(p, d, 0.0);
    N = unit(y_cross(y_cross(d, m_up), d));
    T = unit(d);
}

void Ybraid::getT0N0(Yvec3<double>& T, Yvec3<double>& N, int) const { getT0N0(T, N, baseCurve.curve); }

void Ybraid::getTN(int i, Yvec3<double>& T, Yvec3<double>& N, const Ynunbsc& path) const {
    getT0N0(T, N, path);
    const int C = path.ncv() - path.degree() + 1;
    Ymat3<double> M;
    for (int k = 1; k <= i; ++k) {
        const float uk = 1.0f - float(C - k) / float(C);
        const Yvec3<double> Tn = unitDerivative(path, double(uk));
        getRotationMatrix(T, Tn, M);
        N = unit(M * N);
        T = Tn;
    }
    T = unit(T);
    N = unit(N);
}

void Ybraid::getTN(float u, const Yvec3<double>& T0, const Yvec3<double>& N0, Yvec3<double>& T, Yvec3<double>& N,
                   const Ynunbsc& curve) const {
    T = unitDerivative(curve, double(u));
    Ymat3<double> M;
    getRotationMatrix(T0, T, M);
    N = unit(M * N0);
}

void Ybraid::getTN(float u, const Yvec3<double>& T0, const Yvec3<double>& N0, Yvec3<double>& T, Yvec3<double>& N,
                   int) const {
    getTN(u, T0, N0, T, N, baseCurve.curve);
}

void Ybraid::getTN(float u, Yvec3<double>& T, Yvec3<double>& N, Yvec3<double>& B) const {
    T = unitDerivative(baseCurve.curve, double(u));
    B = unit(y_cross(T, m_up));
    N = unit(y_cross(B, T));
}

void Ybraid::profileCurve(Ynunbsc& out, float f) {
    const double x[7] = {1, -1, -1, 1, 1, -1, -1}, y[7] = {1, 1, -1, -1, 1, 1, -1};
    Yvec3<double> cvs[7];
    for (int i = 0; i < 7; ++i)
        cvs[i] = Yvec3<double>(x[i], y[i] * f, 0.0);
    const double knots[9] = {-6, -5, -4, -3, -2, -1, 0, 1, 2};
    out.build(cvs, knots, 7, 3);
}

void Ybraid::createStrandSurface(int strand, const Ynunbsc& path) {
    const int N = sampleCount;
    Yvec3<double> T0, N0;
    getT0N0(T0, N0, path);
    Ynunbsc unitProfile;
    profileCurve(unitProfile, m_flatness);
    std::vector<Ynunbsc> profiles(static_cast<std::size_t>(N));
    // The carried frame at sample i is the previous one turned onto segment i's direction: walk it
    // incrementally rather than from the start for every sample.
    Yvec3<double> T = T0, Nv = N0;
    const int C = path.ncv() - path.degree() + 1;
    Ymat3<double> M;
    for (int i = 0; i < N; ++i) {
        const float t = 1.0f - float(N - i) / float(N);
        const float tail = (m_tailScale - 1.0f) * t + 1.0f;
        const float sq = m_squeeze.getValue(t);
        const double s = double(sq * tail * 0.5f * strandScale);
        if (i > 0) {
            const float uk = 1.0f - float(C - i) / float(C);
            const Yvec3<double> Tn = unitDerivative(path, double(uk));
            getRotationMatrix(T, Tn, M);
            Nv = unit(M * Nv);
            T = Tn;
        }
        const Yvec3<double> Tu = unit(T), Nu = unit(Nv);
        const Yvec3<double> B = unit(y_cross(Tu, Nu));
        const Yvec3<float>& pf = strandPoints[std::size_t(strand) * N + i];
        const Yvec3<double> P(pf.x, pf.y, pf.z);
        Ynunbsc& pr = profiles[std::size_t(i)];
        pr = unitProfile;
        for (int c = 0; c < pr.ncv(); ++c) {
            const Yvec3<double> q = unitProfile.CV(c);
            pr.CV(c) = P + s * (q.x * B + q.y * Nu);
        }
    }
    Ynunbss loft;
    loft.centripetalbesselcubicloft(profiles.data(), N);
    Ynunbss& out = strandSurfaces[std::size_t(strand)];
    if (!loft.valid()) {
        out = Ynunbss();
        return;
    }
    loft.extract(out, 0, 4, 0, N - 1, Ynunbss::SIDE_UMIN);
}

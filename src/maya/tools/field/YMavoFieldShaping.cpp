#include "YMavoFieldShaping.h"

#include "nurbs/Ynunbsc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace YMavoFieldShaping {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;
// Added to a length before dividing by it.
constexpr double Tiny = double(std::numeric_limits<float>::min());

Yvec3<double> at(const Yvec3<float>* p, std::size_t i) {
    return Yvec3<double>(p[i]);
}

Yvec3<double> unitOrZero(const Yvec3<double>& v) {
    return v / (y_length(v) + Tiny);
}

}  // namespace

Yvec3<double> normalised(const Yvec3<double>& v) {
    const double sq = y_dot(v, v);
    return sq > 1e-20 ? v / std::sqrt(sq) : v;
}

namespace {

// One rotation, its sine and cosine taken once for every vector it turns.
struct Rotation {
    Rotation(const Yvec3<double>& axis, double angle) {
        const double sq = y_dot(axis, axis);
        identity = !(sq > 1e-20);
        if (identity) return;
        k = axis / std::sqrt(sq);
        c = std::cos(angle);
        s = std::sin(angle);
    }
    // Rodrigues' form of the unit quaternion's rotation.
    Yvec3<double> operator()(const Yvec3<double>& v) const {
        return identity ? v : v * c + y_cross(k, v) * s + k * (y_dot(k, v) * (1.0 - c));
    }
    Yvec3<double> k;
    double c = 1.0, s = 0.0;
    bool identity = true;
};

}  // namespace

Yvec3<double> rotated(const Yvec3<double>& v, const Yvec3<double>& axis, double angle) {
    return Rotation(axis, angle)(v);
}

void turnAboutRoot(Yvec3<float>* p, std::size_t n, const Yvec3<double>& axis, double angle) {
    if (n < 2) return;
    const Rotation q(axis, angle);
    if (q.identity) return;
    const Yvec3<double> root = at(p, 0);
    for (std::size_t i = 1; i < n; ++i) p[i] = Yvec3<float>(root + q(at(p, i) - root));
}

void follicleBend(Yvec3<float>* p, std::size_t n, double angle, const Yvec3<double>& normal,
                  const Yvec3<double>& field) {
    turnAboutRoot(p, n, normalised(y_cross(normal, field)), angle);
}

void bend(Yvec3<float>* p, std::size_t n, const Yvec3<double>& normal, const Yvec3<double>& field,
          double bendAngleDegrees, double bendStart, double bendEnd) {
    if (n < 2) return;
    const Yvec3<double> axis = y_cross(normal, field);
    // This value of pi, as the bend has always used.
    const double angle = bendAngleDegrees * 3.1415926 / 180.0;
    const Rotation q(axis, angle);
    if (q.identity) return;
    for (std::size_t i = 1; i < n; ++i) {
        const double t = double(i) / double(n - 1);
        if (!(bendStart <= t && t <= bendEnd)) continue;
        const Yvec3<double> pivot = at(p, i - 1);
        for (std::size_t j = i; j < n; ++j) p[j] = Yvec3<float>(pivot + q(at(p, j) - pivot));
    }
}

Yvec3<double> sideVectorAlongNormal(const Yvec3<float>* p, std::size_t n, const Yvec3<double>& normal,
                                    const Yvec3<double>& frameX, Yvec3<double>& meanOut) {
    Yvec3<double> d(0.0, 0.0, 0.0);
    const Yvec3<double> root = n ? at(p, 0) : d;
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<double> di = normalised(at(p, i) - root);
        d = i == 1 ? di : normalised(d + di);
    }
    meanOut = d;
    Yvec3<double> side;
    if (std::fabs(y_dot(d, normal)) < 0.99999)
        side = y_cross(y_cross(d, normal), d);
    else
        side = frameX;
    return normalised(side);
}

void sinFunc(double frequency, double amplitude, double offset, const Yvec3<double>& direction,
             const Yvec3<float>* p, std::size_t n, float helixValue, const WaveSettings& settings,
             std::vector<Yvec3<float>>& q) {
    const std::size_t m = q.size();
    if (m <= 1) return;
    std::vector<float> wave(m);
    std::vector<float> theta(m);
    double s = frequency != 0.0 ? -offset / frequency : 0.0;
    for (std::size_t k = 0; k < m; ++k) {
        if (k) s += double(y_length(q[k] - q[k - 1]));
        theta[k] = float(2.0 * Pi * frequency * s);
        wave[k] = float(std::fabs(amplitude) * std::sin(double(theta[k])));
    }
    const bool helix = settings.mode == WaveModeHelix && n >= 2;
    for (std::size_t j = 1; j < m; ++j) {
        if (!helix) {
            q[j] = Yvec3<float>(Yvec3<double>(q[j]) + direction * double(wave[j]));
            continue;
        }
        const std::size_t idx = std::min(n - 1, j * n / m);
        Yvec3<double> tangent = idx >= 1 ? normalised(at(p, idx) - at(p, idx - 1)) : normalised(at(p, 1) - at(p, 0));
        Yvec3<double> u = direction;
        double angle = double(theta[j]);
        if (helixValue != NoHelixValue) {
            const double h = double(helixValue);
            if (settings.alongNormal) {
                angle = h <= 0.5 ? angle - (1.0 - 2.0 * h) * HalfPi : (h - 0.5) * 2.0 * HalfPi - angle;
            } else if (h <= 0.5) {
                angle = angle + 2.0 * h * HalfPi;
            } else {
                angle = angle - (1.0 - h) * 2.0 * HalfPi;
                u = -direction;
                tangent = -tangent;
            }
        } else if (amplitude < 0.0) {
            // A mirrored strand winds the other way.
            if (settings.alongNormal) {
                angle = -angle;
            } else {
                u = -direction;
                tangent = -tangent;
            }
        }
        q[j] = Yvec3<float>(Yvec3<double>(q[j]) + rotated(u, tangent, angle) * double(wave[j]));
    }
}

std::size_t waveSampleCount(double frequency, float length) {
    if (!std::isfinite(frequency) || !std::isfinite(length) || !(length > 0.0f)) return 0;
    // The sample density stops growing at the highest frequency a strand can show.
    const double f = std::min(std::max(1.0, frequency), MaxWaveSampleFrequency);
    const double count = f * double(length * 16.0f);
    if (!(count >= 1.0)) return 0;
    return count >= double(MaxWaveSamples) ? MaxWaveSamples : std::size_t(count);
}

float strandLength(const Yvec3<float>* p, std::size_t n) {
    float total = 0.0f;
    for (std::size_t i = 1; i < n; ++i) total += y_length(p[i] - p[i - 1]);
    return total;
}

bool wavyStrand(Yvec3<float>* p, std::size_t n, double frequency, double amplitude,
                const Yvec3<double>& direction, double offset, float helixValue, const WaveSettings& settings) {
    if (n < 2) return false;
    const float length = strandLength(p, n);
    const Yvec3<double> r = unitOrZero(at(p, 1) - at(p, 0));
    const std::size_t samples = waveSampleCount(frequency, length);
    if (samples == 0) return false;
    const std::size_t segments = n - 1;
    const std::size_t perSegment = (samples + segments - 1) / segments - 1;

    std::vector<Yvec3<float>> q;
    q.reserve(segments * std::max<std::size_t>(perSegment, 1));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Yvec3<double> a = at(p, i), b = at(p, i + 1);
        const double l = y_length(b - a);
        const Yvec3<double> u = (b - a) / (l + Tiny);
        q.push_back(p[i]);
        if (perSegment < 2) continue;
        const double step = l / double(perSegment);
        for (std::size_t j = 1; j < perSegment; ++j) q.push_back(Yvec3<float>(a + u * (double(j) * step)));
    }
    if (q.size() < 2) return false;

    sinFunc(frequency, amplitude, offset, direction, p, n, helixValue, settings, q);

    // The wave lengthens the polyline; what lies beyond the strand's length is dropped.
    std::size_t cut = q.size() - 1;
    double run = 0.0;
    for (std::size_t c = 1; c < q.size(); ++c) {
        run += y_length(Yvec3<double>(q[c]) - Yvec3<double>(q[c - 1]));
        if (run >= double(length)) {
            cut = c;
            break;
        }
    }
    std::vector<Yvec3<double>> kept(q.begin(), q.begin() + std::ptrdiff_t(cut + 1));
    Ynunbsc cubic, linear;
    cubic.centripetalbesselcubicinterp(kept.data(), int(kept.size()));
    cubic.calcpointsperspan(linear, 3);
    if (!linear.valid()) return false;
    const double a = linear.knotseq.start(), b = linear.knotseq.end();

    // A two-vertex strand has no segment left to wave after a straight root part.
    const float straight = n > 2 ? length * settings.waveStart / 100.0f : 0.0f;
    std::size_t first = 1;
    if (straight > 0.0f) {
        p[1] = Yvec3<float>(at(p, 0) + r * double(straight));
        first = 2;
    }
    for (std::size_t j = first; j < n; ++j) {
        const double t = j + 1 == n ? b : std::min(b, a + double(j) / double(n - 1));
        Yvec3<double> pt;
        linear.calcpoint(pt, t);
        p[j] = Yvec3<float>(pt);
    }
    std::vector<Yvec3<double>> dirs(n);
    for (std::size_t j = 1; j < n; ++j) dirs[j] = unitOrZero(at(p, j) - at(p, j - 1));
    const double segment = straight > 0.0f ? (double(length) - double(straight)) / double(n - 2) : double(length) / double(n - 1);
    for (std::size_t k = 1; k < n; ++k) {
        if (straight > 0.0f && k == 1)
            p[1] = Yvec3<float>(at(p, 0) + r * double(straight));
        else
            p[k] = Yvec3<float>(at(p, k - 1) + dirs[k] * segment);
    }
    return true;
}

double rangedAngle(double minimum, double maximum, bool randomize, double draw) {
    return randomize ? (1.0 - draw) * minimum + draw * maximum : minimum;
}

}  // namespace YMavoFieldShaping

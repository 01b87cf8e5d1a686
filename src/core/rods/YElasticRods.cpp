// Frames, conventions and the conversions between rods and point lists.
#include "YElasticRods.h"

#include <cmath>

namespace YElasticRods {

void GetMaterialFrame(Yvec3<double>& t, Yvec3<double>& m1, Yvec3<double>& m2, const EulerAngles& a) {
    const double s1 = std::sin(a.angleZ), c1 = std::cos(a.angleZ);
    const double s2 = std::sin(a.angleY), c2 = std::cos(a.angleY);
    const double sr = std::sin(a.roll), cr = std::cos(a.roll);
    Yvec3<double> u, v;
    if (a.convention == 0) {
        t = {c1 * c2, s1, -c1 * s2};
        u = {-c2 * s1, c1, s1 * s2};
        v = {s2, 0.0, c2};
    } else {
        t = {c1 * c2, s1 * c2, -s2};
        u = {-s1, c1, 0.0};
        v = {c1 * s2, s1 * s2, c2};
    }
    m1 = cr * u + sr * v;
    m2 = cr * v - sr * u;
}

EulerAngles GetEulerAngles(const Yvec3<double>& t, const Yvec3<double>* ref) {
    EulerAngles e;
    e.convention = 1;
    const double x = t.x, y = t.y, z = t.z;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) || x * x + y * y + z * z == 0.0) {
        // No direction: the rest direction +x, in the convention a polyline start uses.
        e.convention = 0;
        return e;
    }
    if (std::fabs(y) > std::fabs(z)) {
        const double r = std::sqrt(x * x + y * y);
        e.angleZ = std::atan2(y / r, x / r);
        e.angleY = std::atan2(-z, r);
    } else {
        const double r = std::sqrt(x * x + z * z);
        e.angleZ = std::atan2(y, r);
        // r = 0 only for a tangent along ±y with |y| ≤ |z| = 0, which the branch above takes.
        e.angleY = std::atan2(-z / r, x / r);
        e.convention = 0;
    }
    if (ref) {
        Yvec3<double> tt, u, v;
        GetMaterialFrame(tt, u, v, e);  // roll 0: m1 = u, m2 = v
        const double ru = y_dot(*ref, u), rv = y_dot(*ref, v);
        if (ru != 0.0 || rv != 0.0)
            e.roll = std::atan2(rv, ru);
    }
    return e;
}

void UpdateEulerConventions(RodStateVars& state) {
    for (EulerAngles& a : state.segments) {
        const double s1 = std::sin(a.angleZ), c1 = std::cos(a.angleZ);
        const double s2 = std::sin(a.angleY), c2 = std::cos(a.angleY);
        if (a.convention == 1 && std::fabs(s2) > std::fabs(s1 * c2)) {
            const double r = std::sqrt(c1 * c2 * c1 * c2 + s2 * s2);
            a.roll += std::atan2(-s1 * s2 / r, c1 / r);
            a.angleZ = std::atan2(s1 * c2, r);
            a.angleY = std::atan2(s2 / r, c1 * c2 / r);
            a.convention = 0;
        } else if (a.convention == 0 && std::fabs(s1) > std::fabs(c1 * s2)) {
            const double r = std::sqrt(c1 * c2 * c1 * c2 + s1 * s1);
            a.roll += std::atan2(s1 * s2 / r, c2 / r);
            a.angleZ = std::atan2(s1 / r, c1 * c2 / r);
            a.angleY = std::atan2(c1 * s2, r);
            a.convention = 1;
        }
    }
}

namespace {

// The polyline point at parameter u (interval index plus fraction), in single precision as the
// points are.
Yvec3<float> pointAt(const Yvec3<float>* points, double u) {
    const int k = int(std::floor(u));
    const float f = float(u - k);
    return points[k] + f * (points[k + 1] - points[k]);
}

}  // namespace

double InitRodFromPoints(RodStateVars& state, int N, const Yvec3<float>* points, int P) {
    if (N < 1 || P < 2 || !points)
        return 0.0;
    state.segments.resize(std::size_t(N));
    const std::size_t count = std::size_t(N);
    std::vector<double> u(count), s(count), un(count);
    for (int i = 0; i < N; ++i)
        u[i] = (i + 0.5) * (P - 1) / (N - 0.5);
    u[N - 1] = P - 1.0001;

    for (int pass = 0; pass < 4; ++pass) {
        Yvec3<float> prev = points[0];
        double sum = 0.0;
        for (int i = 0; i < N; ++i) {
            const Yvec3<float> q = pointAt(points, u[i]);
            sum += double((q - prev).length());
            s[i] = sum;
            prev = q;
        }
        const double m = s[N - 1] / (N - 0.5);
        int j = 0;
        for (int k = 0; k < N; ++k) {
            const double T = (k + 0.5) * m;
            while (j < N - 1 && s[j] < T)
                ++j;
            // Bracket (j-1, j), with (0, 0) before sample 0; the last bracket extrapolates.
            const double s0 = j > 0 ? s[j - 1] : 0.0, u0 = j > 0 ? u[j - 1] : 0.0;
            const double ds = s[j] - s0;
            un[k] = ds > 0.0 ? u0 + (T - s0) / ds * (u[j] - u0) : u[j];
        }
        // A parameter never leaves the polyline, whatever a degenerate bracket gave.
        for (int k = 0; k < N; ++k)
            u[k] = std::fmin(std::fmax(un[k], 0.0), P - 1.0001);
    }

    double length = 0.0;
    Yvec3<float> prev = points[0];
    Yvec3<double> last(1.0, 0.0, 0.0);
    for (int i = 0; i < N; ++i) {
        const Yvec3<float> q = pointAt(points, u[i]);
        Yvec3<double> d(double(q.x) - prev.x, double(q.y) - prev.y, double(q.z) - prev.z);
        const double l = d.length();
        length += l;
        if (l > 0.0 && std::isfinite(l))
            last = d / l;
        // A zero-length piece has no direction of its own: it keeps its neighbour's.
        EulerAngles& e = state.segments[std::size_t(i)];
        e.roll = 0.0;
        e.angleZ = std::atan2(last.y, std::sqrt(last.x * last.x + last.z * last.z));
        e.angleY = std::atan2(-last.z, last.x);
        e.convention = 0;
        prev = q;
    }
    return length;
}

namespace {

template <class Tangent>
void sampleSegments(Yvec3<float>* out, int S, int N, double L, Tangent tangent, bool keepZ) {
    if (S < 2 || N < 1)
        return;
    const double h = L / (N - 0.5), b = L / (S - 1);
    Yvec3<double> p(out[0].x, out[0].y, out[0].z);
    const float z0 = out[0].z;
    double a = 0.0;
    int k = 1;
    for (int i = 0; i < N && k < S; ++i) {
        const double l = i == 0 ? 0.5 * h : h;
        const Yvec3<double> t = tangent(i);
        const bool last = i == N - 1;
        for (; k < S; ++k) {
            const double d = k * b;
            if (!last && !(d < a + l))
                break;
            const Yvec3<double> q = p + (d - a) * t;
            out[k] = Yvec3<float>(float(q.x), float(q.y), keepZ ? z0 : float(q.z));
        }
        p += l * t;
        a += l;
    }
}

}  // namespace

void SampleRod(Yvec3<float>* out, int S, const RodStateVars& state, double L) {
    sampleSegments(out, S, int(state.segments.size()), L,
                   [&](int i) {
                       Yvec3<double> t, m1, m2;
                       GetMaterialFrame(t, m1, m2, state.segments[std::size_t(i)]);
                       return t;
                   },
                   false);
}

void SampleRod2D(Yvec3<float>* out, int S, const std::vector<double>& angles, double L) {
    sampleSegments(out, S, int(angles.size()), L,
                   [&](int i) { return Yvec3<double>(std::cos(angles[std::size_t(i)]), std::sin(angles[std::size_t(i)]), 0.0); },
                   true);
}

}  // namespace YElasticRods

// Coil vertices: the polyline wound about a smooth interpolation of the centreline, with its
// turn-to-turn variation, perversions, root phase and root blend.
#include <cmath>
#include <limits>
#include <vector>

#include "YDiscreteCoils.h"
#include "detail/YCoilDetail.h"

namespace YDiscreteCoils {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kTiny = 2.2250738585072014e-308;  // smallest positive normal double

using V3 = Yvec3<double>;

// A quadratic Bézier as c0 + c1 s + c2 s².
template <class T>
struct Quad {
    T c0, c1, c2;
    static Quad from(const T& b0, const T& b1, const T& b2) { return {b0, 2.0 * (b1 - b0), b0 - 2.0 * b1 + b2}; }
    T at(double s) const { return c0 + s * c1 + (s * s) * c2; }
    T d(double s) const { return c1 + (2.0 * s) * c2; }
};

// Reflects v in the plane normal to r; a zero r leaves v as it is.
V3 reflect(const V3& v, const V3& r) {
    const double rr = r.length2();
    return rr > 0 ? v - (2.0 * y_dot(r, v) / rr) * r : v;
}

// Double-reflection transport of (T, N) from one point to the next along a polyline.
void transport(V3& N, V3& Tprev, const V3& from, const V3& to, const V3& Tnew) {
    const V3 r1 = to - from;
    const V3 Nr = reflect(N, r1), Tr = reflect(Tprev, r1);
    N = reflect(Nr, Tnew - Tr);
    Tprev = Tnew;
}

}  // namespace

bool MakeCoilVertices(V3* vertices, double* params, std::uint32_t vertexCount, const CoilStateVars& state,
                      const CoilProperties& prop, const V3* x, std::uint32_t centreCount, V3* frame, double* angles) {
    if (vertexCount < 2 || centreCount < 3 || state.radius.size() + 1 < centreCount ||
        state.pitch.size() + 1 < centreCount)
        return false;
    const std::uint32_t n = centreCount - 1;  // segments
    std::vector<double> T(n + 1, 0.0), Z(n + 1, 0.0), H(n + 1, 0.0);
    for (std::uint32_t k = 0; k < n; ++k) {
        const double l = (x[k + 1] - x[k]).length();
        const double t = l / state.pitch[k];
        T[k + 1] = T[k] + t;
        Z[k + 1] = Z[k] + l;
        H[k + 1] = H[k] + t * HelixTurnLength(state.radius[k], state.pitch[k]);
    }
    const double total = T[n];
    // The phase must run forward over a finite number of turns for vertices to be placed by it.
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(Z[n]) || !std::isfinite(H[n]))
        return false;
    for (std::uint32_t k = 0; k < n; ++k)
        if (!(state.pitch[k] > 0) && !(state.pitch[k] < 0))
            return false;
    const double b = (vertexCount - 1) / total;
    double a = prop.NaturalPitch > 0 ? 1.0 : -1.0;

    // Root of the centreline and the frame transport's pseudo-start.
    const V3 d0 = 4.0 * x[1] - 3.0 * x[0] - x[2];
    const V3 T0 = d0 / (d0.length() + kTiny);
    const V3 up(0, 1, 0);
    const V3 yt = y_cross(up, T0);
    V3 N = yt / (yt.length() + kTiny);
    V3 Tprev = T0;
    V3 Cprev = x[0] - 0.001 * d0;

    // The span j (1 ≤ j ≤ n - 1) as Béziers of position and of the cumulative values.
    auto mid = [](const auto& a0, const auto& a1) { return 0.5 * (a0 + a1); };
    auto spanCtrl = [&](std::uint32_t j, const auto& v) {
        using T_ = std::decay_t<decltype(v[0])>;
        T_ b0, b1 = v[j], b2;
        if (n == 2) {
            b0 = v[0];
            b2 = v[2];
        } else {
            b0 = j == 1 ? v[0] : mid(v[j - 1], v[j]);
            b2 = j == n - 1 ? v[n] : mid(v[j], v[j + 1]);
        }
        return Quad<T_>::from(b0, b1, b2);
    };
    std::vector<V3> xs(x, x + centreCount);

    std::uint64_t het = detail::heterogeneityStart(prop.Seed), per = detail::perversionStart(prop.Seed);
    double totalWarp = 0.0, ratePrev = 1.0, rateNext = 1.0;
    long long kPrev = 0;
    const double big = std::numeric_limits<double>::max();
    double ps = 0.0, pm = 0.0, pe = 0.0, off = a * prop.RootPhase, Sprev = -1.0;
    V3 neg0(0, 0, 0);
    const double rbl = prop.RootBlendingLength;

    std::uint32_t j = 1;
    Quad<V3> C = spanCtrl(j, xs);
    Quad<double> Tq = spanCtrl(j, T), Zq = spanCtrl(j, Z), Hq = spanCtrl(j, H);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const double phase = i / b;
        while (j < n - 1 && !(phase < Tq.at(1.0))) {
            ++j;
            C = spanCtrl(j, xs);
            Tq = spanCtrl(j, T);
            Zq = spanCtrl(j, Z);
            Hq = spanCtrl(j, H);
        }
        const double e = Tq.c0 - phase;
        const double disc = Tq.c1 * Tq.c1 - 4 * Tq.c2 * e;
        const double den = Tq.c1 + std::sqrt(std::fmax(disc, 0.0));
        const double s = den != 0 ? -2 * e / den : 0.0;
        if (params)
            params[i] = double(j) - 1 + s;

        const V3 Ci = C.at(s);
        const V3 dC = C.d(s);
        const V3 Ti = dC / (dC.length() + kTiny);
        const double dT = Tq.d(s);
        const double P = Zq.d(s) / dT, L = Hq.d(s) / dT;
        const double R = std::sqrt(std::fmax(L * L - P * P, 0.0)) / kTwoPi;
        const double z = Zq.at(s);
        transport(N, Tprev, Cprev, Ci, Ti);
        Cprev = Ci;
        const V3 B = y_cross(Ti, N);

        // Coil phase with the turn-to-turn variation of the angular speed.
        const double Tv = Tq.at(s);
        const double kf = std::floor(std::fmin(std::fmax(Tv, -1e15), 1e15));
        const double f = Tv - kf;
        if ((long long)kf != kPrev) {
            totalWarp += 0.5 * (ratePrev + rateNext);
            ratePrev = rateNext;
            rateNext = 1.0 + detail::heterogeneityDraw(het, prop.Heterogeneity);
            kPrev = (long long)kf;
        }
        const double S = totalWarp + f * (ratePrev + (rateNext - ratePrev) * f * f * (1 - 0.5 * f));

        // Perversions: the angular speed falls to zero at pm and rises with the other handedness.
        if (S >= pe) {
            off = -off - ps - pe;
            // Whole turns left to schedule in; a coil of no perversions draws nothing, and the
            // scan stops after ten million turns, far beyond any hair.
            const double span = prop.PerversionDensity > 0 ? std::floor(total - pe) : 0.0;
            const long long wt = span > 0 ? (long long)std::fmin(span, 1e7) : 0;
            ps = total + 1;
            for (long long k = 0; k < wt; ++k) {
                per = detail::lcgStep(per);
                const double U = double(per) / 18446744073709551616.0;
                if (prop.PerversionDensity > U) {
                    ps = pe + double(k) + U / prop.PerversionDensity;
                    break;
                }
            }
            pm = pe = big;
        }
        double angle;
        if (S < ps) {
            angle = kTwoPi * a * (off + S);
        } else {
            if (Sprev < ps) {
                const double width = std::fmax(kTwoPi * R * R / (P * P), 1.0);
                pm = ps + width;
                pe = pm + width;
            }
            const double D = (pm - ps) * (pm - ps);
            if (S < pm) {
                angle = kTwoPi * a * (ps + off + (S - ps) * (1 - (S - ps) * (S - ps) * 0.3333333333 / D));
            } else {
                angle = kTwoPi * a * (off + S);
                if (Sprev < pm)
                    a = -a;
                if (S < pe)
                    angle = kTwoPi * (-a) * (ps + off + (pe - S) * (1 - (pe - S) * (pe - S) * 0.3333333333 / D));
            }
        }
        Sprev = S;

        double ox = R * std::cos(angle), oy = R * std::sin(angle);
        if (i == 0)
            neg0 = V3(-ox, -oy, 0);
        if (z < rbl) {
            const double rb = (z - rbl) / rbl;
            ox += rb * rb * neg0.x;
            oy += rb * rb * neg0.y;
        }
        vertices[i] = Ci + ox * N + oy * B;
    }

    if (!frame)
        return true;
    const V3 q0 = vertices[0], q1 = vertices[1], q2 = vertexCount > 2 ? vertices[2] : vertices[1];
    const V3 dt = 4.0 * q1 - 3.0 * q0 - q2;
    const V3 t = dt / (dt.length() + kTiny);
    const V3 c = y_cross(t, T0);
    V3 m2 = c / (c.length() + kTiny);
    V3 m1 = y_cross(m2, t);
    if (y_dot(q0 - x[0], m1) < 0) {
        m2 = -m2;
        m1 = -m1;
    }
    frame[0] = t;
    frame[1] = m1;
    frame[2] = m2;
    if (!angles)
        return true;
    angles[0] = 0.0;
    V3 ct = t, cm1 = m1, ref = m1;
    double cp = 1.0, dp = 0.0;
    for (std::uint32_t i = 1; i + 1 < vertexCount; ++i) {
        const V3 q = vertices[i + 1] - vertices[i - 1];
        const V3 tn = q / (q.length() + kTiny);
        transport(cm1, ct, vertices[i - 1], vertices[i], tn);
        const V3 cm2 = y_cross(tn, cm1);
        V3 beta = y_cross(vertices[i + 1] - vertices[i], vertices[i] - vertices[i - 1]);
        if (y_dot(beta, ref) < 0)
            beta = -beta;
        ref = beta;
        const double cc = y_dot(beta, cm1), dd = y_dot(beta, cm2);
        angles[i] = angles[i - 1] + std::atan2(cp * dd - dp * cc, dp * dd + cp * cc);
        cp = cc;
        dp = dd;
    }
    angles[vertexCount - 1] = angles[vertexCount - 2];
    return true;
}

}  // namespace YDiscreteCoils

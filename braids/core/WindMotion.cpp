/*
 * Bends short fibre runs of a bundle toward a wind that varies smoothly and repeatably with time.
 * Wind speed, bearing and pitch come from seeded random draws blended by a cubic B-spline, with
 * the speed draws shaped by an inverse distribution table. That wind is computed once per call;
 * each run then turns about its own root, in place and in parallel. Where sample velocities are
 * supplied, they are subtracted so that a run feels the wind relative to its own motion. Those
 * velocities can be produced beforehand from control point velocities.
 */
#include "core/WindMotion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/BraidRandom.h"
#include "core/CurveMath.h"
#include "core/FiberBundle.h"
#include "core/FlyAways.h"
#include "core/SampledCurve.h"
#include "core/TeamAllocation.h"

#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

// Scales by 2^-64. The conversion to double rounds, so the largest inputs give exactly 1.
double U(std::uint64_t x) {
    return static_cast<double>(x) * 5.421010862427522e-20;
}

/// Uniform cubic B-spline blend of four values at fraction f.
double Blend(const double c[4], double f) {
    // The weights sum to 6 before the division. At f = 0 they are 1, 4, 1, 0 and at f = 1 they are
    // 0, 1, 4, 1, so the curve stays continuous when the window moves on by one value.
    const double f2 = f * f, f3 = f2 * f;
    return ((1 - f) * (1 - f) * (1 - f) * c[0] + (3 * f3 - 6 * f2 + 4) * c[1] + (-3 * f3 + 3 * f2 + 3 * f + 1) * c[2] +
            f3 * c[3]) /
           6;
}

/// The inverse of the speed distribution's cumulative area, 257 entries over [0, 1].
std::array<double, 257> SpeedTable(double balance, double bias) {
    // The density is a quadratic Bezier curve from (0, 1 - b) through control point (h, q) to (1,
    // 1 + b). With bias 0 the control point is (0.5, 1) and the density is a straight line; bias
    // slides that point along the opposite diagonal, 1 + b - 2bh. Balance 0 gives a constant
    // density whatever the bias.
    const double b = balance, a = bias + 1, h = a / 2, q = (b + 1) - b * a;
    std::array<double, 257> x{}, A{}, T{};
    double yPrev = 1 - b;
    x[0] = 0;
    A[0] = 0;
    for (int i = 1; i <= 256; ++i) {
        const double t = i / 256.0, s = 1 - t;
        x[i] = 2 * t * s * h + t * t;
        const double y = s * s * (1 - b) + 2 * t * s * q + t * t * (1 + b);
        // Trapezoid area without the factor 1/2, which cancels when the total is normalised below.
        A[i] = A[i - 1] + (yPrev + y) * (x[i] - x[i - 1]);
        yPrev = y;
    }
    // A distribution without area (or a broken one) is taken as uniform.
    if (!(A[256] > 0) || !std::isfinite(A[256])) {
        for (int u = 0; u <= 256; ++u) T[u] = u / 256.0;
        return T;
    }
    // Scaled so that the total is 256: entry u of the inverse is then the x at which the area
    // reaches the integer u.
    for (double& v : A) v = 256 * v / A[256];
    int u = 0;
    for (int i = 1; i <= 256 && u <= 256; ++i)
        while (u <= 256 && u <= A[i]) {
            const double d = A[i] - A[i - 1];
            // Interpolates within the step that crosses u. A step without area has no slope to
            // divide by and takes its right end.
            T[u] = d > 0 ? x[i - 1] + (x[i] - x[i - 1]) * (u - A[i - 1]) / d : x[i];
            ++u;
        }
    const int last = u - 1;
    const double from = last >= 0 ? T[last] : 0.0;
    for (int v = std::max(u, 0); v <= 256; ++v)
        T[v] = last >= 0 && last < 256 ? from + (1 - from) * (v - last) / double(256 - last) : 1.0;
    return T;
}

// The top 8 bits choose the table interval and the low 56 bits, scaled by 2^-56, the place in it.
// For x = 2^63 that is k = 128 and frac = 0, hence T[128]. The 257th entry keeps k + 1 valid at k
// = 255.
double Draw(const std::array<double, 257>& T, std::uint64_t x) {
    const std::size_t k = static_cast<std::size_t>(x >> 56);
    const double frac = static_cast<double>(x & ((std::uint64_t(1) << 56) - 1)) * 1.3877787807814457e-17;
    return T[k] + (T[k + 1] - T[k]) * frac;
}

using detail::V3;
using detail::cross;
using detail::dot;
using detail::norm;
using detail::rotate;

// Expects `m` as a unit direction. The root vertex is never written, and the other vertices turn
// more the farther along the run's axis they lie.
void BendFlyAwayFromWind(FiberBundle& bundle, const FlyAwayTopo& run, const WindMotionProperties& p,
                         const SampledCurve& curve, V3 m, double speed) {
    // The low 8 bits of fiberId are the strand, the rest the fibre within it.
    const std::size_t s = run.fiberId & 0xff, f = run.fiberId >> 8;
    if (s >= bundle.numStrands || f >= bundle.fibersPerStrand[s]) return;
    const std::size_t S = bundle.samplesPerFiber[s];
    const std::size_t b = run.begin, e = std::min<std::size_t>(run.end, S);
    // A run needs a root and at least one more vertex. The test also catches an end before the
    // begin, which would wrap the unsigned e - b.
    if (e < b + 2) return;
    float(*P)[3] = bundle.positions + bundle.vertexOffsets[s] + f * S;
    float(*T)[3] = bundle.tangents ? bundle.tangents + bundle.vertexOffsets[s] + f * S : nullptr;
    // Positions are overwritten in place, while each step needs the unbent position of the
    // previous vertex, hence the copy.
    std::vector<V3> P0(e - b);
    for (std::size_t v = b; v < e; ++v) P0[v - b] = {P[v][0], P[v][1], P[v][2]};
    // 1. The run's principal direction from its root.
    double C[3][3] = {};
    // Sums outer products of the offsets from the root, not from the mean, so the axis found is
    // that of a line through the root.
    for (std::size_t i = 1; i < P0.size(); ++i) {
        const V3 d = P0[i] - P0[0];
        const double w[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) C[r][c] += w[r] * w[c];
    }
    const double trace0 = C[0][0] + C[1][1] + C[2][2];
    // Every vertex on the root: no direction to bend, the run keeps its shape.
    if (!(trace0 > 0) || !std::isfinite(trace0)) return;
    // Seven squarings raise the matrix to the power 128, which leaves the dominant eigenvector: a
    // second eigenvalue at 0.9 of the first shrinks to about 1e-6. Dividing by the trace keeps the
    // entries in range.
    for (int it = 0; it < 7; ++it) {
        double Sq[3][3] = {}, t = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) Sq[r][c] += C[r][k] * C[k][c];
        for (int r = 0; r < 3; ++r) t += Sq[r][r];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) C[r][c] = t > 0 ? Sq[r][c] / t : Sq[r][c];
    }
    // The matrix is now close to a multiple of g g^T, so its rows are parallel to g. The row with
    // the largest diagonal entry is the longest and cannot be the vanishing one.
    int row = 0;
    for (int r = 1; r < 3; ++r)
        if (C[r][r] > C[row][row]) row = r;
    V3 g{C[row][0], C[row][1], C[row][2]};
    const double lg = norm(g);
    if (!(lg > 0)) return;
    g = (1 / lg) * g;
    // An eigenvector has no sign; this one is made to point from root to tip.
    if (dot(g, P0.back() - P0[0]) < 0) g = -1.0 * g;
    // 2. Wind pushing into the braid is turned aside.
    if (curve.numSamples > 0) {
        const double* tp = curve.tangents() + 3 * std::min<std::size_t>(b, curve.numSamples - 1);
        const V3 t{tp[0], tp[1], tp[2]};
        const V3 across = cross(t, g);
        const double la = norm(across);
        if (la > 0) {
            // For a unit tangent, `o` is the unit part of g across the curve: the side toward
            // which the run stands off. A negative mo is wind blowing against that side.
            const V3 o = cross((1 / la) * across, t);
            const double mo = dot(m, o);
            if (mo < 0) {
                // An avoidance of 1 removes the inward part entirely. If 0.8 of the unit wind is
                // left, the speed drops to 0.64 of its value. The small constant keeps the
                // division finite when nothing is left.
                m = m - (mo * p.WindSelfCollisionAvoidance) * o;
                const double n = norm(m);
                m = (1 / (n + 0.0001)) * m;
                speed *= n * n;
            }
        }
    }
    // 3. Sway.
    double sway = 0;
    if (speed * p.WindTurbulenceRatio > 0) {
        // The key depends on strand, fibre, first vertex and seed, so a run's sway is the same
        // whichever thread handles it.
        const std::uint64_t key = ((std::uint64_t(s) << 40) | (std::uint64_t(f) << 16) | std::uint64_t(b)) +
                                  static_cast<std::uint64_t>(static_cast<std::int64_t>(p.WindRandomSeed));
        const std::uint64_t z1 = LcgStep(key), z2 = LcgStep(z1), z3 = LcgStep(z2);
        const double phi = U(z2) * M_PI;
        // X counts half octaves of frequency. With U(z3) = 0.5 and a speed times ratio of 4, X =
        // 4, L = 4 and w = 4.
        const double X = 2 * (U(z3) - 0.5 + std::log2(speed * p.WindTurbulenceRatio));
        const double L = std::floor(X), w = std::pow(2.0, L / 2), tau = p.WindMotionTime;
        // Mixes the frequencies w and sqrt(2) w by the fraction of X. When X reaches the next
        // integer the mix has arrived at that integer's own w, so a change of speed causes no jump
        // in frequency.
        sway = static_cast<float>(((X - L) * (std::sin(std::sqrt(2.0) * w * tau + phi) - std::sin(w * tau + phi)) +
                                   std::sin(w * tau + phi)) *
                                  p.FiberSwayingAmplitude);
        if (!std::isfinite(sway)) sway = 0;
    }
    // 4. From the run's direction to the wind.
    V3 k = cross(g, m);
    // lk is the sine and the dot product the cosine of the angle, up to a common factor, so theta
    // lies in [0, pi] and stays accurate near both ends.
    const double lk = norm(k);
    const double theta = std::atan2(lk, dot(g, m));
    if (lk > 0) {
        k = (1 / lk) * k;
    } else {
        // Wind along the run (nothing to turn) or straight against it: any axis across the run.
        k = std::fabs(g.x) < 0.9 ? cross(g, V3{1, 0, 0}) : cross(g, V3{0, 1, 0});
        k = (1 / norm(k)) * k;
    }
    // 5. The axis bends progressively; every vertex keeps its offset from it, turned along.
    V3 q = P0[0];
    double sigma = 0;
    for (std::size_t i = 1; i < P0.size(); ++i) {
        const double delta = dot(g, P0[i] - P0[i - 1]);
        const double next = sigma + delta;
        // The turn grows from nothing at the root toward (1 + sway) theta, taken at the middle of
        // the step. With speed 1, stiffness 0 and a middle distance of 1 it is 0.63 of that limit;
        // stiffness 1 gives no turn.
        const double alpha =
            (1 + sway) * theta * (1 - std::exp(-speed * (sigma + next) / 2 * (1 - p.FiberStiffness)));
        // Summing the turned steps preserves each step's length along the axis. At alpha = 0
        // throughout, q + r gives back P0[i].
        q = q + rotate(delta * g, k, alpha);
        const V3 r = (P0[i] - P0[0]) - next * g;
        const V3 target = q + rotate(r, k, alpha);
        const V3 out = P0[i] + p.WindMotionEnvelope * (target - P0[i]);
        float* pv = P[b + i];
        pv[0] = static_cast<float>(out.x);
        pv[1] = static_cast<float>(out.y);
        pv[2] = static_cast<float>(out.z);
        sigma = next;
    }
    // 6. Tangents of the moved vertices; absent vertices stay absent.
    if (!T) return;
    // A zero tangent marks an absent vertex and must stay zero. The differences are not normalised
    // and read moved positions, so this follows the loop above.
    auto setTangent = [&](std::size_t v, const float* a, const float* c) {
        float* t = T[v];
        if (t[0] == 0 && t[1] == 0 && t[2] == 0) return;
        for (int j = 0; j < 3; ++j) t[j] = a[j] - c[j];
    };
    for (std::size_t v = b + 1; v + 1 < e; ++v) setTangent(v, P[v + 1], P[v - 1]);
    setTangent(e - 1, P[e - 1], P[e - 2]);
}

}  // namespace

// The direction has unit length only if the upper 3x3 part of `frame` preserves length.
void EvaluateWind(float direction[3], float& speed, const WindMotionProperties& p, const double frame[4][4]) {
    const std::array<double, 257> table = SpeedTable(p.WindSpeedDistrBalance, p.WindSpeedDistrBias);
    const double s = p.WindMotionTime * p.WindChangeRate;
    // Splits the scaled time into a whole step k and a fraction f. A time that is not finite
    // counts as 0, and the bound keeps the cast within the 64-bit range.
    const double fl = std::isfinite(s) ? std::floor(s) : 0.0;
    const std::int64_t k = std::fabs(fl) < 9e18 ? static_cast<std::int64_t>(fl) : 0;
    const double f = std::isfinite(s) ? s - fl : 0.0;
    const std::uint64_t seed = static_cast<std::uint64_t>(static_cast<std::int64_t>(p.WindRandomSeed));
    // Speed, bearing and pitch use offsets 0, 2^32 and 2^33 so that they start from different
    // places of the seed's sequence. A negative k wraps as unsigned.
    auto four = [&](std::uint64_t offset, std::uint64_t z[4]) {
        std::uint64_t x = LcgAdvance(seed, static_cast<std::uint64_t>(k) + offset);
        for (int i = 0; i < 4; ++i) z[i] = x = LcgStep(x);
    };
    std::uint64_t z[4];
    double c[4];
    four(0, z);
    for (int i = 0; i < 4; ++i) c[i] = Draw(table, z[i]);
    speed = static_cast<float>(Blend(c, f) * (p.WindSpeedMax - p.WindSpeedMin) + p.WindSpeedMin);
    float d[3] = {static_cast<float>(p.WindDirX), static_cast<float>(p.WindDirY), static_cast<float>(p.WindDirZ)};
    const float ld = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (ld > 0 && std::isfinite(ld)) {
        for (float& x : d) x /= ld;
    } else {
        d[0] = 1, d[1] = 0, d[2] = 0;
    }
    four(std::uint64_t(1) << 32, z);
    for (int i = 0; i < 4; ++i) {
        c[i] = (U(z[i]) - 0.5) * p.WindBearingRange * M_PI / 180;
        // Brings neighbouring bearings within half a turn of each other, so the blend takes the
        // short way round.
        if (i > 0) {
            while (c[i] - c[i - 1] > M_PI) c[i] -= 2 * M_PI;
            while (c[i] - c[i - 1] < -M_PI) c[i] += 2 * M_PI;
        }
    }
    const double bearing = Blend(c, f);
    four(std::uint64_t(1) << 33, z);
    for (int i = 0; i < 4; ++i) c[i] = U(z[i]);
    const double pitch = static_cast<float>((Blend(c, f) - 0.5) * p.WindPitchRange * M_PI / 180);
    const V3 dv{d[0], d[1], d[2]};
    V3 axis = cross(V3{0, 1, 0}, dv);
    // Along the up axis the horizontal axis across the wind is undefined: tilt about z instead.
    if (!(norm(axis) > 1e-12)) axis = cross(V3{0, 0, 1}, dv);
    axis = (1 / norm(axis)) * axis;
    // Pitch comes first, about the horizontal axis across the wind, then bearing about y; the
    // other order would tilt about an axis no longer across it.
    const V3 v = rotate(rotate(dv, axis, pitch), V3{0, 1, 0}, bearing);
    const double w[3] = {v.x, v.y, v.z};
    // Only the 3x3 part applies: a direction ignores translation.
    for (int r = 0; r < 3; ++r)
        direction[r] = static_cast<float>(frame[r][0] * w[0] + frame[r][1] * w[1] + frame[r][2] * w[2]);
}

// The runs must not share vertices, since they are written concurrently without locks.
// `velocities` may be null; otherwise it is indexed by curve sample.
void DeformFlyAwaysFromWind(FiberBundle& bundle, const std::vector<FlyAwayTopo>& runs,
                            const WindMotionProperties& p, const SampledCurve& curve,
                            const double (*velocities)[3], const double frame[4][4]) {
    if (!bundle.positions) return;
    float d[3], speed = 0;
    EvaluateWind(d, speed, p, frame);
    const long long n = static_cast<long long>(runs.size());
    // Each run bends on a copy of its points.
    TeamAllocation allocation;
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < n; ++i) allocation.run([&, i] {
        const FlyAwayTopo& run = runs[static_cast<std::size_t>(i)];
        if (!velocities) {
            BendFlyAwayFromWind(bundle, run, p, curve, V3{d[0], d[1], d[2]}, speed);
            return;
        }
        const std::size_t at = std::min<std::size_t>(run.begin, curve.numSamples > 0 ? curve.numSamples - 1 : 0);
        float r[3];
        // In still air a braid moving at 3 along x, with scale 1, feels a wind of speed 3 along
        // -x.
        for (int c = 0; c < 3; ++c)
            r[c] = d[c] * speed - static_cast<float>(velocities[at][c] * p.WindRelativeMotionScale);
        const float lr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // With no relative wind the direction is arbitrary: speed 0 makes every turn angle zero.
        const V3 dir = lr > 0 ? V3{r[0] / lr, r[1] / lr, r[2] / lr} : V3{1, 0, 0};
        BendFlyAwayFromWind(bundle, run, p, curve, dir, lr);
    });
    // An exception may not leave an OpenMP loop body, so it is raised only after the loop.
    allocation.rethrow();
}

// Leaves `out` untouched when there are no control points or samples; otherwise it needs room for
// one vector per curve sample.
void SampleVelocities(double (*out)[3], const SampledCurve& curve, const double (*cvVelocities)[3],
                      std::size_t numCVs, const double* knots, unsigned degree, const double curveFrame[4][4],
                      const double setFrame[4][4]) {
    if (numCVs == 0 || curve.numSamples == 0) return;
    double N[3][3], G[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) N[r][c] = curveFrame[r][c] - curveFrame[r][3] * setFrame[3][c];
    // G is N times the transposed 3x3 part of setFrame. Applied transposed below, it takes a
    // velocity through the transpose of N, which is the inverse for a pure rotation, and then
    // through setFrame.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) G[r][c] = N[r][0] * setFrame[c][0] + N[r][1] * setFrame[c][1] + N[r][2] * setFrame[c][2];
    std::vector<double> cvs(3 * numCVs);
    for (std::size_t i = 0; i < numCVs; ++i)
        for (int c = 0; c < 3; ++c)
            cvs[3 * i + c] = G[0][c] * cvVelocities[i][0] + G[1][c] * cvVelocities[i][1] + G[2][c] * cvVelocities[i][2];
    // With fixed knots and parameters a point on the curve is linear in the control points, so its
    // velocity is the same spline over their velocities.
    SampleBSplineCurve(out, curve.sourceParams(), curve.numSamples, reinterpret_cast<const double(*)[3]>(cvs.data()),
                       static_cast<unsigned>(numCVs), knots, degree);
}

}  // namespace orvo::trelix

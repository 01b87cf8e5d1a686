// Coil solver: centreline sampling, scale interpolation, the per-segment helix solve and the
// length estimate.
#include "YDiscreteCoils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detail/YCoilDetail.h"

namespace YDiscreteCoils {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr std::uint32_t kMaxDegree = 7;

// The domain of a valid curve.
void domainOf(const CurveData& c, double& t0, double& t1) {
    t0 = c.knots[c.degree - 1];
    t1 = c.knots[c.cvs.size() - 1];
}

// Parameter i of `count` evenly spaced over [t0, t1], the last exactly t1.
double evenParam(std::uint32_t i, std::uint32_t count, double t0, double t1) {
    if (count <= 1 || i == count - 1)
        return t1;
    return t0 + i * (t1 - t0) / (count - 1);
}

}  // namespace

std::size_t ReadPropScaleSamples(const double* values, std::size_t count, PropScaleSamples& out) {
    struct Triple {
        double param;
        PropScaleSample scale;
    };
    const std::size_t n = values ? count / 3 : 0;
    std::vector<Triple> kept;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double* v = values + 3 * k;
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            continue;
        kept.push_back({v[0], {std::max(v[1], kMinScale), std::max(v[2], kMinScale)}});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Triple& a, const Triple& b) { return a.param < b.param; });
    out.scales.resize(kept.size());
    out.params.resize(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        out.params[k] = kept[k].param;
        out.scales[k] = kept[k].scale;
    }
    return n - kept.size();
}

double HelixTurnLength(double R, double P) { return std::sqrt(4 * kPi * kPi * R * R + P * P); }
double HelixCurvature(double R, double P) {
    const double L = HelixTurnLength(R, P);
    return 4 * kPi * kPi * R / (L * L);
}
double HelixTorsion(double R, double P) {
    const double L = HelixTurnLength(R, P);
    return kTwoPi * P / (L * L);
}

bool IsValidCurve(const CurveData& c) {
    const std::size_t n = c.cvs.size();
    if (c.degree < 1 || c.degree > kMaxDegree || n < std::size_t(c.degree) + 1 || c.knots.size() != n + c.degree - 1)
        return false;
    for (std::size_t i = 0; i < c.knots.size(); ++i)
        if (!std::isfinite(c.knots[i]) || (i > 0 && c.knots[i] < c.knots[i - 1]))
            return false;
    // A domain of zero length has no interior to sample.
    double t0, t1;
    domainOf(c, t0, t1);
    return t1 > t0;
}

namespace {

// The sampling loop for one degree, fixed at compile time so that the recursion unrolls.
//
// Every sample is de Boor's recursion over the homogeneous CVs followed by the division by the
// weight. The span cursor moves forward only; on entering a span its reciprocal knot differences
// of every recursion level are computed once: level r, entry j (r ≤ j ≤ D) divides by
// U[k + j - r + 1] - U[k - D + j] in Maya's indexing.
//
// The fast path: when the span's D + 1 CVs all weigh exactly 1, its reciprocals are all finite
// and the parameter lies inside the span (U[k] ≤ u ≤ U[k + 1]), every blend factor a lies in
// [0, 1 + 2⁻⁵²] (a knot difference is never below the parameter's distance from its lower knot,
// and the reciprocal rounds by at most half an ulp). For such an a, (1 - a) + a rounds to exactly 1, so the weight recursion
// gives exactly 1 at every level and the division by it changes nothing: the path leaves out
// the weight and the division and runs the same x, y, z arithmetic, two samples at a time in
// the lanes of one register where SSE2 is available. Any other sample takes the full recursion.
template <int D>
void sampleDegree(Yvec3<double>* points, const double* params, std::uint32_t count, const CurveData& curve) {
    const int n = int(curve.cvs.size());
    const double* U = curve.knots.data();
    const Yvec4<double>* P = curve.cvs.data();
    double t0, t1;
    domainOf(curve, t0, t1);
    auto param = [&](std::uint32_t i) { return params ? params[i] : evenParam(i, count, t0, t1); };

    double inv[D + 1][D + 1] = {};
    double lo[D + 1] = {};  // lo[j] = U[k - D + j], j ≥ 1
    double cx[D + 1] = {}, cy[D + 1] = {}, cz[D + 1] = {};
#if defined(__SSE2__)
    // The same span values in both lanes of a register, for the pair path.
    __m128d inv2[D + 1][D + 1] = {}, lo2[D + 1] = {}, cx2[D + 1] = {}, cy2[D + 1] = {}, cz2[D + 1] = {};
#endif
    bool fast = false;
    int k = D - 1, cached = -1;

    // The full recursion of one sample in span k.
    auto general = [&](std::uint32_t i, double u) {
        Yvec4<double> q[D + 1];
        for (int j = 0; j <= D; ++j)
            q[j] = P[std::size_t(k - D + 1 + j)];
        for (int r = 1; r <= D; ++r)
            for (int j = D; j >= r; --j) {
                const double a = (u - U[k - D + j]) * inv[r][j];
                const double b = 1.0 - a;
                q[j].x = b * q[j - 1].x + a * q[j].x;
                q[j].y = b * q[j - 1].y + a * q[j].y;
                q[j].z = b * q[j - 1].z + a * q[j].z;
                q[j].w = b * q[j - 1].w + a * q[j].w;
            }
        const double w = q[D].w;
        points[i] = Yvec3<double>(q[D].x / w, q[D].y / w, q[D].z / w);
    };
    // The fast path's recursion of one sample.
    auto single = [&](std::uint32_t i, double u) {
        double x[D + 1], y[D + 1], z[D + 1], d[D + 1];
        for (int j = 0; j <= D; ++j) {
            x[j] = cx[j];
            y[j] = cy[j];
            z[j] = cz[j];
            d[j] = u - lo[j];
        }
        for (int r = 1; r <= D; ++r)
            for (int j = D; j >= r; --j) {
                const double a = d[j] * inv[r][j];
                const double b = 1.0 - a;
                x[j] = b * x[j - 1] + a * x[j];
                y[j] = b * y[j - 1] + a * y[j];
                z[j] = b * z[j - 1] + a * z[j];
            }
        points[i] = Yvec3<double>(x[D], y[D], z[D]);
    };
    // The fast path's recursion of samples i and i + 1, one per lane.
    auto pair = [&](std::uint32_t i, double u, double v) {
#if defined(__SSE2__)
        const __m128d uv = _mm_set_pd(v, u), one = _mm_set1_pd(1.0);
        __m128d x[D + 1], y[D + 1], z[D + 1], d[D + 1];
        for (int j = 0; j <= D; ++j) {
            x[j] = cx2[j];
            y[j] = cy2[j];
            z[j] = cz2[j];
            d[j] = _mm_sub_pd(uv, lo2[j]);
        }
        for (int r = 1; r <= D; ++r)
            for (int j = D; j >= r; --j) {
                const __m128d a = _mm_mul_pd(d[j], inv2[r][j]);
                const __m128d b = _mm_sub_pd(one, a);
                x[j] = _mm_add_pd(_mm_mul_pd(b, x[j - 1]), _mm_mul_pd(a, x[j]));
                y[j] = _mm_add_pd(_mm_mul_pd(b, y[j - 1]), _mm_mul_pd(a, y[j]));
                z[j] = _mm_add_pd(_mm_mul_pd(b, z[j - 1]), _mm_mul_pd(a, z[j]));
            }
        double* o = reinterpret_cast<double*>(points + i);
        _mm_storeu_pd(o, _mm_unpacklo_pd(x[D], y[D]));
        _mm_storeu_pd(o + 2, _mm_shuffle_pd(z[D], x[D], 2));
        _mm_storeu_pd(o + 4, _mm_unpackhi_pd(y[D], z[D]));
#else
        single(i, u);
        single(i + 1, v);
#endif
    };

    std::uint32_t i = 0;
    while (i < count) {
        double u = param(i);
        while (k < n - 2 && u > U[k + 1])
            ++k;
        if (cached != k) {
            for (int r = 1; r <= D; ++r)
                for (int j = r; j <= D; ++j) {
                    const double l = U[k - D + j], h = U[k + j - r + 1];
                    inv[r][j] = h > l ? 1.0 / (h - l) : 0.0;
                }
            fast = true;
            for (int j = 0; j <= D; ++j) {
                const Yvec4<double>& c = P[std::size_t(k - D + 1 + j)];
                if (j > 0)
                    lo[j] = U[k - D + j];
                cx[j] = c.x;
                cy[j] = c.y;
                cz[j] = c.z;
                fast = fast && c.w == 1.0;
            }
            for (int r = 1; r <= D; ++r)
                for (int j = r; j <= D; ++j)
                    fast = fast && std::isfinite(inv[r][j]);
#if defined(__SSE2__)
            if (fast) {
                for (int r = 0; r <= D; ++r)
                    for (int j = 0; j <= D; ++j)
                        inv2[r][j] = _mm_set1_pd(inv[r][j]);
                for (int j = 0; j <= D; ++j) {
                    lo2[j] = _mm_set1_pd(lo[j]);
                    cx2[j] = _mm_set1_pd(cx[j]);
                    cy2[j] = _mm_set1_pd(cy[j]);
                    cz2[j] = _mm_set1_pd(cz[j]);
                }
            }
#endif
            cached = k;
        }
        const double uk = U[k], uk1 = U[k + 1];
        if (!(fast && uk <= u && u <= uk1)) {
            general(i, u);
            ++i;
            continue;
        }
        // A run of parameters inside the span: the cursor stays, two samples at a time.
        for (;;) {
            if (i + 1 < count) {
                const double v = param(i + 1);
                if (uk <= v && v <= uk1) {
                    pair(i, u, v);
                    i += 2;
                    if (i < count) {
                        u = param(i);
                        if (uk <= u && u <= uk1)
                            continue;
                    }
                    break;
                }
            }
            single(i, u);
            ++i;
            break;
        }
    }
}

}  // namespace

bool SampleNURBSCurve(Yvec3<double>* points, const double* params, std::uint32_t count, const CurveData& curve) {
    if (!IsValidCurve(curve))
        return false;
    switch (curve.degree) {
    case 1: sampleDegree<1>(points, params, count, curve); break;
    case 2: sampleDegree<2>(points, params, count, curve); break;
    case 3: sampleDegree<3>(points, params, count, curve); break;
    case 4: sampleDegree<4>(points, params, count, curve); break;
    case 5: sampleDegree<5>(points, params, count, curve); break;
    case 6: sampleDegree<6>(points, params, count, curve); break;
    default: sampleDegree<7>(points, params, count, curve); break;
    }
    return true;
}

bool ExtrapolatePropScaleSamples(PropScaleSample* out, const double* params, std::uint32_t count,
                                 const CurveData& curve, const PropScaleSamples& samples) {
    double t0 = 0, t1 = 0;
    if (!params) {
        if (!IsValidCurve(curve))
            return false;
        domainOf(curve, t0, t1);
    }
    const std::size_t n = std::min(samples.scales.size(), samples.params.size());
    std::size_t k = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double u = params ? params[i] : evenParam(i, count, t0, t1);
        if (n == 0) {
            out[i] = PropScaleSample{1.0, 1.0};
            continue;
        }
        const double* sp = samples.params.data();
        const PropScaleSample* sc = samples.scales.data();
        if (u <= sp[0]) {
            out[i] = sc[0];
        } else if (!(u <= sp[n - 1])) {
            out[i] = sc[n - 1];
        } else {
            while (k < n - 1 && !(u <= sp[k]))
                ++k;
            const double span = sp[k] - sp[k - 1];
            const double f = span > 0 ? (u - sp[k - 1]) / span : 1.0;
            // Weighted sum rather than a + f (b - a): it gives a sample's own value exactly at its
            // parameter and never leaves the two samples' range, where a difference of scales far
            // apart would round past the smaller one (even to 0).
            out[i].radiusScale = (1.0 - f) * sc[k - 1].radiusScale + f * sc[k].radiusScale;
            out[i].pitchScale = (1.0 - f) * sc[k - 1].pitchScale + f * sc[k].pitchScale;
        }
    }
    return true;
}

namespace detail {

void coilResiduals(double R, double P, const SegmentLoad& l, double& f1, double& f2) {
    const double L2 = 4 * kPi * kPi * R * R + P * P, L = std::sqrt(L2);
    const double kappa = 4 * kPi * kPi * R / L2, tau = kTwoPi * P / L2;
    const double ek = l.Kb * (kappa - l.kappa) * L;
    const double et = l.Kt * (tau - l.tau) * L;
    f1 = ek * kTwoPi * R / L2 + et * P / L2;
    f2 = std::min(l.t * L / (2 * P) + l.S, 0.0) + ek * (-P / R) / L2 + et * kTwoPi / L2;
}

double heterogeneityDraw(std::uint64_t& x, double H) {
    double sum = 0.0;
    for (int s = 0; s < 3; ++s) {
        x = lcgStep(x);
        sum += double((x >> 1) & 0x7FFFFu) + double((x >> 22) & 0x7FFFFu) + double((x >> 43) & 0x7FFFFu);
    }
    double g = (sum - 2359291.5) * 2.2024164931908648e-6 * H;
    if (std::fabs(g) > 0.5) {
        const double z = g / H;
        const double e = std::erf(0.5 / H * 0.7071067811865476);
        g = z < 0 ? -(1 + std::erf(z * 0.7071067811865476)) * 0.5 / (1 - e)
                  : (1 - std::erf(z * 0.7071067811865476)) * 0.5 / (1 - e);
    }
    return g;
}

}  // namespace detail

namespace {

// The damped Newton solve of one segment from (R, P); false when it left the finite numbers or
// met a singular Jacobian (R, P then hold the last finite iterate).
bool solveSegment(double& R, double& P, const detail::SegmentLoad& load) {
    const double h = 0.0001;
    double Racc = R, Pacc = P, Eacc = std::numeric_limits<double>::max();
    for (int it = 0; it < 50; ++it) {
        double a1, a2, b1, b2, c1, c2, d1, d2;
        detail::coilResiduals(R + h, P, load, a1, a2);
        detail::coilResiduals(R - h, P, load, b1, b2);
        detail::coilResiduals(R, P + h, load, c1, c2);
        detail::coilResiduals(R, P - h, load, d1, d2);
        const double F1 = 0.5 * (a1 + b1), F2 = 0.5 * (a2 + b2);
        const double E = F1 * F1 + F2 * F2;
        if (!std::isfinite(E)) {
            R = Racc;
            P = Pacc;
            return false;
        }
        if (E > Eacc) {
            R = 0.5 * (R + Racc);
            P = 0.5 * (P + Pacc);
            continue;
        }
        const double dR = (R + h) - (R - h), dP = (P + h) - (P - h);
        const double J11 = (a1 - b1) / dR, J21 = (a2 - b2) / dR;
        const double J12 = (c1 - d1) / dP, J22 = (c2 - d2) / dP;
        const double det = J11 * J22 - J12 * J21;
        if (det == 0.0 || !std::isfinite(det))
            return false;
        const double sR = (-F1 * J22 + F2 * J12) / det;
        const double sP = (-F2 * J11 + F1 * J21) / det;
        double s = 1.0;
        if (P + sP < 0) {
            s = -0.5 * P / sP;
            if (R + sR < 0)
                s = std::min(s, -0.5 * R / sR);
            s = std::min(s, 1.0);
        } else if (R + sR < 0) {
            s = std::min(1.0, -0.5 * R / sR);
        }
        const double Rn = R + s * sR, Pn = P + s * sP;
        if (std::fabs(Rn) * 0.0001 > std::fabs(sR) && std::fabs(Pn) * 0.0001 > std::fabs(sP)) {
            R = Rn;
            P = Pn;
            return true;
        }
        Racc = R;
        Pacc = P;
        Eacc = E;
        R = Rn;
        P = Pn;
    }
    return std::isfinite(R) && std::isfinite(P);
}

}  // namespace

bool FindCoilState(CoilStateVars& state, const CoilProperties& prop, const PropScaleSample* scales,
                   const Yvec3<double>* points, std::uint32_t count) {
    const std::size_t segs = count > 0 ? count - 1 : 0;
    state.radius.assign(segs, 0.0);
    state.pitch.assign(segs, 0.0);
    if (count < 2)
        return true;
    const double R0 = prop.NaturalRadius, P0 = std::fabs(prop.NaturalPitch);
    const double L0sq = 4 * kPi * kPi * R0 * R0 + P0 * P0;
    const double kappa0 = 4 * kPi * kPi * std::fabs(R0) / L0sq, tau0 = kTwoPi * P0 / L0sq;
    const double g = 0.001 * prop.LinearMassDensity * 980.665;
    // A natural helix of no length (radius and pitch 0) has no curvature or torsion to aim at.
    if (!(L0sq > 0) || !std::isfinite(L0sq) || !std::isfinite(g)) {
        std::fill(state.pitch.begin(), state.pitch.end(), 0.001);
        return false;
    }
    double R = R0, P = P0;
    if (scales) {
        R = R0 * scales[count - 1].radiusScale;
        P = P0 * scales[count - 1].pitchScale;
    }
    bool ok = true;
    double S = 0.0;
    for (std::size_t i = segs; i-- > 0;) {
        detail::SegmentLoad load{(points[i + 1].y - points[i].y) * g, S, kappa0, tau0, prop.BendingStiffness,
                                 prop.TwistingStiffness};
        double Rt = R0, Pt = P0;
        if (scales) {
            const double a = scales[i].radiusScale, b = scales[i + 1].radiusScale;
            const double c = scales[i].pitchScale, d = scales[i + 1].pitchScale;
            double k = 0, t = 0;
            for (double f : {0.125, 0.375, 0.625, 0.875}) {
                k += HelixCurvature(R0 * (a + f * (b - a)), P0 * (c + f * (d - c)));
                t += HelixTorsion(R0 * (a + f * (b - a)), P0 * (c + f * (d - c)));
            }
            load.kappa = std::fabs(k / 4);
            load.tau = std::fabs(t / 4);
            Rt = R0 * 0.5 * (a + b);
            Pt = P0 * 0.5 * (c + d);
            if (!std::isfinite(Rt) || !std::isfinite(Pt)) {
                Rt = R0;
                Pt = P0;
            }
        }
        if (!solveSegment(R, P, load) || !std::isfinite(R) || !std::isfinite(P)) {
            // The segment keeps its target shape, and the next one starts from there.
            ok = false;
            R = Rt;
            P = Pt;
        }
        state.radius[i] = R;
        state.pitch[i] = P < -0.001 ? P : (P < 0 ? -0.001 : std::max(P, 0.001));
        const double Pl = P != 0 ? P : 0.001;
        const double add = load.t * HelixTurnLength(R, P) / Pl;
        if (std::isfinite(add))
            S += add;
    }
    return ok;
}

bool OutputVertexCount(double length, double density, std::uint32_t& count) {
    count = 0;
    const double v = std::ceil(length * density);
    if (!std::isfinite(v) || v > double(kMaxPoints))
        return false;
    count = v < 2 ? 2u : std::uint32_t(v);
    return true;
}

double ComputeCoilCurveLength(const CoilStateVars& state, const CoilProperties& prop, const Yvec3<double>* points,
                              std::uint32_t count) {
    if (count <= 1 || state.pitch.size() + 1 < count)
        return 0.0;
    const double L0 = HelixTurnLength(prop.NaturalRadius, prop.NaturalPitch);
    double sum = 0.0;
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        sum += (points[i + 1] - points[i]).length() * L0 / state.pitch[i];
    return sum;
}

}  // namespace YDiscreteCoils

// The rod energy's derivatives against finite differences, sympy's symbolic derivatives and the
// layouts the solvers rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "RodFixtures.h"
#include "mavotest/Process.h"

using namespace YElasticRods;
using rodtest::generalMaterial;
using rodtest::randomShape;

namespace {

// Null pointers skip the six optional outputs, in order the gradient, the Hessian blocks, the
// parameter derivatives of each, and the curvature gradient and Hessian. The call still refreshes
// what energyBend() and energyTwist() report, which the single-segment test relies on.
double energy(const RodStateVars& s, const RodProperties& p) {
    return EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Maps a flat variable index to one Euler angle, three per segment in the order roll, angleZ,
// angleY. Segment 0 is the clamped root and has no variables, hence the 1 +. For example, var 7
// gives segment 1 + 7 / 3 = 3 and 7 % 3 = 1, its angleZ. The reference points into s.segments, so
// it dies if that vector is resized.
double& angle(RodStateVars& s, int var) {
    EulerAngles& e = s.segments[std::size_t(1 + var / 3)];
    return var % 3 == 0 ? e.roll : var % 3 == 1 ? e.angleZ : e.angleY;
}

// Central difference of the energy in free variable `var`.
double centralDifference(RodStateVars s, const RodProperties& p, int var, double step = 1e-6) {
    // s is a by-value copy, so the perturbed angle never reaches the caller. Both shifted values
    // are built from the saved x, which keeps the first shift's rounding out of the second.
    const double x = angle(s, var);
    angle(s, var) = x + step;
    const double ep = energy(s, p);
    angle(s, var) = x - step;
    const double em = energy(s, p);
    return (ep - em) / (2 * step);
}

}  // namespace

TEST(RodEnergy, GradientEqualsCentralDifferencesInEveryAngle) {
    for (int N : {2, 3, 8}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const RodProperties p = generalMaterial();
            const RodStateVars s = randomShape(N, seed, p);
            std::vector<double> g;
            energy(s, p);
            EvaluateEnergy(s, p, &g, nullptr, nullptr, nullptr, nullptr, nullptr);
            ASSERT_EQ(std::size_t(3 * (N - 1)), g.size());
            // The tolerance is relative to the largest component. A component that is nearly zero
            // would fail a test relative to itself, because the difference quotient carries
            // rounding noise in proportion to the whole energy.
            double scale = 0.0;
            for (double v : g)
                scale = std::fmax(scale, std::fabs(v));
            for (int v = 0; v < 3 * (N - 1); ++v)
                EXPECT_NEAR(centralDifference(s, p, v), g[std::size_t(v)], 1e-6 * scale)
                    << "N " << N << " seed " << seed << " variable " << v;
        }
    }
}

TEST(RodEnergy, GradientEqualsSympysSymbolicDerivatives) {
    // The energy written out symbolically for a three-segment rod, differentiated by sympy.
    const RodProperties p = generalMaterial();
    const RodStateVars s = randomShape(3, 7, p);
    std::ostringstream args;
    // Seventeen significant digits let a double survive the trip through decimal text unchanged;
    // the default six would swamp the 1e-12 comparison below.
    args.precision(17);
    // Each frame takes four numbers, with the convention last. Three frames and nine material
    // values make the 21 numbers that the script slices by position, so the order here and the
    // slices there must change together.
    auto put = [&](const EulerAngles& e) { args << e.roll << ' ' << e.angleZ << ' ' << e.angleY << ' ' << e.convention << ' '; };
    put(p.rootFrame);
    put(s.segments[1]);
    put(s.segments[2]);
    args << p.mass << ' ' << p.length << ' ' << p.bendStiffness11 << ' ' << p.bendStiffness12 << ' ' << p.bendStiffness22
         << ' ' << p.twistStiffness << ' ' << p.naturalCurvature1 << ' ' << p.naturalCurvature2 << ' ' << p.naturalTwist;
    // The root frame stays numeric while the six angles of segments 1 and 2 are symbols, listed in
    // the same order as angle() numbers them. The whole-turn count is rounded from the value at
    // the evaluation point and then held constant, so it does not enter the derivatives: K0 = 7.0
    // rounds to one turn and leaves about 0.717. The script prints the energy on one line and the
    // six derivatives on the next.
    const char* script = R"PY(
import sys
import sympy as sp
v = [float(x) for x in sys.stdin.read().split()]
frames = [v[0:4], v[4:8], v[8:12]]
mass, L, B11, B12, B22, k, n1, n2, tw = v[12:21]
N = 3
h = L / (N - 0.5)
Bp = sp.Matrix([[B11, B12], [B12, B22]]) / (2 * h)
kp = k / h
nu = sp.Matrix([h * n2, -h * n1])
G = mass * 9.80665 * h / (N - 0.5)
syms = sp.symbols('r1 z1 y1 r2 z2 y2')
def frame(r, a1, a2, conv):
    s1, c1, s2, c2 = sp.sin(a1), sp.cos(a1), sp.sin(a2), sp.cos(a2)
    if conv == 0:
        t = sp.Matrix([c1 * c2, s1, -c1 * s2]); u = sp.Matrix([-c2 * s1, c1, s1 * s2]); w = sp.Matrix([s2, 0, c2])
    else:
        t = sp.Matrix([c1 * c2, s1 * c2, -s2]); u = sp.Matrix([-s1, c1, 0]); w = sp.Matrix([c1 * s2, s1 * s2, c2])
    m1 = sp.cos(r) * u + sp.sin(r) * w
    m2 = sp.cos(r) * w - sp.sin(r) * u
    return t, u, w, m1, m2
segs = [frame(*[sp.Float(x) for x in frames[0][:3]], int(frames[0][3]))]
segs.append(frame(syms[0], syms[1], syms[2], int(frames[1][3])))
segs.append(frame(syms[3], syms[4], syms[5], int(frames[2][3])))
rolls = [sp.Float(frames[0][0]), syms[0], syms[3]]
point = dict(zip(syms, frames[1][:3] + frames[2][:3]))
E = 0
for i in (1, 2):
    tP, uP, vP, m1P, m2P = segs[i - 1]
    tC, uC, vC, m1C, m2C = segs[i]
    c = tP.dot(tC)
    kb = 2 * tP.cross(tC) / (1 + c)
    for m1, m2 in ((m1P, m2P), (m1C, m2C)):
        d = sp.Matrix([kb.dot(m2), -kb.dot(m1)]) - nu
        E += sp.Rational(1, 2) * (d.T * Bp * d)[0]
    # The transport shift's sign is constant around the evaluation point.
    a = float(uC.dot(tP).subs(point)) > 0
    b = float(c.subs(point)) < 0
    eps = 1e-4 if a == b else -1e-4
    bp = tP.cross(tC + eps * uC)
    beta = lambda u, w: sp.atan2(bp.dot(w), bp.dot(u))
    K = rolls[i] - rolls[i - 1] - (beta(uC, vC) - beta(uP, vP)) - h * tw
    K0 = float(K.subs(point))
    # The energy's remainder keeps K in [-pi, pi]: the same branch here.
    K = K - 2 * sp.pi * round(K0 / (2 * float(sp.pi)))
    E += sp.Rational(1, 2) * kp * K ** 2
    E += G * (N - i - 0.5) * tC[1]
print(float(E.subs(point)))
print(' '.join(repr(float(sp.diff(E, x).subs(point))) for x in syms))
)PY";
    const auto rows = mavotest::pythonRows(script, {}, args.str());
    ASSERT_EQ(2u, rows.size());
    ASSERT_EQ(6u, rows[1].size());
    std::vector<double> g;
    const double E = EvaluateEnergy(s, p, &g, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(rows[0][0], E, 1e-12 * std::fabs(E) + 1e-15);
    double scale = 0.0;
    for (double v : rows[1])
        scale = std::fmax(scale, std::fabs(v));
    for (int v = 0; v < 6; ++v)
        EXPECT_NEAR(rows[1][std::size_t(v)], g[std::size_t(v)], 1e-9 * scale) << "variable " << v;
}

// H holds 27 numbers per free segment: three column-major 3x3 blocks that couple it to the
// previous segment (A), to itself (B) and to the next one (C). With N = 8 that makes 7 * 27 = 189
// entries.
TEST(RodEnergy, HessianBlocksAreSymmetricAndCouplingsTransposed) {
    const RodProperties p = generalMaterial();
    const int N = 8;
    const RodStateVars s = randomShape(N, 11, p);
    std::vector<double> g, H;
    EvaluateEnergy(s, p, &g, &H, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(std::size_t(27 * (N - 1)), H.size());
    // Entry (a, c) of a block, with the column as the slower index: at(1, 2, 0, 1) reads H[27 + 18
    // + 3 + 0] = H[48].
    auto at = [&](int row, int block, int a, int c) { return H[std::size_t(27 * row + 9 * block + 3 * c + a)]; };
    for (int r = 0; r < N - 1; ++r)
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) {
                EXPECT_DOUBLE_EQ(at(r, 1, a, c), at(r, 1, c, a)) << "B(" << r << ")";
                // The last row has no following segment, so there is no A block to compare its C
                // block with.
                if (r + 1 < N - 1) {
                    EXPECT_DOUBLE_EQ(at(r + 1, 0, a, c), at(r, 2, c, a)) << "A(" << r + 1 << ") vs C(" << r << ")";
                }
            }
    // The unused couplings are zero.
    for (int e = 0; e < 9; ++e) {
        // The first row's A block would couple to the clamped root, which is not a variable.
        EXPECT_EQ(0.0, H[std::size_t(e)]);
        // The last row's C block would couple to a segment past the end; for N = 8 it fills
        // entries 180 to 188, the final nine.
        EXPECT_EQ(0.0, H[std::size_t(27 * (N - 2) + 18 + e)]);
    }
}

TEST(RodEnergy, HessianIsTheGaussNewtonFormOfTheResiduals) {
    // Without gravity and with the rest shape at the current shape (residuals zero), the
    // Gauss-Newton Hessian equals the true one: compare it with differences of the gradient.
    RodProperties p = generalMaterial();
    // Gravity's energy is not a squared residual, so its curvature would show up in the
    // differenced gradient but not in a Gauss-Newton Hessian.
    p.mass = 0.0;
    const int N = 5;
    // A straight rod: every residual is zero when the natural curvature and twist are.
    RodStateVars s;
    s.segments.resize(std::size_t(N));
    p.naturalCurvature1 = p.naturalCurvature2 = p.naturalTwist = 0.0;
    for (int i = 1; i < N; ++i)
        s.segments[std::size_t(i)] = p.rootFrame;
    std::vector<double> g, H, gp, gm;
    EvaluateEnergy(s, p, &g, &H, nullptr, nullptr, nullptr, nullptr);
    const int n = 3 * (N - 1);
    const double step = 1e-6;
    for (int q = 0; q < n; ++q) {
        RodStateVars sp = s, sm = s;
        angle(sp, q) += step;
        angle(sm, q) -= step;
        EvaluateEnergy(sp, p, &gp, nullptr, nullptr, nullptr, nullptr, nullptr);
        EvaluateEnergy(sm, p, &gm, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int r = 0; r < n; ++r) {
            const double fd = (gp[std::size_t(r)] - gm[std::size_t(r)]) / (2 * step);
            // Splits the flat row and column into segment and angle. For r = 2, q = 4 the segments
            // are 0 and 1, so the entry lies in the C block at 18 + 3 * 1 + 2 = 23.
            const int br = r / 3, bq = q / 3;
            // Stays zero for segments that are not neighbours, so the loop also checks that the
            // true Hessian has nothing outside the three stored blocks.
            double h = 0.0;
            if (bq == br)
                h = H[std::size_t(27 * br + 9 + 3 * (q % 3) + r % 3)];
            else if (bq == br - 1)
                h = H[std::size_t(27 * br + 0 + 3 * (q % 3) + r % 3)];
            else if (bq == br + 1)
                h = H[std::size_t(27 * br + 18 + 3 * (q % 3) + r % 3)];
            // The 1e-3 inside the bracket gives an absolute floor of 1e-8, without which entries
            // that should be zero could not pass.
            EXPECT_NEAR(fd, h, 1e-5 * (std::fabs(fd) + 1e-3)) << "row " << r << " column " << q;
        }
    }
}

TEST(RodEnergy, ParameterDerivativesEqualDifferencesInTheMaterial) {
    const RodProperties p = generalMaterial();
    const int N = 6;
    const RodStateVars s = randomShape(N, 9, p);
    const int n = 3 * (N - 1);
    const double h = p.length / (N - 0.5);
    std::vector<double> g, H, a, D;
    EvaluateEnergy(s, p, &g, &H, &a, &D, nullptr, nullptr);
    // The gradient derivatives are stored one parameter after another, n values each; D likewise
    // holds four consecutive arrays laid out like H. For N = 6 the sizes are 6 * 15 = 90 and 4 *
    // 135 = 540.
    ASSERT_EQ(std::size_t(6 * n), a.size());
    ASSERT_EQ(std::size_t(4 * 27 * (N - 1)), D.size());
    // Each parameter moved through the property it scales: B11' = B11/(2h) and so on.
    auto moved = [&](int k, double dk) {
        RodProperties q = p;
        switch (k) {
        case 0: q.bendStiffness11 += 2 * h * dk; break;
        case 1: q.bendStiffness12 += 2 * h * dk; break;
        case 2: q.bendStiffness22 += 2 * h * dk; break;
        case 3: q.twistStiffness += h * dk; break;
        // Parameters 4 and 5 are the rest vector (h * naturalCurvature2, -h * naturalCurvature1).
        // That explains the swapped fields, the division by h and the minus sign in the next case.
        case 4: q.naturalCurvature2 += dk / h; break;
        case 5: q.naturalCurvature1 -= dk / h; break;
        }
        return q;
    };
    for (int k = 0; k < 6; ++k) {
        // The gradient is linear in each of these six parameters, so the central difference has no
        // truncation error and the step only has to stay clear of rounding.
        const double dk = 1e-5;
        std::vector<double> gp, gm, Hp, Hm;
        EvaluateEnergy(s, moved(k, dk), &gp, &Hp, nullptr, nullptr, nullptr, nullptr);
        EvaluateEnergy(s, moved(k, -dk), &gm, &Hm, nullptr, nullptr, nullptr, nullptr);
        for (int v = 0; v < n; ++v) {
            const double fd = (gp[std::size_t(v)] - gm[std::size_t(v)]) / (2 * dk);
            EXPECT_NEAR(fd, a[std::size_t(k * n + v)], 1e-6 * (std::fabs(fd) + 1e-6)) << "parameter " << k << " variable " << v;
        }
        // Only the four stiffnesses have Hessian derivatives. The rest vector is subtracted from
        // the residual as a constant, so it drops out of the residual's Jacobian and of the
        // Gauss-Newton form.
        if (k < 4) {
            for (std::size_t e = 0; e < H.size(); ++e) {
                const double fd = (Hp[e] - Hm[e]) / (2 * dk);
                EXPECT_NEAR(fd, D[std::size_t(k) * H.size() + e], 1e-6 * (std::fabs(fd) + 1e-6)) << "parameter " << k << " entry " << e;
            }
        }
    }
}

TEST(RodEnergy, CurvatureDerivativesEqualDifferencesAndTheClosedForm) {
    RodProperties p = generalMaterial();
    const int N = 6;
    const RodStateVars s = randomShape(N, 4, p);
    double cg[3], ch[4];
    EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, cg, ch);
    // With every weight 1 the curvature gradient would be the plain derivative; the weights
    // a(i) = S(S((i - 0.5)/(N - 1))) scale each vertex's share. Check the N = 2 rod, one vertex of
    // weight 0.5, against plain differences.
    RodStateVars two = randomShape(2, 4, p);
    EvaluateEnergy(two, p, nullptr, nullptr, nullptr, nullptr, cg, ch);
    const double step = 1e-6;
    // Pointers into p, in the order of cg. Each field is put back before the next one is moved, so
    // the differences are taken one parameter at a time.
    double* fields[3] = {&p.naturalCurvature1, &p.naturalCurvature2, &p.naturalTwist};
    for (int k = 0; k < 3; ++k) {
        const double x = *fields[k];
        *fields[k] = x + step;
        const double ep = energy(two, p);
        *fields[k] = x - step;
        const double em = energy(two, p);
        *fields[k] = x;
        // For N = 2 the only vertex has weight S(S(0.5)) = 0.5, since S(0.5) = 0.25 * 2 = 0.5. The
        // plain difference is halved to match.
        EXPECT_NEAR(0.5 * (ep - em) / (2 * step), cg[k], 1e-7 * (std::fabs(cg[k]) + 1e-9)) << "parameter " << k;
    }
    // Isotropic bending: (Σa·h·B0, 0, Σa·h·B0, Σa·h·k).
    p.bendStiffness11 = p.bendStiffness22 = 1.5e-3;
    p.bendStiffness12 = 0.0;
    EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, ch);
    // One vertex's bending counts two material frames of stiffness B / (2h) each, on a residual
    // that moves by h per unit of curvature, so its second derivative is 2 * B / (2h) * h * h = h
    // * B. Twist gives (k / h) * h * h = h * k in the same way.
    const double h = p.length / (N - 0.5);
    auto S = [](double x) { return x * x * (3 - 2 * x); };
    double sumA = 0.0;
    // Because S(1 - x) = 1 - S(x), the weights of vertices i and N - i add up to 1. For N = 6 the
    // sum is therefore 2.5.
    for (int i = 1; i < N; ++i)
        sumA += S(S((i - 0.5) / (N - 1)));
    EXPECT_NEAR(sumA * h * 1.5e-3, ch[0], 1e-15);
    EXPECT_EQ(0.0, ch[1]);
    EXPECT_NEAR(sumA * h * 1.5e-3, ch[2], 1e-15);
    EXPECT_NEAR(sumA * h * p.twistStiffness, ch[3], 1e-15);
}

TEST(RodEnergy, StraightRodsAndWholeTurns) {
    RodProperties p = generalMaterial();
    p.naturalCurvature1 = p.naturalCurvature2 = p.naturalTwist = 0.0;
    // In convention 0 the tangent's vertical component is sin(angleZ), so a zero angleZ makes the
    // gravity energy vanish too, and the total can be compared with zero while the mass is still
    // set.
    p.rootFrame = EulerAngles{0.7, 0.0, 1.1, 0};  // a horizontal tangent
    const int N = 6;
    RodStateVars s;
    s.segments.assign(std::size_t(N), p.rootFrame);
    std::vector<double> g;
    const double E = EvaluateEnergy(s, p, &g, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(0.0, E, 1e-15);
    // These take no arguments and report the parts of the latest evaluation, so they must be read
    // before EvaluateEnergy runs again.
    EXPECT_NEAR(0.0, energyBend(), 1e-15);
    EXPECT_NEAR(0.0, energyTwist(), 1e-15);
    // Bend and twist give nothing; gravity pulls only on angleZ and angleY.
    for (int r = 0; r < N - 1; ++r)
        EXPECT_NEAR(0.0, g[std::size_t(3 * r)], 1e-12);
    p.mass = 0.0;
    EvaluateEnergy(s, p, &g, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (double v : g)
        EXPECT_NEAR(0.0, v, 1e-12);

    const RodProperties q = generalMaterial();
    RodStateVars w = randomShape(5, 3, q);
    const double before = energy(w, q);
    // A full turn on segment 2 shifts the twist at the vertex before it by +2π and at the one
    // after it by -2π. Both are wrapped back into [-π, π], so the energy may change only by
    // rounding.
    w.segments[2].roll += 6.283185307179586;
    EXPECT_NEAR(before, energy(w, q), 1e-12 * std::fabs(before));
}

TEST(RodEnergy, SingleSegmentHasNoEnergyAndEmptyOutputs) {
    const RodProperties p = generalMaterial();
    RodStateVars w = randomShape(4, 3, p);
    // Leaves a nonzero bending energy behind, so the zeros read after the single-segment call show
    // that it resets the stored parts and does not merely return early.
    energy(w, p);
    ASSERT_NE(0.0, energyBend());
    RodStateVars one;
    one.segments.push_back(p.rootFrame);
    // The outputs start with wrong sizes and nonzero values, so anything the call fails to clear
    // is noticed.
    std::vector<double> g(5, 1.0), H(7, 1.0), a(3, 1.0), D(2, 1.0);
    double cg[3] = {1, 1, 1}, ch[4] = {1, 1, 1, 1};
    EXPECT_EQ(0.0, EvaluateEnergy(one, p, &g, &H, &a, &D, cg, ch));
    EXPECT_TRUE(g.empty() && H.empty() && a.empty() && D.empty());
    EXPECT_EQ(0.0, energyBend());
    EXPECT_EQ(0.0, energyTwist());
    for (double v : cg)
        EXPECT_EQ(0.0, v);
    for (double v : ch)
        EXPECT_EQ(0.0, v);
}

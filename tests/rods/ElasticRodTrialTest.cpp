// The rules of the equilibrium iteration's trial steps and of the property fit's stiffness limits,
// each against values this test computes itself: the damped Newton step from Eigen's dense solve of
// the assembled Hessian, the damping schedule by hand, the limited step from Eigen's solve of the
// system with the fixed variable moved to the right-hand side.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "RodFixtures.h"
#include "detail/YRodSolverDetail.h"

using namespace YElasticRods;
using rodtest::generalMaterial;
using rodtest::randomShape;
using YElasticRods::detail::EquilibriumHooks;
using YElasticRods::detail::EquilibriumTrial;
using YElasticRods::detail::TrialEnd;

namespace {

constexpr int kSegments = 6;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double energy(const RodStateVars& s, const RodProperties& p) {
    return EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The rod as the first iteration's trial sees it: root frame copied, conventions updated, the
// twist recovered.
RodStateVars startOfFirstTrial(RodStateVars s, const RodProperties& p) {
    s.segments[0] = p.rootFrame;
    UpdateEulerConventions(s);
    std::vector<double> g, H, scratch;
    std::vector<double>* work[3] = {&g, &H, &scratch};
    RecoverTwisting(s, p, work);
    return s;
}

// The damped step (H + λ·diag(B(r)))⁻¹ g, by a dense solve of the assembled Hessian.
Eigen::VectorXd dampedStep(const RodStateVars& s, const RodProperties& p, double lambda) {
    std::vector<double> g, H;
    EvaluateEnergy(s, p, &g, &H, nullptr, nullptr, nullptr, nullptr);
    const int rows = int(s.segments.size()) - 1, n = 3 * rows;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n);
    for (int r = 0; r < rows; ++r)
        for (int blk = 0; blk < 3; ++blk) {
            const int cb = r - 1 + blk;
            if (cb < 0 || cb >= rows) continue;
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c)
                    M(3 * r + a, 3 * cb + c) = H[std::size_t(27 * r + 9 * blk + 3 * c + a)];
        }
    for (int i = 0; i < n; ++i) M(i, i) *= 1.0 + lambda;
    const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(g.data(), n);
    return M.fullPivLu().solve(rhs);
}

RodStateVars movedBy(RodStateVars s, const Eigen::VectorXd& step, double f) {
    for (int r = 0; r + 1 < int(s.segments.size()); ++r) {
        EulerAngles& e = s.segments[std::size_t(r + 1)];
        e.roll -= f * step(3 * r);
        e.angleZ -= f * step(3 * r + 1);
        e.angleY -= f * step(3 * r + 2);
    }
    return s;
}

void expectSameAngles(const RodStateVars& got, const RodStateVars& want, const std::string& what) {
    ASSERT_EQ(got.segments.size(), want.segments.size()) << what;
    for (std::size_t i = 0; i < got.segments.size(); ++i) {
        EXPECT_NEAR(got.segments[i].roll, want.segments[i].roll, 1e-9) << what << ", segment " << i;
        EXPECT_NEAR(got.segments[i].angleZ, want.segments[i].angleZ, 1e-9) << what << ", segment " << i;
        EXPECT_NEAR(got.segments[i].angleY, want.segments[i].angleY, 1e-9) << what << ", segment " << i;
        EXPECT_EQ(got.segments[i].convention, want.segments[i].convention) << what << ", segment " << i;
    }
}

double maxAngleDifference(const RodStateVars& a, const RodStateVars& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.segments.size(); ++i)
        d = std::max({d, std::fabs(a.segments[i].roll - b.segments[i].roll),
                      std::fabs(a.segments[i].angleZ - b.segments[i].angleZ),
                      std::fabs(a.segments[i].angleY - b.segments[i].angleY)});
    return d;
}

// A trial of the first iteration whose two energies the test chooses from E0.
struct FirstTrial {
    const char* name;
    std::function<double(double E0)> half, full;
    TrialEnd end;
};

void runFirstTrialTable(const std::vector<FirstTrial>& table) {
    const RodProperties p = generalMaterial();
    const RodStateVars shape = randomShape(kSegments, 11, p);
    const RodStateVars s0 = startOfFirstTrial(shape, p);
    const double E0 = energy(s0, p);
    ASSERT_TRUE(std::isfinite(E0));
    const Eigen::VectorXd step = dampedStep(s0, p, 0.015625);
    const RodStateVars atHalf = movedBy(s0, step, 0.5), atFull = movedBy(s0, step, 1.0);
    // The two ends are far apart next to the tolerance, so landing on the wrong one fails.
    ASSERT_GT(maxAngleDifference(atHalf, atFull), 1e-4);

    for (const FirstTrial& row : table) {
        std::vector<EquilibriumTrial> trace;
        EquilibriumHooks hooks;
        hooks.trace = &trace;
        hooks.trialEnergy = [&](int trial, bool full, double real) {
            if (trial > 0) return real;
            return full ? row.full(E0) : row.half(E0);
        };
        RodStateVars s = shape;
        ASSERT_TRUE(detail::FindEquilibrium(s, p, 1, hooks)) << row.name;
        ASSERT_FALSE(trace.empty()) << row.name;
        const EquilibriumTrial& t = trace[0];
        EXPECT_EQ(t.iteration, 0) << row.name;
        EXPECT_EQ(t.lambda, 0.015625) << row.name;
        EXPECT_EQ(t.energy0, E0) << row.name;
        EXPECT_EQ(int(t.end), int(row.end)) << row.name;
        if (row.end == TrialEnd::Rejected) {
            // The rod went back to the start; the next trial, with real energies, doubled λ and
            // its step is that of the doubled damping.
            ASSERT_EQ(trace.size(), 2u) << row.name;
            EXPECT_EQ(trace[1].lambda, 2 * 0.015625) << row.name;
            ASSERT_NE(int(trace[1].end), int(TrialEnd::Rejected)) << row.name;
            const Eigen::VectorXd doubled = dampedStep(s0, p, 2 * 0.015625);
            const double f = trace[1].end == TrialEnd::HalfStep ? 0.5 : 1.0;
            expectSameAngles(s, movedBy(s0, doubled, f), row.name);
            EXPECT_GT(maxAngleDifference(s, movedBy(s0, step, f)), 1e-7) << row.name;
        } else {
            ASSERT_EQ(trace.size(), 1u) << row.name;
            expectSameAngles(s, row.end == TrialEnd::HalfStep ? atHalf : atFull, row.name);
        }
    }
}

}  // namespace

TEST(RodTrials, TheRodEndsAtTheFullStepUnlessTheHalfStepIsStrictlyLower) {
    auto below = [](double k) { return [k](double E0) { return E0 - k * (std::fabs(E0) + 1e-6); }; };
    auto above = [](double k) { return [k](double E0) { return E0 + k * (std::fabs(E0) + 1e-6); }; };
    auto at = [](double E0) { return E0; };
    auto oneUlpAboveHalf = [](double E0) { return std::nextafter(E0 - 0.5 * (std::fabs(E0) + 1e-6), kInf); };
    runFirstTrialTable({
        {"full lower than half", below(0.5), below(0.8), TrialEnd::FullStep},
        {"full equal to half", below(0.5), below(0.5), TrialEnd::FullStep},
        {"half strictly lower", below(0.8), below(0.5), TrialEnd::HalfStep},
        {"half lower by one ulp", below(0.5), oneUlpAboveHalf, TrialEnd::HalfStep},
        {"both at the start energy", at, at, TrialEnd::FullStep},
        {"full at the start energy, half above", above(0.5), at, TrialEnd::FullStep},
        {"half at the start energy, full above", at, above(0.5), TrialEnd::HalfStep},
        {"half below, full above the start", below(0.1), above(0.1), TrialEnd::HalfStep},
        {"full below, half above the start", above(0.1), below(0.1), TrialEnd::FullStep},
        {"both above the start", above(0.1), above(0.2), TrialEnd::Rejected},
        {"both one ulp above the start", [](double E0) { return std::nextafter(E0, kInf); },
         [](double E0) { return std::nextafter(E0, kInf); }, TrialEnd::Rejected},
    });
}

TEST(RodTrials, ATrialEnergyThatIsNotFiniteIsRejected) {
    auto below = [](double k) { return [k](double E0) { return E0 - k * (std::fabs(E0) + 1e-6); }; };
    auto value = [](double v) { return [v](double) { return v; }; };
    runFirstTrialTable({
        {"half NaN, full lower", value(kNaN), below(0.5), TrialEnd::FullStep},
        {"half lower, full NaN", below(0.5), value(kNaN), TrialEnd::HalfStep},
        {"half -inf, full lower", value(-kInf), below(0.5), TrialEnd::FullStep},
        {"half lower, full -inf", below(0.5), value(-kInf), TrialEnd::HalfStep},
        {"half +inf, full lower", value(kInf), below(0.5), TrialEnd::FullStep},
        {"half lower, full +inf", below(0.5), value(kInf), TrialEnd::HalfStep},
        {"both NaN", value(kNaN), value(kNaN), TrialEnd::Rejected},
        {"both -inf", value(-kInf), value(-kInf), TrialEnd::Rejected},
        {"half -inf, full NaN", value(-kInf), value(kNaN), TrialEnd::Rejected},
    });
}

TEST(RodTrials, TrialsThatAreNeverFiniteStopTheSolveAtTheStart) {
    const RodProperties p = generalMaterial();
    const RodStateVars shape = randomShape(kSegments, 11, p);
    const RodStateVars s0 = startOfFirstTrial(shape, p);
    std::vector<EquilibriumTrial> trace;
    EquilibriumHooks hooks;
    hooks.trace = &trace;
    hooks.trialEnergy = [](int, bool, double) { return kNaN; };
    RodStateVars s = shape;
    EXPECT_FALSE(detail::FindEquilibrium(s, p, 3, hooks));
    // Every trial was undone: the rod is exactly where the first trial started.
    ASSERT_EQ(s.segments.size(), s0.segments.size());
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
        EXPECT_EQ(s.segments[i].roll, s0.segments[i].roll) << i;
        EXPECT_EQ(s.segments[i].angleZ, s0.segments[i].angleZ) << i;
        EXPECT_EQ(s.segments[i].angleY, s0.segments[i].angleY) << i;
    }
    ASSERT_GT(trace.size(), 10u);
    double lambda = 0.015625;
    for (std::size_t k = 0; k < trace.size(); ++k) {
        EXPECT_EQ(trace[k].iteration, 0) << k;
        EXPECT_EQ(int(trace[k].end), int(TrialEnd::Rejected)) << k;
        EXPECT_EQ(trace[k].lambda, lambda) << k;
        lambda *= 2;
    }
}

TEST(RodTrials, LambdaIsDividedByFourOnAcceptanceAndDoubledOnRejection) {
    const RodProperties p = generalMaterial();
    const RodStateVars shape = randomShape(kSegments, 23, p);
    // A: the trial is accepted (both energies far below any start), R: rejected (far above).
    const std::string pattern = "RRRA" + std::string(25, 'A') + "RA" + "A" + "RRA" + "AA" + "RRRRA" + "A";
    int iterations = 0;
    for (char c : pattern) iterations += c == 'A';
    std::vector<EquilibriumTrial> trace;
    EquilibriumHooks hooks;
    hooks.trace = &trace;
    hooks.trialEnergy = [&](int trial, bool, double) {
        return pattern.at(std::size_t(trial)) == 'A' ? -1e300 : 1e300;
    };
    RodStateVars s = shape;
    ASSERT_TRUE(detail::FindEquilibrium(s, p, iterations, hooks));
    ASSERT_EQ(trace.size(), pattern.size());

    const double floor = std::ldexp(1.0, -50);
    double lambda = std::ldexp(1.0, -6);
    int iteration = 0;
    bool sawFloor = false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        EXPECT_EQ(trace[k].lambda, lambda) << "trial " << k;
        EXPECT_EQ(trace[k].iteration, iteration) << "trial " << k;
        if (pattern[k] == 'A') {
            EXPECT_EQ(int(trace[k].end), int(TrialEnd::FullStep)) << "trial " << k;
            if (lambda >= floor)
                lambda /= 4;
            else
                sawFloor = true;
            ++iteration;
        } else {
            EXPECT_EQ(int(trace[k].end), int(TrialEnd::Rejected)) << "trial " << k;
            lambda *= 2;
        }
    }
    // The pattern reaches below 2^-50 and stays there until rejections lift it: 2^-49 is the
    // last value divided (trial 26), 2^-51 is held (27, 28); a rejection lifts it to 2^-50,
    // which is divided once more to 2^-52 (trial 31).
    EXPECT_TRUE(sawFloor);
    EXPECT_EQ(trace[26].lambda, std::ldexp(1.0, -49));
    EXPECT_EQ(trace[27].lambda, std::ldexp(1.0, -51));
    EXPECT_EQ(trace[28].lambda, std::ldexp(1.0, -51));
    EXPECT_EQ(trace[30].lambda, std::ldexp(1.0, -50));
    EXPECT_EQ(trace[31].lambda, std::ldexp(1.0, -52));
}

TEST(RodTrials, TheStepOfARetriedTrialUsesTheDoubledDamping) {
    const RodProperties p = generalMaterial();
    const RodStateVars shape = randomShape(kSegments, 5, p);
    const RodStateVars s0 = startOfFirstTrial(shape, p);
    // Rejected twice, then accepted at the full step: the step is that of 4·2^-6.
    EquilibriumHooks hooks;
    hooks.trialEnergy = [](int trial, bool, double) { return trial < 2 ? 1e300 : -1e300; };
    RodStateVars s = shape;
    ASSERT_TRUE(detail::FindEquilibrium(s, p, 1, hooks));
    expectSameAngles(s, movedBy(s0, dampedStep(s0, p, 4 * 0.015625), 1.0), "λ 2^-4");
    EXPECT_GT(maxAngleDifference(s, movedBy(s0, dampedStep(s0, p, 2 * 0.015625), 1.0)), 1e-7);
}

TEST(RodTrials, WithoutHooksTheSolveIsThePublicOne) {
    const RodProperties p = generalMaterial();
    const RodStateVars shape = randomShape(kSegments, 7, p);
    RodStateVars a = shape, b = shape;
    std::vector<EquilibriumTrial> trace;
    EquilibriumHooks hooks;
    hooks.trace = &trace;
    ASSERT_TRUE(FindEquilibrium(a, p, 20));
    ASSERT_TRUE(detail::FindEquilibrium(b, p, 20, hooks));
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        EXPECT_EQ(a.segments[i].roll, b.segments[i].roll) << i;
        EXPECT_EQ(a.segments[i].angleZ, b.segments[i].angleZ) << i;
        EXPECT_EQ(a.segments[i].angleY, b.segments[i].angleY) << i;
    }
    // The trace holds the real energies: each accepted trial ends at or below its start, and the
    // next iteration starts at the energy it ended with, up to the switch of conventions in
    // between (the twist's small shift along u of the segment moves with the convention).
    ASSERT_GE(trace.size(), 20u);
    double last = kNaN;
    for (const EquilibriumTrial& t : trace) {
        if (t.end == TrialEnd::Rejected) {
            EXPECT_GT(std::min(t.energyHalf, t.energyFull), t.energy0);
            continue;
        }
        const double ended = t.end == TrialEnd::HalfStep ? t.energyHalf : t.energyFull;
        EXPECT_LE(ended, t.energy0);
        if (std::isfinite(last)) {
            EXPECT_NEAR(t.energy0, last, 1e-5 * (std::fabs(last) + 1e-9));
        }
        last = ended;
    }
    EXPECT_NEAR(energy(b, p), last, 1e-12 * (std::fabs(last) + 1e-9));
}

namespace {

// A damped property system whose unlimited solution is `want`, with the saved stiffness values of
// the row; the test solves the system with its fixed variables moved to the right itself.
struct LimitRow {
    const char* name;
    double want[6];   // the unlimited step Δ
    double saved[4];  // B11, B12, B22, twist before the step
    bool fixed[4];    // which variables the limits must fix
};

Eigen::Matrix<double, 6, 6> dampedPropertySystem() {
    // Symmetric positive definite, every variable coupled to every other.
    Eigen::Matrix<double, 6, 6> R;
    R << 0.9, 0.1, -0.3, 0.2, 0.05, -0.1,  //
        0.2, 1.1, 0.1, -0.2, 0.3, 0.0,     //
        -0.1, 0.3, 0.8, 0.1, -0.2, 0.2,    //
        0.3, 0.0, 0.2, 1.2, 0.1, -0.3,     //
        0.0, -0.2, 0.1, 0.3, 0.7, 0.1,     //
        0.1, 0.2, -0.1, 0.0, 0.2, 1.0;
    return R.transpose() * R + 0.1 * Eigen::Matrix<double, 6, 6>::Identity();
}

void runLimitTable(const std::vector<LimitRow>& table) {
    const double h = 0.3 / (kSegments - 0.5);
    const double scale[4] = {2 * h, 2 * h, 2 * h, h};
    const double share[4] = {0.9, 0.9, 0.9, 0.5};  // of the stiffness's size, when fixed
    const Eigen::Matrix<double, 6, 6> A = dampedPropertySystem();
    for (const LimitRow& row : table) {
        Eigen::Matrix<double, 6, 1> want;
        for (int q = 0; q < 6; ++q) want(q) = row.want[q];
        const Eigen::Matrix<double, 6, 1> rhs = A * want;
        double M[6][6], c[6], dx[6];
        for (int q = 0; q < 6; ++q) {
            c[q] = rhs(q);
            for (int r = 0; r < 6; ++r) M[q][r] = A(q, r);
        }
        RodProperties saved = generalMaterial();
        saved.bendStiffness11 = row.saved[0];
        saved.bendStiffness12 = row.saved[1];
        saved.bendStiffness22 = row.saved[2];
        saved.twistStiffness = row.saved[3];
        ASSERT_TRUE(detail::LimitedPropertyStep(M, c, saved, h, dx)) << row.name;

        // The expected step: the fixed values as the rule states them, the free ones from the
        // system with the fixed columns moved to the right-hand side.
        Eigen::Matrix<double, 6, 1> fixedValue = Eigen::Matrix<double, 6, 1>::Zero();
        std::vector<int> freeVars;
        for (int q = 0; q < 6; ++q) {
            if (q < 4 && row.fixed[q])
                fixedValue(q) = share[q] * std::fabs(row.saved[q]) / scale[q];
            else
                freeVars.push_back(q);
        }
        const int nf = int(freeVars.size());
        Eigen::MatrixXd Af(nf, nf);
        Eigen::VectorXd bf(nf);
        const Eigen::Matrix<double, 6, 1> moved = rhs - A * fixedValue;
        for (int i = 0; i < nf; ++i) {
            bf(i) = moved(freeVars[i]);
            for (int j = 0; j < nf; ++j) Af(i, j) = A(freeVars[i], freeVars[j]);
        }
        const Eigen::VectorXd xf = Af.ldlt().solve(bf);
        for (int i = 0; i < nf; ++i) {
            const int q = freeVars[i];
            EXPECT_NEAR(dx[q], xf(i), 1e-12 * (1 + std::fabs(xf(i)))) << row.name << ", variable " << q;
        }
        for (int v = 0; v < 4; ++v) {
            if (!row.fixed[v]) {
                // Unfixed: the change stays within the stiffness's size.
                EXPECT_LE(scale[v] * dx[v], std::fabs(row.saved[v])) << row.name << ", variable " << v;
                continue;
            }
            // The stiffness after the step is lowered by exactly the stated share of its size.
            const double after = row.saved[v] - scale[v] * dx[v];
            EXPECT_NEAR(row.saved[v] - after, share[v] * std::fabs(row.saved[v]),
                        4e-16 * std::fabs(row.saved[v]))
                << row.name << ", variable " << v;
            EXPECT_NEAR(after, row.saved[v] - share[v] * std::fabs(row.saved[v]),
                        4e-16 * std::fabs(row.saved[v]))
                << row.name << ", variable " << v;
        }
    }
}

}  // namespace

TEST(RodPropertyLimits, ACutOfMoreThanTheStiffnessCutsItByExactlyNinetyPercent) {
    const double h = 0.3 / (kSegments - 0.5);
    const double d[6] = {1e-3, 2e-4, 1e-3, 5e-4, 0.02, -0.01};
    // The size of a stiffness that the step 2h·Δ (h·Δ for twisting) lowers by `ratio` times it.
    auto sized = [&](int v, double ratio) { return (v == 3 ? h : 2 * h) * d[v] / ratio; };
    const double far = 1e3;  // a stiffness no step of this system comes near
    auto row = [&](const char* name, std::initializer_list<std::pair<int, double>> ratios, bool fix0,
                   bool fix1, bool fix2, bool fix3, double negate = 1.0) {
        LimitRow r{
            name, {d[0], d[1], d[2], d[3], d[4], d[5]}, {far, far, far, far}, {fix0, fix1, fix2, fix3}};
        for (const auto& [v, ratio] : ratios) r.saved[v] = negate * sized(v, ratio);
        return r;
    };
    runLimitTable({
        row("B11 cut by half its value", {{0, 0.5}}, false, false, false, false),
        row("B11 cut by just under its value", {{0, 1.0 - 1e-9}}, false, false, false, false),
        row("B11 cut by just over its value", {{0, 1.0 + 1e-9}}, true, false, false, false),
        row("B11 cut by 1.5 times its value", {{0, 1.5}}, true, false, false, false),
        row("B11 cut by 10 times its value", {{0, 10.0}}, true, false, false, false),
        row("B11 cut by a million times its value", {{0, 1e6}}, true, false, false, false),
        row("B22 cut by 3 times its value", {{2, 3.0}}, false, false, true, false),
        row("B12 cut by 3 times its value", {{1, 3.0}}, false, true, false, false),
        row("twist cut by 3 times its value, limited to half", {{3, 3.0}}, false, false, false, true),
        row("B11 and twist both over", {{0, 2.0}, {3, 4.0}}, true, false, false, true),
        row("negative B11: its size limits the step", {{0, 3.0}}, true, false, false, false, -1.0),
    });
}

TEST(RodPropertyLimits, AStiffnessThatRisesIsNotLimited) {
    const double h = 0.3 / (kSegments - 0.5);
    // Δ0 < 0 raises B11 by 100 times its value: no limit applies to a rise.
    LimitRow r{"B11 raised",
               {-1e-3, 2e-4, 1e-3, 5e-4, 0.02, -0.01},
               {2 * h * 1e-5, 1e3, 1e3, 1e3},
               {false, false, false, false}};
    runLimitTable({r});
}
TEST(RodPropertyLimits, AFitFromAFarTooStiffMaterialKeepsATenthOfTheBendingStiffness) {
    // The shape is the equilibrium of a material; the fit starts from that material made stiffer
    // (bending 11 by `stiffer`, bending 22 by `stiffer`·`ratio22`, twisting by `stiffer`). A step
    // that would cut a stiffness by more than its value leaves exactly a tenth of a bending
    // stiffness and half of the twisting one; the other stiffnesses land where the fit puts them.
    const RodProperties truth = generalMaterial();
    RodStateVars shape = randomShape(8, 3, truth, 0.2);
    ASSERT_TRUE(FindEquilibrium(shape, truth, 300));
    struct Row {
        double stiffer, ratio22;
        bool limited11, limited22, limitedTwist;
    };
    const Row table[] = {
        {2.0, 1.0, false, false, false}, {10.0, 1.0, true, true, true}, {1e4, 1.0, true, true, true},
        {100.0, 0.1, false, true, true}, {1e4, 0.1, false, true, true},
    };
    for (const Row& row : table) {
        RodProperties p = truth;
        p.bendStiffness11 *= row.stiffer;
        p.bendStiffness22 *= row.stiffer * row.ratio22;
        p.twistStiffness *= row.stiffer;
        const RodProperties start = p;
        FindProperties(p, shape, 1);
        const std::string what =
            "stiffer " + std::to_string(row.stiffer) + ", ratio22 " + std::to_string(row.ratio22);
        const double kept[3] = {p.bendStiffness11 / start.bendStiffness11,
                                p.bendStiffness22 / start.bendStiffness22,
                                p.twistStiffness / start.twistStiffness};
        const bool limited[3] = {row.limited11, row.limited22, row.limitedTwist};
        const double limit[3] = {0.1, 0.1, 0.5};
        for (int v = 0; v < 3; ++v) {
            if (limited[v]) {
                EXPECT_NEAR(kept[v], limit[v], 1e-14) << what << ", stiffness " << v;
            } else {
                EXPECT_GT(std::fabs(kept[v] - limit[v]), 1e-3) << what << ", stiffness " << v;
            }
            EXPECT_GT(kept[v], 0.0) << what << ", stiffness " << v;
        }
        EXPECT_EQ(start.bendStiffness12, p.bendStiffness12) << what;
    }
}

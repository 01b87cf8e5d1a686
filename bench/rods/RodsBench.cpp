// The rod solver's hot paths beside their anchors: the block-tridiagonal solve against Eigen's
// sparse LDLᵀ of the same matrix, and one equilibrium iteration against its parts timed alone.

#include <benchmark/benchmark.h>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <unsupported/Eigen/Splines>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "YDiscreteCoils.h"
#include "YElasticRods.h"
#include "detail/YRodBlockSolve.h"
#include "mavotest/AllocationLimit.h"

namespace {

using namespace YElasticRods;

// A random symmetric positive definite block-tridiagonal matrix in the solver's layout.
struct BlockSystem {
    int rows;
    std::vector<double> M, y;
    Eigen::SparseMatrix<double> A;
    Eigen::VectorXd b;
};

BlockSystem makeSystem(int rows) {
    std::mt19937 rng(rows);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    BlockSystem s{rows, std::vector<double>(std::size_t(27 * rows), 0.0), std::vector<double>(std::size_t(3 * rows)), {}, {}};
    std::vector<Eigen::Triplet<double>> t;
    auto set = [&](int r, int c, double v) {
        const int br = r / 3, bc = c / 3, blk = bc - br + 1;
        s.M[std::size_t(27 * br + 9 * blk + 3 * (c % 3) + r % 3)] = v;
        t.emplace_back(r, c, v);
    };
    const int n = 3 * rows;
    for (int r = 0; r < n; ++r)
        for (int c = r; c < std::min(n, (r / 3 + 2) * 3); ++c) {
            // Diagonally dominant: every pivot positive.
            const double v = r == c ? 8.0 + u(rng) : u(rng);
            set(r, c, v);
            if (c != r)
                set(c, r, v);
        }
    s.A.resize(n, n);
    s.A.setFromTriplets(t.begin(), t.end());
    s.b.resize(n);
    for (int r = 0; r < n; ++r)
        s.y[std::size_t(r)] = s.b(r) = u(rng);
    return s;
}

void BM_SolveBlocTridiagonal(benchmark::State& state) {
    const BlockSystem s = makeSystem(int(state.range(0)));
    std::vector<double> M = s.M, y = s.y;
    for (auto _ : state) {
        M = s.M;
        y = s.y;
        YElasticRods::detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(y.data()),
                                                  reinterpret_cast<Yvec3<double>*>(M.data()), s.rows);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetLabel(std::to_string(s.rows) + " block rows");
}
BENCHMARK(BM_SolveBlocTridiagonal)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The anchor: Eigen's simplicial LDLᵀ factorisation (symbolic and numeric) and solve.
void BM_EigenSimplicialLDLT(benchmark::State& state) {
    const BlockSystem s = makeSystem(int(state.range(0)));
    Eigen::VectorXd x;
    for (auto _ : state) {
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(s.A);
        x = ldlt.solve(s.b);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetLabel(std::to_string(s.rows) + " block rows");
}
BENCHMARK(BM_EigenSimplicialLDLT)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A 100-segment rod bent away from its equilibrium, as the coil node relaxes them.
struct Rod {
    RodProperties p;
    RodStateVars s;
};

Rod makeRod() {
    Rod r;
    r.p.mass = 0.002;
    r.p.length = 0.3;
    r.p.bendStiffness11 = 2e-5;
    r.p.bendStiffness22 = 1.5e-5;
    r.p.twistStiffness = 1e-5;
    r.p.naturalCurvature1 = 20.0;
    std::vector<Yvec3<float>> pts;
    for (int i = 0; i < 50; ++i)
        pts.emplace_back(0.01f * std::cos(0.5f * i), 0.006f * i, 0.01f * std::sin(0.5f * i));
    InitRodFromPoints(r.s, 100, pts.data(), int(pts.size()));
    r.p.rootFrame = r.s.segments[0];
    FindEquilibrium(r.s, r.p, 5);
    return r;
}

// One iteration of FindEquilibrium, as the difference of 33 and 1 iterations over 32, so that
// the call's start (root copy, twist recovery, first allocations) is left out.
void BM_FindEquilibriumIteration(benchmark::State& state) {
    const Rod rod = makeRod();
    using clock = std::chrono::steady_clock;
    double extraAllocations = 0;
    for (auto _ : state) {
        RodStateVars a = rod.s, b = rod.s;
        std::size_t many = 0, one = 0;
        const auto t0 = clock::now();
        {
            mavotest::AllocationCount count;
            FindEquilibrium(a, rod.p, 33);
            many = count.count();
        }
        const auto t1 = clock::now();
        {
            mavotest::AllocationCount count;
            FindEquilibrium(b, rod.p, 1);
            one = count.count();
        }
        const auto t2 = clock::now();
        const double per = (std::chrono::duration<double>(t1 - t0).count() - std::chrono::duration<double>(t2 - t1).count()) / 32;
        state.SetIterationTime(per > 0 ? per : 1e-9);
        extraAllocations += (double(many) - double(one)) / 32;
        benchmark::DoNotOptimize(a.segments.data());
    }
    // Allocations per iteration after the first (0: every iteration reuses the first one's buffers).
    state.counters["allocs_per_iter"] = extraAllocations / double(state.iterations());
    state.SetLabel("100 segments");
}
BENCHMARK(BM_FindEquilibriumIteration)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: an iteration's parts alone (energy with gradient and Hessian, two energies, the
// damped block solve on copies), with vectors kept across iterations.
void BM_FindEquilibriumParts(benchmark::State& state) {
    const Rod rod = makeRod();
    std::vector<double> g, H, gs, Hs;
    const int rows = int(rod.s.segments.size()) - 1;
    for (auto _ : state) {
        double e = EvaluateEnergy(rod.s, rod.p, &g, &H, nullptr, nullptr, nullptr, nullptr);
        gs = g;
        Hs = H;
        YElasticRods::detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(gs.data()),
                                                  reinterpret_cast<Yvec3<double>*>(Hs.data()), rows);
        e += EvaluateEnergy(rod.s, rod.p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        e += EvaluateEnergy(rod.s, rod.p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(gs.data());
    }
    state.SetLabel("100 segments");
}
BENCHMARK(BM_FindEquilibriumParts)->Unit(benchmark::kMicrosecond);

// The coil node's relaxation load: 2000 iterations on a 100-segment rod, per curve.
void BM_CoilRelaxationPerCurve(benchmark::State& state) {
    const Rod rod = makeRod();
    for (auto _ : state) {
        RodStateVars s = rod.s;
        FindEquilibrium(s, rod.p, 2000);
        benchmark::DoNotOptimize(s.segments.data());
    }
    state.SetLabel("100 segments, 2000 iterations");
}
BENCHMARK(BM_CoilRelaxationPerCurve)->Unit(benchmark::kMillisecond)->Iterations(3);

// A clamped cubic of 40 CVs, in Maya's knot form and as Eigen's full knot vector.
struct Cubic {
    YDiscreteCoils::CurveData curve;
    Eigen::Spline<double, 3, 3> eigen;
    std::vector<double> params;
};

Cubic makeCubic() {
    Cubic c;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int cvs = 40, d = 3;
    c.curve.degree = d;
    Eigen::Matrix<double, 3, Eigen::Dynamic> ctrl(3, cvs);
    for (int i = 0; i < cvs; ++i) {
        const double x = u(rng), y = u(rng), z = u(rng);
        c.curve.cvs.emplace_back(x, y, z, 1.0);
        ctrl.col(i) << x, y, z;
    }
    for (int i = 0; i < d; ++i)
        c.curve.knots.push_back(0.0);
    for (int i = 1; i < cvs - d; ++i)
        c.curve.knots.push_back(double(i));
    for (int i = 0; i < d; ++i)
        c.curve.knots.push_back(double(cvs - d));
    Eigen::Array<double, 1, Eigen::Dynamic> knots(c.curve.knots.size() + 2);
    knots(0) = c.curve.knots.front();
    for (std::size_t i = 0; i < c.curve.knots.size(); ++i)
        knots(Eigen::Index(i + 1)) = c.curve.knots[i];
    knots(knots.size() - 1) = c.curve.knots.back();
    c.eigen = Eigen::Spline<double, 3, 3>(knots, ctrl);
    for (int i = 0; i < 10000; ++i)
        c.params.push_back((cvs - d) * i / 9999.0);
    return c;
}

void BM_SampleNURBSCurve(benchmark::State& state) {
    const Cubic c = makeCubic();
    std::vector<Yvec3<double>> out(c.params.size());
    // Both sides must compute the same curve for the comparison to mean anything.
    YDiscreteCoils::SampleNURBSCurve(out.data(), c.params.data(), std::uint32_t(c.params.size()), c.curve);
    for (std::size_t i = 0; i < out.size(); i += 97) {
        const Eigen::Vector3d e = c.eigen(c.params[i]);
        if ((e - Eigen::Vector3d(out[i].x, out[i].y, out[i].z)).norm() > 1e-12) {
            state.SkipWithError("the curve differs from Eigen's");
            return;
        }
    }
    for (auto _ : state) {
        YDiscreteCoils::SampleNURBSCurve(out.data(), c.params.data(), std::uint32_t(c.params.size()), c.curve);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("cubic, 40 CVs, 10000 parameters");
}
BENCHMARK(BM_SampleNURBSCurve)->Unit(benchmark::kMicrosecond);

// The anchor: Eigen's B-spline evaluating the same cubic at the same parameters.
void BM_EigenSpline(benchmark::State& state) {
    const Cubic c = makeCubic();
    std::vector<Eigen::Vector3d> out(c.params.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.params.size(); ++i)
            out[i] = c.eigen(c.params[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("cubic, 40 CVs, 10000 parameters");
}
BENCHMARK(BM_EigenSpline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

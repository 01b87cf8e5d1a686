// The spectral solvers against Eigen on a mid-size similarity graph, and the isosurface extraction.

#include <benchmark/benchmark.h>
#include <iso/MavoIsosurface.h>
#include <solvers/YLOBPCG.h>
#include <solvers/YLaplPrecond.h>
#include <solvers/detail/YSpectralClusteringDetail.h>

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "GraphFixtures.h"

namespace {

// Nearest-neighbour-like graph: points on a 2-D sheet joined to their grid neighbours and one
// diagonal, as strand similarity graphs are (the solver tests' sheet, seeded by its side).
std::vector<YMavoTriplet> SheetGraph(uint32_t side) { return geomtest::SheetGraph(side, side, side); }

// The preconditioner build and the eigen-solve on a sheet of side x side nodes, the Laplacian's
// product taken through `Product` made from the plain one.
template <class Product>
void SolveSheet(benchmark::State& state, uint32_t side) {
    const uint32_t n = side * side;
    const auto t = SheetGraph(side);
    const YSpectralClustering::internal::LaplacianFunctor op{t.data(), 0, n, 0, uint32_t(t.size())};
    std::vector<double> x0(n), x1(n);
    double* x[2] = {x0.data(), x1.data()};
    for (auto _ : state) {
        MavoPreconditioner::LaplacianPrec prec;
        prec.initialize(n, t.data(), t.size());
        const Product product(op);
        YLOBPCG::ComputeMinEigenvectors<const Product, 2, MavoPreconditioner::LaplacianPrec>(x, n, product, &prec);
        benchmark::DoNotOptimize(x0.data());
    }
    state.SetLabel(std::to_string(n) + " nodes");
}

void BM_LOBPCG(benchmark::State& state) {
    SolveSheet<YSpectralClustering::internal::LaplacianFunctor>(state, uint32_t(state.range(0)));
}
BENCHMARK(BM_LOBPCG)->Arg(20)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// One bisection's solver steps on a 100k-node sheet, the size of the subsets detection peels
// pieces off, with the rows shared among the threads: 1, 4 and 16 threads side by side (the same
// bits either way). Preconditioner build and eigen-solve.
void BM_BisectionSolveThreads(benchmark::State& state) {
    const mavobench::Threads threads(state.range(0));
    SolveSheet<YSpectralClustering::internal::RowLaplacian>(state, 320);
}
BENCHMARK(BM_BisectionSolveThreads)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_EigenDenseSelfAdjoint(benchmark::State& state) {
    const uint32_t side = uint32_t(state.range(0)), n = side * side;
    const auto t = SheetGraph(side);
    Eigen::MatrixXd l = Eigen::MatrixXd::Zero(n, n);
    for (const YMavoTriplet& e : t) {
        l(e.row, e.row) += e.weight;
        l(e.column, e.column) += e.weight;
        l(e.row, e.column) -= e.weight;
        l(e.column, e.row) -= e.weight;
    }
    for (auto _ : state) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(l);
        benchmark::DoNotOptimize(es.eigenvectors().data());
    }
    state.SetLabel(std::to_string(n) + " nodes");
}
BENCHMARK(BM_EigenDenseSelfAdjoint)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

// One application of the multilevel preconditioner against a solve with Eigen's exact sparse
// factorisation of the same regularised Laplacian (factorisation excluded from both).
void BM_PreconditionerApply(benchmark::State& state) {
    const uint32_t side = uint32_t(state.range(0)), n = side * side;
    const auto t = SheetGraph(side);
    MavoPreconditioner::LaplacianPrec prec;
    prec.initialize(n, t.data(), t.size());
    std::vector<double> b(n, 1.0);
    for (auto _ : state) {
        prec(b.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PreconditionerApply)->Arg(100)->Arg(300);

void BM_EigenSimplicialLDLTSolve(benchmark::State& state) {
    const uint32_t side = uint32_t(state.range(0)), n = side * side;
    const auto t = SheetGraph(side);
    std::vector<Eigen::Triplet<double>> e;
    double sum = 0.0;
    for (const YMavoTriplet& x : t) {
        e.emplace_back(x.row, x.row, x.weight);
        e.emplace_back(x.column, x.column, x.weight);
        e.emplace_back(x.row, x.column, -x.weight);
        e.emplace_back(x.column, x.row, -x.weight);
        sum += 2 * x.weight;
    }
    for (uint32_t i = 0; i < n; ++i) e.emplace_back(i, i, 1e-4 * sum / n);
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(e.begin(), e.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(a);
    Eigen::VectorXd b = Eigen::VectorXd::Ones(n), x(n);
    for (auto _ : state) {
        x = ldlt.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_EigenSimplicialLDLTSolve)->Arg(100)->Arg(300);

void BM_IsosurfaceSample(benchmark::State& state) {
    std::vector<Yvec3<float>> points;
    std::vector<uint32_t> triangles;
    for (auto _ : state) {
        MavoIsosurface::TestMeshExtraction(points, triangles);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_IsosurfaceSample)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

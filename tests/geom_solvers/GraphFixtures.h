#pragma once
// Graphs for the solver tests: paths, grids and seeded random graphs, with their dense and
// sparse Laplacians built by Eigen for reference answers.

#include <omp.h>
#include <solvers/YMavoTriplet.h>

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace geomtest {

// The OpenMP thread count for one scope.
class ThreadCount {
public:
    explicit ThreadCount(int n) : m_saved(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int m_saved;
};

// The thread counts the row-parallel solvers are compared on: none to share, a few, many.
constexpr int kThreadCounts[] = {1, 3, 16};

// Same bits (so a zero's sign counts too).
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline std::vector<YMavoTriplet> PathGraph(uint32_t n, double w = 1.0) {
    std::vector<YMavoTriplet> t;
    for (uint32_t i = 0; i + 1 < n; ++i) t.push_back({i, i + 1, w});
    return t;
}

inline std::vector<YMavoTriplet> GridGraph(uint32_t nx, uint32_t ny) {
    std::vector<YMavoTriplet> t;
    for (uint32_t y = 0; y < ny; ++y)
        for (uint32_t x = 0; x < nx; ++x) {
            const uint32_t i = y * nx + x;
            if (x + 1 < nx) t.push_back({i, i + 1, 1.0});
            if (y + 1 < ny) t.push_back({i, i + nx, 1.0});
        }
    return t;
}

// A grid with diagonals and weights in [0.5, 1.5), as nearest-neighbour graphs of points on a
// sheet are: large and sparse, and its eliminations stay sparse.
inline std::vector<YMavoTriplet> SheetGraph(uint32_t nx, uint32_t ny, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> w(0.5, 1.5);
    std::vector<YMavoTriplet> t;
    for (uint32_t y = 0; y < ny; ++y)
        for (uint32_t x = 0; x < nx; ++x) {
            const uint32_t i = y * nx + x;
            if (x + 1 < nx) t.push_back({i, i + 1, w(rng)});
            if (y + 1 < ny) t.push_back({i, i + nx, w(rng)});
            if (x + 1 < nx && y + 1 < ny) t.push_back({i, i + nx + 1, 0.5 * w(rng)});
        }
    return t;
}

// A connected graph: a random spanning tree plus extra random edges, weights in [0.1, 2).
inline std::vector<YMavoTriplet> RandomGraph(uint32_t n, uint32_t extra, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> w(0.1, 2.0);
    std::vector<YMavoTriplet> t;
    for (uint32_t i = 1; i < n; ++i) t.push_back({uint32_t(rng() % i), i, w(rng)});
    for (uint32_t k = 0; k < extra; ++k) {
        const uint32_t a = uint32_t(rng() % n), b = uint32_t(rng() % n);
        if (a != b) t.push_back({a, b, w(rng)});
    }
    return t;
}

// Weighted Laplacian with duplicates summed and self pairs ignored, plus shift times I.
inline Eigen::SparseMatrix<double> SparseLaplacian(uint32_t n, const std::vector<YMavoTriplet>& t,
                                                   double shift = 0.0) {
    std::vector<Eigen::Triplet<double>> e;
    for (uint32_t i = 0; i < n; ++i) e.emplace_back(i, i, shift);
    for (const YMavoTriplet& x : t) {
        if (x.row == x.column) continue;
        e.emplace_back(x.row, x.row, x.weight);
        e.emplace_back(x.column, x.column, x.weight);
        e.emplace_back(x.row, x.column, -x.weight);
        e.emplace_back(x.column, x.row, -x.weight);
    }
    Eigen::SparseMatrix<double> m(n, n);
    m.setFromTriplets(e.begin(), e.end());
    return m;
}

inline Eigen::MatrixXd DenseLaplacian(uint32_t n, const std::vector<YMavoTriplet>& t) {
    return Eigen::MatrixXd(SparseLaplacian(n, t));
}

// The regularisation the preconditioner adds: 1e-4 times the mean weighted degree.
inline double PrecEpsilon(uint32_t n, const std::vector<YMavoTriplet>& t) {
    double s = 0.0;
    for (const YMavoTriplet& x : t)
        if (x.row != x.column) s += 2.0 * x.weight;
    return 1e-4 * s / n;
}

}  // namespace geomtest

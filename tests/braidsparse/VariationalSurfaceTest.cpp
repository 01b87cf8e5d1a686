// The tube surface builder: its nested-dissection numbering, the filled rings against a dense
// Eigen least-squares solve of the bi-Laplacian energy, the factor of the tube systems against
// Eigen and CHOLMOD, and the OBJ writer.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SparseOracles.h"
#include "core/SparseSystem.h"
#include "core/VariationalSurface.h"
#include "mavotest/TempDir.h"

namespace {

using namespace orvo::trelix;
using Point = double[3];

TEST(TubeNumbering, PinnedExamples) {
    std::vector<std::uint64_t> out(20);
    ASSERT_EQ(PermuteRectanglePatch(out.data(), 0, 4, 0, 5, 5), 20u);
    EXPECT_EQ(out, (std::vector<std::uint64_t>{0, 15, 5, 10, 3, 4, 18, 19, 8, 9, 13, 14, 1, 2, 16, 17, 6, 7, 11, 12}));
    out.assign(18, 0);
    ASSERT_EQ(PermuteCylinderSection(out.data(), 0, 3, 6), 18u);
    EXPECT_EQ(out, (std::vector<std::uint64_t>{2, 8, 14, 5, 11, 17, 0, 1, 6, 7, 12, 13, 3, 4, 9, 10, 15, 16}));
    // At most 3 rings of at most 5 points: natural order.
    out.assign(15, 0);
    ASSERT_EQ(PermuteCylinderSection(out.data(), 2, 5, 5), 15u);
    for (std::uint64_t i = 0; i < 15; ++i) EXPECT_EQ(out[i], 10 + i);
}

TEST(TubeNumbering, EveryNumberingIsACompletePermutation) {
    for (std::uint32_t n = 2; n <= 40; n += (n < 10 ? 1 : 7))
        for (std::uint32_t rings = 0; rings <= 70; rings += (rings < 8 ? 1 : 13)) {
            std::vector<std::uint64_t> out(std::size_t(n) * rings + 1, ~std::uint64_t(0));
            const std::uint64_t written = PermuteCylinderSection(out.data(), 3, 3 + rings, n);
            ASSERT_EQ(written, std::uint64_t(n) * rings) << n << " " << rings;
            out.resize(written);
            std::sort(out.begin(), out.end());
            for (std::uint64_t i = 0; i < written; ++i) ASSERT_EQ(out[i], 3 * n + i) << n << " " << rings;
        }
    for (std::uint32_t rows = 0; rows <= 30; rows += 3)
        for (std::uint32_t cols = 0; cols <= 30; cols += 4) {
            std::vector<std::uint64_t> out(std::size_t(rows) * cols + 1);
            const std::uint64_t written = PermuteRectanglePatch(out.data(), 1, 1 + rows, 2, 2 + cols, 40);
            ASSERT_EQ(written, std::uint64_t(rows) * cols);
            out.resize(written);
            std::sort(out.begin(), out.end());
            ASSERT_TRUE(std::adjacent_find(out.begin(), out.end()) == out.end());
            for (auto v : out) {
                ASSERT_GE(v / 40, 1u);
                ASSERT_LT(v / 40, 1u + rows);
                ASSERT_GE(v % 40, 2u);
                ASSERT_LT(v % 40, 2u + cols);
            }
        }
}

// The tube Laplacian written directly from its definition: U = b / a to the two ring neighbours,
// Q = a / b to the neighbours on the previous and next ring, the diagonal minus the row's sum.
template <class Real = double>
Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic> DenseTubeLaplacian(int n, int m, double a, double b) {
    using Matrix = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;
    const int rings = m + 4, N = n * rings;
    Matrix T = Matrix::Zero(N, N);
    const Real U = Real(b) / Real(a), Q = Real(a) / Real(b);
    for (int r = 0; r < rings; ++r)
        for (int j = 0; j < n; ++j) {
            const int p = r * n + j;
            T(p, r * n + (j + 1) % n) += U;
            T(p, r * n + (j + n - 1) % n) += U;
            if (r > 0) T(p, p - n) += Q;
            if (r + 1 < rings) T(p, p + n) += Q;
            T(p, p) -= T.row(p).sum();
        }
    return T;
}

struct Tube {
    std::vector<std::array<double, 3>> rings[4];  // innerStart, outerStart, innerEnd, outerEnd
};

Tube RandomEnds(int n, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-0.2, 0.2);
    Tube t;
    const double z[4] = {1.0, 0.0, 9.0, 10.0};
    for (int k = 0; k < 4; ++k) {
        t.rings[k].resize(n);
        for (int j = 0; j < n; ++j) {
            const double angle = 2.0 * M_PI * j / n;
            t.rings[k][j] = {std::cos(angle) * (1.0 + 0.3 * k) + u(rng), std::sin(angle) + u(rng), z[k] + u(rng)};
        }
    }
    return t;
}

std::vector<std::array<double, 3>> Fit(VariationalSurfaceBuilder& builder, const Tube& t, int n, int m) {
    std::vector<std::array<double, 3>> out(std::size_t(n) * m, {-7.0, -7.0, -7.0});
    auto ptr = [](const std::vector<std::array<double, 3>>& v) {
        return reinterpret_cast<const double(*)[3]>(v.data());
    };
    builder.fitBiharmonicSurface(reinterpret_cast<double(*)[3]>(out.data()), ptr(t.rings[0]), ptr(t.rings[1]),
                                 ptr(t.rings[2]), ptr(t.rings[3]));
    return out;
}

TEST(TubeSurface, FilledRingsEqualDenseLeastSquares) {
    std::mt19937_64 rng(77);
    struct Case {
        int n, m;
        double a, b;
    };
    // n = 2 counts U twice; n <= 5 and m <= 3 runs in natural order; the others dissect.
    for (const Case c : {Case{2, 3, 1.0, 1.0}, Case{4, 2, 0.7, 1.3}, Case{5, 3, 1.0, 0.5}, Case{6, 1, 2.0, 1.0},
                         Case{8, 12, 0.4, 0.9}, Case{16, 30, 0.39, 0.5}, Case{7, 20, 1.0, 3.0}}) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " m " << c.m);
        const int n = c.n, m = c.m, N = n * (m + 4);
        const Tube t = RandomEnds(n, rng);
        VariationalSurfaceBuilder builder;
        builder.setTubeAttributes(n, m, c.a, c.b);
        const auto ours = Fit(builder, t, n, m);

        // Minimise |T x|^2 over the free rings 2 .. m+1 with the end rings fixed, in long double so
        // that the reference's own rounding stays well below the tolerance on the stiffer tubes.
        using MatrixL = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
        using VectorL = Eigen::Matrix<long double, Eigen::Dynamic, 1>;
        const MatrixL T = DenseTubeLaplacian<long double>(n, m, c.a, c.b);
        MatrixL TF(N, n * m), TB(N, 4 * n);
        TF = T.middleCols(2 * n, n * m);
        TB << T.leftCols(2 * n), T.rightCols(2 * n);
        for (int coord = 0; coord < 3; ++coord) {
            VectorL xb(4 * n);
            for (int j = 0; j < n; ++j) {
                xb(j) = t.rings[1][j][coord];          // ring 0
                xb(n + j) = t.rings[0][j][coord];      // ring 1
                xb(2 * n + j) = t.rings[2][j][coord];  // ring m + 2
                xb(3 * n + j) = t.rings[3][j][coord];  // ring m + 3
            }
            const VectorL xf = TF.colPivHouseholderQr().solve(-TB * xb);
            // Relative to the tube's extent (its ends lie 10 apart): the builder solves the normal
            // equations, whose rounding grows with the square of the Laplacian's condition, and the
            // stiff long tube (b = 3a, 20 rings) comes within a factor of 3 of 1e-10 absolute.
            for (int k = 0; k < n * m; ++k)
                ASSERT_NEAR(ours[k][coord], static_cast<double>(xf(k)), 1e-10 * 10.0) << k << " " << coord;
        }

        // The same spacings scaled together give the same surface; repeating them keeps the system.
        builder.setTubeAttributes(n, m, c.a, c.b);
        EXPECT_EQ(Fit(builder, t, n, m), ours);
        VariationalSurfaceBuilder scaled;
        scaled.setTubeAttributes(n, m, 3.5 * c.a, 3.5 * c.b);
        const auto other = Fit(scaled, t, n, m);
        for (int k = 0; k < n * m; ++k)
            for (int coord = 0; coord < 3; ++coord) ASSERT_NEAR(other[k][coord], ours[k][coord], 1e-10);
    }
}

TEST(TubeSurface, UnpreparedNoInnerRingsAndRefusedRingSizes) {
    std::mt19937_64 rng(1);
    const Tube t = RandomEnds(6, rng);
    const std::array<double, 3> untouched = {-7.0, -7.0, -7.0};
    {
        VariationalSurfaceBuilder fresh;
        const auto out = Fit(fresh, t, 6, 2);
        for (const auto& p : out) EXPECT_EQ(p, untouched);
    }
    {
        VariationalSurfaceBuilder none;
        none.setTubeAttributes(6, 0, 1.0, 1.0);
        const auto out = Fit(none, t, 6, 1);  // room for one ring; nothing may be written
        EXPECT_EQ(out[0], untouched);
    }
    {
        VariationalSurfaceBuilder one;
        one.setTubeAttributes(6, 2, 1.0, 1.0);
        one.setTubeAttributes(1, 2, 1.0, 1.0);  // no ring neighbours: unprepared
        const auto out = Fit(one, t, 1, 2);
        for (const auto& p : out) EXPECT_EQ(p, untouched);
    }
    {
        // A NaN spacing rebuilds on every call and gives a non-finite surface, as documented.
        VariationalSurfaceBuilder nan;
        nan.setTubeAttributes(6, 2, std::nan(""), 1.0);
        nan.setTubeAttributes(6, 2, std::nan(""), 1.0);
        const auto out = Fit(nan, t, 6, 2);
        EXPECT_FALSE(std::isfinite(out[0][0]));
    }
}

// The reduced tube system exactly as the builder factors it, rebuilt from the public toolkit.
SparseSystem ReducedTubeSystem(std::uint64_t n, std::uint64_t m, double a, double b) {
    const Eigen::MatrixXd T = DenseTubeLaplacian(static_cast<int>(n), static_cast<int>(m), a, b);
    const Eigen::MatrixXd A = T * T;
    const std::uint64_t free = n * m;
    std::vector<std::uint64_t> order(free);
    PermuteCylinderSection(order.data(), 2, static_cast<std::uint32_t>(m + 2), static_cast<std::uint32_t>(n));
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> e;
    for (std::uint64_t i = 0; i < free; ++i)
        for (std::uint64_t j = 0; j < free; ++j) {
            const double v = A(static_cast<int>(order[i]), static_cast<int>(order[j]));
            if (v != 0.0) e[{i, j}] = v;
        }
    return braidsparsetest::FromEntries(free, e);
}

TEST(TubeSurface, TubeSystemsFactorAsEigenAndCholmodDo) {
    for (auto [n, m] : {std::pair<std::uint64_t, std::uint64_t>{16, 24}, {9, 40}, {5, 3}}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " m " << m);
        const SparseSystem A = ReducedTubeSystem(n, m, 0.39, 0.5);
        const auto ours = braidsparsetest::OurFactor(A);
        for (const auto& ref : {braidsparsetest::EigenFactor(A), braidsparsetest::CholmodFactor(A)}) {
            ASSERT_EQ(ours.lower.size(), ref.lower.size());
            double scale = 0.0;
            for (double v : ref.d) scale = std::max(scale, std::fabs(v));
            for (std::size_t i = 0; i < ours.d.size(); ++i) ASSERT_NEAR(ours.d[i], ref.d[i], 1e-12 * scale);
            for (const auto& [rc, v] : ref.lower) ASSERT_NEAR(ours.lower.at(rc), v, 1e-12);
        }
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int CountPrefix(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

TEST(TubeSurface, ExportObjRingsAndQuads) {
    mavotest::TempDir dir;
    const int n = 4, m = 3;
    std::vector<std::array<double, 3>> inner(n * m), ring(n);
    for (int k = 0; k < n * m; ++k) inner[k] = {double(k), 0.5, -1.0};
    for (int j = 0; j < n; ++j) ring[j] = {0.0, double(j), 2.0};
    const auto* in = reinterpret_cast<const double(*)[3]>(inner.data());
    const auto* r = reinterpret_cast<const double(*)[3]>(ring.data());

    const std::string bare = dir.path() + "/bare.obj";
    ExportOBJ(bare.c_str(), in, nullptr, r, nullptr, r, n, m);
    std::string text = ReadFile(bare);
    EXPECT_EQ(CountPrefix(text, "v "), n * m);
    EXPECT_EQ(CountPrefix(text, "f "), n * (m - 1));
    EXPECT_EQ(text.rfind("# vertices\nv 0.000000 0.500000 -1.000000\n", 0), 0u);
    EXPECT_NE(text.find("# faces\nf 1 5 8 4\nf 2 6 5 1\n"), std::string::npos);

    const std::string full = dir.path() + "/full.obj";
    ExportOBJ(full.c_str(), in, r, r, r, r, n, m);
    text = ReadFile(full);
    EXPECT_EQ(CountPrefix(text, "v "), n * (m + 4));
    EXPECT_EQ(CountPrefix(text, "f "), n * (m + 3));

    const std::string empty = dir.path() + "/empty.obj";
    ExportOBJ(empty.c_str(), in, r, r, r, r, 0, m);
    EXPECT_EQ(ReadFile(empty), "# vertices\n# faces\n");

    ExportOBJ((dir.path() + "/missing/x.obj").c_str(), in, r, r, r, r, n, m);  // silent
}

}  // namespace

// Packed symmetric matrices against Eigen's dense products and eigen-solver.
#include <field/YSymmetrixMtx.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

namespace {

// Index is called for (i, j) and (j, i) alike, so the result is symmetric only while Index maps
// both orders to one packed entry.
template <int N>
Eigen::Matrix<double, N, N> Dense(const double* a) {
    Eigen::Matrix<double, N, N> m;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) m(i, j) = a[YSymmetrixMtx::SymMtx<N>::Index(i, j)];
    return m;
}

// A random symmetric positive definite matrix with eigenvalues 1, ratio, ratio^2 ... (largest 1).
template <int N>
void RandomSpd(double* packed, std::mt19937& rng, double ratio) {
    std::normal_distribution<double> g;
    Eigen::Matrix<double, N, N> q =
        Eigen::Matrix<double, N, N>::NullaryExpr([&](Eigen::Index, Eigen::Index) { return g(rng); });
    Eigen::HouseholderQR<Eigen::Matrix<double, N, N>> qr(q);
    const Eigen::Matrix<double, N, N> Q = qr.householderQ();
    Eigen::Matrix<double, N, 1> lambda;
    for (int i = 0; i < N; ++i) lambda[i] = std::pow(ratio, i);
    const Eigen::Matrix<double, N, N> m = Q * lambda.asDiagonal() * Q.transpose();
    // Only the upper triangle is written, one value per packed entry: N = 3 fills 6. Rounding may
    // leave m(i, j) and m(j, i) slightly apart; the packed form keeps just the first.
    for (int i = 0; i < N; ++i)
        for (int j = i; j < N; ++j) packed[YSymmetrixMtx::SymMtx<N>::Index(i, j)] = m(i, j);
}

template <int N>
void CheckAgainstEigen() {
    using Mtx = YSymmetrixMtx::SymMtx<N>;
    // A fixed seed per size (10, 13, 16) makes a failing trial repeatable.
    std::mt19937 rng(7 + N);
    for (int trial = 0; trial < 20; ++trial) {
        double a[Mtx::Size];
        RandomSpd<N>(a, rng, 0.5);
        const Eigen::Matrix<double, N, N> m = Dense<N>(a);

        double v[N], out[N];
        for (double& x : v) x = std::normal_distribution<double>()(rng);
        // The last argument is a shift of the diagonal: the product expected is (A + 0.25 I) v,
        // not A v.
        Mtx::VecProd(out, a, v, 0.25);
        const Eigen::Matrix<double, N, 1> ref =
            (m + 0.25 * Eigen::Matrix<double, N, N>::Identity()) * Eigen::Map<Eigen::Matrix<double, N, 1>>(v);
        for (int i = 0; i < N; ++i) EXPECT_NEAR(out[i], ref[i], 1e-12);

        double sq[Mtx::Size];
        Mtx::Square(sq, a);
        EXPECT_LT((Dense<N>(sq) - m * m).norm(), 1e-12);

        Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, N, N>> solver(m);
        // Eigen sorts the eigenvalues in increasing order, so the last column belongs to
        // eigenvalue 1. All are positive here, so the largest value is also the largest magnitude.
        const Eigen::Matrix<double, N, 1> top = solver.eigenvectors().col(N - 1);
        double e[N];
        Mtx::MaxEigenVec(e, a);
        // An eigenvector's sign is arbitrary, hence the absolute value. An off-axis share s lowers
        // the dot product by only about s^2 / 2, so 2^-32 costs some 3e-20, far below the
        // tolerance.
        const double dot = std::abs(Eigen::Map<Eigen::Matrix<double, N, 1>>(e).dot(top));
        // With a gap of one half, 32nd powers leave 2^-32 of the second axis.
        EXPECT_NEAR(dot, 1.0, 1e-12) << "N " << N << " trial " << trial;
        const double norm = Eigen::Map<Eigen::Matrix<double, N, 1>>(e).norm();
        EXPECT_NEAR(norm, 1.0, 1e-14);
    }
}

}  // namespace

TEST(SymMtx, ProductsAndDominantAxisAgreeWithEigen) {
    CheckAgainstEigen<3>();
    CheckAgainstEigen<6>();
    CheckAgainstEigen<9>();
}

TEST(SymMtx, DominantAxisOfSpecialMatrices) {
    using M3 = YSymmetrixMtx::SymMtx<3>;
    // The packed entries run along the upper triangle row by row: a00, a01, a02, a11, a12, a22.
    struct Case {
        double a[6];
        double expected[3];
    };
    const double r = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        {{1, 0, 0, 2, 0, 3}, {0, 0, 1}},   // diag(1, 2, 3)
        {{2, 0, 0, 2, 0, 1}, {1, 0, 0}},   // equal largest diagonal: the lower index
        {{1, 1, 1, 1, 1, 1}, {r, r, r}},   // all ones
        {{-5, 0, 0, 1, 0, 2}, {1, 0, 0}},  // largest magnitude, not largest value
    };
    for (const Case& c : cases) {
        double e[3];
        M3::MaxEigenVec(e, c.a);
        // Compared with its sign, unlike the random test: even the eigenvalue -5 must give +x.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.expected[i], 1e-12);
    }
    // The zero matrix has no dominant axis: a unit axis, never a division by zero.
    const double zero[6] = {};
    double e[3];
    M3::MaxEigenVec(e, zero);
    EXPECT_EQ(e[0], 1.0);
    EXPECT_EQ(e[1], 0.0);
    EXPECT_EQ(e[2], 0.0);
}

TEST(SymMtx, IndefiniteMatricesGiveTheLargestMagnitudeAxis) {
    using M6 = YSymmetrixMtx::SymMtx<6>;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int checked = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        double a[M6::Size];
        for (double& x : a) x = u(rng);
        const Eigen::Matrix<double, 6, 6> m = Dense<6>(a);
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> solver(m);
        // Eigen orders by signed value, so the axis has to be picked again by magnitude: of -3 and
        // 2, the axis of -3 is wanted.
        Eigen::Matrix<double, 6, 1> values = solver.eigenvalues().cwiseAbs();
        Eigen::Index top = 0;
        values.maxCoeff(&top);
        double second = 0.0;
        for (Eigen::Index i = 0; i < 6; ++i)
            if (i != top) second = std::max(second, values[i]);
        double e[6];
        M6::MaxEigenVec(e, a);
        const Eigen::Map<Eigen::Matrix<double, 6, 1>> ev(e);
        // Tested before the gap is looked at, since unit length must hold even when two magnitudes
        // nearly tie.
        EXPECT_NEAR(ev.norm(), 1.0, 1e-12);
        // Only a clear gap makes the 32nd power settle on one axis.
        if (second > 0.6 * values[top]) continue;
        // At the limit, 0.6^32 leaves about 8e-8 of the second axis, which lowers the dot product
        // by some 3e-15.
        ++checked;
        EXPECT_NEAR(std::abs(ev.dot(solver.eigenvectors().col(top))), 1.0, 1e-9);
    }
    // Keeps the test from passing with nearly every trial skipped.
    EXPECT_GT(checked, 20);
}

// Geometry on algebraic spheres: projection and transport against closed forms (Eigen's angle-axis
// rotation for the transport), great-circle curves, arc-length spacing, height profiles, planes,
// and finite results for degenerate input.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/SphericalSpline.h"

using namespace orvo::trelix;

namespace {

/// (u4, u1, u2, u3, u0) of the sphere with centre c and radius r, scaled by k.
std::vector<double> sphereOf(const Eigen::Vector3d& c, double r, double k = 1.0) {
    return {k, -2 * k * c.x(), -2 * k * c.y(), -2 * k * c.z(), k * (c.squaredNorm() - r * r)};
}

Eigen::Vector3d randomUnit(std::mt19937& rng) {
    std::normal_distribution<double> n;
    Eigen::Vector3d v(n(rng), n(rng), n(rng));
    return v.normalized();
}

bool finite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

TEST(SphericalSpline, ProjectionIsRadialOnASphereAndOrthogonalOnAPlane) {
    std::mt19937 rng(1);
    const Eigen::Vector3d c(0.3, -1.2, 2.0);
    const auto s = sphereOf(c, 1.7, 0.37);
    for (int i = 0; i < 200; ++i) {
        const Eigen::Vector3d p =
            c + randomUnit(rng) * (0.2 + 3.0 * std::uniform_real_distribution<double>()(rng));
        double x[3] = {p.x(), p.y(), p.z()};
        ProjectPointToSphere(x, s.data());
        const Eigen::Vector3d expect = c + (p - c).normalized() * 1.7;
        EXPECT_LT((Eigen::Vector3d(x[0], x[1], x[2]) - expect).norm(), 1e-13);
    }
    // Plane 2x - y + 2z - 3 = 0.
    const double plane[5] = {0, 2, -1, 2, -3};
    double x[3] = {1, 4, -2};
    ProjectPointToSphere(x, plane);
    const double t = (2 * 1 - 4 + 2 * -2 - 3) / 9.0;
    EXPECT_NEAR(x[0], 1 - 2 * t, 1e-14);
    EXPECT_NEAR(x[1], 4 + t, 1e-14);
    EXPECT_NEAR(x[2], -2 - 2 * t, 1e-14);
    // The centre has no gradient and stays.
    double centre[3] = {c.x(), c.y(), c.z()};
    ProjectPointToSphere(centre, s.data());
    EXPECT_EQ(centre[0], c.x());
    EXPECT_EQ(centre[2], c.z());
}

TEST(SphericalSpline, VectorTransportIsTheRodriguesRotationBetweenTheNormals) {
    std::mt19937 rng(2);
    const Eigen::Vector3d c(1, 2, -0.5);
    const auto s = sphereOf(c, 2.5, -0.8);  // a negative u4 turns the gradient inwards
    for (int i = 0; i < 500; ++i) {
        const Eigen::Vector3d a = randomUnit(rng), b = randomUnit(rng);
        if (a.dot(b) < -0.99) continue;
        const Eigen::Vector3d from = c + 2.5 * a, to = c + 2.5 * b;
        const Eigen::Vector3d v = 3 * randomUnit(rng);
        double x[3] = {v.x(), v.y(), v.z()};
        const double f[3] = {from.x(), from.y(), from.z()}, t[3] = {to.x(), to.y(), to.z()};
        TransportVector(x, s.data(), f, t);
        // Inward normals -a and -b: the same rotation as between a and b.
        const Eigen::Vector3d expect = Eigen::Quaterniond::FromTwoVectors(a, b) * v;
        EXPECT_LT((Eigen::Vector3d(x[0], x[1], x[2]) - expect).norm(), 1e-12) << i;
    }
    // Opposite normals: a half turn, finite and of the same length.
    double v[3] = {0.3, 0.4, 1.2};
    const double f[3] = {c.x() + 2.5, c.y(), c.z()}, t[3] = {c.x() - 2.5, c.y(), c.z()};
    TransportVector(v, s.data(), f, t);
    ASSERT_TRUE(finite3(v));
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.3, 1e-14);
    EXPECT_NEAR(v[0], -0.3, 1e-14);  // the half turn's axis is perpendicular to the first normal
    // No gradient at an end: unchanged.
    double w[3] = {1, 2, 3};
    const double at[3] = {c.x(), c.y(), c.z()};
    TransportVector(w, s.data(), at, t);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[2], 3);
}

TEST(SphericalSpline, PointTransport) {
    const Eigen::Vector3d c(0, 0, 0);
    const auto s = sphereOf(c, 1.0);
    const double from[3] = {1.2, 0, 0}, to[3] = {0, 0, 1.5};
    // t = 0 leaves the point where it is.
    double p[3] = {1.3, 0.1, -0.2};
    TransportPoint(p, s.data(), from, to, 0.0);
    EXPECT_NEAR(p[0], 1.3, 1e-14);
    EXPECT_NEAR(p[1], 0.1, 1e-14);
    EXPECT_NEAR(p[2], -0.2, 1e-14);
    // t = 0.5: the base point is the arc midpoint lifted by the mean height (heights are in
    // gradient units, |grad| = 2 on the unit sphere).
    double q[3] = {from[0], from[1], from[2]};
    TransportPoint(q, s.data(), from, to, 0.5);
    const double hA = 0.2 / 2, hB = 0.5 / 2, h = 0.5 * (hA + hB);
    const double m = std::sqrt(0.5);
    EXPECT_NEAR(q[0], m * (1 + 2 * h), 1e-12);
    EXPECT_NEAR(q[1], 0, 1e-12);
    EXPECT_NEAR(q[2], m * (1 + 2 * h), 1e-12);
    // t = 1 arrives, and a rider keeps its offset turned with the normal.
    double r[3] = {1.2, 0.3, 0};
    TransportPoint(r, s.data(), from, to, 1.0);
    EXPECT_NEAR(r[0], 0, 1e-12);
    EXPECT_NEAR(r[1], 0.3, 1e-12);
    EXPECT_NEAR(r[2], 1.5, 1e-12);
}

TEST(SphericalSpline, EndsOnTheSphereFollowTheGreatCircleEvenlyInArcLength) {
    std::mt19937 rng(3);
    const Eigen::Vector3d c(0.5, -0.25, 1.0);
    const double R = 1.8;
    const auto s = sphereOf(c, R, 2.5);
    for (int trial = 0; trial < 20; ++trial) {
        const Eigen::Vector3d a = randomUnit(rng);
        Eigen::Vector3d b = randomUnit(rng);
        if (a.dot(b) < -0.9) b = -b;
        const Eigen::Vector3d axis = a.cross(b).normalized();
        const double angle = std::acos(std::clamp(a.dot(b), -1.0, 1.0));
        const Eigen::Vector3d p0 = c + R * a, p1 = c + R * b;
        // Tangents along the great circle, of the arc's length, and one of another length.
        const Eigen::Vector3d t0 = axis.cross(a) * R * angle * 0.8, t1 = axis.cross(b) * R * angle * 1.3;
        const std::size_t N = 41;
        std::vector<double> out(3 * N);
        ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(out.data()), N, s.data(), p0.data(),
                                    p1.data(), t0.data(), t1.data());
        std::vector<double> steps;
        for (std::size_t j = 0; j < N; ++j) {
            const Eigen::Vector3d x(out[3 * j], out[3 * j + 1], out[3 * j + 2]);
            EXPECT_NEAR((x - c).norm(), R, 1e-12);
            EXPECT_NEAR((x - c).dot(axis), 0.0, 1e-12);
            if (j > 0)
                steps.push_back((x - Eigen::Vector3d(out[3 * j - 3], out[3 * j - 2], out[3 * j - 1])).norm());
        }
        EXPECT_LT((Eigen::Vector3d(out[0], out[1], out[2]) - p0).norm(), 1e-12);
        EXPECT_LT((Eigen::Vector3d(out[3 * N - 3], out[3 * N - 2], out[3 * N - 1]) - p1).norm(), 1e-12);
        // Two passes of re-parameterisation leave the chords equal to a small fraction.
        const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
        EXPECT_LT((*hi - *lo) / *hi, 2e-3) << trial;
    }
}

TEST(SphericalSpline, HeightsFollowTheCubicProfile) {
    // Unit sphere, ends at heights 0.1 and 0.4 (in gradient units), tangents with no height
    // change: H runs from h0 to h3 as the cubic Bezier h0, h0, h3, h3.
    const auto s = sphereOf(Eigen::Vector3d::Zero(), 1.0);
    const double p0[3] = {1.2, 0, 0}, p1[3] = {0, 1.8, 0};
    const double t0[3] = {0, 1, 0}, t1[3] = {-1, 0, 0};
    const std::size_t N = 64;
    std::vector<double> out(3 * N);
    ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(out.data()), N, s.data(), p0, p1, t0, t1);
    EXPECT_NEAR(out[0], 1.2, 1e-12);
    EXPECT_NEAR(out[3 * N - 2], 1.8, 1e-12);
    double prev = 1.2;
    for (std::size_t j = 0; j < N; ++j) {
        const double r = std::sqrt(out[3 * j] * out[3 * j] + out[3 * j + 1] * out[3 * j + 1]);
        EXPECT_NEAR(out[3 * j + 2], 0.0, 1e-14);
        EXPECT_GE(r, prev - 1e-12);  // the profile h0, h0, h3, h3 never falls
        EXPECT_LE(r, 1.8 + 1e-12);
        prev = r;
    }
}

TEST(SphericalSpline, PlanesGiveFlatCurvesAndDegenerateSpheresStayFinite) {
    const double plane[5] = {0, 0, 0, 1, 0};  // z = 0
    const double p0[3] = {0, 0, 0}, p1[3] = {3, 0, 0}, t0[3] = {0, 3, 0}, t1[3] = {0, -3, 0};
    const std::size_t N = 30;
    std::vector<double> out(3 * N);
    ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(out.data()), N, plane, p0, p1, t0, t1);
    for (std::size_t j = 0; j < N; ++j) {
        EXPECT_NEAR(out[3 * j + 2], 0.0, 1e-15);
        // The plane's curve is the plain cubic Bezier 0, t0/3, p1 - t1/3, p1.
    }
    EXPECT_NEAR(out[3 * N - 3], 3.0, 1e-14);
    EXPECT_GT(out[3 * (N / 2) + 1], 0.5);
    // A sphere without real points, and a zero start tangent: finite samples.
    const double imaginary[5] = {1, 0, 0, 0, 1};  // x² + y² + z² + 1 = 0
    ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(out.data()), N, imaginary, p0, p1, p0, t1);
    for (std::size_t j = 0; j < N; ++j) EXPECT_TRUE(finite3(&out[3 * j])) << j;
    // Diametrically opposite ends: the first chord midpoint is the centre, which stays put.
    const auto s = sphereOf(Eigen::Vector3d::Zero(), 1.0);
    const double a[3] = {1, 0, 0}, b[3] = {-1, 0, 0}, z[3] = {0, 0, 0};
    ComputeCubicSphericalSpline(reinterpret_cast<double(*)[3]>(out.data()), N, s.data(), a, b, z, z);
    for (std::size_t j = 0; j < N; ++j) EXPECT_TRUE(finite3(&out[3 * j])) << j;
}

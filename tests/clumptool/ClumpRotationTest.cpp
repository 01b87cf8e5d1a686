// The rotations clump application turns offsets by, and the noisy pull that carries offsets along the
// curve with them, against Eigen's angle-axis rotations and quaternions.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoClumpRotation.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"

namespace {

namespace Rot = YMavoClumpRotation;

// Our row-vector matrix is the transpose of Eigen's column-vector rotation.
void expectRotation(const Ymat3<double>& ours, const Eigen::Matrix3d& eigenColumns, double tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours(r, c), eigenColumns(c, r), tolerance) << r << " " << c;
}

TEST(ClumpRotation, TurnsAboutAnAxisAreEigensAngleAxisRotations) {
    struct Case {
        double x, y, z, angle;
    } cases[] = {{0, 0, 1, 0.3},         {0, 0, 3.5, -1.2},   {1, 2, -2, 2.9},        {-0.3, 1e-3, 0.2, 7.5},
                 {1e-9, -2e-9, 1e-9, 1}, {0.6, 0.8, 0, M_PI}, {0.2, -0.7, 0.1, -4.0}, {5, 5, 5, 1e-7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const Rot::Axis axis = Rot::axisOf(MVector(c.x, c.y, c.z));
        ASSERT_FALSE(axis.none);
        const Eigen::AngleAxisd reference(c.angle, Eigen::Vector3d(c.x, c.y, c.z).normalized());
        expectRotation(Rot::turnMatrix(axis, c.angle), reference.toRotationMatrix(), 1e-15);
        // From the half angle's sine and cosine, as the per-vertex loop makes it.
        expectRotation(Rot::turnMatrix(axis, std::sin(c.angle / 2), std::cos(c.angle / 2)),
                       reference.toRotationMatrix(), 1e-15);
    }
    // No axis, no turn.
    const Rot::Axis none = Rot::axisOf(MVector(0, 0, 0));
    EXPECT_TRUE(none.none);
    expectRotation(Rot::turnMatrix(none, 1.3), Eigen::Matrix3d::Identity(), 0);
}

TEST(ClumpRotation, FramesAndTheirInversesAreEigensQuaternionRotations) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-2, 2);
    for (int trial = 0; trial < 200; ++trial) {
        // Quaternions of any norm: the frame is the rotation of the normalised one.
        const MQuaternion q(d(rng), d(rng), d(rng), d(rng));
        const Eigen::Matrix3d R = Eigen::Quaterniond(q.w, q.x, q.y, q.z).normalized().toRotationMatrix();
        expectRotation(Rot::frameMatrix(q), R, 1e-14);
        expectRotation(Rot::inverseFrameMatrix(q), R.transpose(), 1e-14);
    }
}

// A clump on a curved line with frames and tangents of every kind (a tangent that is not unit, one that
// is zero), its member's offsets turned by noise: the Part's carrying of an offset, computed in double
// with Eigen, gives the pulled shape.
TEST(ClumpStrand, NoiseCarriesAndTurnsOffsetsAsEigensRotationsDo) {
    const std::size_t n = 9;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1, 1);
    YMavoSingleClump k(nullptr);
    k.radius = 0.8f;
    std::vector<float> arc(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        k.samplePositions.emplace_back(0.3f * std::sin(0.4f * float(i)), 0.5f * float(i),
                                       0.1f * float(i % 3));
        const double scale = i == 4 ? 0.0 : 0.5 + double(i);
        k.sampleTangents.emplace_back(scale * d(rng), scale * (1.5 + d(rng)), scale * d(rng));
        k.sampleFrames.emplace_back(d(rng), d(rng), d(rng), 1.5 + d(rng));
        if (i) arc[i] = arc[i - 1] + (k.samplePositions[i] - k.samplePositions[i - 1]).length();
    }
    YMavoClumpedStrand r(0);
    for (std::size_t i = 0; i < n; ++i) {
        r.originalShape.emplace_back(0.2f + 0.1f * float(i), 0.5f * float(i), 0.05f);
        r.workingOffsets.emplace_back(float(0.4 * d(rng)), float(0.4 * d(rng)), float(0.4 * d(rng)));
    }
    r.currentShape = r.originalShape;
    std::vector<Yvec3<float>> noise(n);
    for (std::size_t i = 0; i < n; ++i)
        noise[i] = Yvec3<float>(float(0.6 * d(rng)), float(0.05 * d(rng)), float(0.7 * d(rng)));
    std::vector<float> weights(n), spline(n);
    for (std::size_t i = 0; i < n; ++i)
        weights[i] = 0.3f + 0.05f * float(i), spline[i] = 1.0f - 0.04f * float(i);
    const float overshoot = 0.1f;
    YMavoClumpApply::clumpStrand(r, k, weights, spline, noise.data(), arc.data(), overshoot, nullptr, false);

    auto vec = [](const Yvec3<float>& v) { return Eigen::Vector3d(v.x, v.y, v.z); };
    auto frame = [&](std::size_t i) {
        const MQuaternion& q = k.sampleFrames[i];
        return Eigen::Quaterniond(q.w, q.x, q.y, q.z).normalized();
    };
    auto turn = [&](std::size_t i, double angle) {
        const MVector& t = k.sampleTangents[i];
        const Eigen::Vector3d axis(t.x, t.y, t.z);
        return axis.norm() == 0 ? Eigen::Matrix3d::Identity()
                                : Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
    };
    const double reach = double(overshoot) + double(k.radius);
    for (std::size_t i = 1; i < n; ++i) {
        SCOPED_TRACE(i);
        const double alpha = noise[i].x, rho = noise[i].y, tau = noise[i].z;
        const double a = std::clamp(double(arc[i]) + tau, 0.0, double(arc[n - 1]));
        std::size_t j = 0;
        while (j + 2 < n && arc[j + 1] <= a) ++j;
        const double t = (a - arc[j]) / (arc[j + 1] - arc[j]);
        // Back into the root's frame, out to both ends of the segment, turned about their tangents.
        const Eigen::Vector3d o0 = frame(i).inverse() * vec(r.workingOffsets[i]);
        const Eigen::Vector3d oA = turn(j, alpha) * (frame(j) * o0);
        const Eigen::Vector3d oB = turn(j + 1, alpha) * (frame(j + 1) * o0);
        Eigen::Vector3d o = oA + (oB - oA) * t;
        const double len = o.norm();
        const double pushed = std::max(std::min(len + rho, std::max(reach, len)), -reach);
        o *= pushed / len;
        const Eigen::Vector3d P =
            vec(k.samplePositions[j]) + (vec(k.samplePositions[j + 1]) - vec(k.samplePositions[j])) * t;
        const double cw = weights[j] + (weights[j + 1] - weights[j]) * t;
        const double sw = spline[j] + (spline[j + 1] - spline[j]) * t;
        const Eigen::Vector3d want = (P + o * cw) * sw + vec(r.originalShape[i]) * (1 - sw);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.currentShape[i][c], want[c], 2e-6);
    }
}

}  // namespace

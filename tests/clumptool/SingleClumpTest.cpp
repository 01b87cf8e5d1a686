// A clump's geometry from its gathered curve: principal axes, envelope radius, packed roots, the
// transported frames and the members' unweighted offsets.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <memory>
#include <random>

#include "YMavoSingleClump.h"

namespace {

using V3 = Yvec3<double>;

// A straight curve up the y axis from `start`, n samples over `length`.
YMavoClumpCurveSamples straightUp(const V3& start, double length, std::size_t n) {
    YMavoClumpCurveSamples c;
    c.valid = true;
    c.startPoint = start;
    c.length = length;
    for (std::size_t i = 0; i < n; ++i) {
        c.points.push_back(start + V3(0, length * double(i) / double(n - 1), 0));
        c.tangents.emplace_back(0, 1, 0);
    }
    return c;
}

struct Fixture {
    YMavoClumpStrandMap strands;
    YMavoSingleClump clump{nullptr};

    void addRoot(const V3& root, std::size_t vertices = 5) {
        const std::uint64_t index = strands.size();
        auto record = std::make_shared<YMavoClumpedStrand>(index);
        for (std::size_t i = 0; i < vertices; ++i)
            record->originalShape.push_back(Yvec3<float>(root + V3(0, 0.5 * double(i), 0)));
        record->currentShape = record->originalShape;
        auto [it, added] = strands.emplace(index, record);
        clump.members.push_back(&*it);
    }
};

TEST(SingleClump, NoMembersChangesNothingAndOneMemberIsNotPacked) {
    Fixture none;
    none.clump.calculateUnweightedShapes(straightUp(V3(0, 0, 0), 2, 5), Yhmat3<double>());
    EXPECT_TRUE(none.clump.samplePositions.empty());

    Fixture one;
    one.addRoot(V3(0.3, 0, 0.2));
    one.clump.rootPoint = MPoint(0, 0, 0);
    one.clump.calculateUnweightedShapes(straightUp(V3(0, 0, 0), 2, 5), Yhmat3<double>());
    EXPECT_EQ(one.clump.majorAxis, V3(1, 0, 0));
    EXPECT_EQ(one.clump.minorAxis, V3(0, 1, 0));
    EXPECT_EQ(one.clump.radius, 0.0f);
    ASSERT_EQ(one.clump.packedRoots.size(), 1u);
    EXPECT_EQ(one.clump.packedRoots[0], Yvec3<float>(0.3f, 0.0f, 0.2f));
    EXPECT_EQ(one.clump.samplePositions.size(), 5u);
}

TEST(SingleClump, PrincipalAxesAgreeWithEigensSolver) {
    std::mt19937 rng(3);
    for (int layout = 0; layout < 20; ++layout) {
        SCOPED_TRACE(layout);
        std::normal_distribution<double> major(0, 1.0 + layout % 5), minor(0, 0.3);
        const double turn = 0.3 * layout;
        Fixture f;
        Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
        std::vector<Eigen::Vector3d> pts;
        for (int i = 0; i < 60; ++i) {
            const double a = major(rng), b = minor(rng);
            const Eigen::Vector3d p(a * std::cos(turn) - b * std::sin(turn), 0, a * std::sin(turn) + b * std::cos(turn));
            pts.push_back(p);
            f.addRoot(V3(p.x(), p.y(), p.z()));
        }
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const auto& p : pts) mean += p;
        mean /= double(pts.size());
        for (const auto& p : pts) cov += (p - mean) * (p - mean).transpose();
        const double eps = cov.trace() * 1e-4 / double(pts.size());
        const Eigen::Vector3d N(0, 1, 0);
        cov += eps * (Eigen::Matrix3d::Identity() - N * N.transpose());
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(cov);
        const Eigen::Vector3d first = solver.eigenvectors().col(2), second = solver.eigenvectors().col(1);
        f.clump.updateCurveRelatedAttributes(straightUp(V3(0, 0, 0), 2, 5), Yhmat3<double>());
        const Eigen::Vector3d e1(f.clump.majorAxis.x, f.clump.majorAxis.y, f.clump.majorAxis.z);
        const Eigen::Vector3d e2(f.clump.minorAxis.x, f.clump.minorAxis.y, f.clump.minorAxis.z);
        EXPECT_NEAR(std::fabs(e1.dot(first)), 1.0, 1e-6);
        EXPECT_NEAR(std::fabs(e2.dot(second)), 1.0, 1e-4);
    }
}

TEST(SingleClump, RootsOnACircleGiveItsRadiusAndPackOntoTheSameCircle) {
    for (double r : {0.5, 2.0}) {
        SCOPED_TRACE(r);
        Fixture f;
        for (int i = 0; i < 200; ++i) {
            const double a = 2 * M_PI * (i + 0.5) / 200;
            f.addRoot(V3(r * std::cos(a), 0, r * std::sin(a)));
        }
        f.clump.updateCurveRelatedAttributes(straightUp(V3(0, 0, 0), 2, 5), Yhmat3<double>());
        EXPECT_NEAR(f.clump.radius, r, 0.01 * r);
        for (const Yvec3<float>& p : f.clump.packedRoots) EXPECT_NEAR(p.length(), r, 0.02 * r);
    }
    // Roots crowded on one side are spread over every angle.
    Fixture crowded;
    for (int i = 0; i < 64; ++i) {
        const double a = M_PI / 4 * i / 64.0;
        crowded.addRoot(V3(std::cos(a), 0, std::sin(a)));
    }
    crowded.clump.updateCurveRelatedAttributes(straightUp(V3(0, 0, 0), 2, 5), Yhmat3<double>());
    int quadrant[4] = {};
    for (const Yvec3<float>& p : crowded.clump.packedRoots) {
        const double a = std::atan2(double(p.z), double(p.x)) + M_PI;
        ++quadrant[std::min(3, int(a / (M_PI / 2)))];
    }
    for (int q : quadrant) EXPECT_GE(q, 8);
}

TEST(SingleClump, FramesTransportAlongAPlanarArcTurnByItsAngle) {
    YMavoClumpCurveSamples arc;
    arc.valid = true;
    const std::size_t n = 17;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = M_PI / 2 * double(i) / double(n - 1);
        arc.points.emplace_back(std::cos(a) - 1, std::sin(a), 0);
        arc.tangents.emplace_back(-std::sin(a), std::cos(a), 0);
    }
    arc.startPoint = arc.points[0];
    Fixture f;
    f.addRoot(V3(0, 0, 0), n);
    f.clump.compensationMagnitude = 0;
    f.clump.updateCurveRelatedAttributes(arc, Yhmat3<double>());
    ASSERT_EQ(f.clump.sampleFrames.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        MVector axis;
        double angle = 0;
        f.clump.sampleFrames[i].getAxisAngle(axis, angle);
        const double want = M_PI / 2 * double(i) / double(n - 1);
        EXPECT_NEAR(angle, want, 1e-9);
        if (i > 0) {
            EXPECT_NEAR(std::fabs(axis.z), 1.0, 1e-9);
        }
        // The first tangent carried by the frame is the sample's tangent.
        const MVector t = f.clump.sampleTangents[0].rotateBy(f.clump.sampleFrames[i]);
        EXPECT_NEAR((t - f.clump.sampleTangents[i]).length(), 0, 1e-9);
    }
}

TEST(SingleClump, UnweightedOffsetsKeepTheRealOffsetWithoutPacking) {
    Fixture f;
    for (int i = 0; i < 12; ++i) f.addRoot(V3(0.1 * i, 0, 0.05 * (i % 3)), 6);
    f.clump.rootPoint = MPoint(0, 0, 0);
    f.clump.packingMagnitude = 0;
    f.clump.calculateUnweightedShapes(straightUp(V3(0, 0, 0), 2.5, 6), Yhmat3<double>());
    for (const auto* m : f.clump.members) {
        const YMavoClumpedStrand& r = *m->second;
        ASSERT_EQ(r.unweightedOffsets.size(), 6u);
        for (const Yvec3<float>& o : r.unweightedOffsets)
            EXPECT_NEAR((o - r.originalShape[0]).length(), 0.0f, 1e-5);
    }
    // With packing the offsets move from the real root towards the packed one along the strand.
    f.clump.packingMagnitude = 1;
    f.clump.calculateUnweightedShapes(straightUp(V3(0, 0, 0), 2.5, 6), Yhmat3<double>());
    const YMavoClumpedStrand& r = *f.clump.members[5]->second;
    EXPECT_NEAR((r.unweightedOffsets[0] - r.originalShape[0]).length(), 0.0f, 1e-6);
    EXPECT_NEAR((r.unweightedOffsets[5] - f.clump.packedRoots[5]).length(), 0.0f, 1e-5);
}

}  // namespace

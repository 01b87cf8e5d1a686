// The wave that makes strands wavy, and the refit of a strand to it.
#include <gtest/gtest.h>

#include <mayasim/Session.h>

#include "YMavoFur.h"
#include "YMavoMsgRouting.h"
#include "YMavoStrand.h"
#include "YmMavoEccentricity.h"
#include "YsplineAttr.h"

#include <Eigen/Geometry>

#include <cmath>
#include <vector>

namespace {

using V3 = Yvec3<float>;

class WavinessTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        mayasim::clearMessages();
        m_flat.set({{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}});
    }
    void TearDown() override { yMavoDetachMessageRouting(); }
    YMavoStrand& strand(const std::vector<V3>& points) {
        std::vector<YMavoVertex> vertices(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) vertices[i].position = points[i];
        return *m_fur.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1, 1);
    }
    static std::vector<V3> straight() { return {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}}; }
    static Eigen::Vector3d e(const V3& v) { return Eigen::Vector3d(v.x, v.y, v.z); }
    Eigen::Vector3d frameX(const YMavoStrand& s, std::size_t k) {
        std::vector<V3> x, t;
        s.calculateFrameVectors(x, t, nullptr);
        return e(x[k]);
    }
    mayasim::Session m_session;
    YMavoFur m_fur{nullptr, 5};
    YsplineAttr m_flat;
};

TEST_F(WavinessTest, AQuarterPeriodOffsetPushesTheFirstPointAFullAmplitude) {
    YMavoStrand& s = strand(straight());
    const Eigen::Vector3d x0 = frameX(s, 0);
    ASSERT_NEAR(x0.norm(), 1.0, 1e-5);
    ASSERT_NEAR(x0.dot(Eigen::Vector3d(0, 1, 0)), 0.0, 1e-5) << "the frame lies across the strand";

    struct Case {
        double amplitude;
        bool planar;
    };
    for (const Case& c : {Case{0.5, true}, Case{-0.5, true}, Case{0.5, false}}) {
        std::vector<V3> points = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}};
        YmMavoEccentricity::sinFunc(&s, 1.0, c.amplitude, 0.25, c.planar, m_flat, points);
        // sin(2 pi (-0.25)) = -1: the move is -|a| D, D the frame X (turned by -90 degrees about the
        // strand's first segment unless planar, reversed for a negative amplitude).
        Eigen::Vector3d d = x0;
        if (!c.planar) d = Eigen::AngleAxisd(-M_PI / 2, Eigen::Vector3d(0, 1, 0)) * x0;
        if (c.amplitude < 0) d = -d;
        const Eigen::Vector3d expected = -std::fabs(c.amplitude) * d;
        EXPECT_NEAR((e(points[0]) - expected).norm(), 0.0, 1e-5) << c.amplitude << " " << c.planar;
    }
}

TEST_F(WavinessTest, NoAmplitudeOrAZeroRampLeavesThePoints) {
    YMavoStrand& s = strand(straight());
    const std::vector<V3> before = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}, {0, 3.5f, 0}};
    std::vector<V3> points = before;
    YmMavoEccentricity::sinFunc(&s, 2.0, 0.0, 0.1, false, m_flat, points);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR((e(points[i]) - e(before[i])).norm(), 0.0, 1e-7);
    YsplineAttr zero;
    zero.set({{0.0f, {0.0f, YsplineAttr::Linear}}, {1.0f, {0.0f, YsplineAttr::Linear}}});
    YmMavoEccentricity::sinFunc(&s, 2.0, 1.0, 0.1, false, zero, points);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR((e(points[i]) - e(before[i])).norm(), 0.0, 1e-7);
    YmMavoEccentricity::sinFunc(nullptr, 2.0, 1.0, 0.1, false, m_flat, points);
    YmMavoEccentricity::wavyStrand(nullptr, 2.0, 1.0, 0.1, false, m_flat, true);
}

TEST_F(WavinessTest, PlanarMovesFollowTheFrameOfTheGoverningVertex) {
    YMavoStrand& s = strand(straight());
    std::vector<V3> points;
    for (int i = 0; i < 20; ++i) points.push_back(V3(0, 0.2f * i, 0));
    const std::vector<V3> before = points;
    YmMavoEccentricity::sinFunc(&s, 0.7, 0.3, 0.0, true, m_flat, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Eigen::Vector3d move = e(points[i]) - e(before[i]);
        const Eigen::Vector3d x = frameX(s, i * 5 / points.size());
        EXPECT_NEAR(move.cross(x).norm(), 0.0, 1e-5) << i;
        EXPECT_LE(move.norm(), 0.3 + 1e-6);
    }
}

TEST_F(WavinessTest, TheRefitKeepsRootLengthAndEqualSegments) {
    YMavoStrand& flat = strand(straight());
    YmMavoEccentricity::wavyStrand(&flat, 1.0, 0.0, 0.0, false, m_flat, true);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(flat.vertices()[i].x, 0.0f, 1e-4);
        EXPECT_NEAR(flat.vertices()[i].y, float(i), 1e-3) << "no amplitude: only refitted";
    }

    YMavoStrand& wavy = strand(straight());
    YmMavoEccentricity::wavyStrand(&wavy, 1.5, 0.3, 0.1, false, m_flat, true);
    EXPECT_NEAR((e(wavy.vertices()[0])).norm(), 0.0, 1e-6) << "the root stays";
    double off = 0.0;
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_NEAR((e(wavy.vertices()[i]) - e(wavy.vertices()[i - 1])).norm(), 1.0, 1e-4) << i;
        off = std::max(off, std::hypot(double(wavy.vertices()[i].x), double(wavy.vertices()[i].z)));
    }
    EXPECT_GT(off, 0.01) << "the strand left its line";
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
}

TEST_F(WavinessTest, AStrandOfNoLengthIsOnlyRepaired) {
    YMavoStrand& point = strand({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    YmMavoEccentricity::wavyStrand(&point, 1.0, 0.5, 0.0, false, m_flat, true);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR((e(point.vertices()[i]) - Eigen::Vector3d(1, 1, 1)).norm(), 0.0, 1e-6);
}

}  // namespace

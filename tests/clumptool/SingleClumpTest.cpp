// A clump's geometry from its gathered curve: principal axes, envelope radius, packed roots, the
// transported frames and the members' unweighted offsets.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <memory>
#include <random>

#include "YMavoFur.h"
#include "YMavoSingleClump.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertex.h"
#include "nurbs/Ynunbsc.h"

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

namespace {

// One strand of five vertices rooted at the origin, with the root frame's normal given.
struct GrowFixture {
    YMavoFur fur{nullptr, 5};
    YMavoStrand* strand = nullptr;
    GrowFixture(const std::vector<Yvec3<float>>& points, const Yvec3<float>& normal) {
        std::vector<YMavoVertex> vertices(points.size());
        for (std::size_t j = 0; j < points.size(); ++j) {
            vertices[j].position = points[j];
            vertices[j].packedDirection = YMavoVertex::ZeroDirection;
        }
        fur.startUpdatingStrands();
        strand = fur.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f,
                               1.0f);
        fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        auto* frames = fur.attributes().findAttributeAs<YMavoAffineMatrix<float>>("RootSubdMatrix");
        if (frames) frames->values()[strand->index()].yAxis = normal;
    }
    std::vector<Yvec3<float>> points() const { return {strand->vertices(), strand->vertices() + strand->numVertices()}; }
};

// The cubic through the kept points, evaluated as fixInGrow does.
std::vector<Yvec3<float>> throughKept(const std::vector<Yvec3<float>>& kept, std::size_t n) {
    std::vector<V3> q(kept.begin(), kept.end());
    Ynunbsc curve;
    curve.centripetalbesselcubicinterp(q.data(), int(q.size()));
    std::vector<Yvec3<float>> out{kept[0]};
    for (std::size_t j = 1; j < n; ++j) {
        V3 p;
        curve.calcpoint(p, double(j) / double(n - 1));
        out.push_back(Yvec3<float>(p));
    }
    return out;
}

// Vertices at or below the root's tangent plane are dropped and the strand refitted through the rest; with
// fewer than two vertices above it, or none to fit, the strand stays bit for bit.
TEST(SingleClumpFixInGrow, StrandsArePushedBackAboveTheRootsTangentPlane) {
    using F3 = Yvec3<float>;
    const F3 up(0, 1, 0);
    struct Row {
        const char* name;
        std::vector<F3> points;
        F3 normal;
        std::vector<std::size_t> kept;  // empty: the strand is left as it is
        bool stays = false;             // refitted, and the fit goes through the vertices where they are
    };
    const std::vector<Row> rows = {
        {"straight and even", {{0, 0, 0}, {0.2f, 0.5f, 0}, {0.4f, 1, 0}, {0.6f, 1.5f, 0}, {0.8f, 2, 0}}, up,
         {0, 1, 2, 3, 4}, true},
        {"all above", {{0, 0, 0}, {0.1f, 0.5f, 0}, {0.3f, 1, 0}, {0.6f, 1.4f, 0}, {1, 1.7f, 0}}, up, {0, 1, 2, 3, 4}},
        {"two dip below", {{0, 0, 0}, {0.5f, -0.3f, 0}, {1, -0.1f, 0}, {1.3f, 0.4f, 0}, {1.5f, 1, 0}}, up, {0, 3, 4}},
        {"one on the plane", {{0, 0, 0}, {0.4f, 0, 0}, {0.6f, 0.5f, 0}, {0.8f, 1, 0}, {1, 1.5f, 0}}, up, {0, 2, 3, 4}},
        {"one above only", {{0, 0, 0}, {0.5f, -0.3f, 0}, {1, -0.5f, 0}, {1.5f, -0.2f, 0}, {2, 0.5f, 0}}, up, {}},
        {"the normal is the root frame's", {{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}, {0, 1.5f, 0}, {0, 2, 0}},
         F3(1, 0, 0), {}},
        {"tilted frame", {{0, 0, 0}, {-0.2f, 0.5f, 0}, {0.3f, 1, 0}, {0.6f, 1.5f, 0}, {0.9f, 2, 0}}, F3(1, 0, 0),
         {0, 2, 3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GrowFixture f(row.points, row.normal);
        ASSERT_NE(f.strand, nullptr);
        ASSERT_EQ(f.strand->numVertices(), 5u);
        ASSERT_EQ(f.strand->rootSubdMatrix().yAxis, row.normal);
        const std::vector<F3> before = f.points();
        YMavoSingleClump clump(&f.fur);
        clump.fixInGrow(f.strand);
        const std::vector<F3> after = f.points();
        if (row.kept.empty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        std::vector<F3> kept;
        for (std::size_t k : row.kept) kept.push_back(before[k]);
        const std::vector<F3> expected = throughKept(kept, 5);
        EXPECT_EQ(after[0], before[0]) << "the root stays";
        for (std::size_t j = 0; j < 5; ++j) {
            EXPECT_NEAR(after[j].x, expected[j].x, 1e-6) << j;
            EXPECT_NEAR(after[j].y, expected[j].y, 1e-6) << j;
        }
        // The fit ends at the last kept vertex. It is sampled at even parameters, so only a strand of even
        // segments along a line keeps its vertices where they were.
        EXPECT_NEAR(after[4].x, kept.back().x, 1e-5);
        EXPECT_NEAR(after[4].y, kept.back().y, 1e-5);
        for (std::size_t j = 0; j < 5 && row.stays; ++j)
            EXPECT_NEAR(y_length(V3(after[j]) - V3(before[j])), 0.0, 1e-5) << j;
        if (!row.stays) {
            EXPECT_NE(after, before);
        }
        // Every refitted vertex lies above the tangent plane again.
        for (std::size_t j = 1; j < 5; ++j) EXPECT_GT(y_dot(V3(after[j]), V3(row.normal)), 0.0) << j;
    }
    // Kept vertices that coincide give the curve repeated parameters: the strand keeps finite vertices.
    GrowFixture same({{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, up);
    YMavoSingleClump(&same.fur).fixInGrow(same.strand);
    for (const F3& p : same.points()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    YMavoSingleClump(&same.fur).fixInGrow(nullptr);
}

}  // namespace

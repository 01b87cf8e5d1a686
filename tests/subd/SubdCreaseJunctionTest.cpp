// The level-1 vertex point where a crease chain meets a third, softer crease: a blend of the
// corner, the chain's crease rule and the smooth rule. OpenSubdiv treats any vertex of three
// creased edges as a corner and so differs there when the sharpness values differ; where the
// three are equal both give the same point. The smooth rule is taken from OpenSubdiv (the same
// mesh with no creases), the corner and crease rules are written out here.

#include <gtest/gtest.h>
#include <ysubd/Ysubd.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "OsdReference.h"
#include "SubdMeshes.h"

using namespace subdtest;

namespace {

// An interior vertex of the 6 x 5 grid, its left and right neighbours (the chain runs through
// them) and the neighbour above (the third crease).
constexpr int kNx = 6;
constexpr int kJunction = 2 * (kNx + 1) + 2;
constexpr int kLeft = kJunction - 1, kRight = kJunction + 1, kAbove = kJunction + kNx + 1;

std::vector<double> level1(const TestMesh& m) {
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    Ysvec<double> vh0(int(m.xyz.size() / 3), 3), vh1(0, 3);
    std::copy(m.xyz.begin(), m.xyz.end(), static_cast<double*>(vh0.data));
    Ysubd_tdvs s0, s1;
    s0.dvs = Ysubd_dvs::next();
    EXPECT_TRUE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0));
    const double* p = static_cast<const double*>(vh1.data);
    return std::vector<double>(p, p + size_t(vh1.count) * 3);
}

// OpenSubdiv's level 1 of a mesh, in the surface's vertex order.
std::vector<double> osdlevel1(const TestMesh& m) {
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    return OsdReference(m.mesh, 1).level1(sd, m.xyz, 3);
}

struct JunctionCase {
    double left, right;  // the chain's two edges at the junction
    double third;        // the softer crease leaving the chain
};

std::ostream& operator<<(std::ostream& os, const JunctionCase& c) {
    return os << "chain " << c.left << "/" << c.right << ", third " << c.third;
}

// The vertex point the rule gives: with t the chain's mean sharpness and u the third crease's,
// u of the corner (the vertex kept), t - u of the crease rule along the chain, 1 - t of the
// smooth rule; a chain of sharpness 1 or more leaves u of the corner and 1 - u of the crease.
double expectedpoint(const JunctionCase& c, double v, double left, double right, double smooth) {
    const double t = (c.left + c.right) / 2, u = c.third;
    const double crease = (6 * v + left + right) / 8;
    if (t >= 1) return u * v + (1 - u) * crease;
    return u * v + (t - u) * crease + (1 - t) * smooth;
}

}  // namespace

class CreaseJunction : public ::testing::TestWithParam<JunctionCase> {};

TEST_P(CreaseJunction, VertexPointBlendsCornerChainCreaseAndSmoothRules) {
    const JunctionCase& c = GetParam();
    const TestMesh plain = grid(kNx, 5);
    TestMesh creased = plain;
    ASSERT_TRUE(creased.mesh.addcrease(kLeft, kJunction, c.left));
    ASSERT_TRUE(creased.mesh.addcrease(kJunction, kRight, c.right));
    ASSERT_TRUE(creased.mesh.addcrease(kJunction, kAbove, c.third));

    const std::vector<double> ours = level1(creased);
    const std::vector<double> smooth = osdlevel1(plain);
    const std::vector<double> osd = osdlevel1(creased);
    ASSERT_EQ(ours.size(), osd.size());
    for (int k = 0; k < 3; ++k) {
        const auto at = [&](int vertex) { return creased.xyz[size_t(3 * vertex + k)]; };
        const double expected = expectedpoint(c, at(kJunction), at(kLeft), at(kRight),
                                              smooth[size_t(3 * kJunction + k)]);
        EXPECT_NEAR(ours[size_t(3 * kJunction + k)], expected, 1e-13) << "component " << k;
    }
    // Everywhere else the surface is OpenSubdiv's.
    for (size_t i = 0; i < ours.size(); ++i) {
        if (int(i / 3) == kJunction) continue;
        EXPECT_NEAR(ours[i], osd[i], 1e-12) << "level-1 vertex " << i / 3;
    }
}

// Sharpness values are sums of powers of two, exact in OpenSubdiv's single precision.
INSTANTIATE_TEST_SUITE_P(Sharpness, CreaseJunction,
                         ::testing::Values(JunctionCase{0.75, 0.75, 0.25}, JunctionCase{0.5, 0.5, 0.125},
                                           JunctionCase{0.875, 0.625, 0.25}, JunctionCase{0.9375, 0.9375, 0.875},
                                           JunctionCase{1.5, 1.5, 0.5}, JunctionCase{2.0, 1.0, 0.75}),
                         [](const ::testing::TestParamInfo<JunctionCase>& i) {
                             return "case" + std::to_string(i.index);
                         });

// Three equal creases: no two continue each other, and the point is OpenSubdiv's corner blend.
TEST(CreaseJunctionEqual, ThreeEqualCreasesMatchOpenSubdiv) {
    for (double s : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(s);
        TestMesh creased = grid(kNx, 5);
        ASSERT_TRUE(creased.mesh.addcrease(kLeft, kJunction, s));
        ASSERT_TRUE(creased.mesh.addcrease(kJunction, kRight, s));
        ASSERT_TRUE(creased.mesh.addcrease(kJunction, kAbove, s));
        const std::vector<double> ours = level1(creased), osd = osdlevel1(creased);
        ASSERT_EQ(ours.size(), osd.size());
        for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], osd[i], 1e-12) << "level-1 vertex " << i / 3;
    }
}

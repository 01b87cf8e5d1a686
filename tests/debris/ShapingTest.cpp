// Shaping one instance onto its strand: the rigid composition in the row-vector convention
// (checked with Eigen), flexible bending along the strand's B-spline (checked with scipy), and
// the level-1 normals and triangles of a prototype.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <sstream>

#include "DebrisTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoSubdPatchEval.h"

namespace {

using debristest::values;

// Instances are given pointers to the strand and the kit, so this is declared before them in each
// test and destroyed after them. The fur has 12 vertices per strand, so position t along the
// strand is vertex 11 * t.
struct OneStrand {
    YMavoFur fur{nullptr, 12};
    std::unique_ptr<YMavoDebrisSubdKit> kit{debristest::makePlaneKit("plane")};
    OneStrand() { debristest::makeCurvedFur(fur, 1); }
    YMavoStrand& strand() { return *fur.strand(0); }
};

Eigen::Matrix4d eigen(const Yhmat3<float>& m) {
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e(r, c) = m(r, c);
    return e;
}

Eigen::Matrix4d rotation(int axis, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    // Row-vector rotations: p' = p M.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // Row i is where axis i goes. For axis 0 and 90 degrees, i = 1 and j = 2, so row 1 is (0, 0,
    // 1) and Y turns to Z. Swapping the signs of the sines would turn the other way.
    m(i, i) = c;
    m(i, j) = s;
    m(j, i) = -s;
    m(j, j) = c;
    return m;
}

TEST(DebrisShaping, RigidCompositionInRowVectorOrder) {
    OneStrand one;
    YMavoDebrisInstanceGTOData record;
    record.offset = Yvec3<float>(0.1f, -0.2f, 0.3f);
    record.scalePP = Yvec3<float>(2.0f, 1.0f, 0.5f);
    for (bool local : {true, false}) {
        SCOPED_TRACE(local);
        YMavoDebrisInstance d(0, 0, 0, &one.strand(), one.kit.get(), &record);
        const Yvec3<float> rot(25.0f, -40.0f, 70.0f), scale(1.5f, 0.75f, 2.0f);
        // The record sets no position flag, so the argument 0.4 decides: vertex 11 * 0.4 = 4.4.
        // The point is interpolated there, but the local frame's axes are those of vertex 4.
        d.shapeToStrand(YMavoDebrisRigid, 0.4f, rot, scale, nullptr, local);
        EXPECT_FLOAT_EQ(d.vertexID(), 11.0f * 0.4f);
        const Yhmat3<float>& F = d.gtoData().frame;
        EXPECT_EQ(F.translation(), one.strand().positionOnStrand(4.4f, false));
        if (local) {
            std::vector<Yvec3<float>> x, t;
            one.strand().calculateFrameVectors(x, t, nullptr);
            EXPECT_EQ(values(F), [&] {
                Yhmat3<float> m = one.strand().frameMatrix(x, t, 4);
                m.settranslation(F.translation());
                return values(m);
            }());
        } else {
            // Without local, the Y axis comes from rootSubdMatrix() and not from the frame at
            // vertex 4.
            EXPECT_EQ(F.row(1), one.strand().rootSubdMatrix().yAxis);
        }
        Eigen::Matrix4d S = Eigen::Matrix4d::Identity(), T = Eigen::Matrix4d::Identity();
        S(0, 0) = 1.5 * 2.0;
        S(1, 1) = 0.75;
        S(2, 2) = 2.0 * 0.5;
        T.row(3).head<3>() << 0.1, -0.2, 0.3;
        // With row vectors the leftmost matrix acts first: scale, then turns about X, Y and Z,
        // then the offset, then the frame. The offset is therefore measured along the frame's axes
        // and is neither scaled nor turned by the instance's own rotation.
        const Eigen::Matrix4d expected =
            S * rotation(0, 25) * rotation(1, -40) * rotation(2, 70) * T * eigen(F);
        EXPECT_LT((eigen(d.transformMat()) - expected).cwiseAbs().maxCoeff(), 1e-5);
        EXPECT_TRUE(d.flexibleDebrisVertices().empty());
        EXPECT_EQ(d.getFlexibleDebrisVertices(), nullptr);
    }
}

TEST(DebrisShaping, RigidQuarterTurnAboutXMapsYOntoTheFramesZ) {
    OneStrand one;
    YMavoDebrisInstance d(0, 0, 0, &one.strand(), nullptr, nullptr);
    d.shapeToStrand(YMavoDebrisRigid, 0.5f, Yvec3<float>(90.0f, 0.0f, 0.0f), Yvec3<float>(1.0f, 1.0f, 1.0f),
                    nullptr, true);
    // The transform also moves the point to its place on the strand, so that translation is taken
    // off to leave the direction. A transposed rotation would give minus Z here.
    const Yvec3<float> y =
        Yvec3<float>(0.0f, 1.0f, 0.0f) * d.transformMat() - d.gtoData().frame.translation();
    const Yvec3<float> z = d.gtoData().frame.row(2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], z[i], 1e-6f);
}

TEST(DebrisShaping, RigidAtTheTipAndOtherStyles) {
    OneStrand one;
    YMavoDebrisInstance d(0, 0, 0, &one.strand(), nullptr, nullptr);
    d.shapeToStrand(YMavoDebrisRigid, 1.0f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, true);
    EXPECT_EQ(d.vertexID(), 11.0f);
    EXPECT_EQ(d.gtoData().frame.translation(), one.strand().vertices()[11]);
    const std::vector<float> rigid = values(d.transformMat());
    // Style 2 is neither rigid nor flexible: the style and position are stored, but the matrix
    // from the rigid call before it is left as it was.
    d.shapeToStrand(static_cast<YMavoDebrisDeformationStyle>(2), 0.3f, Yvec3<float>(10, 0, 0),
                    Yvec3<float>(2, 2, 2), nullptr, true);
    EXPECT_EQ(d.deformationStyle(), 2);
    EXPECT_EQ(d.gtoData().tPosition, 0.3f);
    EXPECT_EQ(values(d.transformMat()), rigid);
    // A position beyond the tip reports the frame lookup and keeps the point at the tip.
    furtest::MessageCapture capture;
    d.shapeToStrand(YMavoDebrisRigid, 1.5f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, true);
    EXPECT_NE(capture.errors().find("YMavoStrand::frameMatrix()"), std::string::npos);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(d.gtoData().frame.translation()[c], one.strand().vertices()[11][c], 1e-6f);
    // Positions that are not numbers stay at a defined place.
    d.shapeToStrand(YMavoDebrisRigid, NAN, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, true);
    EXPECT_EQ(d.gtoData().frame.translation(), one.strand().vertices()[0]);
}

TEST(DebrisShaping, RecordedPositionWins) {
    OneStrand one;
    YMavoDebrisInstanceGTOData record;
    record.tPosition = 0.25f;
    // The flag makes the recorded position count: 0.25 replaces the argument 0.9, so the vertex is
    // 2.75 and not 9.9.
    record.presenceFlags = YMavoDebrisInstanceGTOData::HasTPosition;
    YMavoDebrisInstance d(0, 0, 0, &one.strand(), nullptr, &record);
    d.shapeToStrand(YMavoDebrisRigid, 0.9f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, false);
    EXPECT_EQ(d.vertexID(), 11.0f * 0.25f);
    EXPECT_EQ(d.gtoData().tPosition, 0.25f);
}

// The uniform cubic B-spline over the strand's extended control polygon, evaluated by scipy.
std::vector<std::vector<double>> scipyCurve(const YMavoStrand& strand, const std::vector<double>& at) {
    std::ostringstream args;
    // Seventeen digits let floats and doubles pass through text unchanged, so the tolerances used
    // on the result measure the curve and not the printing.
    args.precision(17);
    for (std::size_t i = 0; i < strand.numVertices(); ++i) {
        const Yvec3<float>& p = strand.vertices()[i];
        args << p.x << " " << p.y << " " << p.z << "\n";
    }
    args << "at";
    for (double a : at) args << " " << a;
    std::istringstream lines(debristest::runScript("bspline_points.py", {args.str()}));
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<double> row;
        for (double v; words >> v;) row.push_back(v);
        // A row is a point followed by the slope there. Lines with another count of numbers are
        // dropped, so the caller must compare the number of rows with the number it asked for
        // before pairing them by index.
        if (row.size() == 6) rows.push_back(row);
    }
    return rows;
}

TEST(DebrisShaping, FlexibleBendsAlongTheStrandWithTheTopAtTheTip) {
    OneStrand one;
    YMavoDebrisInstance d(0, 0, 0, &one.strand(), one.kit.get(), nullptr);
    // maxY = 2, scale.y = 1, t = 0.5: the height is refitted to 0.25 so the top lands on the tip.
    d.shapeToStrand(YMavoDebrisFlexible, 0.5f, Yvec3<float>(0, 30, 0), Yvec3<float>(1, 1, 1), nullptr, true);
    const std::uint32_t N = d.numFlexibleVertices();
    ASSERT_EQ(N, one.kit->surface.numLevel1Points());
    ASSERT_EQ(d.flexibleDebrisVertices().size(), 2u * N);
    EXPECT_TRUE(d.transformMat().isidentity());
    const Yvec3<float>* points = d.getFlexibleDebrisVertices();
    const Yvec3<float>* vh1 = one.kit->surface.vh1();
    std::vector<double> at;
    std::vector<std::uint32_t> onAxis;
    for (std::uint32_t i = 0; i < N; ++i) {
        // Points on the Y axis are unaffected by the 30 degree turn about Y and land on the curve
        // itself, so a curve point is enough to check them. Points off the axis also depend on the
        // frame.
        if (vh1[i].x != 0.0f || vh1[i].z != 0.0f) continue;
        onAxis.push_back(i);
        // Height becomes a position along the strand: y = 2 gives 1, the tip; y = 0 gives 0.5,
        // vertex 5.5; y = -2 gives 0, the root.
        const double s = std::min(1.0, std::max(0.0, 0.25 * vh1[i].y + 0.5));
        at.push_back(11.0 * s);
    }
    ASSERT_GE(onAxis.size(), 5u);
    const std::vector<std::vector<double>> curve = scipyCurve(one.strand(), at);
    ASSERT_EQ(curve.size(), at.size());
    bool sawTip = false, sawRoot = false;
    for (std::size_t k = 0; k < onAxis.size(); ++k) {
        const Yvec3<float>& p = points[onAxis[k]];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], curve[k][c], 2e-6) << "point " << onAxis[k];
        if (vh1[onAxis[k]].y == 2.0f) {
            EXPECT_EQ(p, one.strand().vertices()[11]) << "the top lands exactly on the tip";
            sawTip = true;
        }
        if (vh1[onAxis[k]].y == -2.0f) {
            EXPECT_EQ(p, one.strand().vertices()[0]) << "points at y <= -2 clamp to the root";
            sawRoot = true;
        }
    }
    EXPECT_TRUE(sawTip);
    EXPECT_TRUE(sawRoot);
    // The plane's normals (along Z) stay unit and turn with the frame whose Y axis is the
    // curve's direction there, so they stand square to it.
    const Yvec3<float>* normals = d.getFlexibleDebrisNormals();
    for (std::uint32_t i = 0; i < N; ++i) EXPECT_NEAR(normals[i].length(), 1.0f, 1e-5f);
    for (std::size_t k = 0; k < onAxis.size(); ++k) {
        const Yvec3<double> slope(curve[k][3], curve[k][4], curve[k][5]);
        const Yvec3<double> n(normals[onAxis[k]].x, normals[onAxis[k]].y, normals[onAxis[k]].z);
        // The normal has unit length, so dividing by the slope's length leaves the cosine of the
        // angle, and the tolerance does not depend on the size of the slope.
        EXPECT_NEAR(y_dot(n, slope) / slope.length(), 0.0, 1e-5) << "point " << onAxis[k];
    }
}

TEST(DebrisShaping, FlexibleHeightFitAndPositionLimit) {
    OneStrand one;
    YMavoDebrisInstance d(0, 0, 0, &one.strand(), one.kit.get(), nullptr);
    d.shapeToStrand(YMavoDebrisFlexible, 0.99f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, true);
    EXPECT_EQ(d.gtoData().tPosition, 0.99f) << "the record keeps the asked position";
    // The kit's last level-1 point decides vertexID; shaping used 0.975 and sy = 0.025 / 2.
    const Yvec3<float> last = one.kit->surface.vh1()[d.numFlexibleVertices() - 1];
    // A last point at y = -2 would give 0.0125 * -2 + 0.975 = 0.95, vertex 10.45. The sum is done
    // in float because the comparison below is exact.
    float s = (1.0f - 0.975f) / 2.0f * last.y + 0.975f;
    s = std::min(1.0f, std::max(0.0f, s));
    EXPECT_EQ(d.vertexID(), 11.0f * s);
}

TEST(DebrisShaping, FlexibleWithoutPointsIsReported) {
    OneStrand one;
    YMavoDebrisSubdKit empty("empty");
    // A kit without topology and no kit at all have the same result: the error is reported and no
    // points are stored.
    for (YMavoDebrisSubdKit* kit : {&empty, static_cast<YMavoDebrisSubdKit*>(nullptr)}) {
        YMavoDebrisInstance d(0, 0, 0, &one.strand(), kit, nullptr);
        furtest::MessageCapture capture;
        d.shapeToStrand(YMavoDebrisFlexible, 0.5f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr,
                        true);
        EXPECT_NE(
            capture.errors().find("YMavoDebrisInstance::shapeToStrand() - debris instance has no points"),
            std::string::npos);
        EXPECT_TRUE(d.flexibleDebrisVertices().empty());
        // Rigid shaping does not need the surface.
        d.shapeToStrand(YMavoDebrisRigid, 0.5f, Yvec3<float>(0, 0, 0), Yvec3<float>(1, 1, 1), nullptr, true);
        EXPECT_EQ(d.gtoData().frame.translation(), one.strand().positionOnStrand(5.5f, false));
    }
}

TEST(DebrisShaping, LevelOneNormalsAndTriangles) {
    // A torus: every level-1 normal agrees with the direction away from the tube's centre line.
    YMavoDebrisSubdKit kit("torus");
    furtest::makeTorus(kit.surface, 12, 8);
    const std::uint32_t N = kit.numLevel1Points();
    std::vector<Yvec3<float>> normals(N);
    kit.computeL1Normals(normals.data());
    const Yvec3<float>* vl1 = kit.surface.vl1();
    int outward = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        EXPECT_NEAR(normals[i].length(), 1.0f, 1e-5f);
        const Yvec3<float>& p = vl1[i];
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        // The nearest point of the centre line, a circle of radius 3 in the XY plane: for p = (4,
        // 0, 0) it is (3, 0, 0), and the outward direction is (1, 0, 0).
        const Yvec3<float> centre(3.0f * p.x / r, 3.0f * p.y / r, 0.0f);
        const Yvec3<float> away = y_normalize(p - centre);
        const float c = y_dot(away, normals[i]);
        // The sign is left open here because the face winding decides it; the count below then
        // requires one sign throughout.
        EXPECT_GT(std::fabs(c), 0.9f) << i;
        outward += c > 0.0f;
    }
    EXPECT_TRUE(outward == int(N) || outward == 0) << "one orientation throughout";
    // On this smooth surface every face meeting at a level-1 point has the same limit normal
    // there, so the sum is that normal: each face must be sampled at the corner on the point.
    for (std::uint32_t f = 0; f < kit.surface.numFaces(); ++f)
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint32_t idx[4];
            kit.surface.getF1Indices(idx, f, k);
            const YMavoSubdPatchEval patch(kit.surface, f, k);
            // Corner c of the patch must be idx[c], so these go round the quad in the order
            // getF1Indices() lists its points. The position is asserted first, since a normal
            // compared at the wrong corner would tell nothing.
            const Yvec2<float> uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c) {
                Yvec3<float> du, dv;
                const Yvec3<float> at = patch.computePointLocal(du, dv, uv[c]);
                ASSERT_LT((at - vl1[idx[c]]).length(), 1e-5f)
                    << "corner " << c << " is level-1 point " << idx[c];
                EXPECT_LT((y_normalize(y_cross(du, dv)) - normals[idx[c]]).length(), 1e-4f) << idx[c];
            }
        }

    // Each face corner yields one level-1 quad, thus two triangles and six indices: a
    // four-cornered face takes 24.
    std::vector<std::uint32_t> triangles(6 * kit.surface.numCorners());
    kit.computeL1TriangleIndices(triangles.data(), 100);
    std::uint32_t idx[4];
    kit.surface.getF1Indices(idx, 0, 0);
    // The quad is split along its 0-2 diagonal into 0 1 2 and 3 0 2, both wound the same way
    // round, with the base of 100 added to each index.
    EXPECT_EQ(std::vector<std::uint32_t>(triangles.begin(), triangles.begin() + 6),
              (std::vector<std::uint32_t>{idx[0] + 100, idx[1] + 100, idx[2] + 100, idx[3] + 100,
                                          idx[0] + 100, idx[2] + 100}));
    // Unsigned subtraction makes an index below 100 wrap to a huge value, so this one test catches
    // both ends of the range.
    for (std::uint32_t t : triangles) EXPECT_LT(t - 100, N);
}

}  // namespace

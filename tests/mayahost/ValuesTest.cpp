// Value classes checked against numpy/scipy, Eigen and Python's colorsys and number formatting.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <maya/MAngle.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDistance.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include <Eigen/Dense>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kOrderNames[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};

TEST(ValuesTest, EulerRotationMatchesScipyExtrinsicRotations) {
    // scipy's lower-case sequences rotate about fixed axes in the given order; its matrices act on
    // column vectors, so the row-vector matrix is the transpose.
    const double angles[][3] = {{0.3, -0.7, 1.1}, {2.5, 0.4, -2.9}, {-0.01, 1.5, 0.2}};
    std::ostringstream input;
    input.precision(17);
    for (int order = 0; order < 6; ++order)
        for (const auto& a : angles)
            input << kOrderNames[order] << " " << a[0] << " " << a[1] << " " << a[2] << "\n";
    const auto rows = mavotest::pythonRows(
        "import sys\nfrom scipy.spatial.transform import Rotation as R\n"
        "for line in sys.stdin:\n"
        "    seq, x, y, z = line.split()\n"
        "    ang = {'x': float(x), 'y': float(y), 'z': float(z)}\n"
        "    m = R.from_euler(seq, [ang[c] for c in seq]).as_matrix().T\n"
        "    print(' '.join(repr(v) for v in m.flatten()))\n",
        {}, input.str());
    ASSERT_EQ(rows.size(), 18u);
    size_t row = 0;
    for (int order = 0; order < 6; ++order)
        for (const auto& a : angles) {
            const MMatrix m =
                MEulerRotation(a[0], a[1], a[2], static_cast<MEulerRotation::RotationOrder>(order))
                    .asMatrix();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(m(r, c), rows[row][3 * r + c], 1e-12) << kOrderNames[order] << " " << r << c;
            ++row;
        }
}

TEST(ValuesTest, EulerDecomposeRecoversTheRotationInEveryOrder) {
    const double angles[][3] = {{0.3, -0.7, 1.1}, {2.5, 0.4, -2.9}, {0.2, 1.5707963267948966, -0.4}};
    for (int order = 0; order < 6; ++order)
        for (const auto& a : angles) {
            const auto ord = static_cast<MEulerRotation::RotationOrder>(order);
            const MMatrix m = MEulerRotation(a[0], a[1], a[2], ord).asMatrix();
            const MEulerRotation back = MEulerRotation::decompose(m, ord);
            EXPECT_EQ(back.order, ord);
            EXPECT_TRUE(back.asMatrix().isEquivalent(m, 1e-9)) << kOrderNames[order];
        }
}

TEST(ValuesTest, QuaternionMatchesScipyAndComposesLikeMatrices) {
    const MVector axis(0.2, -0.5, 0.8);
    const double angle = 1.3;
    const MVector n = axis.normal();
    std::ostringstream args;
    args.precision(17);
    args << n.x * angle << " " << n.y * angle << " " << n.z * angle;
    const auto rows = mavotest::pythonRows(
        "import sys\nfrom scipy.spatial.transform import Rotation as R\n"
        "v = [float(s) for s in sys.stdin.read().split()]\n"
        "print(' '.join(repr(x) for x in R.from_rotvec(v).as_matrix().T.flatten()))\n",
        {}, args.str());
    ASSERT_EQ(rows.size(), 1u);
    const MQuaternion q(angle, axis);
    const MMatrix m = q.asMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m(r, c), rows[0][3 * r + c], 1e-12);
    const MQuaternion p(0.4, MVector(1, 0, 0));
    EXPECT_TRUE((q * p).asMatrix().isEquivalent(q.asMatrix() * p.asMatrix(), 1e-12)) << "q then p";
    const MVector v(1, 2, 3);
    EXPECT_TRUE(v.rotateBy(q).isEquivalent(v * m, 1e-12));
    MQuaternion fromMatrix;
    fromMatrix = m;
    EXPECT_TRUE(fromMatrix.isEquivalent(q, 1e-12));
    EXPECT_TRUE(MQuaternion(MVector(1, 0, 0), MVector(0, 1, 0))
                    .asMatrix()
                    .isEquivalent(MEulerRotation(0, 0, M_PI / 2).asMatrix(), 1e-12));
}

TEST(ValuesTest, MatrixInverseDeterminantAndRowVectorsAgreeWithEigen) {
    const double values[4][4] = {{2, 0.5, 0, 0}, {0.1, 3, -1, 0}, {0, 0.2, 1.5, 0}, {4, -2, 7, 1}};
    const MMatrix m(values);
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e(r, c) = values[r][c];
    EXPECT_NEAR(m.det4x4(), e.determinant(), 1e-12);
    const Eigen::Matrix4d inv = e.inverse();
    const MMatrix mi = m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(mi(r, c), inv(r, c), 1e-12);
    // Points are row vectors: the translation sits in row 3.
    const MPoint p = MPoint(1, 2, 3) * m;
    const Eigen::RowVector4d ep = Eigen::RowVector4d(1, 2, 3, 1) * e;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], ep(i), 1e-12);
    const MVector v = MVector(1, 2, 3) * m;
    const Eigen::RowVector4d ev = Eigen::RowVector4d(1, 2, 3, 0) * e;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], ev(i), 1e-12);
    const MFloatMatrix f(m.matrix);
    EXPECT_FLOAT_EQ(f(3, 2), 7.0f);
    EXPECT_EQ(&m.matrix[0][0] + 4 * 3 + 2, &m.matrix[3][2]) << "element (r, c) at 4r + c";
}

TEST(ValuesTest, ColourHsvMatchesColorsys) {
    const float colours[][3] = {
        {0.2f, 0.6f, 0.4f}, {0.9f, 0.1f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.95f}};
    std::ostringstream input;
    for (const auto& c : colours) input << c[0] << " " << c[1] << " " << c[2] << "\n";
    const auto rows = mavotest::pythonRows(
        "import sys, colorsys\n"
        "for line in sys.stdin:\n"
        "    h, s, v = colorsys.rgb_to_hsv(*[float(x) for x in line.split()])\n"
        "    print(h * 360.0, s, v)\n",
        {}, input.str());
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const MColor c(colours[i][0], colours[i][1], colours[i][2]);
        float h, s, v;
        ASSERT_TRUE(c.get(MColor::kHSV, h, s, v));
        EXPECT_NEAR(h, rows[i][0], 1e-3);
        EXPECT_NEAR(s, rows[i][1], 1e-5);
        EXPECT_NEAR(v, rows[i][2], 1e-6);
        const MColor back(MColor::kHSV, h, s, v);
        EXPECT_NEAR(back.r, c.r, 1e-5);
        EXPECT_NEAR(back.g, c.g, 1e-5);
        EXPECT_NEAR(back.b, c.b, 1e-5);
    }
}

TEST(ValuesTest, NumbersAppendInTheHostsShortFormLikePrintfG) {
    const double values[] = {1.0, 0.1, 1.0 / 3.0, 123456789.0, 1e-7, -2.5, 100.0, 0.0};
    std::ostringstream input;
    input.precision(17);
    for (double v : values) input << v << "\n";
    const auto res = mavotest::runProcess(
        {mavotest::systemPython(), "-c", "import sys\nfor l in sys.stdin: print('%g' % float(l))"},
        input.str());
    ASSERT_EQ(res.exitCode, 0);
    std::istringstream lines(res.out);
    for (double v : values) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(std::string((MString("v=") + v).asChar()), "v=" + expected);
        MString s;
        s += v;
        EXPECT_EQ(std::string(s.asChar()), expected);
    }
}

TEST(ValuesTest, UnitsConvert) {
    EXPECT_DOUBLE_EQ(MTime(48.0, MTime::kFilm).as(MTime::kSeconds), 2.0);
    EXPECT_DOUBLE_EQ(MTime(1.0, MTime::kSeconds).as(MTime::kNTSCField), 60.0);
    EXPECT_TRUE(MTime(24.0, MTime::kFilm) == MTime(25.0, MTime::kPALFrame));
    EXPECT_TRUE(MTime(1.0, MTime::kPALFrame) < MTime(1.0, MTime::kFilm));
    EXPECT_DOUBLE_EQ(MAngle(180.0, MAngle::kDegrees).asRadians(), M_PI);
    EXPECT_DOUBLE_EQ(MDistance(1.0, MDistance::kInches).asCentimeters(), 2.54);
    EXPECT_EQ(MTime::uiUnit(), MTime::kFilm);
}

TEST(ValuesTest, BoundingBoxExpandsAndTransforms) {
    MBoundingBox box;
    EXPECT_DOUBLE_EQ(box.width() + box.height() + box.depth(), 0.0);
    box.expand(MPoint(1, 2, 3));
    EXPECT_DOUBLE_EQ(box.width(), 0.0);
    EXPECT_TRUE(box.min().isEquivalent(MPoint(1, 2, 3))) << "an empty box does not hold the origin";
    box.expand(MPoint(-1, 0, 5));
    EXPECT_TRUE(box.center().isEquivalent(MPoint(0, 1, 4)));
    MMatrix m;
    m(3, 0) = 10;  // translate x by 10
    box.transformUsing(m);
    EXPECT_TRUE(box.min().isEquivalent(MPoint(9, 0, 3)));
    EXPECT_TRUE(box.max().isEquivalent(MPoint(11, 2, 5)));
    EXPECT_TRUE(box.contains(MPoint(10, 1, 4)));
    EXPECT_FALSE(box.contains(MPoint(0, 1, 4)));
}

TEST(ValuesTest, VectorsAndPoints) {
    const MVector a(1, 0, 0), b(0, 1, 0);
    EXPECT_TRUE((a ^ b) == MVector(0, 0, 1));
    EXPECT_DOUBLE_EQ(a * b, 0.0);
    EXPECT_DOUBLE_EQ(a.angle(b), M_PI / 2);
    const MPoint p(1, 2, 3), q(4, 6, 3);
    EXPECT_DOUBLE_EQ(p.distanceTo(q), 5.0);
    EXPECT_TRUE((q - p) == MVector(3, 4, 0));
    EXPECT_TRUE(MPoint(2, 4, 6, 2).cartesianize() == MPoint(1, 2, 3, 1));
    const MFloatPoint fp(p);
    EXPECT_FLOAT_EQ(fp.y, 2.0f);
}

}  // namespace

// A time made from a number alone is in film frames whatever the UI shows; only the default time takes the UI
// unit. Times compare in Maya's 141,120,000 ticks per second, so two times a 6000th of a second apart differ.
TEST(ValuesTest, TimesTakeFilmByDefaultAndCompareInTicks) {
    const MTime::Unit before = MTime::uiUnit();
    ASSERT_TRUE(MTime::setUIUnit(MTime::kNTSCFrame));
    EXPECT_EQ(MTime(10.0).unit(), MTime::kFilm);
    EXPECT_EQ(MTime().unit(), MTime::kNTSCFrame);
    ASSERT_TRUE(MTime::setUIUnit(before));

    EXPECT_EQ(MTime::ticksPerSecond(), 141120000);
    const double tick = 1.0 / 141120000.0;
    EXPECT_TRUE(MTime(1.0 + 0.4 * tick, MTime::kSeconds) == MTime(1.0, MTime::kSeconds));
    EXPECT_FALSE(MTime(1.0 + 2.0 * tick, MTime::kSeconds) == MTime(1.0, MTime::kSeconds));
    EXPECT_TRUE(MTime(1.0, MTime::kSeconds) < MTime(1.0 + 1.0 / 6000.0, MTime::kSeconds));
    // The NTSC-derived rates run at 1000/1001 of their whole-number twins.
    EXPECT_DOUBLE_EQ(MTime(24000.0, MTime::k23_976FPS).as(MTime::kSeconds), 1001.0);
    EXPECT_DOUBLE_EQ(MTime(90.0, MTime::k90FPS).as(MTime::kSeconds), 1.0);
    EXPECT_EQ(MTime::k24FPS, MTime::kFilm);
    EXPECT_EQ(static_cast<int>(MTime::k2FPS), 12);
}

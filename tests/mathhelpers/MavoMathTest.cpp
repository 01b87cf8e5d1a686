#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "YMavoMath.h"
#include "mavotest/FdCapture.h"
#include "mavotest/Process.h"

namespace {

using V3 = Yvec3<float>;
using M = YMavoMath;

// Runs a Python script over lines of numbers and returns its output lines split into numbers.
std::vector<std::vector<double>> python(const std::string& script, const std::string& input) {
    return mavotest::pythonRows(script, {}, input);
}

std::string text(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// One input line of numbers for the Python side.
template <class T>
std::string inputLine(const std::vector<Yvec3<T>>& vectors) {
    std::string line;
    for (const Yvec3<T>& v : vectors) line += text(v.x) + " " + text(v.y) + " " + text(v.z) + " ";
    return line + "\n";
}

template <class T>
std::vector<Yvec3<T>> randomVectors(std::mt19937& gen, T range, int count) {
    std::uniform_real_distribution<T> u(-range, range);
    std::vector<Yvec3<T>> vectors;
    for (int n = 0; n < count; ++n) vectors.emplace_back(u(gen), u(gen), u(gen));
    return vectors;
}

std::string captured(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

void expectNear(const V3& a, const V3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(MavoMath, PrintWritesOneValueOrNothing) {
    EXPECT_EQ(captured([](FILE* f) { M::print(1.5, "d", true, f); }), "VALUE: float d = 1.500000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(2.25f, "f", true, f); }), "VALUE: float f = 2.250000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(-7, "i", true, f); }), "VALUE: int i = -7\n");
    EXPECT_EQ(captured([](FILE* f) { M::print("hi", "s", true, f); }), "VALUE: char* s = [hi]\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(V3(1, -2, 3.5f), "v", true, f); }),
              "VALUE: Yvec3f v = 1.000000 -2.000000 3.500000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(Yhvec3<double>(1, 2, 3, 4), "h", true, f); }),
              "VALUE: Yhvec3f h = 1.000000 2.000000 3.000000 4.000000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(Ybbox3<float>(V3(0, 1, 2), V3(3, 4, 5)), "b", true, f); }),
              "VALUE: Ybbox3f b = 0.000000 1.000000 2.000000 , 3.000000 4.000000 "
              "5.000000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(Ymat3<double>(1, 2, 3, 4, 5, 6, 7, 8, 9), "m", true, f); }),
              "VALUE: Ymat3f m = \n    1.000000 2.000000 3.000000\n    4.000000 "
              "5.000000 6.000000\n"
              "    7.000000 8.000000 9.000000\n");
    EXPECT_EQ(captured([](FILE* f) { M::print(Yhmat3<float>(), "I", true, f); }),
              "VALUE: Yhmat3f I = \n    1.000000 0.000000 0.000000 0.000000\n"
              "    0.000000 1.000000 0.000000 0.000000\n    0.000000 0.000000 "
              "1.000000 0.000000\n"
              "    0.000000 0.000000 0.000000 1.000000\n");
    EXPECT_EQ(captured([](FILE* f) {
                  M::print(3.0, "d", false, f);
                  M::print(3, "i", false, f);
                  M::print("x", "s", false, f);
                  M::print(Yhmat3<double>(), "m", false, f);
                  M::print(Ybbox3<double>(), "b", false, f);
              }),
              "");
}

TEST(MavoMath, HasBadValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    EXPECT_FALSE(M::hasBadValues(V3(big, -big, 0)));
    EXPECT_TRUE(M::hasBadValues(V3(0, nan, 0)));
    EXPECT_TRUE(M::hasBadValues(V3(0, 0, -inf)));
    EXPECT_FALSE(M::hasBadValues(Yhvec3<float>(1, 2, 3, 4)));
    EXPECT_TRUE(M::hasBadValues(Yhvec3<float>(1, 2, 3, inf)));
    Ymat3<float> m3 = Ymat3<float>::identity();
    EXPECT_FALSE(M::hasBadValues(m3));
    m3(2, 2) = nan;
    EXPECT_TRUE(M::hasBadValues(m3));
    Yhmat3<float> h;
    EXPECT_FALSE(M::hasBadValues(h));
    h(3, 3) = inf;
    EXPECT_TRUE(M::hasBadValues(h));

    Ymat<float> g(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) g(r, c) = float(r + c);
    EXPECT_FALSE(M::hasBadValues(g));
    g(1, 2) = nan;
    EXPECT_TRUE(M::hasBadValues(g));
    EXPECT_FALSE(M::hasBadValues(Ymat<float>()));
    Yvec<float> v(4);
    for (int i = 0; i < 4; ++i) v[i] = 1.0f;
    EXPECT_FALSE(M::hasBadValues(v));
    v[3] = -inf;
    EXPECT_TRUE(M::hasBadValues(v));
    EXPECT_FALSE(M::hasBadValues(Yvec<float>()));
}

TEST(MavoMath, MatrixAxesByLayout) {
    Yhmat3<double> m;
    for (int i = 0; i < 16; ++i) m.data()[i] = i;
    using D = Yvec3<double>;
    EXPECT_EQ(M::xAxisFromMatrix(m, M::RowMajor), D(0, 1, 2));
    EXPECT_EQ(M::yAxisFromMatrix(m, M::RowMajor), D(4, 5, 6));
    EXPECT_EQ(M::zAxisFromMatrix(m, M::RowMajor), D(8, 9, 10));
    EXPECT_EQ(M::translationFromMatrix(m, M::RowMajor), D(12, 13, 14));
    EXPECT_EQ(M::xAxisFromMatrix(m, M::ColumnMajor), D(0, 4, 8));
    EXPECT_EQ(M::yAxisFromMatrix(m, M::ColumnMajor), D(1, 5, 9));
    EXPECT_EQ(M::zAxisFromMatrix(m, M::ColumnMajor), D(2, 6, 10));
    EXPECT_EQ(M::translationFromMatrix(m, M::ColumnMajor), D(3, 7, 11));

    Yhmat3<double> w = m;
    M::xAxisToMatrix(D(-1, -2, -3), w, M::RowMajor);
    M::zAxisToMatrix(D(-7, -8, -9), w, M::ColumnMajor);
    EXPECT_EQ(M::xAxisFromMatrix(w, M::RowMajor), D(-1, -2, -7));  // the column write came after
    EXPECT_EQ(M::zAxisFromMatrix(w, M::ColumnMajor), D(-7, -8, -9));
    EXPECT_EQ(w(0, 3), 3);  // elements 0 to 2 only
    EXPECT_EQ(w(3, 2), 14);
    M::yAxisToMatrix(D(5, 5, 5), w, M::ColumnMajor);
    EXPECT_EQ(M::yAxisFromMatrix(w, M::ColumnMajor), D(5, 5, 5));

    M::translationToMatrix(w, D(20, 21, 22));
    EXPECT_EQ(M::translationFromMatrix(w, M::RowMajor), D(20, 21, 22));
    EXPECT_EQ(w(3, 3), 15);
    M::zeroTranslationInMatrix(w);
    EXPECT_EQ(M::translationFromMatrix(w, M::RowMajor), D(0, 0, 0));
    EXPECT_EQ(w(2, 3), 11);
}

TEST(MavoMath, IdMatrixFlagsAndBadMatrix) {
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 50; ++n) {
        const Eigen::Vector3f axis = Eigen::Vector3f(u(gen), u(gen), u(gen)).normalized();
        const Eigen::Matrix3f R = Eigen::AngleAxisf(3.0f * u(gen), axis).toRotationMatrix();
        const Eigen::Vector3f scale(0.5f + std::fabs(u(gen)), 0.5f + std::fabs(u(gen)), 2.0f);
        Yhmat3<float> rot, scaled, mirrored, sheared;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                rot(r, c) = R(r, c);
                scaled(r, c) = R(r, c) * scale[r];
                mirrored(r, c) = (r == 1 ? -1.0f : 1.0f) * R(r, c);
                sheared(r, c) = R(r, c) + (r == 0 ? 0.3f * R(1, c) : 0.0f);
            }
        }
        float det = 0;
        EXPECT_EQ(M::idMatrix(rot, &det, 1e-4f, M::RowMajor), 7);
        EXPECT_NEAR(det, R.determinant(), 1e-5);
        EXPECT_EQ(M::idMatrix(scaled, nullptr, 1e-4f, M::RowMajor), M::Orthogonal | M::UnitDeterminant);
        EXPECT_EQ(M::idMatrix(mirrored, &det, 1e-4f, M::RowMajor), M::Orthogonal | M::UnitAxes);
        EXPECT_NEAR(det, -1.0f, 1e-4f);
        EXPECT_EQ(M::idMatrix(sheared, nullptr, 1e-4f, M::RowMajor) & M::Orthogonal, 0);
        // The transpose of a rotation is a rotation; read by columns it gives the same flags.
        Yhmat3<float> t;
        t.assign_transpose(scaled);
        EXPECT_EQ(M::idMatrix(t, nullptr, 1e-4f, M::ColumnMajor), M::Orthogonal | M::UnitDeterminant);
    }

    mavotest::FdCapture err(2);
    Yhmat3<float> scaledX;
    scaledX(0, 0) = 2;
    EXPECT_FALSE(M::badMatrix(Yhmat3<float>(), "identity"));
    EXPECT_FALSE(M::badMatrix(scaledX, "scaled"));
    EXPECT_EQ(err.finish(), "");

    mavotest::FdCapture err2(2);
    Yhmat3<float> reflection;
    reflection(2, 2) = -1;
    reflection(3, 0) = 5;
    EXPECT_TRUE(M::badMatrix(reflection, "flip"));
    EXPECT_EQ(err2.finish(),
              "VALUE: Yhmat3f BADMATRIX:flip = \n    1.000000 "
              "0.000000 0.000000 0.000000\n"
              "    0.000000 1.000000 0.000000 0.000000\n    "
              "0.000000 0.000000 -1.000000 0.000000\n"
              "    5.000000 0.000000 0.000000 1.000000\n...reason "
              "-- isOrtho:1 hasAxes:0\n");
}

TEST(MavoMath, OrthogonalUnitVector) {
    expectNear(M::orthogonalUnitVector(V3(0, 5, 7)), V3(1, 0, 0), 0);
    expectNear(M::orthogonalUnitVector(V3(0, 0, 0)), V3(1, 0, 0), 0);
    expectNear(M::orthogonalUnitVector(V3(3, 0, 7)), V3(0, 1, 0), 0);
    expectNear(M::orthogonalUnitVector(V3(3, 2, 0)), V3(0, 0, 1), 0);
    expectNear(M::orthogonalUnitVector(V3(1, 2, 3)), V3(3, 0, -1) / std::sqrt(10.0f), 1e-6f);
    expectNear(M::orthogonalUnitVector(V3(2, 2, 1)), V3(-2, 2, 0) / std::sqrt(8.0f), 1e-6f);
    expectNear(M::orthogonalUnitVector(V3(1, -5, 2)), V3(0, -2, -5) / std::sqrt(29.0f), 1e-6f);

    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-10, 10);
    for (int n = 0; n < 1000; ++n) {
        const V3 v(u(gen), u(gen), u(gen));
        const V3 o = M::orthogonalUnitVector(v);
        ASSERT_NEAR(o.length(), 1.0f, 1e-6f);
        ASSERT_NEAR(y_dot(o, v) / v.length(), 0.0f, 1e-6f);
    }
}

TEST(MavoMath, ClosestPointOnLine) {
    float t = -99;
    const V3 p(3, 4, 5), a(1, 1, 1);
    EXPECT_EQ(M::closestPointOnLine(p, a, a, true, &t), p);
    EXPECT_EQ(t, -99);
    EXPECT_EQ(M::closestPointOnLine(a, a, V3(2, 2, 2), false, &t), a);
    EXPECT_EQ(t, -99);

    const V3 b(3, 1, 1);
    expectNear(M::closestPointOnLine(V3(7, 9, -4), a, b, true, &t), b, 1e-6f);
    EXPECT_EQ(t, 1.0f);
    expectNear(M::closestPointOnLine(V3(7, 9, -4), a, b, false, &t), V3(7, 1, 1), 1e-5f);
    EXPECT_NEAR(t, 3.0f, 1e-6f);
    expectNear(M::closestPointOnLine(V3(-2, 0, 0), a, b, true, &t), a, 0);
    EXPECT_EQ(t, 0.0f);
    expectNear(M::closestPointOnLine(V3(2, 5, 5), a, b, true, nullptr), V3(2, 1, 1), 1e-6f);

    // Against numpy's projection onto random lines.
    std::mt19937 gen(2);
    std::string input;
    std::vector<std::vector<V3>> cases;
    for (int n = 0; n < 200; ++n) {
        cases.push_back(randomVectors(gen, 5.0f, 3));
        input += inputLine(cases.back());
    }
    const auto ref = python(
        "import sys, numpy as np\n"
        "for line in sys.stdin:\n"
        "    p, a, b = np.array(line.split(), float).reshape(3, 3)\n"
        "    t = np.dot(p - a, b - a) / np.dot(b - a, b - a)\n"
        "    print(t, *(a + t * (b - a)))\n",
        input);
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const V3 q = M::closestPointOnLine(cases[n][0], cases[n][1], cases[n][2], false, &t);
        EXPECT_NEAR(t, ref[n][0], 2e-5 * (1 + std::fabs(ref[n][0])));
        expectNear(q, V3(float(ref[n][1]), float(ref[n][2]), float(ref[n][3])), 1e-3f);
    }
}

TEST(MavoMath, SegmentDistanceAgainstBoundedLeastSquares) {
    using Seg = std::pair<V3, V3>;
    // Crossing perpendicular segments one apart, and parallel segments (the D < 1e-5 branch).
    const Seg sx(V3(-1, 0, 0), V3(1, 0, 0)), sy(V3(0, -1, 1), V3(0, 1, 1));
    EXPECT_FLOAT_EQ(M::closestDistanceBetweenTwoSegments(sx, sy, false), 1.0f);
    EXPECT_FLOAT_EQ(M::closestDistanceBetweenTwoSegments(sx, sy, true), 1.0f);
    const Seg p1(V3(0, 0, 0), V3(2, 0, 0)), p2(V3(1, 3, 4), V3(5, 3, 4)), p3(V3(4, 0, 3), V3(6, 0, 3));
    EXPECT_FLOAT_EQ(M::closestDistanceBetweenTwoSegments(p1, p2, false), 5.0f);
    EXPECT_FLOAT_EQ(M::closestDistanceBetweenTwoSegments(p1, p3, true), 13.0f);

    // Random segments against scipy's bounded least squares over (s, t) in [0, 1]^2. Among them
    // (anti)parallel pairs a few units long, where D rounded in single precision exceeds 1e-5.
    std::mt19937 gen(3);
    std::vector<std::pair<Seg, Seg>> cases;
    std::string input;
    for (int n = 0; n < 400; ++n) {
        std::vector<V3> ends = randomVectors(gen, 2.0f, 4);
        if (n % 10 == 0) ends[3] = ends[2] + 0.7f * (ends[1] - ends[0]);  // parallel
        if (n % 10 == 1) ends[3] = ends[2] - 1.3f * (ends[1] - ends[0]);  // antiparallel
        cases.emplace_back(Seg(ends[0], ends[1]), Seg(ends[2], ends[3]));
        input += inputLine(ends);
    }
    const auto ref = python(
        "import sys, numpy as np\n"
        "from scipy.optimize import lsq_linear\n"
        "for line in sys.stdin:\n"
        "    a0, a1, b0, b1 = np.array(line.split(), float).reshape(4, 3)\n"
        "    A = np.column_stack([a1 - a0, -(b1 - b0)])\n"
        "    r = lsq_linear(A, b0 - a0, bounds=(0, 1), method='bvls')\n"
        "    print(np.linalg.norm(A @ r.x - (b0 - a0)))\n",
        input);
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const float d = M::closestDistanceBetweenTwoSegments(cases[n].first, cases[n].second, false);
        EXPECT_NEAR(d, ref[n][0], 2e-4) << n;
        EXPECT_NEAR(M::closestDistanceBetweenTwoSegments(cases[n].first, cases[n].second, true), d * d, 1e-3)
            << n;
    }
}

TEST(MavoMath, LineIntersections) {
    using D = Yvec3<double>;
    D point(9, 9, 9);
    double t1 = 9, t2 = 9;
    ASSERT_TRUE(M::lineIntersections(D(0, 0, 0), D(1, 0, 0), D(0, 0, 1), D(0, 1, 0), point, t1, t2));
    EXPECT_EQ(t1, 0);
    EXPECT_EQ(t2, 0);
    EXPECT_EQ(point, D(0, 0, 0));
    EXPECT_FALSE(M::lineIntersections(D(0, 0, 0), D(1, 2, 3), D(5, 0, 1), D(-2, -4, -6), point, t1, t2));
    EXPECT_EQ(point, D(0, 0, 0));

    // The parameters of the closest approach agree with numpy's least-squares solution of p1 + t1 d1 = p2 +
    // t2 d2.
    std::mt19937 gen(5);
    std::vector<std::vector<D>> cases;
    std::string input;
    for (int n = 0; n < 200; ++n) {
        cases.push_back(randomVectors(gen, 3.0, 4));
        input += inputLine(cases.back());
    }
    const auto ref = python(
        "import sys, numpy as np\n"
        "for line in sys.stdin:\n"
        "    p1, d1, p2, d2 = np.array(line.split(), float).reshape(4, 3)\n"
        "    (t1, t2), *_ = np.linalg.lstsq(np.column_stack([d1, -d2]), p2 - p1, "
        "rcond=None)\n"
        "    print(repr(t1), repr(t2))\n",
        input);
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        ASSERT_TRUE(M::lineIntersections(c[0], c[1], c[2], c[3], point, t1, t2));
        EXPECT_NEAR(t1, ref[n][0], 1e-9 * (1 + std::fabs(t1)));
        EXPECT_NEAR(t2, ref[n][1], 1e-9 * (1 + std::fabs(t2)));
        const D expected = c[0] + t1 * c[1];
        EXPECT_NEAR(point.x, expected.x, 1e-12);
    }
}

TEST(MavoMath, CrossProductAndProjection) {
    EXPECT_EQ(M::crossProductFrom2DTriangle(Yvec2<float>(0, 0), Yvec2<float>(2, 0), Yvec2<float>(0, 3)),
              6.0f);
    EXPECT_EQ(M::crossProductFrom2DTriangle(Yvec2<float>(1, 1), Yvec2<float>(1, 4), Yvec2<float>(3, 1)),
              -6.0f);
    const V3 p = M::projectVectorOntoPlane(V3(1, 2, 3), V3(0, 0, 5));
    expectNear(p, V3(1, 2, 0), 1e-6f);
    const V3 n(1, -2, 0.5f), v(3, 1, -4);
    EXPECT_NEAR(y_dot(M::projectVectorOntoPlane(v, n), n), 0.0f, 1e-5f);
    expectNear(M::projectVectorOntoPlane(v, V3(0, 0, 0)), v, 0);
}

TEST(MavoMath, TangentFramesAreRightHandedWithTheNormalAsY) {
    std::mt19937 gen(6);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int n = 0; n < 300; ++n) {
        const V3 tu(u(gen), u(gen), u(gen)), tv(u(gen), u(gen), u(gen)), origin(u(gen), u(gen), u(gen));
        V3 x, y, z;
        M::surfaceTangentsToCoordinateSystem(tu, tv, x, y, z);
        const Eigen::Vector3f eu(tu.x, tu.y, tu.z), ev(tv.x, tv.y, tv.z);
        const Eigen::Vector3f ex = (eu.normalized() + ev.normalized()).normalized();
        const Eigen::Vector3f ey = eu.cross(ev).normalized();
        expectNear(x, V3(ex.x(), ex.y(), ex.z()), 1e-4f);
        expectNear(y, V3(ey.x(), ey.y(), ey.z()), 1e-4f);
        expectNear(z, y_cross(x, y), 0);

        const Yhmat3<float> m = M::surfaceTangentsToTransformationMatrix(origin, tu, tv, M::RowMajor);
        EXPECT_EQ(M::idMatrix(m, nullptr, 1e-4f, M::RowMajor), 7);
        EXPECT_EQ(M::translationFromMatrix(m, M::RowMajor), origin);
        EXPECT_EQ(M::yAxisFromMatrix(m, M::RowMajor), y);
        EXPECT_EQ(m(0, 3), 0.0f);
        EXPECT_EQ(m(3, 3), 1.0f);
        const Yhmat3<float> c = M::surfaceTangentsToTransformationMatrix(origin, tu, tv, M::ColumnMajor);
        Yhmat3<float> ct;
        ct.assign_transpose(c);
        EXPECT_EQ(ct, m);

        const Ymat3<float> r = M::surfaceTangentsToRotationScaleMatrix(tu, tv, M::RowMajor);
        const Ymat3<float> rc = M::surfaceTangentsToRotationScaleMatrix(tu, tv, M::ColumnMajor);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.row(i), m.row(i));
            for (int j = 0; j < 3; ++j) EXPECT_EQ(rc(j, i), r(i, j));
        }
    }
    V3 x, y, z;
    M::surfaceTangentsToCoordinateSystem(V3(1, 0, 0), V3(0, 0, 0), x, y, z);
    EXPECT_TRUE(M::hasBadValues(x));
}

TEST(MavoMath, ReorientMatrixWithNewYAxisAgreesWithEigensTwoVectorRotation) {
    Yhmat3<float> m;
    m(3, 0) = 4;
    const Yhmat3<float> before = m;
    EXPECT_FALSE(M::reorientMatrixWithNewYAxis(V3(0, 0, 0), m));
    EXPECT_EQ(m, before);
    ASSERT_TRUE(M::reorientMatrixWithNewYAxis(V3(0, 3, 0), m));
    EXPECT_EQ(m, Yhmat3<float>());  // axes kept, translation cleared

    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 300; ++n) {
        const Eigen::Matrix3f R =
            Eigen::AngleAxisf(3 * u(gen), Eigen::Vector3f(u(gen), u(gen), u(gen)).normalized())
                .toRotationMatrix();
        Yhmat3<float> frame;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) frame(r, c) = R(r, c);
        frame(3, 1) = 2;
        const V3 newY(u(gen), u(gen), u(gen));
        ASSERT_TRUE(M::reorientMatrixWithNewYAxis(newY, frame));

        const Eigen::Vector3f y = R.row(1), ny = Eigen::Vector3f(newY.x, newY.y, newY.z).normalized();
        const Eigen::Quaternionf q = Eigen::Quaternionf::FromTwoVectors(y, ny);
        for (int r = 0; r < 3; ++r) {
            const Eigen::Vector3f expected = q * Eigen::Vector3f(R.row(r));
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame(r, c), expected[c], 2e-4f) << r << c;
        }
        EXPECT_EQ(M::translationFromMatrix(frame, M::RowMajor), V3(0, 0, 0));
        EXPECT_EQ(frame(3, 3), 1.0f);
        EXPECT_EQ(M::idMatrix(frame, nullptr, 1e-4f, M::RowMajor), 7);
    }

    // Exactly opposite: a half-turn about X, still a rotation frame with Y along newY.
    Yhmat3<float> flip;
    ASSERT_TRUE(M::reorientMatrixWithNewYAxis(V3(0, -2, 0), flip));
    EXPECT_EQ(M::xAxisFromMatrix(flip, M::RowMajor), V3(1, 0, 0));
    EXPECT_EQ(M::yAxisFromMatrix(flip, M::RowMajor), V3(0, -1, 0));
    EXPECT_EQ(M::zAxisFromMatrix(flip, M::RowMajor), V3(0, 0, -1));
}

// Row vectors turn as p M, so M is the transpose of Eigen's column-vector matrix of the normalised
// quaternion; the quaternion's scale must not matter, in double and in single precision.
TEST(MavoMath, QuaternionRotationMatrixIsTheTransposeOfEigens) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1, 1);
    const double scales[] = {1.0, 1e-6, 3.5, 1e6};
    for (int n = 0; n < 400; ++n) {
        const double x = u(gen), y = u(gen), z = u(gen), w = u(gen), k = scales[n % 4];
        const Eigen::Matrix3d R = Eigen::Quaterniond(w, x, y, z).normalized().toRotationMatrix();
        const Ymat3<double> m = M::quaternionToRotationMatrix(Yquat<double>(k * x, k * y, k * z, k * w));
        const Ymat3<float> f =
            M::quaternionToRotationMatrix(Yquat<float>(float(x), float(y), float(z), float(w)));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(m(r, c), R(c, r), 1e-14) << n << " " << r << c;
                EXPECT_NEAR(f(r, c), R(c, r), 1e-6) << n << " " << r << c;
            }
    }
    // A quarter turn about +Z takes the row vector X to Y (right-handed).
    const double h = std::sqrt(0.5);
    const Ymat3<double> quarter = M::quaternionToRotationMatrix(Yquat<double>(0, 0, h, h));
    EXPECT_NEAR(quarter(0, 0), 0.0, 1e-15);
    EXPECT_NEAR(quarter(0, 1), 1.0, 1e-15);
    EXPECT_NEAR(quarter(1, 0), -1.0, 1e-15);
    // The zero quaternion is not divided and gives the identity; so does a bare scalar part.
    EXPECT_EQ(M::quaternionToRotationMatrix(Yquat<double>(0, 0, 0, 0)), Ymat3<double>::identity());
    EXPECT_EQ(M::quaternionToRotationMatrix(Yquat<double>(0, 0, 0, -7)), Ymat3<double>::identity());
}

TEST(MavoMath, Chains) {
    std::vector<V3> chain = {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0)};
    EXPECT_TRUE(M::scaleChain(chain, 2));
    EXPECT_EQ(chain, (std::vector<V3>{V3(0, 0, 0), V3(2, 0, 0), V3(2, 2, 0)}));
    EXPECT_EQ(M::chainLength(chain), 4.0f);
    std::vector<V3> shifted = {V3(1, 1, 1), V3(4, 5, 1), V3(4, 5, 13)};
    EXPECT_TRUE(M::scaleChain(shifted, 0.5f));
    EXPECT_EQ(shifted, (std::vector<V3>{V3(1, 1, 1), V3(2.5f, 3, 1), V3(2.5f, 3, 7)}));
    EXPECT_EQ(M::chainLength(shifted), 8.5f);

    std::vector<V3> one = {V3(3, 3, 3)};
    EXPECT_FALSE(M::scaleChain(one, 5));
    EXPECT_EQ(one[0], V3(3, 3, 3));
    EXPECT_EQ(M::chainLength(one), 0.0f);
    std::vector<V3> none;
    EXPECT_FALSE(M::scaleChain(none, 5));
    EXPECT_EQ(M::chainLength(none), 0.0f);
}

TEST(MavoMath, ReprecisionMatchesPrintfThroughPython) {
    EXPECT_EQ(M::reprecisionFloat(1.23456f, 2), 1.23f);
    EXPECT_EQ(M::reprecisionFloatToString(1.23456f, 2), "1.23");
    EXPECT_EQ(M::reprecisionFloatToString(-0.5f, 0), "-0");
    EXPECT_EQ(M::reprecisionFloatToString(2.5f, 0), "2");
    // More digits than a small work area would hold are written in full.
    EXPECT_EQ(M::reprecisionFloatToString(0.1f, 2000).size(), 2002u);

    std::mt19937 gen(8);
    std::uniform_real_distribution<float> u(-1000, 1000);
    std::vector<std::pair<float, int>> cases;
    std::string input;
    for (int n = 0; n < 300; ++n) {
        cases.emplace_back(u(gen) / float(1 + n % 7), n % 9);
        input += text(cases.back().first) + " " + std::to_string(cases.back().second) + "\n";
    }
    const mavotest::ProcessResult r =
        mavotest::runProcess({mavotest::systemPython(), "-c",
                              "import sys, struct\n"
                              "for line in sys.stdin:\n"
                              "    x, d = line.split()\n"
                              "    s = '%.*f' % (int(d), float(x))\n"
                              "    print(s, struct.unpack('f', struct.pack('f', "
                              "float(s)))[0].hex())\n"},
                             input);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream lines(r.out);
    for (const auto& c : cases) {
        std::string s, hex;
        ASSERT_TRUE(lines >> s >> hex);
        EXPECT_EQ(M::reprecisionFloatToString(c.first, c.second), s);
        EXPECT_EQ(double(M::reprecisionFloat(c.first, c.second)), std::strtod(hex.c_str(), nullptr)) << s;
    }
}

TEST(MavoMath, HsvAndRgbAgreeWithColorsys) {
    // Edge cases first.
    expectNear(M::hsvToRgb(V3(120, 1, 1), true), V3(0, 1, 0), 0);
    for (float h : {0.0f, 77.0f, -30.0f, 500.0f})
        expectNear(M::hsvToRgb(V3(h, 0, 0.5f), true), V3(0.5f, 0.5f, 0.5f), 0);
    expectNear(M::rgbToHsv(V3(0, 0, 1), true), V3(240, 1, 1), 0);
    expectNear(M::rgbToHsv(V3(0, 0, 0), true), V3(0, 0, 0), 0);
    // A grey has hue 0; the hue wraps at a full turn.
    expectNear(M::rgbToHsv(V3(0.4f, 0.4f, 0.4f), false), V3(0, 0, 0.4f), 0);
    expectNear(M::hsvToRgb(V3(360, 1, 1), true), V3(1, 0, 0), 1e-6f);
    expectNear(M::hsvToRgb(V3(2 * float(M_PI), 1, 1), false), V3(1, 0, 0), 1e-5f);
    // Channels are clamped to [0, 1].
    expectNear(M::hsvToRgb(V3(0.5f, 1.2f, 1.5f), true), V3(1, 0, 0), 0);

    // Random colours, plus hues outside one turn, greys and black, against Python's colorsys.
    struct Hsv {
        float h, s, v;
    };
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Hsv> hsvs;
    std::vector<V3> rgbs;
    for (int n = 0; n < 500; ++n) {
        hsvs.push_back({360 * unit(gen), unit(gen), unit(gen)});
        rgbs.emplace_back(unit(gen), unit(gen), unit(gen));
    }
    for (float h : {0.0f, 60.0f, 180.0f, 359.999f, 360.0f, 400.0f, 720.0f, 1000.5f, -60.0f, -400.0f})
        hsvs.push_back({h, 0.9f, 0.7f});
    hsvs.push_back({200, 0.5f, 0});
    for (float g : {0.0f, 0.25f, 1.0f}) rgbs.emplace_back(g, g, g);
    rgbs.emplace_back(1, 0, 0);
    rgbs.emplace_back(1, 0, 1e-7f);  // hue just below a full turn

    std::string input;
    for (const Hsv& c : hsvs) input += "h " + text(c.h) + " " + text(c.s) + " " + text(c.v) + "\n";
    for (const V3& c : rgbs) input += "r " + text(c.x) + " " + text(c.y) + " " + text(c.z) + "\n";
    const auto ref = python(
        "import sys, colorsys\n"
        "for line in sys.stdin:\n"
        "    k, a, b, c = line.split()\n"
        "    a, b, c = float(a), float(b), float(c)\n"
        "    if k == 'h':\n"
        "        print(*colorsys.hsv_to_rgb((a / 360.0) % 1.0, b, c))\n"
        "    else:\n"
        "        h, s, v = colorsys.rgb_to_hsv(a, b, c)\n"
        "        print(h * 360.0, s, v)\n",
        input);
    ASSERT_EQ(ref.size(), hsvs.size() + rgbs.size());
    for (std::size_t n = 0; n < hsvs.size(); ++n) {
        const Hsv& c = hsvs[n];
        SCOPED_TRACE(testing::Message() << "hsv " << c.h << " " << c.s << " " << c.v);
        const V3 expected(static_cast<float>(ref[n][0]), static_cast<float>(ref[n][1]),
                          static_cast<float>(ref[n][2]));
        expectNear(M::hsvToRgb(V3(c.h, c.s, c.v), true), expected, 2e-5f);
        const float radians = float(c.h * M_PI / 180.0);
        expectNear(M::hsvToRgb(V3(radians, c.s, c.v), false), expected, 2e-4f);
    }
    for (std::size_t n = 0; n < rgbs.size(); ++n) {
        const V3& c = rgbs[n];
        SCOPED_TRACE(testing::Message() << "rgb " << c.x << " " << c.y << " " << c.z);
        const std::vector<double>& e = ref[hsvs.size() + n];
        const V3 deg = M::rgbToHsv(c, true), rad = M::rgbToHsv(c, false);
        // Hues compare on the circle: 359.99999 and 0 are the same hue.
        EXPECT_NEAR(std::remainder(deg.x - e[0], 360.0), 0.0, 1e-3);
        EXPECT_NEAR(std::remainder(rad.x - e[0] * M_PI / 180.0, 2 * M_PI), 0.0, 1e-5);
        EXPECT_NEAR(deg.y, e[1], 1e-6);
        EXPECT_EQ(deg.z, float(e[2]));
        EXPECT_TRUE(deg.x >= 0 && deg.x <= 360) << deg.x;
        // And back again.
        expectNear(M::hsvToRgb(deg, true), c, 1e-5f);
    }
}

// Gf: vectors, matrices (row-vector convention), quaternions, half, ranges and intervals,
// checked against Eigen and Imath where they do the same job.
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix2d.h>
#include <pxr/base/gf/matrix3d.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/matrix4f.h>
#include <pxr/base/gf/quatd.h>
#include <pxr/base/gf/quatf.h>
#include <pxr/base/gf/range1d.h>
#include <pxr/base/gf/range3d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec3i.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

// Checks Gf arithmetic in two ways: random inputs go through both Gf and Eigen and must agree
// within a tolerance, while edge cases are held to numbers worked out by hand. The generators have
// fixed seeds and are local to their tests, so the tests share no state and can run in any order.
// Matrices reach Eigen through one element-wise copy, and quaternions are compared by what they do
// to a vector or up to sign. Half values must match Imath bit for bit.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Copies element by element without transposing, so determinants and inverses compare directly
// although Gf multiplies row vectors. N is given by the caller and M deduced; m must have at least
// N rows and columns.
template <int N, class M>
Eigen::Matrix<double, N, N> ToEigen(const M &m) {
    Eigen::Matrix<double, N, N> e;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            e(r, c) = m[r][c];
    return e;
}

TEST(GfVecTest, ArithmeticMatchesEigen) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int i = 0; i < 50; ++i) {
        GfVec3d a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
        Eigen::Vector3d ea(a[0], a[1], a[2]), eb(b[0], b[1], b[2]);
        const Eigen::Vector3d cross = ea.cross(eb);
        const GfVec3d gc = GfCross(a, b);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(gc[k], cross[k], 1e-12);
        EXPECT_NEAR(a * b, ea.dot(eb), 1e-12);
        EXPECT_NEAR(a.GetLength(), ea.norm(), 1e-12);
        // Normalize changes the vector in place and returns its old length, so it works on a copy
        // and a stays intact for the projection below.
        GfVec3d n = a;
        const double len = n.Normalize();
        EXPECT_NEAR(len, ea.norm(), 1e-12);
        EXPECT_NEAR(n.GetLength(), 1.0, 1e-12);
        // The projection is onto a direction of unit length, so b is normalized on both sides
        // before the comparison.
        const GfVec3d proj = a.GetProjection(b.GetNormalized());
        const Eigen::Vector3d eproj = eb.normalized() * ea.dot(eb.normalized());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(proj[k], eproj[k], 1e-12);
    }
    // The length 1e-12 is below the default eps of 1e-10, so the division is by eps: 1e-12 / 1e-10
    // = 1e-2. The returned length is still the true one.
    GfVec3d tiny(1e-12, 0, 0);
    EXPECT_EQ(tiny.Normalize(), 1e-12);
    EXPECT_NEAR(tiny[0], 1e-2, 1e-15) << "shorter than eps: divided by eps";
    EXPECT_EQ(GfVec3f(), GfVec3f(0, 0, 0));
    // Scaled integer components are truncated, not rounded: 2.5 becomes 2, 5 stays 5 and 7.5
    // becomes 7.
    EXPECT_EQ(GfVec3i(1, 2, 3) * 2.5, GfVec3i(2, 5, 7));
    EXPECT_EQ(GfVec3f(GfVec3d(0.1, 0.2, 0.3))[0], 0.1f);
    EXPECT_EQ(GfVec3d::ZAxis(), GfVec3d(0, 0, 1));
    // An axis index beyond 2 gives the zero vector.
    EXPECT_EQ(GfVec3d::Axis(5), GfVec3d(0, 0, 0));
    std::ostringstream out;
    out << GfVec3f(0.1f, 1, -2.5f);
    EXPECT_EQ(out.str(), "(0.1, 1, -2.5)");
}

TEST(GfMatrixTest, InverseAndDeterminantMatchEigen) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int i = 0; i < 40; ++i) {
        GfMatrix4d m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = u(rng);
        const Eigen::Matrix4d e = ToEigen<4>(m);
        double det = 0;
        const GfMatrix4d inv = m.GetInverse(&det);
        // The tolerance grows with the determinant but does not fall below 1e-10, so values near
        // zero are not held to an impossible relative precision.
        EXPECT_NEAR(det, e.determinant(), 1e-10 * std::max(1.0, std::fabs(det)));
        EXPECT_NEAR(m.GetDeterminant(), e.determinant(), 1e-10 * std::max(1.0, std::fabs(det)));
        const Eigen::Matrix4d einv = e.inverse();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(inv[r][c], einv(r, c), 1e-8 * std::max(1.0, std::fabs(einv(r, c))));
        // The upper-left 3x3 block of m, which is also what GetDeterminant3 must work on.
        GfMatrix3d m3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
        EXPECT_NEAR(m3.GetDeterminant(), ToEigen<3>(m3).determinant(), 1e-10);
        EXPECT_NEAR(m.GetDeterminant3(), ToEigen<3>(m3).determinant(), 1e-10);
        GfMatrix2d m2(m[0][0], m[0][1], m[1][0], m[1][1]);
        EXPECT_NEAR(m2.GetInverse()[0][1], ToEigen<2>(m2).inverse()(0, 1), 1e-8);
        const Eigen::Matrix4d prod = ToEigen<4>(m * inv);
        EXPECT_TRUE(prod.isApprox(Eigen::Matrix4d::Identity(), 1e-9));
    }
}

TEST(GfMatrixTest, SingularInverseIsFltMaxTimesIdentity) {
    // The second row is twice the first, so the determinant is exactly zero.
    GfMatrix4d singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    // Starts at -1 so that the zero below proves GetInverse writes the determinant even when there
    // is no inverse.
    double det = -1;
    const GfMatrix4d inv = singular.GetInverse(&det);
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(inv, GfMatrix4d(FLT_MAX));
    // A diagonal of 1e-3 has determinant (1e-3)^4 = 1e-12. An eps of 1e-6 treats that as singular,
    // while the default eps still inverts it to 1e3.
    GfMatrix4d small(1e-3);
    EXPECT_EQ(small.GetInverse(nullptr, 1e-6), GfMatrix4d(FLT_MAX)) << "|det| 1e-12 is within eps";
    EXPECT_EQ(small.GetInverse()[0][0], 1e3);
}

TEST(GfMatrixTest, RowVectorsTransformAndProductsApplyLeftFirst) {
    GfMatrix4d t, s;
    t.SetTranslate(GfVec3d(1, 2, 3));
    s.SetScale(2.0);
    const GfVec3d p(1, 1, 1);
    // Row vectors meet the left factor first: (1,1,1) scales to (2,2,2) and moves to (3,4,5). In
    // the other order it moves to (2,3,4) and scales to (4,6,8).
    EXPECT_EQ((s * t).Transform(p), GfVec3d(3, 4, 5)) << "scale first, then translate";
    EXPECT_EQ((t * s).Transform(p), GfVec3d(4, 6, 8));
    EXPECT_EQ(t.TransformDir(p), p);
    EXPECT_EQ(t.ExtractTranslation(), GfVec3d(1, 2, 3));
    const GfVec4d row = GfVec4d(1, 1, 1, 1) * t;
    EXPECT_EQ(row, GfVec4d(2, 3, 4, 1));
    // With 2 in the last diagonal element, w comes out as 2 for a point, so Transform halves the
    // coordinates. TransformAffine leaves w out.
    GfMatrix4d proj(1);
    proj[3][3] = 2;
    EXPECT_EQ(proj.Transform(GfVec3d(2, 4, 6)), GfVec3d(1, 2, 3)) << "divided by w";
    EXPECT_EQ(proj.TransformAffine(GfVec3d(2, 4, 6)), GfVec3d(2, 4, 6));
    EXPECT_EQ(GfMatrix4f(t).ExtractTranslation(), GfVec3f(1, 2, 3));
}

TEST(GfQuatTest, RotationsMatchEigen) {
    std::mt19937 rng(5);
    std::normal_distribution<double> n(0, 1);
    for (int i = 0; i < 40; ++i) {
        // Four normal samples, once normalized, give rotations spread evenly over all
        // orientations.
        GfQuatd q(n(rng), n(rng), n(rng), n(rng));
        q.Normalize();
        GfQuatd p(n(rng), n(rng), n(rng), n(rng));
        p.Normalize();
        // Eigen's constructor takes w first, in the same order as the real and imaginary parts
        // here.
        const Eigen::Quaterniond eq(q.GetReal(), q.GetImaginary()[0], q.GetImaginary()[1], q.GetImaginary()[2]);
        const Eigen::Quaterniond ep(p.GetReal(), p.GetImaginary()[0], p.GetImaginary()[1], p.GetImaginary()[2]);
        const GfVec3d v(n(rng), n(rng), n(rng));
        const Eigen::Vector3d ev = eq * Eigen::Vector3d(v[0], v[1], v[2]);
        const GfVec3d rq = q.Transform(v);
        // The Gf matrix is the transpose of Eigen's column-vector form, so the test compares
        // transformed vectors, not elements.
        GfMatrix4d m;
        m.SetRotate(q);
        const GfVec3d rm = m.Transform(v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rq[k], ev[k], 1e-12);
            EXPECT_NEAR(rm[k], ev[k], 1e-12);
        }
        const GfQuatd qp = q * p;
        const Eigen::Quaterniond eqp = eq * ep;
        EXPECT_NEAR(qp.GetReal(), eqp.w(), 1e-12);
        EXPECT_NEAR(qp.GetImaginary()[2], eqp.z(), 1e-12);
        GfMatrix4d mp, mq;
        mp.SetRotate(p);
        mq.SetRotate(q);
        // Quaternion products apply the right factor first and row-vector matrices the left, so q
        // * p corresponds to mp * mq.
        const GfVec3d composed = (mp * mq).Transform(v);
        const GfVec3d viaProduct = qp.Transform(v);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(composed[k], viaProduct[k], 1e-12) << "q * p rotates by p, then by q";
        const GfQuatd back = m.ExtractRotationQuat();
        // q and -q are the same rotation, so a dot product of 1 or -1 is accepted. The slerp check
        // below does the same.
        EXPECT_NEAR(std::fabs(GfDot(back, q)), 1.0, 1e-12);
        const GfQuatd s = GfSlerp(0.3, q, p);
        const Eigen::Quaterniond es = eq.slerp(0.3, ep);
        EXPECT_NEAR(std::fabs(s.GetReal() * es.w() + s.GetImaginary()[0] * es.x() + s.GetImaginary()[1] * es.y() +
                              s.GetImaginary()[2] * es.z()),
                    1.0, 1e-9);
        const GfQuatd inv = q.GetInverse();
        EXPECT_NEAR((q * inv).GetReal(), 1.0, 1e-12);
    }
    EXPECT_EQ(GfQuatf(GfQuatd(1, 0, 0, 0)), GfQuatf::GetIdentity());
}

TEST(GfHalfTest, IsImathsHalf) {
    // 65504 is the largest finite half and 6.1035156e-05 the smallest normal one. 0.1 has to be
    // rounded, and 1e6 overflows to infinity.
    const float values[] = {0.0f, 1.0f, -2.5f, 65504.0f, 6.1035156e-05f, 0.1f, 1e6f};
    for (float f : values) {
        const GfHalf h(f);
        const Imath::half ref(f);
        EXPECT_EQ(h.bits(), ref.bits()) << f;
        EXPECT_EQ(static_cast<float>(h), static_cast<float>(ref));
    }
    EXPECT_TRUE(GfHalf(1e6f).isInfinity());
}

TEST(GfRangeTest, EmptyUnionIntersectionAndCorners) {
    GfRange3d r;
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.Contains(GfVec3d(0, 0, 0)));
    r.UnionWith(GfVec3d(1, 2, 3));
    r.UnionWith(GfVec3d(-1, 0, 5));
    EXPECT_EQ(r.GetMin(), GfVec3d(-1, 0, 3));
    EXPECT_EQ(r.GetMax(), GfVec3d(1, 2, 5));
    EXPECT_EQ(r.GetMidpoint(), GfVec3d(0, 1, 4));
    EXPECT_EQ(r.GetCorner(0), r.GetMin());
    EXPECT_EQ(r.GetCorner(7), r.GetMax());
    // The bits of the index pick max or min per axis, x being the lowest bit: 5 is binary 101, so
    // x max, y min, z max.
    EXPECT_EQ(r.GetCorner(5), GfVec3d(1, 0, 5));
    EXPECT_TRUE(r.Contains(GfRange3d()));
    const GfRange3d other(GfVec3d(0, 1, 4), GfVec3d(10, 10, 10));
    EXPECT_EQ(GfRange3d::GetIntersection(r, other), GfRange3d(GfVec3d(0, 1, 4), GfVec3d(1, 2, 5)));
    EXPECT_TRUE(GfRange3d::GetIntersection(r, GfRange3d(GfVec3d(5, 5, 5), GfVec3d(6, 6, 6))).IsEmpty());
    // The point lies outside only in x, by 3 - 1 = 2, so the squared distance is 4.
    EXPECT_DOUBLE_EQ(r.GetDistanceSquared(GfVec3d(3, 1, 4)), 4.0);
    GfRange1d one(1, 2);
    // A negative factor turns (1, 2) into -2 and -4; the ends must swap so that min stays below
    // max.
    one *= -2;
    EXPECT_EQ(one, GfRange1d(-4, -2));
}

TEST(GfIntervalTest, OpenAndClosedEnds) {
    struct Case {
        GfInterval i;
        double x;
        bool in;
    };
    // The two flags say whether the min and max ends are closed; without them both are. A single
    // number is the closed interval holding just that number.
    const Case cases[] = {
        {GfInterval(0, 1), 0, true},
        {GfInterval(0, 1, false, true), 0, false},
        {GfInterval(0, 1, true, false), 1, false},
        {GfInterval(2), 2, true},
        {GfInterval(), 0, false},
        {GfInterval::GetFullInterval(), 1e308, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.i.Contains(c.x), c.in) << c.i << " " << c.x;
    EXPECT_TRUE(GfInterval().IsEmpty());
    EXPECT_TRUE(GfInterval(1, 1, true, false).IsEmpty());
    EXPECT_TRUE(GfInterval(2, 1).IsEmpty());
    EXPECT_EQ(GfInterval(0, 2) & GfInterval(1, 3, false, true), GfInterval(1, 2, false, true));
    // The union is the smallest interval around both, so the gap between 1 and 2 is filled.
    EXPECT_EQ(GfInterval(0, 1) | GfInterval(2, 3), GfInterval(0, 3));
    // Intervals that touch at 1 intersect only if both include it; opening one end there is enough
    // to part them.
    EXPECT_TRUE(GfInterval(0, 1).Intersects(GfInterval(1, 2)));
    EXPECT_FALSE(GfInterval(0, 1, true, false).Intersects(GfInterval(1, 2)));
    EXPECT_FALSE(GfInterval::GetFullInterval().IsMinClosed()) << "an infinite end is open";
    EXPECT_FALSE(GfInterval::GetFullInterval().IsFinite());
    EXPECT_EQ(GfInterval(0, 4).GetSize(), 4.0);
    EXPECT_TRUE(GfInterval(0, 4).Contains(GfInterval(1, 2)));
    EXPECT_FALSE(GfInterval(0, 4, true, false).Contains(GfInterval(1, 4)));
}

}  // namespace

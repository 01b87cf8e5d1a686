// The shared pieces of skinning against outside references: smallest rotations against Eigen's
// two-vector quaternion, bone fits against Eigen's umeyama, neighbour lists and the profile.

#include <gtest/gtest.h>
#include <omp.h>

#include <Eigen/Geometry>
#include <cstring>
#include <random>

#include "SkinningTestSupport.h"
#include "YMavoSkinning.h"
#include "detail/YMavoSkinningWords.h"

using namespace YMavoSkinning;
using YMavoSkinningDetail::SmallestRotation;

namespace {

Eigen::Vector3d E(const Yvec3<double>& v) {
    return Eigen::Vector3d(v.x, v.y, v.z);
}

// Normalizing three independent normal values gives directions spread evenly over the sphere. The
// generator is passed by reference, so each call continues the sequence fixed by the test's seed.
Yvec3<double> randomUnit(std::mt19937& rng) {
    std::normal_distribution<double> n;
    Eigen::Vector3d v(n(rng), n(rng), n(rng));
    v.normalize();
    return Yvec3<double>(v.x(), v.y(), v.z());
}

}  // namespace

// Comparing the image of an unrelated vector a checks the whole rotation, because many rotations
// carry one direction onto another and only the smallest has no extra twist about it. The second
// assertion holds the image of from itself to a tighter bound.
TEST(SkinningRotation, MatchesEigenFromTwoVectors) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const Yvec3<double> from = randomUnit(rng), a = randomUnit(rng);
        Yvec3<double> to = randomUnit(rng);
        // A share of near-opposite pairs, where the closed form loses its precision.
        if (i % 4 == 0) {
            const Yvec3<double> d = randomUnit(rng);
            // Every eighth pair is off by about 1e-3 and the pairs between them by 1e-7. There 1 +
            // c is at most about half the squared offset, 5e-7 or 5e-15, and the second is so
            // close to double rounding that dividing by it would lose most digits.
            to = y_normalize(-from + d * (i % 8 == 0 ? 1e-3 : 1e-7));
        }
        const Eigen::Quaterniond q = Eigen::Quaterniond::FromTwoVectors(E(from), E(to));
        const Eigen::Vector3d expected = q * E(a);
        const Yvec3<double> got = SmallestRotation(from, to, a);
        ASSERT_LT((E(got) - expected).norm(), 1e-6) << "pair " << i;
        ASSERT_LT((E(SmallestRotation(from, to, from)) - E(to)).norm(), 1e-9)
            << "pair " << i << " 1+c " << 1 + y_dot(from, to);
    }
}

TEST(SkinningRotation, FloatMatchesEigenFromTwoVectors) {
    std::mt19937 rng(11);
    for (int i = 0; i < 1000; ++i) {
        const Yvec3<double> f = randomUnit(rng), t = randomUnit(rng), a = randomUnit(rng);
        const Eigen::Vector3f expected =
            Eigen::Quaternionf::FromTwoVectors(E(f).cast<float>(), E(t).cast<float>()) * E(a).cast<float>();
        const Yvec3<float> got = SmallestRotation(Yvec3<float>(f), Yvec3<float>(t), Yvec3<float>(a));
        // Both sides round in float, and near-opposite pairs amplify that rounding.
        ASSERT_LT((Eigen::Vector3f(got.x, got.y, got.z) - expected).norm(), 1e-4f);
    }
}

// With exactly opposite directions the axis is free, so there is no single reference result. The
// test checks instead the properties that every valid half-turn has.
TEST(SkinningRotation, OppositeDirectionsGiveAProperHalfTurn) {
    const Yvec3<double> dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, y_normalize(Yvec3<double>(1, 2, 3))};
    for (const Yvec3<double>& from : dirs) {
        const Yvec3<double> to = -from;
        Eigen::Matrix3d r;
        for (int c = 0; c < 3; ++c) {
            Yvec3<double> e(0, 0, 0);
            e[c] = 1.0;
            // The images of the three unit axes are the columns of the rotation matrix.
            r.col(c) = E(SmallestRotation(from, to, e));
        }
        EXPECT_TRUE(r.allFinite());
        EXPECT_NEAR((r.transpose() * r - Eigen::Matrix3d::Identity()).norm(), 0.0, 1e-12);
        // The determinant rules out the point reflection -I, which is orthogonal and also carries
        // from onto -from, but has determinant -1.
        EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
        EXPECT_NEAR((r * E(from) - E(to)).norm(), 0.0, 1e-12);
        // A half-turn: its trace is -1 and its square the identity.
        EXPECT_NEAR(r.trace(), -1.0, 1e-12);
    }
    // In float as well.
    const Yvec3<float> got =
        SmallestRotation(Yvec3<float>(0, 0, 1), Yvec3<float>(0, 0, -1), Yvec3<float>(0, 0, 1));
    EXPECT_FLOAT_EQ(got.z, -1.0f);
}

namespace {

// Random neighbourhoods, moved rigidly (optionally scaled), against Eigen's umeyama.
struct Pose {
    std::vector<Yvec3<float>> rest, current;
    // The neighbours of point i are the entries of ngbs from offsets[i] up to, but not including,
    // offsets[i + 1].
    std::vector<std::uint32_t> offsets, ngbs;
};

// Each point is linked to the next three around a ring, so with more than six points each ends up
// with six neighbours: of 40 points, number 39 links to 0, 1 and 2. The keys must be sorted and
// made unique before ComputeBoneNgbs turns them into lists.
Pose rigidNeighbourhoods(std::mt19937& rng, const Eigen::Matrix3f& r, const Eigen::Vector3f& t, int points) {
    Pose pose;
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int i = 0; i < points; ++i) {
        pose.rest.emplace_back(u(rng), u(rng), u(rng));
        pose.current.push_back(skintest::apply(r, t, pose.rest.back()));
    }
    std::vector<std::uint64_t> edges;
    for (int i = 0; i < points; ++i)
        for (int k = 1; k <= 3; ++k) edges.push_back(EdgeKey(i, (i + k) % points));
    SortUniqueEdges(edges);
    ComputeBoneNgbs(pose.offsets, pose.ngbs, points, edges);
    return pose;
}

}  // namespace

// The reference fit for a point uses the point itself and its neighbours. The poses are moved
// rigidly, without any scaling, so the scale argument is not something the fit finds in the data:
// it multiplies the fitted rotation afterwards. The angle 3.1 is close to a half-turn.
TEST(SkinningBoneFit, MatchesUmeyamaOnRigidNeighbourhoods) {
    std::mt19937 rng(3);
    for (const float angle : {0.0f, 0.4f, 1.7f, 3.1f}) {
        for (const float scale : {1.0f, 2.0f}) {
            const Eigen::Matrix3f r = skintest::someRotation(angle);
            const Eigen::Vector3f t(1.5f, -2.0f, 0.25f);
            const Pose pose = rigidNeighbourhoods(rng, r, t, 40);
            std::vector<YMavoAffineMatrix<float>> bones(pose.rest.size());
            EstimateBoneXFormsFromPose(bones.data(), pose.rest.data(), pose.current.data(), pose.rest.size(),
                                       pose.offsets.data(), pose.ngbs.data(), scale);
            for (std::size_t i = 0; i < pose.rest.size(); ++i) {
                const std::uint32_t first = pose.offsets[i], end = pose.offsets[i + 1];
                // One column more than there are neighbours, since column 0 holds the point
                // itself.
                Eigen::Matrix3Xd src(3, end - first + 1), dst(3, end - first + 1);
                auto put = [](Eigen::Matrix3Xd& m, int c, const Yvec3<float>& p) {
                    m.col(c) << p.x, p.y, p.z;
                };
                put(src, 0, pose.rest[i]);
                put(dst, 0, pose.current[i]);
                for (std::uint32_t e = first; e < end; ++e) {
                    put(src, e - first + 1, pose.rest[pose.ngbs[e]]);
                    put(dst, e - first + 1, pose.current[pose.ngbs[e]]);
                }
                // The last argument turns off the scale estimate of umeyama, leaving a pure
                // rotation and translation.
                const Eigen::Matrix4d fit = Eigen::umeyama(src, dst, false);
                // Eigen's matrix acts on column vectors and the bones on row vectors, hence the
                // transpose.
                const Eigen::Matrix3d expected = scale * fit.topLeftCorner<3, 3>().transpose();
                const float* b = bones[i].data();
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col)
                        ASSERT_NEAR(b[3 * row + col], expected(row, col), 2e-5 * scale) << "point " << i;
                // The translation carries the scaled rest point onto the current point.
                const Yvec3<float> moved = ApplyAffine(bones[i], pose.rest[i]);
                ASSERT_LT((moved - pose.current[i]).length(), 1e-4f);
            }
        }
    }
}

// Without neighbours no rotation can be fitted, so the axes are the identity times the scale. The
// translation still carries the rest point onto the current one: (-4, 5, 0.5) - 3 * (1, 2, 3) =
// (-7, -1, -8.5).
TEST(SkinningBoneFit, LonelyPointKeepsScaleAndCarriesItsRestPoint) {
    const Yvec3<float> rest(1, 2, 3), cur(-4, 5, 0.5f);
    const std::uint32_t offsets[2] = {0, 0};
    YMavoAffineMatrix<float> bone;
    EstimateBoneXFormsFromPose(&bone, &rest, &cur, 1, offsets, nullptr, 3.0f);
    EXPECT_EQ(bone.xAxis, Yvec3<float>(3, 0, 0));
    EXPECT_EQ(bone.yAxis, Yvec3<float>(0, 3, 0));
    EXPECT_EQ(bone.zAxis, Yvec3<float>(0, 0, 3));
    EXPECT_EQ(bone.translation, cur - rest * 3.0f);
}

// The results must agree bit for bit, so a bone may not depend on how the points are divided among
// threads. The former thread count is put back before the comparison, so a failure doesn't affect
// later tests.
TEST(SkinningBoneFit, SameResultOnOneAndSixteenThreads) {
    std::mt19937 rng(5);
    const Pose pose = rigidNeighbourhoods(rng, skintest::someRotation(0.9f), Eigen::Vector3f(1, 2, 3), 3000);
    std::vector<YMavoAffineMatrix<float>> one(pose.rest.size()), many(pose.rest.size());
    const int old = omp_get_max_threads();
    omp_set_num_threads(1);
    EstimateBoneXFormsFromPose(one.data(), pose.rest.data(), pose.current.data(), pose.rest.size(),
                               pose.offsets.data(), pose.ngbs.data(), 1.0f);
    omp_set_num_threads(16);
    EstimateBoneXFormsFromPose(many.data(), pose.rest.data(), pose.current.data(), pose.rest.size(),
                               pose.offsets.data(), pose.ngbs.data(), 1.0f);
    omp_set_num_threads(old);
    EXPECT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(one[0])));
}

TEST(SkinningNeighbours, TetrahedronEdgesInKeyOrder) {
    // Four triangles of three edges give 12 keys, each edge twice. Some edges come in both
    // directions, such as 3-1 in the second triangle and 1-3 in the third, so EdgeKey must give
    // the same key for either order or more than six would remain.
    const std::uint32_t tris[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
    std::vector<std::uint64_t> keys;
    for (const auto& t : tris)
        keys.insert(keys.end(), {EdgeKey(t[0], t[1]), EdgeKey(t[1], t[2]), EdgeKey(t[0], t[2])});
    EXPECT_EQ(keys.size(), 12u);
    SortUniqueEdges(keys);
    ASSERT_EQ(keys.size(), 6u);
    std::vector<std::uint32_t> offsets, ngbs;
    ComputeBoneNgbs(offsets, ngbs, 4, keys);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 3, 6, 9, 12}));
    // Each vertex sees the other three, in the order of the sorted keys.
    EXPECT_EQ(ngbs, (std::vector<std::uint32_t>{1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}));
}

// The offsets have one entry per node plus an end. Nodes 0, 2 and 4 repeat the value before them,
// which makes their ranges empty, and the one edge is listed from both of its ends.
TEST(SkinningNeighbours, IsolatedNodesHaveEmptyLists) {
    std::vector<std::uint32_t> offsets, ngbs;
    ComputeBoneNgbs(offsets, ngbs, 5, {EdgeKey(1, 3)});
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(ngbs, (std::vector<std::uint32_t>{3, 1}));
}

TEST(SkinningAffine, ComposeAndInverseAgreeWithEigen) {
    YMavoAffineMatrix<double> a, b;
    for (int i = 0; i < 12; ++i) {
        // Elements 0, 4 and 8 are the diagonal of the 3x3 part. Raising them keeps the matrix well
        // away from singular, which the inverse below needs.
        a.data()[i] = std::sin(1.0 + i) + (i % 4 == 0 ? 2.0 : 0.0);
        b.data()[i] = std::cos(2.0 * i) + (i % 4 == 0 ? 1.5 : 0.0);
    }
    auto toEigen = [](const YMavoAffineMatrix<double>& m) {
        Eigen::Matrix4d e = Eigen::Matrix4d::Identity();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) e(r, c) = m.data()[3 * r + c];
        e(0, 3) = e(1, 3) = e(2, 3) = 0.0;
        return e;  // row-vector form: [p 1] e
    };
    // In row-vector form the left factor is applied first, so ComposeAffine(a, b) means a and then
    // b.
    const Eigen::Matrix4d ab = toEigen(ComposeAffine(a, b)), expected = toEigen(a) * toEigen(b);
    EXPECT_LT((ab - expected).norm(), 1e-12);
    const Eigen::Matrix4d inv = toEigen(InverseAffine(a));
    EXPECT_LT((inv - toEigen(a).inverse()).norm(), 1e-10);
}

// The bind-pose-to-groom-pose fit: numpy's least-squares solution on random affine maps with noise,
// the worked cases (identity, shift, scale), singular sums giving the identity, and the pairing's
// skips of strands outside the groom or shorter than its strands.
#include <gtest/gtest.h>
#include <mavotest/Process.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "MavoBindPoseFit.h"
#include "YMavoFur.h"

namespace {

const char* kLstsq = R"PY(
import sys
import numpy as np
rows = np.array([[float(x) for x in line.split()] for line in sys.stdin if line.strip()])
b, g = rows[:, 0:3], rows[:, 3:6]
A = np.hstack([b, np.ones((len(b), 1))])
X = np.linalg.lstsq(A, g, rcond=None)[0]
for r in X:
    print(" ".join(repr(float(v)) for v in r))
)PY";

TEST(BindPoseFitTest, TheFitIsNumpysLeastSquaresSolution) {
    ASSERT_TRUE(mavotest::haveProgram(mavotest::systemPython()));
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        double A[3][3], t[3];
        for (auto& row : A)
            for (double& v : row) v = u(rng);
        for (double& v : t) v = u(rng);
        MavoBindPoseSums sums;
        std::ostringstream in;
        in.precision(17);
        for (int k = 0; k < 200; ++k) {
            const Yvec3<float> b{float(u(rng)), float(u(rng)), float(u(rng))};
            double g[3];
            for (int a = 0; a < 3; ++a) g[a] = A[a][0] * b.x + A[a][1] * b.y + A[a][2] * b.z + t[a] + noise(rng);
            const Yvec3<float> gf{float(g[0]), float(g[1]), float(g[2])};
            sums.add(b, gf);
            // numpy sees the same single-precision values the fit widens.
            in << double(b.x) << " " << double(b.y) << " " << double(b.z) << " " << double(gf.x) << " "
               << double(gf.y) << " " << double(gf.z) << "\n";
        }
        const Yhmat3<double> m = MavoFitBindPose(sums);
        const auto ref = mavotest::pythonRows(kLstsq, {}, in.str());
        ASSERT_EQ(ref.size(), 4u);
        for (int r = 0; r < 4; ++r)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(m(r, a), ref[size_t(r)][size_t(a)], 1e-9 * std::max(1.0, std::fabs(ref[size_t(r)][size_t(a)])));
        for (int r = 0; r < 3; ++r) EXPECT_EQ(m(r, 3), 0.0);
        EXPECT_EQ(m(3, 3), 1.0);
    }
}

// Corners of a box and their images: the same points, shifted by (-1, 2, 0), scaled by 0.5.
TEST(BindPoseFitTest, WorkedCases) {
    struct Case {
        const char* name;
        Yvec3<float> (*bind)(const Yvec3<float>&);
        double linear, tx, ty, tz;
    };
    const Case cases[] = {
        {"same", [](const Yvec3<float>& g) { return g; }, 1.0, 0, 0, 0},
        {"shifted", [](const Yvec3<float>& g) { return Yvec3<float>(g.x - 1, g.y + 2, g.z); }, 1.0, 1, -2, 0},
        {"scaled", [](const Yvec3<float>& g) { return Yvec3<float>(g.x * 0.5f, g.y * 0.5f, g.z * 0.5f); }, 2.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MavoBindPoseSums sums;
        for (int i = 0; i < 8; ++i) {
            const Yvec3<float> g(float(i & 1) + 0.25f, float((i >> 1) & 1) * 2.0f, float((i >> 2) & 1) - 3.0f);
            sums.add(c.bind(g), g);
        }
        const Yhmat3<double> m = MavoFitBindPose(sums);
        for (int r = 0; r < 3; ++r)
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(m(r, a), r == a ? c.linear : 0.0, 1e-9);
        EXPECT_NEAR(m(3, 0), c.tx, 1e-9);
        EXPECT_NEAR(m(3, 1), c.ty, 1e-9);
        EXPECT_NEAR(m(3, 2), c.tz, 1e-9);
    }
}

TEST(BindPoseFitTest, SingularSumsGiveTheIdentity) {
    EXPECT_TRUE(MavoFitBindPose(MavoBindPoseSums()).isidentity());
    MavoBindPoseSums plane, line;
    for (int i = 0; i < 9; ++i) {
        plane.add(Yvec3<float>(float(i % 3), float(i / 3), 0.0f), Yvec3<float>(float(i), 1.0f, 2.0f));
        line.add(Yvec3<float>(float(i), float(i), float(i)), Yvec3<float>(float(i), 0.0f, 0.0f));
    }
    EXPECT_TRUE(MavoFitBindPose(plane).isidentity());
    EXPECT_TRUE(MavoFitBindPose(line).isidentity());
}

TEST(BindPoseFitTest, StrandsOutsideTheGroomAddNoPairsAndANodeWithoutAGroomFitsTheIdentity) {
    const YMavoFur empty(nullptr, 12);
    std::vector<Yvec3<float>> vertices(24, Yvec3<float>(1.0f, 2.0f, 3.0f));
    const std::uint32_t indices[2] = {0, 7};
    SkinningNodeBindPoseStrandIt it{vertices.data(), indices, 2, 12};
    MavoBindPoseSums sums;
    MavoAddBindPosePairs(empty, it, 2, sums);
    EXPECT_EQ(sums.pairs, 0u);
    // The walk advanced past both strands all the same.
    EXPECT_EQ(it.vertices, vertices.data() + 24);
    EXPECT_EQ(it.index, indices + 2);
    SkinningNodeBindPoseStrandIt again{vertices.data(), indices, 2, 12};
    EXPECT_TRUE(ComputeBindPoseToGroomPoseMatrix(MObject(), again, 2).isidentity());
}

}  // namespace

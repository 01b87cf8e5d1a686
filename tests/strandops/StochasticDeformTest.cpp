// The stochastic deformation on grooms alone: the shuffled strand order, the noise lattice and its values
// against figures an independent program computed, the jump-ahead against stepping, the deformation's
// invariants, thread-count independence and restoring.
#include <gtest/gtest.h>

#include <mavotest/OmpThreads.h>

#include <cmath>
#include <cstring>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStochasticDeform.h"
#include "YMavoStrand.h"

using namespace YMavoStochasticDeform;

namespace {

TEST(StochasticNoise, ShuffleLatticeAndValuesMatchTheIndependentFigures) {
    EXPECT_EQ(shuffle(10, 0), (std::vector<std::uint32_t>{7, 3, 1, 8, 5, 6, 2, 4, 9, 0}));
    EXPECT_EQ(shuffle(5, 0), (std::vector<std::uint32_t>{2, 3, 1, 4, 0}));
    EXPECT_EQ(next(0), 1442695040888963407ULL);
    const struct {
        std::uint64_t lattice;
        Yvec3<float> g;
    } lattice[] = {{0, {0, 0, 0}}, {1, {0.0897f, 0.0480f, 0.2106f}}, {2, {-0.3121f, 0.2231f, 0.1217f}}};
    for (const auto& row : lattice) {
        const Yvec3<float> g = gradient(0, 0, row.lattice);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c], row.g[c], 5e-5) << row.lattice << " " << c;
    }
    const Yvec3<float> at05 = noise(0, 0, 0, 0.5f), at15 = noise(0, 0, 1, 0.5f);
    const Yvec3<float> e05(-0.0224f, -0.0120f, -0.0527f), e15(0.1004f, -0.0438f, 0.0222f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at05[c], e05[c], 5e-5);
        EXPECT_NEAR(at15[c], e15[c], 5e-5);
    }
    // Whole cells carry no noise.
    for (std::uint64_t cell : {0u, 1u, 7u}) EXPECT_EQ(noise(3, 1, cell, 0.0f), Yvec3<float>(0, 0, 0));
}

TEST(StochasticNoise, JumpingAheadEqualsStepping) {
    std::uint64_t s = 12345;
    for (std::uint64_t k = 0; k < 300; ++k) {
        ASSERT_EQ(jump(12345, k), s) << k;
        s = next(s);
    }
    EXPECT_EQ(jump(jump(7, 1000003), 999), jump(7, 1000003 + 999));
}

class DeformFur : public ::testing::Test {
protected:
    void SetUp() override {
        furtest::setGrid(fur, 4, 4);
        furtest::grow(fur, 40);
        ASSERT_EQ(fur.numStrands(), 40u);
    }
    std::vector<Yvec3<float>> positions() const {
        return std::vector<Yvec3<float>>(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    }
    YMavoFur fur{nullptr, 9};
};

TEST_F(DeformFur, RootsAndWholePeriodsStayAndTheResultIgnoresTheThreadCount) {
    Parameters p;
    p.magnitudeOrthogonal = 0.3f;
    p.magnitudeTangential = 0.1f;
    p.rootPeriod = 0.25f;  // the straight unit strands reach whole periods at vertices 2, 4, 6, 8
    p.numOctaves = 1;
    const std::vector<Yvec3<float>> before = positions();
    std::vector<Yvec3<float>> first;
    for (int threads : {1, 16}) {
        mavotest::OmpThreads use(threads);
        YMavoFur copy(nullptr, 9);
        furtest::setGrid(copy, 4, 4);
        furtest::grow(copy, 40);
        const Record r = apply(copy, p, 1.0, 0);
        EXPECT_EQ(r.strands.size(), 40u);
        const std::vector<Yvec3<float>> now(copy.vertexBuffer().positions.begin(), copy.vertexBuffer().positions.end());
        if (first.empty()) first = now;
        ASSERT_EQ(now.size(), first.size());
        EXPECT_EQ(std::memcmp(now.data(), first.data(), now.size() * sizeof(Yvec3<float>)), 0);
    }
    const Record r = apply(fur, p, 1.0, 0);
    const std::vector<Yvec3<float>> after = positions();
    std::size_t moved = 0;
    for (std::size_t s = 0; s < 40; ++s)
        for (std::size_t k = 0; k < 9; ++k) {
            const std::size_t i = s * 9 + k;
            if (k % 2 == 0) {
                EXPECT_NEAR((after[i] - before[i]).length(), 0.0f, 2e-6f) << s << " " << k;
            } else {
                moved += (after[i] - before[i]).length() > 1e-4f;
            }
        }
    EXPECT_GT(moved, 100u);
    // The same strand from the same shape moves the same way, whatever the seed.
    ASSERT_EQ(restore(fur, r), 0u);
    EXPECT_EQ(positions(), before);
    apply(fur, p, 1.0, 12345);
    EXPECT_EQ(positions(), after);
}

TEST_F(DeformFur, RatiosDisabledStrandsNoOctavesAndRestoringAChangedGroom) {
    Parameters p;
    fur.strand(7)->isRootEnabled(false);
    YMavoFur ten(nullptr, 4);
    furtest::setGrid(ten, 2, 2);
    furtest::grow(ten, 10);
    ten.strand(3)->isRootEnabled(false);
    const Record half = apply(ten, p, 0.5, 0);
    // 7, 3, 1, 8, 5 are chosen; 3 is disabled.
    EXPECT_EQ(half.strands, (std::vector<std::uint32_t>{7, 1, 8, 5}));
    EXPECT_EQ(half.positions.size(), 4u * 4u);

    const std::vector<Yvec3<float>> before = positions();
    p.numOctaves = 0;
    const Record none = apply(fur, p, 1.0, 3);
    EXPECT_EQ(none.strands.size(), 39u) << "recorded although nothing moves";
    EXPECT_EQ(positions(), before);

    p.numOctaves = 3;
    const Record r = apply(fur, p, 1.0, 4);
    // A groom whose vertex count changed since is left alone.
    fur.numVerticesPerStrand(5);
    const std::vector<Yvec3<float>> resampled = positions();
    EXPECT_EQ(restore(fur, r), r.strands.size());
    EXPECT_EQ(positions(), resampled);
}



// A vertex's displacement depends on the strand up to its next vertex only: long strands (kept off the
// stack) and their shorter prefixes (kept on it) agree wherever both reach.
TEST(StochasticNoise, LongStrandsAndTheirPrefixesAgreeVertexForVertex) {
    Parameters p;
    p.magnitudeOrthogonal = 0.2f;
    p.magnitudeTangential = 0.05f;
    p.numOctaves = 3;
    std::vector<Yvec3<float>> strand(200);
    for (std::size_t i = 0; i < strand.size(); ++i)
        strand[i] = Yvec3<float>(0.1f * std::sin(0.07f * float(i)), 0.01f * float(i), 0.05f * std::cos(0.05f * float(i)));
    std::vector<Yvec3<float>> whole = strand;
    deformStrand(whole.data(), whole.size(), 17, p);
    for (std::size_t n : {2u, 12u, 63u, 64u, 65u, 130u}) {
        std::vector<Yvec3<float>> prefix(strand.begin(), strand.begin() + std::ptrdiff_t(n));
        deformStrand(prefix.data(), n, 17, p);
        EXPECT_NE(std::memcmp(prefix.data(), strand.data(), n * sizeof(Yvec3<float>)), 0) << n;
        EXPECT_EQ(std::memcmp(prefix.data(), whole.data(), (n - 1) * sizeof(Yvec3<float>)), 0) << n;
    }
}

}  // namespace

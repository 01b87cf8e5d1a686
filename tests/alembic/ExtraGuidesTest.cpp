// External guides: the nearest groom in its own space, ties to the earlier groom, resampling
// uniform in the point index, root texture coordinates, and the same answer on any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <random>

#include "AlembicTestGroom.h"
#include "MavoAlembicIO.h"
#include "mavotest/TempDir.h"

using alembictest::makeGroom;
using MavoAlembicIO::ExtraGuides;
using MavoAlembicIO::FurExtraGuides;

namespace {

struct Threads {
    int old = omp_get_max_threads();
    explicit Threads(int n) { omp_set_num_threads(n); }
    ~Threads() { omp_set_num_threads(old); }
};

struct Guides {
    std::vector<Yvec3<float>> points;
    std::vector<std::uint32_t> offsets{0};
    void add(const std::vector<Yvec3<float>>& g) {
        points.insert(points.end(), g.begin(), g.end());
        offsets.push_back(std::uint32_t(points.size()));
    }
    ExtraGuides view() const {
        ExtraGuides e;
        e.points = points.data();
        e.offsets = offsets.data();
        e.count = offsets.size() - 1;
        return e;
    }
};

}  // namespace

TEST(AlembicExtraGuides, NearestGroomTiesAndResampling) {
    // Groom 0 spans x in [0, 2], groom 1 x in [10, 12], groom 2 repeats groom 0's surface.
    auto g0 = makeGroom(0, 5), g1 = makeGroom(0, 4, 10.0f), g2 = makeGroom(0, 5);
    const YMavoFur* furs[4] = {g0.get(), nullptr, g1.get(), g2.get()};
    Guides guides;
    guides.add({{11.0f, 0.0f, 1.0f},
                {11.0f, 1.0f, 1.0f},
                {11.0f, 2.0f, 1.0f},
                {11.0f, 3.0f, 1.0f},
                {11.0f, 4.0f, 1.0f},
                {11.0f, 5.0f, 1.0f},
                {11.0f, 6.0f, 1.0f},
                {11.0f, 7.0f, 1.0f},
                {11.0f, 8.0f, 1.0f},
                {11.0f, 9.0f, 1.0f}});                                         // on groom 1: 10 -> 4 points
    guides.add({{0.5f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.5f}});  // tie of 0 and 2: 3 -> 5
    guides.add({{1.0f, 0.0f, 1.0f}});                                          // one point: dropped
    std::vector<FurExtraGuides> list;
    MavoAlembicIO::AssignExtraGuidesToFurNodes(list, guides.view(), furs, 4);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].count, 0u);
    EXPECT_EQ(list[3].count, 0u);  // the tie goes to the earlier groom
    EXPECT_TRUE(list[3].points.empty());
    ASSERT_EQ(list[2].count, 1u);
    ASSERT_EQ(list[2].points.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[2].points[i].y, float(3 * i));  // P0, P3, P6, P9
    ASSERT_EQ(list[0].count, 1u);
    ASSERT_EQ(list[0].points.size(), 5u);
    const float ys[5] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    const float zs[5] = {0.5f, 0.5f, 0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(list[0].points[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(list[0].points[i].z, zs[i]) << i;
    }
    // The grid maps u = x / 2, v = z / 2: the root at (0.5, 0.5) has coordinates (0.25, 0.25).
    EXPECT_NEAR(list[0].rootUVs[0].x, 0.25f, 1e-5f);
    EXPECT_NEAR(list[0].rootUVs[0].y, 0.25f, 1e-5f);
    EXPECT_NEAR(list[2].rootUVs[0].x, 0.5f, 1e-5f);

    // No grooms: every guide dropped.
    MavoAlembicIO::AssignExtraGuidesToFurNodes(list, guides.view(), nullptr, 0);
    EXPECT_TRUE(list.empty());
}

// Distances are measured in each groom's space: a groom scaled by its surface transformation
// counts at its own scale.
TEST(AlembicExtraGuides, DistancesInTheGroomsSpace) {
    auto near = makeGroom(0, 4), far = makeGroom(0, 4);
    // The second groom's surface is the same grid scaled by 10 in world space; a guide 5 units
    // above the world grid is 0.5 units away in its space, 5 in the first's.
    Yhmat3<double>& m = far->surfaceMatrix();
    m.m[0] = m.m[5] = m.m[10] = 10.0;
    const YMavoFur* furs[2] = {near.get(), far.get()};
    Guides guides;
    guides.add({{1.0f, 5.0f, 1.0f}, {1.0f, 6.0f, 1.0f}});
    std::vector<FurExtraGuides> list;
    MavoAlembicIO::AssignExtraGuidesToFurNodes(list, guides.view(), furs, 2);
    EXPECT_EQ(list[0].count, 0u);
    EXPECT_EQ(list[1].count, 1u);
}

// Many guides over several grooms give bit-identical results on 1 and 16 threads.
TEST(AlembicExtraGuides, SameResultOnAnyThreadCount) {
    auto g0 = makeGroom(0, 7), g1 = makeGroom(0, 9, 2.5f), g2 = makeGroom(0, 5, -3.0f, 0.5f);
    const YMavoFur* furs[3] = {g0.get(), g1.get(), g2.get()};
    Guides guides;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-4.0f, 6.0f), y(-1.0f, 2.0f), z(-1.0f, 3.0f);
    for (int k = 0; k < 2000; ++k) {
        std::vector<Yvec3<float>> g(2 + rng() % 9);
        for (auto& p : g) p = Yvec3<float>(x(rng), y(rng), z(rng));
        guides.add(g);
    }
    std::vector<FurExtraGuides> one, many;
    {
        Threads t(1);
        MavoAlembicIO::AssignExtraGuidesToFurNodes(one, guides.view(), furs, 3);
    }
    {
        Threads t(16);
        MavoAlembicIO::AssignExtraGuidesToFurNodes(many, guides.view(), furs, 3);
    }
    std::uint64_t total = 0;
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(one[j].count, many[j].count);
        total += one[j].count;
        ASSERT_EQ(one[j].points.size(), many[j].points.size());
        EXPECT_EQ(std::memcmp(one[j].points.data(), many[j].points.data(),
                              one[j].points.size() * sizeof(Yvec3<float>)),
                  0);
        EXPECT_EQ(std::memcmp(one[j].rootUVs.data(), many[j].rootUVs.data(),
                              one[j].rootUVs.size() * sizeof(Yvec2<float>)),
                  0);
        EXPECT_GT(one[j].count, 0u);
    }
    EXPECT_EQ(total, 2000u);
}

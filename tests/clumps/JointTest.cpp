// Joint clump detection of two grooms on surfaces of one topology.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "ClumpTestSupport.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "mavotest/QuadGrid.h"

using namespace clumptest;

namespace {

// A flat nx x nz grid at height y, its points shifted by `offset` (same topology either way).
void Grid(YMavoSubd& surface, unsigned nx, unsigned nz, const V3& offset, bool flipFirstFace = false) {
    std::vector<float> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x)
            points.insert(points.end(), {float(x) + offset.x, offset.y, float(z) + offset.z});
    mavotest::QuadGrid grid(nx, nz);
    if (flipFirstFace) std::swap(grid.indices[1], grid.indices[3]);
    ASSERT_TRUE(surface.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size()));
    surface.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    surface.updateLimitVertices();
    surface.updateUVs(grid.indices.data(), grid.u.size(), grid.u.data(), grid.v.data(), 1, 1);
}

// A groom of tufts of straight strands rooted on its grid: tuft t around (2 + 3t, 2 + 3 (t % 2)).
std::unique_ptr<YMavoFur> Tufts(const V3& offset, unsigned seed, int tufts, int perTuft, bool flip = false) {
    auto fur = std::make_unique<YMavoFur>(nullptr, 5);
    Grid(fur->subd(), 12, 8, offset, flip);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, 0.25f);
    fur->startUpdatingStrands();
    for (int t = 0; t < tufts; ++t)
        for (int k = 0; k < perTuft; ++k) {
            const V3 root =
                offset + V3(2.0f + 3.0f * float(t) + g(rng), 0.0f, 2.0f + 3.0f * float(t % 2) + g(rng));
            std::vector<YMavoVertex> vertices(5);
            for (int v = 0; v < 5; ++v) vertices[v].position = root + V3(0.0f, 0.5f * float(v), 0.0f);
            EXPECT_NE(
                fur->addStrand(vertices, YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled, 1.0f, 1.0f),
                nullptr);
        }
    fur->stopUpdatingStrands(0x3);
    return fur;
}

std::vector<int> Ids(const YMavoFur& fur) {
    const int* ids = YMavoClump::GetClumpIdValues(fur, "Joint");
    return ids ? std::vector<int>(ids, ids + fur.numStrands()) : std::vector<int>();
}

}  // namespace

TEST(JointClumps, CopiesGetTheSameIdsStrandForStrand) {
    auto a = Tufts(V3(0, 0, 0), 3, 3, 20);
    auto b = Tufts(V3(0, 0, 0), 3, 3, 20);
    ASSERT_TRUE(YMavoClump::ComputeClumpsJoint(*a, *b, 3, 1.0f, 8, 0.0f, 0, true, "Joint"));
    const std::vector<int> idsA = Ids(*a), idsB = Ids(*b);
    EXPECT_EQ(idsA, idsB);
    EXPECT_EQ(std::set<int>(idsA.begin(), idsA.end()), std::set<int>({0, 1, 2}));
}

TEST(JointClumps, PartnersAreFoundOnTheOtherSurface) {
    // Groom B lies 50 units away with other strands: its roots, evaluated on A's surface, find
    // their tufts; each B strand takes the id of A's strand nearest to it there.
    auto a = Tufts(V3(0, 0, 0), 4, 4, 25);
    auto b = Tufts(V3(50, 5, -20), 9, 4, 10);
    // Disabled strands of both grooms end with -1.
    setEnabled(*a, 7, false);
    setEnabled(*b, 3, false);
    ASSERT_TRUE(YMavoClump::ComputeClumpsJoint(*a, *b, 4, 1.0f, 8, 0.0f, 0, true, "Joint"));
    const std::vector<int> idsA = Ids(*a), idsB = Ids(*b);
    EXPECT_EQ(idsA[7], -1);
    EXPECT_EQ(idsB[3], -1);
    for (std::size_t j = 0; j < b->numStrands(); ++j) {
        if (j == 3) continue;
        const V3 root = YMavoClump::ReprojectStrandRoot(*b->strand(j), a->subd());
        EXPECT_LT((root - (b->strand(j)->vertices()[0] - V3(50, 5, -20))).length(), 1e-3f);
        std::size_t nearest = 0;
        float best = 1e30f;
        for (std::size_t i = 0; i < a->numStrands(); ++i) {
            if (i == 7) continue;
            const float d = (a->strand(i)->vertices()[0] - root).length2();
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        EXPECT_EQ(idsB[j], idsA[nearest]) << j;
        // Tufts are clumps: strand j belongs to tuft j / 10, A's strand i to tuft i / 25.
        EXPECT_EQ(idsB[j], idsA[(j / 10) * 25 + (j / 10 == 0 ? 1 : 0)]);
    }
}

TEST(JointClumps, IncompatibleSurfacesAndEmptyGrooms) {
    auto a = Tufts(V3(0, 0, 0), 5, 2, 10);
    auto flipped = Tufts(V3(0, 0, 0), 5, 2, 10, true);
    EXPECT_FALSE(YMavoClump::ComputeClumpsJoint(*a, *flipped, 2, 1.0f, 8, 0.0f, 0, true, "Joint"));
    EXPECT_EQ(a->attributes().findAttribute("Joint"), nullptr);
    EXPECT_EQ(flipped->attributes().findAttribute("Joint"), nullptr);

    // B has no enabled strand: A is clumped alone, B stays -1.
    auto b = Tufts(V3(0, 0, 0), 6, 2, 10);
    for (std::size_t k = 0; k < b->numStrands(); ++k) setEnabled(*b, k, false);
    ASSERT_TRUE(YMavoClump::ComputeClumpsJoint(*a, *b, 2, 1.0f, 8, 0.0f, 0, true, "Joint"));
    const std::vector<int> idsA = Ids(*a), idsB = Ids(*b);
    EXPECT_EQ(std::set<int>(idsA.begin(), idsA.end()), std::set<int>({0, 1}));
    EXPECT_EQ(std::set<int>(idsB.begin(), idsB.end()), std::set<int>({-1}));
    // And the other way round: both stay -1.
    ASSERT_TRUE(YMavoClump::ComputeClumpsJoint(*b, *a, 2, 1.0f, 8, 0.0f, 0, true, "Joint"));
    const std::vector<int> after = Ids(*a);
    EXPECT_EQ(std::set<int>(after.begin(), after.end()), std::set<int>({-1}));

    // An attribute of that name with another value type refuses the whole detection.
    b->attributes().createAttribute<float>("Joint2", 1, 0.0f)->updateNumStrands(b->numStrands());
    MessageCapture capture;
    EXPECT_FALSE(YMavoClump::ComputeClumpsJoint(*a, *b, 2, 1.0f, 8, 0.0f, 0, true, "Joint2"));
    EXPECT_EQ(a->attributes().findAttribute("Joint2"), nullptr);
}

TEST(JointClumps, TripletOrderAndCurveRepair) {
    EXPECT_TRUE(YMavoClump::CmpTriplets(YMavoTriplet{1, 5, 0.0}, YMavoTriplet{2, 0, 0.0}));
    EXPECT_FALSE(YMavoClump::CmpTriplets(YMavoTriplet{2, 0, 0.0}, YMavoTriplet{1, 5, 0.0}));
    EXPECT_FALSE(YMavoClump::CmpTriplets(YMavoTriplet{3, 1, 1.0}, YMavoTriplet{3, 1, 2.0}));
    EXPECT_FALSE(YMavoClump::CmpTriplets(YMavoTriplet{3, 1, 2.0}, YMavoTriplet{3, 1, 1.0}));

    auto a = Tufts(V3(0, 0, 0), 7, 4, 2);
    auto b = Tufts(V3(0, 0, 0), 8, 4, 2);
    // Reference curves: one per tuft of A; B has curves for tufts 0 and 3 only.
    const YMavoStrand* refs[4] = {a->strand(0), a->strand(2), a->strand(4), a->strand(6)};
    const YMavoStrand* curves[4] = {b->strand(0), nullptr, nullptr, b->strand(6)};
    YMavoClump::RepairEmptyClumpCurves(curves, refs, 4, b->subd());
    // Tuft 1 (x = 5) is nearer tuft 0 (x = 2) than tuft 3 (x = 11); tuft 2 (x = 8) nearer tuft 3.
    EXPECT_EQ(curves[1], b->strand(0));
    EXPECT_EQ(curves[2], b->strand(6));
    const YMavoStrand* none[4] = {nullptr, nullptr, nullptr, nullptr};
    YMavoClump::RepairEmptyClumpCurves(none, refs, 4, b->subd());
    for (const YMavoStrand* c : none) EXPECT_EQ(c, nullptr);
}

// Growth: strand counts, the route-independent roots and reshaping of added strands.

#include <gtest/gtest.h>
#include <omp.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "mavotest/Process.h"

namespace {

using growthtest::FlagsOwner;
using growthtest::LevelCapture;

// Every strand's vertices, colours and per-strand attribute bytes, for exact comparisons.
struct FurState {
    std::vector<float> positions;
    std::vector<unsigned char> colours;
    std::vector<unsigned char> flags, density;
    std::vector<std::uint32_t> faces;

    explicit FurState(const YMavoFur& fur) {
        for (const Yvec3<float>& p : fur.vertexBuffer().positions)
            positions.insert(positions.end(), {p.x, p.y, p.z});
        for (const auto& c : fur.vertexBuffer().colours)
            colours.insert(colours.end(), {c.r, c.g, c.b, c.dist});
        flags = fur.attributes().flagsAttr()->values();
        for (const YFraction1& d : fur.attributes().densityScaleAttr()->values()) density.push_back(d.value);
        for (const YSubdF1Index& f : fur.attributes().rootSubdF1IndexAttr()->values())
            faces.push_back(f.value);
    }
    bool operator==(const FurState& o) const {
        return positions == o.positions && colours == o.colours && flags == o.flags && density == o.density &&
               faces == o.faces;
    }
};

class Growth : public ::testing::Test {
protected:
    FlagsOwner owner;
    YMavoFur fur{&owner, 12};

    void SetUp() override { growthtest::setSheet(fur, 8, 6, 0.3f); }

    std::size_t expectedCount(float density) const {
        return static_cast<std::size_t>(fur.calculateTotalArea() * density);
    }
};

TEST_F(Growth, CountIsDensityTimesAreaTruncated) {
    const float area = fur.calculateTotalArea();
    ASSERT_GT(area, 40.0f);
    // A density whose product has a fraction of 0.8 must be truncated, not rounded.
    const float density = (400.0f + 0.8f) / area;
    fur.density() = density;
    YMavoFurGrowth::grow(fur, nullptr);
    EXPECT_EQ(400u, fur.numStrands());
    EXPECT_EQ(expectedCount(density), fur.numStrands());
    ASSERT_FALSE(owner.flags.empty());
    EXPECT_EQ(0x4Fu, owner.flags.back());
    EXPECT_FALSE(fur.shouldGrowTotallyFresh());
}

TEST_F(Growth, RootsSpreadByAreaOverTheFaces) {
    fur.density() = 4000.0f / fur.calculateTotalArea();
    YMavoFurGrowth::grow(fur, nullptr);
    const YMavoFurStrandFaces& faces = fur.strandFaces();
    const std::size_t numFaces = faces.numF1Faces();
    std::vector<double> observed(numFaces, 0.0), area(numFaces, 0.0);
    for (const YSubdF1Index& f : fur.attributes().rootSubdF1IndexAttr()->values())
        observed[faces.linearIndex(f)] += 1;
    for (std::size_t l = 0; l < numFaces; ++l) area[l] = faces.faceArea(l);
    // A chi-square test of the face counts against the area shares; an even spread also keeps
    // the counts far closer to the expectation than random placement would.
    std::ostringstream input;
    for (std::size_t l = 0; l < numFaces; ++l) input << observed[l] << ' ' << area[l] << '\n';
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np, scipy.stats as st\n"
        "d = np.loadtxt(sys.stdin)\n"
        "exp = d[:,1] / d[:,1].sum() * d[:,0].sum()\n"
        "chi, p = st.chisquare(d[:,0], exp)\n"
        "print(p, chi / (len(d) - 1))\n",
        {}, input.str());
    ASSERT_EQ(1u, rows.size());
    EXPECT_GT(rows[0][0], 0.01) << "face counts do not follow the face areas";
    EXPECT_LT(rows[0][1], 1.0) << "roots are not spread more evenly than random placement";
}

TEST_F(Growth, LoweringAndRaisingRestoresRootsAndReshapesAddedStrands) {
    fur.density() = 600.0f / fur.calculateTotalArea();
    YMavoFurGrowth::grow(fur, nullptr);
    growthtest::groom(fur);
    const std::size_t full = fur.numStrands();
    const FurState before(fur);

    fur.density() *= 0.5f;
    YMavoFurGrowth::grow(fur, nullptr);
    const std::size_t half = fur.numStrands();
    ASSERT_LT(half, full);
    // The strands kept are the first ones, untouched.
    const FurState lowered(fur);
    for (std::size_t i = 0; i < half * 12 * 3; ++i) ASSERT_EQ(before.positions[i], lowered.positions[i]);

    fur.density() *= 2.0f;
    std::vector<YMavoStrand*> added;
    YMavoFurGrowth::grow(fur, &added);
    ASSERT_EQ(full, fur.numStrands());
    ASSERT_GE(added.size(), full - half);
    EXPECT_EQ(0x4Fu, owner.flags.back());
    const FurState after(fur);
    EXPECT_EQ(before.faces, after.faces);
    for (std::size_t i = half; i < full; ++i) {
        // Same root; a bent shape taken from the neighbours instead of a straight stub.
        const Yvec3<float>* v = fur.strand(i)->vertices();
        for (int c = 0; c < 3; ++c) EXPECT_EQ(before.positions[i * 36 + c], v[0][c]);
        const Yvec3<float> straight = v[0] + (v[11] - v[0]) * (5.0f / 11.0f);
        EXPECT_GT((v[5] - straight).length(), 1e-3f) << "strand " << i << " stayed a straight stub";
    }
}

TEST_F(Growth, SameResultOnOneAndManyThreads) {
    // The larger case passes the size at which the interpolation's strand scans split into chunks.
    struct Case {
        float first, second;
        bool preserveLength;
    };
    auto run = [](int threads, const Case& c) {
        const int old = omp_get_max_threads();
        omp_set_num_threads(threads);
        YMavoFur f(nullptr, 12);
        growthtest::setSheet(f, 8, 6, 0.3f);
        f.growthJitter() = 0.2f;
        f.growthPreserveLength() = c.preserveLength;
        f.density() = c.first / f.calculateTotalArea();
        YMavoFurGrowth::grow(f, nullptr);
        growthtest::groom(f);
        f.density() = c.second / f.calculateTotalArea();
        YMavoFurGrowth::grow(f, nullptr);
        omp_set_num_threads(old);
        return FurState(f);
    };
    for (const Case& c :
         {Case{1500.0f, 5000.0f, false}, Case{1500.0f, 5000.0f, true}, Case{30000.0f, 80000.0f, false}}) {
        const FurState one = run(1, c), many = run(16, c);
        EXPECT_TRUE(one.positions == many.positions) << c.second;
        EXPECT_TRUE(one.colours == many.colours) << c.second;
        EXPECT_TRUE(one.flags == many.flags && one.density == many.density && one.faces == many.faces)
            << c.second;
    }
}

TEST_F(Growth, NewSeedRegrowsAndDisabledGrowthKeepsStrands) {
    fur.density() = 300.0f / fur.calculateTotalArea();
    YMavoFurGrowth::grow(fur, nullptr);
    const FurState first(fur);
    EXPECT_TRUE(fur.growthSeed(7));
    EXPECT_TRUE(fur.shouldGrowTotallyFresh());
    YMavoFurGrowth::grow(fur, nullptr);
    EXPECT_FALSE(fur.shouldGrowTotallyFresh());
    EXPECT_EQ(first.positions.size(), FurState(fur).positions.size());
    EXPECT_FALSE(first == FurState(fur)) << "a new seed must place other roots";

    fur.growthIsEnabled() = false;
    fur.density() *= 3.0f;
    const std::size_t calls = owner.flags.size();
    YMavoFurGrowth::grow(fur, nullptr);
    EXPECT_EQ(calls, owner.flags.size());
    EXPECT_EQ(first.positions.size() / 36, fur.numStrands());
}

TEST_F(Growth, ReportsEnabledAndDisabledStrandsAtDebugLevel) {
    fur.density() = 100.5f / fur.calculateTotalArea();
    LevelCapture debug(yMavoDebug);
    YMavoFurGrowth::grow(fur, nullptr);
    fur.strand(3)->isMaskEnabled(false);
    YMavoFurGrowth::grow(fur, nullptr);  // same count: the report alone
    const std::string text = debug.text();
    EXPECT_NE(std::string::npos, text.find("YMavoFur::grow() - creating 100 strands."));
    EXPECT_NE(std::string::npos,
              text.find("YMavoFur::grow() - strand report:\n\n      99 enabled\n    + 1 disabled\n"
                        "    --------------\n    = 100 total\n"));
}

TEST_F(Growth, RefusesCountsTheStrandIndicesCannotHold) {
    LevelCapture errors(yMavoError);
    // Each case must be refused before any strand is added or memory for them is taken.
    for (float density : {1.0e8f, 1.0e30f, INFINITY}) {
        fur.density() = density;
        std::vector<YMavoStrand*> added(3, nullptr);
        YMavoFurGrowth::grow(fur, &added);
        EXPECT_TRUE(added.empty());
        EXPECT_EQ(0u, fur.numStrands());
    }
    EXPECT_NE(std::string::npos, errors.text().find("Growth refused"));
    EXPECT_EQ(0xFFFFFFFFull / 12, YMavoFurGrowth::maxStrands(12));
}

// The one count check that growth and the render side share: densities the fur node cannot hold
// and counts the strands cannot are refused with the count named, and no density, however large,
// reaches a float-to-integer conversion that does not fit.
TEST_F(Growth, TargetCountRefusesDensitiesAndCountsOutOfRange) {
    const float area = fur.calculateTotalArea();
    struct Case {
        float density;
        bool accepted;
        const char* why;
    } const cases[] = {
        {10.0f, true, ""},
        {0.0f, true, ""},
        {-1.0f, false, "density -1 is outside the fur's range of 0 and more"},
        {NAN, false, "is outside the fur's range"},
        {INFINITY, false, "density inf is outside the fur's range"},
        {-INFINITY, false, "is outside the fur's range"},
        {1.0e8f, false, " strands; a fur of 12 vertices per strand holds at most 357913941."},
        {1.0e30f, false, "asks for 4"},
        {FLT_MAX, false, "holds at most 357913941."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        std::size_t count = 7;
        std::string why;
        EXPECT_EQ(c.accepted, YMavoFurGrowth::targetCount(fur, c.density, count, why));
        EXPECT_EQ(c.accepted ? expectedCount(c.density) : 0u, count);
        if (!c.accepted) { EXPECT_NE(std::string::npos, why.find(c.why)) << why; }
    }
    // The count is named as a whole number while it fits one.
    std::string why;
    std::size_t count = 0;
    ASSERT_FALSE(YMavoFurGrowth::targetCount(fur, 1.0e8f, count, why));
    EXPECT_NE(std::string::npos, why.find("asks for " + std::to_string(static_cast<unsigned long long>(area * 1.0e8f)) +
                                          " strands"))
        << why;
    // The plain count saturates rather than converting what does not fit.
    EXPECT_EQ(std::numeric_limits<std::size_t>::max(), fur.numStrandsAtDensity(INFINITY));
    EXPECT_EQ(std::numeric_limits<std::size_t>::max(), fur.numStrandsAtDensity(FLT_MAX));
    EXPECT_EQ(0u, fur.numStrandsAtDensity(NAN));
    EXPECT_EQ(0u, fur.numStrandsAtDensity(-INFINITY));
    EXPECT_EQ(static_cast<std::size_t>(area * 1.0e12f), fur.numStrandsAtDensity(1.0e12f));
}

// A surface filled but never set up, and a fur with no surface at all: growth says why it grows
// nothing; once the surface is set up the same fur grows.
TEST(GrowthSurface, NoSurfaceSaysWhy) {
    YMavoFur never(nullptr, 12), empty(nullptr, 12);
    growthtest::makeSheet(never.subd(), 4, 4, 0.0f);
    for (YMavoFur* fur : {&never, &empty}) fur->density() = 10.0f;
    {
        LevelCapture errors(yMavoError);
        YMavoFurGrowth::grow(never, nullptr);
        EXPECT_EQ(0u, never.numStrands());
        EXPECT_NE(std::string::npos, errors.text().find("setSurface was not called")) << errors.text();
    }
    {
        LevelCapture errors(yMavoError);
        YMavoFurGrowth::grow(empty, nullptr);
        EXPECT_EQ(0u, empty.numStrands());
        EXPECT_NE(std::string::npos, errors.text().find("surface has no faces")) << errors.text();
    }
    never.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    LevelCapture errors(yMavoError);
    YMavoFurGrowth::grow(never, nullptr);
    EXPECT_EQ(160u, never.numStrands());
    EXPECT_EQ("", errors.text());
}

}  // namespace

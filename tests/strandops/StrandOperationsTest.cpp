// The strands command's operations on a groom alone: index lists and mask sets, unkinking, repair,
// density and enablement, random colours against an outside transcription, and rebuilding or enabling
// by a position given in world space.
#include <gtest/gtest.h>

#include <mavotest/Process.h>
#include <orvo/Yhmat3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandOperations.h"
#include "YMavoVertexBuffer.h"

using namespace YMavoStrandOperations;

namespace {

TEST(StrandIndexList, PiecesAreIntegersOrTheWholeListIsRefused) {
    struct Row {
        const char* text;
        bool ok;
        std::vector<int> values;
        const char* bad;
    };
    const Row rows[] = {
        {"4 1 4", true, {4, 1, 4}, ""},
        {"  5\t2  9 ", true, {5, 2, 9}, ""},
        {"", true, {}, ""},
        {"-3 +7", true, {-3, 7}, ""},
        {"2147483647", true, {2147483647}, ""},
        // Each of these used to be read as strand 0 (or as a wrapped number).
        {"x", false, {}, "x"},
        {"1 2a 3", false, {}, "2a"},
        {"1.5", false, {}, "1.5"},
        {"-", false, {}, "-"},
        {"2147483648", false, {}, "2147483648"},
        {"99999999999999999999", false, {}, "99999999999999999999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<int> out{42};
        std::string bad;
        EXPECT_EQ(parseIndexList(row.text, out, &bad), row.ok);
        EXPECT_EQ(out, row.values);
        if (!row.ok) {
            EXPECT_EQ(bad, row.bad);
        }
    }
}

TEST(StrandMaskSets, UniteIntersectAndInvertAsSortedSets) {
    const std::set<int> existing{1, 2}, chosen{5, 2, 9}, other{2, 3};
    EXPECT_EQ(existing | chosen, (std::set<int>{1, 2, 5, 9}));
    EXPECT_EQ(other & chosen, (std::set<int>{2}));
    EXPECT_EQ(invertMask({0, 2}, 4), (std::set<int>{1, 3}));
    // Indices outside the strands vanish from the complement.
    EXPECT_EQ(invertMask({-1, 1, 7}, 3), (std::set<int>{0, 2}));
    EXPECT_EQ(invertMask({}, 0), std::set<int>{});
}

// The turn cosine at every inner vertex, in double precision.
std::vector<double> turnCosines(const std::vector<Yvec3<float>>& p) {
    std::vector<double> out;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const double ax = p[i].x - p[i - 1].x, ay = p[i].y - p[i - 1].y, az = p[i].z - p[i - 1].z;
        const double bx = p[i + 1].x - p[i].x, by = p[i + 1].y - p[i].y, bz = p[i + 1].z - p[i].z;
        const double la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
        out.push_back(la == 0 || lb == 0 ? 0.0 : (ax * bx + ay * by + az * bz) / (la * lb));
    }
    return out;
}

TEST(StrandUnkink, ThresholdFollowsThePowerAndTheScanEndsWithNoTurnBelowIt) {
    EXPECT_EQ(unkinkThreshold(0.0), -1.0f);
    EXPECT_EQ(unkinkThreshold(0.5), 0.0f);
    EXPECT_EQ(unkinkThreshold(1.0), 1.0f);

    // A zigzag with right-angle and sharper turns.
    const std::vector<Yvec3<float>> zigzag = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1.2f, 0},
                                              {0.5f, 2, 0}, {0.4f, 3, 0}, {0.6f, 3.5f, 0}};
    for (double power : {0.0, 0.3, 0.4, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(power);
        std::vector<Yvec3<float>> p = zigzag;
        const std::size_t changes = unkinkStrand(p.data(), p.size(), unkinkThreshold(power));
        EXPECT_EQ(p.front(), zigzag.front());
        EXPECT_EQ(p.back(), zigzag.back());
        const double t = std::min(0.999, double(unkinkThreshold(power)));
        for (double c : turnCosines(p)) EXPECT_GE(c, t - 1e-4);
        bool kinked = false;
        for (double c : turnCosines(zigzag)) kinked = kinked || c < t;
        EXPECT_EQ(changes > 0, kinked);
        if (!kinked) {
            EXPECT_EQ(p, zigzag);
        }
    }
}

TEST(StrandUnkink, AFoldMovesToTheMidpointAndCoincidentNeighboursEndTheScan) {
    // p[2] lies on the way back from p[1] towards p[0].
    std::vector<Yvec3<float>> fold = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(unkinkStrand(fold.data(), 3, unkinkThreshold(0.1)), 1u);
    EXPECT_EQ(fold[1], Yvec3<float>(0.5f, 0, 0));
    // p[0] == p[2]: the midpoint is p[1] itself only when p[1] is there too; here it moves once and then
    // stays at the shared point, where both segments have zero length and the cosine is 0.
    std::vector<Yvec3<float>> back = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    const std::size_t changes = unkinkStrand(back.data(), 4, unkinkThreshold(0.9));
    EXPECT_LT(changes, 100u) << "the scan ends";
    // All vertices on one point: nothing can move, the scan ends at once.
    std::vector<Yvec3<float>> point(6, Yvec3<float>(3, 3, 3));
    EXPECT_EQ(unkinkStrand(point.data(), point.size(), unkinkThreshold(1.0)), 0u);
    std::vector<Yvec3<float>> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(unkinkStrand(two.data(), 2, 1.0f), 0u);
}

class GroomOps : public ::testing::Test {
protected:
    void SetUp() override {
        furtest::setGrid(fur, 4, 4);
        furtest::grow(fur, 40);
        ASSERT_EQ(fur.numStrands(), 40u);
    }
    Yvec3<float>* v(std::size_t s) { return fur.strand(s)->vertices(); }
    YMavoFur fur{nullptr, 6};
};

TEST_F(GroomOps, RepairCopiesTheNearestGoodEnabledStrandOntoTheRecomputedRoot) {
    const std::size_t n = fur.numVerticesPerStrand();
    // Give every good strand its own shape, so that the donor shows in the result.
    for (std::size_t s = 0; s < fur.numStrands(); ++s)
        for (std::size_t k = 1; k < n; ++k) v(s)[k].x += 0.01f * float(s) * float(k);
    const std::size_t bad = 7, disabledNeighbour = 8;
    v(bad)[3].y = std::numeric_limits<float>::quiet_NaN();
    fur.strand(disabledNeighbour)->isRootEnabled(false);
    const Yvec3<float> root = fur.strand(bad)->calculateSurfacePosition();

    // The donor by brute force: the nearest root of a good enabled strand (first one on ties).
    std::size_t donor = 0;
    double best = 1e300;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        if (s == bad || !fur.strand(s)->isEnabled()) continue;
        const double d = double((v(s)[0] - root).length2());
        if (d < best) best = d, donor = s;
    }
    const std::vector<Yvec3<float>> donorShape(v(donor), v(donor) + n);

    const RepairReport report = fixAll(fur, true);
    ASSERT_EQ(report.bad, std::vector<std::size_t>{bad});
    EXPECT_EQ(report.counts[0], 1u);
    EXPECT_TRUE(report.unrepaired.empty());
    for (std::size_t k = 0; k < n; ++k) {
        const Yvec3<float> expected = donorShape[k] + (root - donorShape[0]);
        EXPECT_NEAR(v(bad)[k].x, expected.x, 1e-5);
        EXPECT_NEAR(v(bad)[k].y, expected.y, 1e-5);
        EXPECT_NEAR(v(bad)[k].z, expected.z, 1e-5);
    }
    // -show: green ramp 127..255 on the good strands, red on the repaired one.
    const unsigned char ramp[6] = {127, 152, 178, 203, 229, 255};
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(fur.strand(0)->colours()[k].g, ramp[k]);
        EXPECT_EQ(fur.strand(0)->colours()[k].r, 0);
        EXPECT_EQ(fur.strand(bad)->colours()[k].r, ramp[k]);
        EXPECT_EQ(fur.strand(bad)->colours()[k].g, 0);
    }
    const std::string text = repairReportText(report, "ymMavoStrands -- ");
    EXPECT_EQ(text,
              "ymMavoStrands -- Problems found with 1 strands ( 2.5%) -\n"
              "Strands with bad vertices:1 ( 2.5%)\n"
              "Strands with bad subd matrix:0 ( 0%)\n"
              "Strands with collapsed vertices:0 ( 0%)\n"
              "Strands with collapsed subd matrix:0 ( 0%)\n\n");
}

TEST_F(GroomOps, RepairLeavesAStrandWhoseRootFaceTheSurfaceLacksOrWithoutDonor) {
    // A root face far past the surface's faces: placing it would read a patch that is not there.
    fur.attributes().rootSubdF1IndexAttr()->value(3) = YSubdF1Index(1000000u, 2u);
    v(3)[1].x = std::numeric_limits<float>::infinity();
    const std::vector<Yvec3<float>> before(v(3), v(3) + fur.numVerticesPerStrand());
    // An enabled bad strand when no good strand is enabled has no donor.
    for (std::size_t s = 0; s < fur.numStrands(); ++s)
        if (s != 5 && s != 3) fur.strand(s)->isRootEnabled(false);
    v(5)[2] = v(5)[1];  // collapsed vertices
    const std::vector<Yvec3<float>> before5(v(5), v(5) + fur.numVerticesPerStrand());
    const RepairReport report = fixAll(fur, false);
    EXPECT_EQ(report.bad, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(report.unrepaired, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(report.counts[0], 1u);
    EXPECT_EQ(report.counts[2], 1u);
    for (std::size_t k = 0; k < fur.numVerticesPerStrand(); ++k) {
        EXPECT_EQ(std::memcmp(&v(3)[k], &before[k], sizeof(Yvec3<float>)), 0);
        EXPECT_EQ(v(5)[k], before5[k]);
    }
}

TEST_F(GroomOps, AGroomWithoutBadStrandsIsLeftAlone) {
    const std::vector<Yvec3<float>> before(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    const unsigned char colour = fur.strand(0)->colours()[2].g;
    const RepairReport report = fixAll(fur, true);
    EXPECT_TRUE(report.bad.empty());
    EXPECT_EQ(std::vector<Yvec3<float>>(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end()),
              before);
    EXPECT_EQ(fur.strand(0)->colours()[2].g, colour);
}

TEST(StrandDensity, MasterDensityFromTheStrandsAndTheArea) {
    double m = 0, r = 0;
    ASSERT_TRUE(recalculatedMasterDensity(20.0, 1.0, 100.0f, 2000, m, r));
    EXPECT_DOUBLE_EQ(m, 20.0);
    EXPECT_EQ(static_cast<int>(100.0 * r - 100.0), 0);
    ASSERT_TRUE(recalculatedMasterDensity(40.0, 1.0, 100.0f, 2000, m, r));
    EXPECT_DOUBLE_EQ(m, 20.0);
    EXPECT_EQ(static_cast<int>(100.0 * r - 100.0), -50);
    ASSERT_TRUE(recalculatedMasterDensity(10.0, 0.5, 100.0f, 2000, m, r));
    EXPECT_DOUBLE_EQ(m, 40.0);
    EXPECT_FALSE(recalculatedMasterDensity(0.0, 1.0, 100.0f, 2000, m, r));
    EXPECT_FALSE(recalculatedMasterDensity(20.0, -1.0, 100.0f, 2000, m, r));
    // No area: the ratio would be infinite.
    EXPECT_FALSE(recalculatedMasterDensity(20.0, 1.0, 0.0f, 2000, m, r));
    EXPECT_EQ(wholePercent(3, 0), 0);
    EXPECT_EQ(wholePercent(1, 3), 33);
}

TEST_F(GroomOps, DensityScalesNormaliseIntoTheLargestOne) {
    auto& scales = fur.attributes().densityScaleAttr()->values();
    for (auto& b : scales) b.value = 153;
    EXPECT_EQ(normaliseDensityScales(fur), 153.0f * (1.0f / 255.0f));
    for (auto& b : scales) EXPECT_EQ(b.value, 255);
    for (auto& b : scales) b.value = 0;
    EXPECT_EQ(normaliseDensityScales(fur), 0.0f);
    for (auto& b : scales) EXPECT_EQ(b.value, 255);
    // Mixed scales: bytes follow s / D x 255 rounded, the largest ending at 255.
    for (std::size_t s = 0; s < scales.size(); ++s) scales[s].value = static_cast<unsigned char>(s * 5);
    const float D = normaliseDensityScales(fur);
    EXPECT_EQ(D, float(39 * 5) * (1.0f / 255.0f));
    for (std::size_t s = 0; s < scales.size(); ++s) {
        const double expected = std::floor(double(s * 5) / (39.0 * 5.0) * 255.0 + 0.5);
        EXPECT_NEAR(scales[s].value, expected, 1.0) << s;
    }
    EXPECT_EQ(scales.back().value, 255);
}

TEST(StrandEnablement, DensityScalesEnableTheLeadingFractionAndCountTheChanges) {
    YMavoFur fur(nullptr, 4);
    furtest::setGrid(fur, 2, 2);
    furtest::grow(fur, 10);
    ASSERT_EQ(fur.numStrands(), 10u);
    for (auto& b : fur.attributes().densityScaleAttr()->values()) b.value = 128;
    fur.strand(7)->isRootEnabled(false);
    const EnablementChanges c = recalculateEnablement(fur);
    for (std::size_t s = 0; s < 10; ++s) EXPECT_EQ(fur.strand(s)->isRootEnabled(), s < 5) << s;
    EXPECT_EQ(c.numStrands, 10u);
    EXPECT_EQ(c.enabledToDisabled, 4u);
    EXPECT_EQ(c.disabledToEnabled, 0u);
    EXPECT_EQ(c.changed, c.enabledToDisabled + c.disabledToEnabled);
}

// drand48 transcribed from POSIX's definition and colorsys's HSV conversion, in Python.
std::string pythonColours(long seed, int count) {
    std::ostringstream code;
    code << "import colorsys\n"
            "x = ((" << seed << " & 0xFFFFFFFF) << 16) | 0x330E\n"
            "for i in range(" << count << "):\n"
            "    x = (x * 0x5DEECE66D + 0xB) % (1 << 48)\n"
            "    h = (x / float(1 << 48)) * 360.0\n"
            "    r, g, b = colorsys.hsv_to_rgb(h / 360.0, 0.8, 0.8)\n"
            "    print(int(r * 255.0), int(g * 255.0), int(b * 255.0))\n";
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", code.str()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

TEST_F(GroomOps, RandomColoursFollowDrand48AndHsvAsAnOutsideTranscriptionGivesThem) {
    const std::size_t n = fur.numVerticesPerStrand();
    std::vector<unsigned char> dist;
    for (std::size_t s = 0; s < fur.numStrands(); ++s)
        for (std::size_t k = 0; k < n; ++k) dist.push_back(fur.strand(s)->colours()[k].dist);
    srand48(12345);
    randomlyColourAll(fur);
    std::istringstream expected(pythonColours(12345, int(fur.numStrands())));
    std::size_t exact = 0;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        int r = -1, g = -1, b = -1;
        expected >> r >> g >> b;
        const YMavoVertexBuffer::ColourAndDist* c = fur.strand(s)->colours();
        // Single against double precision may cross a whole byte at the edge.
        EXPECT_NEAR(c[0].r, r, 1) << s;
        EXPECT_NEAR(c[0].g, g, 1) << s;
        EXPECT_NEAR(c[0].b, b, 1) << s;
        exact += c[0].r == r && c[0].g == g && c[0].b == b;
        for (std::size_t k = 1; k < n; ++k) {
            EXPECT_EQ(c[k].r, c[0].r);
            EXPECT_EQ(c[k].g, c[0].g);
            EXPECT_EQ(c[k].b, c[0].b);
        }
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(c[k].dist, dist[s * n + k]);
    }
    EXPECT_GE(exact, fur.numStrands() * 3 / 4);
}

TEST_F(GroomOps, PositionsGivenInWorldSpaceMeetTheGroomInItsOwnSpace) {
    // The groom sits turned a quarter about z and moved: local +y (the grid's normal) is world -x.
    Yhmat3<double>& m = fur.surfaceMatrix();
    m = Yhmat3<double>();
    m(0, 0) = 0, m(0, 1) = 1, m(1, 0) = -1, m(1, 1) = 0;
    m(3, 0) = 10, m(3, 1) = 5, m(3, 2) = -2;
    // A point on the world -x side of the groom is above it in its own space.
    const Yvec3<float> above = worldToFur(fur, Yvec3<double>(10.0 - 3.0, 5.0 + 2.0, -2.0 + 2.0));
    EXPECT_NEAR(above.y, 3.0, 1e-6);
    EXPECT_NEAR(above.x, 2.0, 1e-6);
    EXPECT_NEAR(above.z, 2.0, 1e-6);

    enableFromPosition(fur, above, -1.0f);  // towards: roots whose normal faces the point
    for (const YMavoStrand* s : fur.strands()) EXPECT_TRUE(s->isRootEnabled()) << s->index();
    enableFromPosition(fur, above, +1.0f);
    for (const YMavoStrand* s : fur.strands()) EXPECT_FALSE(s->isRootEnabled()) << s->index();

    // Rebuilding away from a point below each root straightens it upward with its length kept.
    const std::size_t n = fur.numVerticesPerStrand();
    std::vector<float> lengths;
    for (const YMavoStrand* s : fur.strands()) lengths.push_back(s->length());
    const Yvec3<float> root = v(0)[0];
    rebuildFromPosition(fur, root - Yvec3<float>(0, 2, 0), +1.0f);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(v(0)[k].x, root.x, 1e-5);
        EXPECT_NEAR(v(0)[k].y, root.y + lengths[0] * float(k) / float(n - 1), 1e-5);
    }
    rebuildFromPosition(fur, root - Yvec3<float>(0, 2, 0), -1.0f);
    EXPECT_NEAR(v(0)[n - 1].y, root.y - lengths[0], 1e-5);
    // A root exactly on the position collapses onto it.
    rebuildFromPosition(fur, root, +1.0f);
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(v(0)[k], root);
}

TEST_F(GroomOps, LengthRangeIsHalfOpen) {
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const float length = s == 0 ? 1.0f : s == 1 ? 2.0f : 3.0f;
        for (std::size_t k = 1; k < n; ++k) v(s)[k] = v(s)[0] + Yvec3<float>(0, length * float(k) / float(n - 1), 0);
    }
    ASSERT_FLOAT_EQ(fur.strand(0)->length(), 1.0f);
    EXPECT_EQ(strandsInLengthRange(fur, 1.0, 2.0), std::set<int>{0});
    EXPECT_EQ(strandsInLengthRange(fur, 1.0, 2.0001).size(), fur.strand(1)->length() < 2.0001f ? 2u : 1u);
}

}  // namespace

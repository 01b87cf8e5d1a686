// Clump colours against Python's colorsys, and the clump region layout: members, the longest member
// as the guide curve in world space, resampled curves through the strand's ends, and names.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "DetectClumpsSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoVertexBuffer.h"

namespace {

using namespace YmMavoDetectClumps;
using clumptest::V3;

YKMean candidateOf(std::initializer_list<int> ids) {
    YKMean k(3);
    for (int id : ids) k.add(id, std::nullopt, 1.0f);
    return k;
}

TEST(DetectClumpsColours, HuesEqualColorsys) {
    std::vector<clumptest::Strand> strands;
    for (int k = 0; k < 9; ++k) strands.push_back(clumptest::line(3, V3(float(k), 0, 0), V3(0, 1, 0)));
    auto fur = clumptest::furOf(strands);
    std::vector<YKMeanDomain> domains(2);
    domains[0].label() = "clump";
    domains[0].kMeans() = {candidateOf({0, 1}), candidateOf({2}), YKMean(3), candidateOf({3, 4}),
                           candidateOf({5}), candidateOf({6}), candidateOf({7})};
    domains[1].label() = "subdividedClump_0";
    domains[1].kMeans() = {candidateOf({8})};
    ColourStrandsByClump(*fur, domains);

    // hue j / count (domain 0), i / domains (the subdivided domain), saturation and value 0.8.
    std::ostringstream code;
    code << "import colorsys\n"
         << "for h in [0/7, 1/7, 3/7, 4/7, 5/7, 6/7, 1/2]:\n"
         << "    print(' '.join(str(int(c * 255.0)) for c in colorsys.hsv_to_rgb(h, 0.8, 0.8)))\n";
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", code.str()});
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream in(r.out);
    const std::vector<int> strandOfRow = {0, 2, 3, 5, 6, 7, 8};
    for (int row : strandOfRow) {
        int rgb[3];
        in >> rgb[0] >> rgb[1] >> rgb[2];
        const auto* c = fur->strands()[std::size_t(row)]->colours();
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(c[v].r, rgb[0], 1) << "strand " << row;
            EXPECT_NEAR(c[v].g, rgb[1], 1) << "strand " << row;
            EXPECT_NEAR(c[v].b, rgb[2], 1) << "strand " << row;
        }
    }
    // Members of one candidate share the colour.
    EXPECT_EQ(fur->strands()[1]->colours()[0].g, fur->strands()[0]->colours()[0].g);
    EXPECT_EQ(fur->strands()[4]->colours()[2].b, fur->strands()[3]->colours()[2].b);
}

TEST(DetectClumpsLayout, LongestMemberIsTheCurveInWorldSpace) {
    std::vector<clumptest::Strand> strands = {
        clumptest::line(5, V3(0, 0, 0), V3(0, 1.0f, 0)),  // length 4
        clumptest::line(5, V3(1, 0, 0), V3(0, 1.5f, 0)),  // length 6: the representative
        clumptest::line(5, V3(2, 0, 0), V3(0, 1.5f, 0)),  // the same length, a larger index
        clumptest::line(5, V3(5, 0, 0), V3(0.5f, 0, 0)),
    };
    auto fur = clumptest::furOf(strands);
    const double c = std::cos(0.4), s = std::sin(0.4);
    const double m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 2, 0, 3, -1, 0.5, 1};
    for (int i = 0; i < 16; ++i) fur->surfaceMatrix().m[i] = m[i];
    std::vector<YKMeanDomain> domains(1);
    domains[0].label() = "gloveClump";
    domains[0].kMeans() = {YKMean(3), candidateOf({2, 0, 1}), candidateOf({3})};
    ClumpRegionLayout layout;
    LayOutClumpRegion(*fur, domains, 0.0f, layout);
    ASSERT_EQ(layout.names, (std::vector<std::string>{"gloveClump_1", "gloveClump_2"}));
    EXPECT_EQ(layout.members[0], (std::vector<unsigned long>{0, 1, 2}));
    ASSERT_EQ(layout.curves[0].size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        const V3& p = strands[1][k];
        // Row vector times the matrix, independently of the groom's own helpers.
        const double x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const double y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const double z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        EXPECT_NEAR(layout.curves[0][k].x, x, 1e-12);
        EXPECT_NEAR(layout.curves[0][k].y, y, 1e-12);
        EXPECT_NEAR(layout.curves[0][k].z, z, 1e-12);
    }

    // Segment lengths: shorter than one spacing keeps the copy, at least one but under four gives 4,
    // more gives floor(L / spacing) points, always from root to tip.
    for (int i = 0; i < 16; ++i) fur->surfaceMatrix().m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    struct Case {
        float spacing;
        std::size_t points;
    };
    for (const Case& k : {Case{7.0f, 5}, Case{5.0f, 4}, Case{0.5f, 12}, Case{0.25f, 24}}) {
        LayOutClumpRegion(*fur, domains, k.spacing, layout);
        ASSERT_EQ(layout.curves[0].size(), k.points) << k.spacing;
        EXPECT_NEAR(layout.curves[0].front().y, 0.0, 1e-5);
        EXPECT_NEAR(layout.curves[0].back().y, 6.0, 1e-5);
        EXPECT_NEAR(layout.curves[0].front().x, 1.0, 1e-5);
    }
    // No valid candidate: nothing laid out.
    domains[0].kMeans() = {YKMean(3)};
    LayOutClumpRegion(*fur, domains, 0.0f, layout);
    EXPECT_TRUE(layout.names.empty());
    EXPECT_TRUE(layout.members.empty());
}

}  // namespace

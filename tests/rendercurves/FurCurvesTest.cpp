// The curve arrays of a whole render fur against the curves of its strands one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FurTestSupport.h"
#include "YMavoStrand.h"
#include "YxMavoCurve.h"
#include "YxMavoFur.h"
#include "YxMavoFurCurves.h"

namespace {

using V3 = Yvec3<float>;

// Each attribute query answers false and writes nothing to its output argument, so a drawing of
// this fur has no attribute values to pick up and the settings that count are the members the
// fixture assigns.
class Fur : public YxMavoFur {
public:
    bool getAttributes() override { return false; }
    bool getFloatAttribute(std::string, float&, float, float) override { return false; }
    bool getIntAttribute(std::string, int&, int, int) override { return false; }
    bool getBoolAttribute(std::string, bool&) override { return false; }
    bool getStringAttribute(std::string, std::string&) override { return false; }
};

class FurCurves : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        fur.fur().numVerticesPerStrand(10);
        furtest::setGrid(fur.fur(), 4, 3);
        for (int k = 0; k < 5; ++k) {
            std::vector<YMavoVertex> v = furtest::line(10, V3(0.5f + k * 0.6f, 0.0f, 1.0f), V3(0.0f, 0.25f, 0.0f));
            // The sideways bend grows with the square of the vertex index and with k: strand 0
            // stays straight, while vertex 9 of strand 4 moves by 0.03 * 81 * 4 = 9.72. Sampled
            // vertices are therefore unevenly spaced, and a wrong index shows up as a wrong
            // position.
            for (std::size_t i = 0; i < v.size(); ++i) v[i].position.x += 0.03f * float(i * i) * float(k);
            fur.fur().addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1.0f,
                                0.2f * float(k + 1));
        }
        fur.fur().width(0.04f);
        fur.fur().tipScale(0.25f);
        fur.fur().tipScaleOffset(0.3f);
        fur.furRiCurveInterpolation = GetParam();
        fur.furCVStep = 2;
        // One mode per strand, in order. Strand 1 is the one left out, which is why the test
        // expects four curves and walks strands 0, 2, 3 and 4.
        fur.strandRenderModes() = {YxMavoFur::kRendered, YxMavoFur::kNotRendered, YxMavoFur::kRendered,
                                   YxMavoFur::kRendered, YxMavoFur::kSuperFibre};
    }
    Fur fur;
};

TEST_P(FurCurves, ArraysMatchTheStrandsCurves) {
    fur.furRootCVOffsetScale = 0.5f;
    // Vertex 4 is sampled at CV step 2, as CV 2 of the linear curve and CV 4 of the cubic one, so
    // the bad value does reach the output in both runs.
    fur.fur().strand(3)->vertices()[4].y = std::numeric_limits<float>::quiet_NaN();
    YxMavoFurCurves drawing(fur, 1.0e6f);
    YaMavoCurvesPrimvars out;
    ASSERT_TRUE(drawing.gather(out));
    const unsigned long degree = fur.furRiCurveInterpolation == "RI_CUBIC" ? 3 : 1;
    EXPECT_STREQ(out.basis, degree == 3 ? "b-spline" : "linear");
    ASSERT_EQ(out.numPoints.size(), 4u);
    // These cursors run on across strands without being reset, so the arrays must be packed back
    // to back in strand order. The size checks after the loop then rule out leftover entries.
    std::size_t p = 0, r = 0, curve = 0;
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        const YMavoStrand& s = *fur.fur().strand(i);
        const float factor = s.widthScale() * fur.fur().widthResizingScale();
        YxMavoCurve c(s, degree, false, 0, 9, 2, &factor);
        EXPECT_EQ(static_cast<unsigned long>(out.numPoints[curve++]), c.numCVs());
        const std::vector<float>& w = c.cvWidths();
        // A cubic curve has a radius for all but its first and last CV: 10 CVs give 8 radii. A
        // linear curve has one for each of its 6 CVs.
        const unsigned long from = degree == 3 ? 1 : 0, to = degree == 3 ? c.numCVs() - 1 : c.numCVs();
        for (unsigned long k = from; k < to; ++k) EXPECT_EQ(out.radii[r++], 0.5f * w[k]) << i << " " << k;
        const V3 shift = s.rootSubdMatrix().yAxis * 0.5f;
        for (unsigned long k = 0; k < c.numCVs(); ++k) {
            // The root offset moves the first three CVs of either basis. For the cubic curve these
            // are the three copies of vertex 0; for the linear one they are vertices 0, 2 and 4.
            V3 expected = k < 3 ? c.cvPositions()[k] + shift : c.cvPositions()[k];
            // One coordinate that is not finite sends the whole point to the origin, not just that
            // coordinate.
            if (!std::isfinite(expected.y)) expected = V3(0.0f, 0.0f, 0.0f);
            EXPECT_EQ(out.points[p++], expected) << i << " " << k;
        }
    }
    EXPECT_EQ(p, out.points.size());
    EXPECT_EQ(r, out.radii.size());
    EXPECT_EQ(drawing.totalCVs(), out.points.size());
}

INSTANTIATE_TEST_SUITE_P(Bases, FurCurves, ::testing::Values("RI_LINEAR", "RI_CUBIC"));

}  // namespace

// The plain curves on their own, over a small groom built here: the points keep their count when a
// vertex is not a finite number, a groom without enabled strands writes nothing, and the taper's
// ends are pinned.
#include <ai.h>
#include <gtest/gtest.h>
#include <mavotest/QuadGrid.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Mavo2ArnoldCurves.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "arnoldsim/ArnoldSim.h"

namespace {

constexpr std::size_t kVertices = 5;

// Three strands of five vertices on a flat 2 x 2 grid; strand k's vertex i lies at (k, i, 0).
std::unique_ptr<YMavoFur> smallFur() {
    auto fur = std::make_unique<YMavoFur>(nullptr, kVertices);
    const mavotest::QuadGrid grid(2, 2);
    std::vector<float> points;
    for (unsigned z = 0; z <= 2; ++z)
        for (unsigned x = 0; x <= 2; ++x) points.insert(points.end(), {float(x), 0.0f, float(z)});
    YMavoSubd& s = fur->subd();
    s.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size());
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateLimitVertices();
    s.updateUVs(grid.indices.data(), grid.u.size(), grid.u.data(), grid.v.data(), 1, 1);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur->startUpdatingStrands();
    for (unsigned k = 0; k < 3; ++k) {
        std::vector<YMavoVertex> vertices(kVertices);
        for (std::size_t i = 0; i < kVertices; ++i) {
            vertices[i].position = Yvec3<float>(float(k), float(i), 0.0f);
            vertices[i].distanceFromRoot = 0;
            vertices[i].packedDirection = YMavoVertex::ZeroDirection;
            vertices[i].r = vertices[i].g = vertices[i].b = 128;
        }
        fur->addStrand(vertices, YSubdF1Index(k % 4, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0.5f, 0.5f), 0x1B, 1.0f, 1.0f);
    }
    fur->stopUpdatingStrands(0x3);
    fur->width(0.02f);
    return fur;
}

class CurvesWriterTest : public ::testing::Test {
protected:
    void SetUp() override { universe = AiUniverse(); }
    void TearDown() override { AiUniverseDestroy(universe); }
    AtNode* curves() { return AiNode(universe, AtString("curves"), AtString("c")); }
    AtUniverse* universe = nullptr;
};

TEST_F(CurvesWriterTest, AVertexThatIsNotFiniteBecomesTheOriginAndTheCurveKeepsItsCount) {
    auto fur = smallFur();
    ASSERT_EQ(fur->enabledStrands().size(), 3u);
    const YMavoStrand* strand = fur->strand(1);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < 3; ++i) {
        Yvec3<float>& v = const_cast<Yvec3<float>*>(strand->vertices())[i + (i == 0 ? 0 : 1)];
        v[int(i)] = bad[i];
    }
    AtNode* node = curves();
    mavo2arnold::writeCurves(node, *fur, false);
    const AtArray* points = AiNodeGetArray(node, AtString("points"));
    ASSERT_EQ(AiArrayGetNumElements(points), 3 * (kVertices + 2));
    const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
    const AtVector* second = p + (kVertices + 2);
    // Vertex 0 (written twice, first and repeated), vertex 2 and vertex 3 were made bad.
    for (std::size_t at : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(second[at].x, 0.0f) << at;
        EXPECT_EQ(second[at].y, 0.0f) << at;
        EXPECT_EQ(second[at].z, 0.0f) << at;
    }
    EXPECT_EQ(second[2].y, 1.0f);
    EXPECT_EQ(second[kVertices + 1].y, float(kVertices - 1)) << "the last vertex repeated";
    AiArrayUnmapConst(points);
}

TEST_F(CurvesWriterTest, AGroomWithoutEnabledStrandsWritesNothing) {
    auto fur = smallFur();
    for (YMavoStrand* s : std::vector<YMavoStrand*>(fur->enabledStrands())) s->isMaskEnabled(false);
    ASSERT_TRUE(fur->enabledStrands().empty());
    AtNode* node = curves();
    mavo2arnold::writeCurves(node, *fur, true);
    for (const char* param : {"points", "num_points", "radius", "basis", "mode", "wrap_mode"})
        EXPECT_FALSE(arnoldsim::wasSet(node, param)) << param;
}

// A masked strand is left out and the others keep strand order: the second curve is strand 2.
TEST_F(CurvesWriterTest, AMaskedStrandIsLeftOutAndTheOthersKeepStrandOrder) {
    auto fur = smallFur();
    fur->strand(1)->isMaskEnabled(false);
    ASSERT_EQ(fur->enabledStrands().size(), 2u);
    AtNode* node = curves();
    mavo2arnold::writeCurves(node, *fur, false);
    const AtArray* points = AiNodeGetArray(node, AtString("points"));
    ASSERT_EQ(AiArrayGetNumElements(points), 2 * (kVertices + 2));
    const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
    for (std::size_t i = 0; i < kVertices + 2; ++i) {
        EXPECT_EQ(p[i].x, 0.0f) << i;
        EXPECT_EQ(p[kVertices + 2 + i].x, 2.0f) << i;
    }
    AiArrayUnmapConst(points);
}

// With tip scale 0 and offset 0 the first vertex gets the full width and the last 1/N of it
// (t = (N - 1) / N), unhalved.
TEST_F(CurvesWriterTest, TheTaperEndsOneStepShortOfTheTipScale) {
    auto fur = smallFur();
    fur->tipScale(0.0f);
    fur->tipScaleOffset(0.0f);
    const float w = fur->width() * fur->enabledStrands()[0]->widthScale();
    const std::vector<float> r = mavo2arnold::strandRadii(*fur);
    ASSERT_EQ(r.size(), 3 * kVertices);
    EXPECT_FLOAT_EQ(r[0], w);
    EXPECT_FLOAT_EQ(r[kVertices - 1], w / float(kVertices));
    AtNode* node = curves();
    mavo2arnold::writeCurves(node, *fur, false);
    const AtArray* radius = AiNodeGetArray(node, AtString("radius"));
    ASSERT_EQ(AiArrayGetNumElements(radius), r.size());
    const auto* got = static_cast<const float*>(AiArrayMapConst(radius));
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(got[i], r[i]);
    AiArrayUnmapConst(radius);
}

}  // namespace

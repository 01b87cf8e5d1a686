// The selection manipulator's samples on the bent groom: painted samples pick strands at random as the
// process-wide drand48 sequence decides, checked against a 48-bit LCG model of drand48 written here;
// rectangles pick without chance; the set holds strand indices in index order.
#include "StrokeSupport.h"

#include <cstdint>
#include <cstdlib>
#include <set>

#include "YmMavoBrushManip.h"
#include "shotSculpt/YmMavoSelectionManip.h"

namespace tooltest {
namespace {

// drand48 as POSIX defines it: X(n+1) = (a X(n) + c) mod 2^48 with a = 0x5DEECE66D and c = 0xB, the
// draw X / 2^48; srand48(s) sets X to s in the high 32 bits and 0x330E below.
class Drand48Model {
public:
    explicit Drand48Model(long seed) : m_x((std::uint64_t(std::uint32_t(seed)) << 16) | 0x330Eu) {}
    double next() {
        m_x = (0x5DEECE66Dull * m_x + 0xBull) & ((1ull << 48) - 1);
        return double(m_x) / double(1ull << 48);
    }

private:
    std::uint64_t m_x;
};

class SelectionManipTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(m_manip.setFurNode(m_node));
        m_brush.setFallOff(0.0f);
    }
    void placeBrush(double x, double y, float radius, float opacity, int reflect = 0) {
        m_brush.setRadius(radius);
        m_brush.setOpacity(opacity);
        m_brush.setReflect(reflect);
        m_brush.setPosition(MPoint(x, y, 0.0));
        m_brush.setNormal(MVector(0.0, 0.0, 1.0));
    }
    // The candidates of a sample in the order the fur's root search gives them (around the mirror image
    // too when the brush mirrors across x = 0).
    std::vector<std::size_t> candidates(double x, double y, float radius, bool mirrored) {
        std::vector<YMavoStrand*> found;
        groom().nearestStrandsWorld(Yvec3<float>(float(x), float(y), 0.0f), radius, -1, found, YMavoSelectAllStrands,
                                    false);
        if (mirrored)
            groom().nearestStrandsWorld(Yvec3<float>(-float(x), float(y), 0.0f), radius, -1, found,
                                        YMavoSelectAllStrands, false);
        std::vector<std::size_t> out;
        for (YMavoStrand* s : found) out.push_back(s->index());
        return out;
    }
    // Without a fall-off the brush strength is the opacity within the radius and 0 beyond; the weight of
    // a sample is that strength, and a strand is picked when weight x opacity exceeds its draw.
    std::set<std::size_t> model(std::set<std::size_t> selection, const std::vector<std::size_t>& found, int adjust,
                                float opacity, Drand48Model& random) {
        if (adjust == 0) selection.clear();
        const bool remove = adjust == 2;
        for (std::size_t s : found) {
            if (!groom().strands()[s]->isEnabled() || (selection.count(s) != 0) != remove) continue;
            const double u = random.next();
            if (double(opacity * opacity) > u) {
                if (remove)
                    selection.erase(s);
                else
                    selection.insert(s);
            }
        }
        return selection;
    }
    YmMavoSelectionManip m_manip;
    YmMavoBrushManip m_brush;
};

TEST_F(SelectionManipTest, PaintedSamplesPickAsTheDrand48SequenceDecides) {
    const struct {
        double x, y;
        float radius, opacity;
        int adjust, reflect;
        long seed;
    } cases[] = {
        {0.5, 0.5, 0.12f, 0.7f, 1, 0, 11},    // add
        {0.45, 0.5, 0.12f, 0.8f, 1, 0, 12},   // add more, overlapping
        {0.5, 0.5, 0.08f, 0.6f, 2, 0, 13},    // remove
        {0.03, 0.4, 0.1f, 0.75f, 1, 1, 14},   // mirrored: strands near x = 0 get two chances
        {0.6, 0.6, 0.1f, 0.9f, 0, 0, 15},     // replace
        {0.3, 0.3, 0.1f, 0.0f, 1, 0, 16},     // opacity 0 picks nothing
        {0.3, 0.3, 0.1f, 1.0f, 1, 0, 17},     // opacity 1 picks every strand within the radius
    };
    std::set<std::size_t> expected;
    for (const auto& c : cases) {
        placeBrush(c.x, c.y, c.radius, c.opacity, c.reflect);
        const std::vector<std::size_t> found = candidates(c.x, c.y, c.radius, c.reflect != 0);
        ASSERT_FALSE(found.empty());
        Drand48Model random(c.seed);
        expected = model(expected, found, c.adjust, c.opacity, random);
        ::srand48(c.seed);
        ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(c.adjust)));
        EXPECT_EQ(m_manip.selection(), expected) << c.x << "," << c.y << " adjust " << c.adjust;
        EXPECT_EQ(::drand48(), random.next()) << "the sample drew exactly as many numbers as the model";
    }
    for (std::size_t s : candidates(0.3, 0.3, 0.1f, false)) EXPECT_TRUE(m_manip.selection().count(s)) << s;
}

// On a groom whose transformation scales its roots' plane by 0.6 (and its normal by 1.8), a painted sample
// weighs each strand by its root's world distance, the space the search measured the radius in: the draws pick
// as the unscaled groom's weights with the radius and fall-off divided by 0.6 decide.
TEST_F(SelectionManipTest, OnAScaledGroomASampleWeighsAsTheUnscaledGroomWithTheRadiusScaled) {
    Yhmat3<double> scaled;
    scaled.r_scale(Yvec3<double>(0.6, 0.6, 1.8));
    groom().surfaceMatrix() = scaled;
    placeBrush(0.3, 0.3, 0.06f, 1.0f);
    m_brush.setFallOff(0.09f);
    // The fall-off from 1 at the ring to 0 at its edge.
    ASSERT_TRUE(m_brush.setFallOffRamp("1,0,2,0,1,2"));
    YmMavoBrushManip unscaled;
    unscaled.setRadius(0.1f);
    unscaled.setFallOff(0.15f);
    unscaled.setOpacity(1.0f);
    ASSERT_TRUE(unscaled.setFallOffRamp("1,0,2,0,1,2"));
    const std::vector<std::size_t> found = candidates(0.3, 0.3, 0.06f + 0.09f, false);
    ASSERT_FALSE(found.empty());
    const Yvec3<float> centre(0.5f, 0.5f, 0.0f);  // the brush in the groom's own space
    std::set<std::size_t> expected;
    std::size_t inBand = 0;
    Drand48Model random(21);
    for (std::size_t s : found) {
        if (!groom().strands()[s]->isEnabled()) continue;
        const float w = unscaled.getBrushStrength((groom().strands()[s]->vertices()[0] - centre).length());
        inBand += w > 0.0f && w < 1.0f ? 1 : 0;
        if (double(w) > random.next()) expected.insert(s);
    }
    EXPECT_GT(inBand, 2u) << "strands in the fall-off band";
    ::srand48(21);
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_EQ(m_manip.selection(), expected);
    EXPECT_EQ(::drand48(), random.next());
}

TEST_F(SelectionManipTest, ADisabledStrandNeverEntersOrLeavesThroughASample) {
    const std::vector<std::size_t> found = candidates(0.5, 0.5, 0.2f, false);
    ASSERT_GT(found.size(), 2u);
    placeBrush(0.5, 0.5, 0.2f, 1.0f);
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    const std::size_t kept = found[0], never = found[1];
    ASSERT_TRUE(m_manip.selection().count(kept));
    m_manip.clear();
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    groom().strands()[never]->isMaskEnabled(false);
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(2)));
    EXPECT_EQ(m_manip.selection(), (std::set<std::size_t>{never})) << "the disabled strand stays, the rest leave";
    m_manip.clear();
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_FALSE(m_manip.selection().count(never)) << "and never enters";
    // Rectangles too: no chance, enabled strands only.
    m_manip.clear();
    ASSERT_TRUE(m_manip.selectMarqueeSample(20, 180, 20, 180, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_GT(m_manip.selection().size(), found.size());
    EXPECT_FALSE(m_manip.selection().count(never));
    ASSERT_TRUE(m_manip.selectMarqueeSample(20, 180, 20, 180, YmMavoSelectionManip::SelectAdjust(2)));
    EXPECT_TRUE(m_manip.selection().empty());
}

TEST_F(SelectionManipTest, StrokePointsAreKeptAQuarterRadiusApartAndEverySampleSelects) {
    placeBrush(0.5, 0.5, 0.2f, 1.0f, 1);
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_DOUBLE_EQ(m_manip.strokeSampling(), double(0.2f) * 0.25);
    ASSERT_EQ(m_manip.strokePnts().length(), 1u);
    ASSERT_EQ(m_manip.strokeDualPnts().length(), 1u);
    EXPECT_DOUBLE_EQ(m_manip.strokeDualPnts()[0].x, -0.5) << "mirrored across x = 0";
    ASSERT_TRUE(m_manip.clear());
    EXPECT_EQ(m_manip.strokePnts().length(), 0u);
    EXPECT_TRUE(m_manip.selection().empty());
    m_brush.setPosition(MPoint(0.53, 0.5, 0.0));
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_EQ(m_manip.strokePnts().length(), 1u) << "an empty stroke records the first sample";
    m_manip.clear();
    m_brush.setPosition(MPoint(0.53, 0.5, 0.0));
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(0)));
    m_brush.setPosition(MPoint(0.56, 0.5, 0.0));
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_EQ(m_manip.strokePnts().length(), 1u) << "0.03 from the last point, closer than r / 4: nothing recorded";
    EXPECT_FALSE(m_manip.selection().empty()) << "but it still selects";
    m_brush.setPosition(MPoint(0.6, 0.5, 0.0));
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    EXPECT_EQ(m_manip.strokePnts().length(), 2u);
    EXPECT_EQ(m_manip.strokeNrms().length(), 2u);
    ASSERT_TRUE(m_manip.clearStroke());
    EXPECT_EQ(m_manip.strokePnts().length(), 0u);
    EXPECT_FALSE(m_manip.selection().empty()) << "clearStroke keeps the selection";
}

TEST_F(SelectionManipTest, WithoutAFurASampleOnlyEmptiesOnReplace) {
    placeBrush(0.5, 0.5, 0.1f, 1.0f);
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    const std::set<std::size_t> selected = m_manip.selection();
    ASSERT_FALSE(selected.empty());
    EXPECT_FALSE(m_manip.setFurNode(MFnDagNode(m_node).parent(0))) << "a transform is no fur node";
    EXPECT_EQ(m_manip.selection(), selected) << "the set survives";
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(1)));
    ASSERT_TRUE(m_manip.selectMarqueeSample(0, 200, 0, 200, YmMavoSelectionManip::SelectAdjust(2)));
    EXPECT_EQ(m_manip.selection(), selected);
    std::vector<YMavoStrand*> out;
    EXPECT_FALSE(m_manip.strandsInSelection(Yvec3<float>(0.5f, 0.5f, 0.0f), 0.1f, -1, out, true));
    ASSERT_TRUE(m_manip.selectStrokeSample(&m_brush, YmMavoSelectionManip::SelectAdjust(0)));
    EXPECT_TRUE(m_manip.selection().empty());
}

}  // namespace
}  // namespace tooltest

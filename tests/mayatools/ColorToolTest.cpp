// The colour tool: the byte arithmetic of its paint modes on their own, then strokes through the host's
// event path on the bent groom seen from above (one pixel is 0.01 units): which vertices a dab repaints,
// one undo step that puts the bytes back exactly, the flood, and the Shift-drag resize of the ring.
#include "StrokeSupport.h"

#include <maya/MFileIO.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <climits>
#include <cmath>
#include <limits>

#include "FurNodeStandInData.h"
#include "YMavoColourPaint.h"
#include "color/YmMavoColorContext.h"
#include "color/YmMavoColorToolCommand.h"

namespace tooltest {
namespace {

using YMavoColourPaint::Colour;
using Record = YMavoVertexBuffer::ColourAndDist;

TEST(ColourPaintTest, ComponentsQuantiseToBytesWithTheEndsClamped) {
    const struct {
        float c;
        unsigned char b;
    } cases[] = {{0.0f, 0}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0}, {0.5f, 128}, {0.25f, 64}, {0.75f, 191},
                 {1.0f / 255.0f, 1}, {0.999f, 255}, {0.001f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases) EXPECT_EQ(int(YMavoColourPaint::quantise(c.c)), int(c.b)) << c.c;
}

// Root (1, 0, 0) to tip (0, 0, 1) over 5 vertices: v = 0, 0.25, 0.5, 0.75, 1.
TEST(ColourPaintTest, GradientsAndTheVertexColourGiveTheirBytesByMode) {
    const Colour root{1.0f, 0.0f, 0.0f}, tip{0.0f, 0.0f, 1.0f}, vertex{2.0f, 0.5f, -1.0f};
    const bool all[5] = {true, true, true, true, true}, middle[5] = {false, false, true, false, false};
    const auto painted = [&](int mode, const bool* inside) {
        std::vector<Record> c(5, Record{7, 7, 7, 42});
        YMavoColourPaint::paintStrand(c.data(), inside, 5, mode, root, tip, vertex);
        return c;
    };
    for (int mode : {0, 1}) {
        const std::vector<Record> c = painted(mode, all);
        const int red[5] = {255, 191, 128, 64, 0}, blue[5] = {0, 64, 128, 191, 255};
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(int(c[j].r), red[j]) << mode << " " << j;
            EXPECT_EQ(int(c[j].g), 0);
            EXPECT_EQ(int(c[j].b), blue[j]) << mode << " " << j;
            EXPECT_EQ(int(c[j].dist), 42) << "the distance byte stays";
        }
    }
    // Mode 0 needs the root under the ring; mode 1 repaints the whole strand from any vertex.
    EXPECT_EQ(int(painted(0, middle)[0].r), 7);
    EXPECT_EQ(int(painted(0, middle)[2].r), 7);
    EXPECT_EQ(int(painted(1, middle)[0].r), 255);
    // Mode 2: only the vertices under the ring, each component at most 1.
    const std::vector<Record> v = painted(2, middle);
    EXPECT_EQ(int(v[2].r), 255);
    EXPECT_EQ(int(v[2].g), 128);
    EXPECT_EQ(int(v[2].b), 0);
    EXPECT_EQ(int(v[1].r), 7);
    EXPECT_EQ(int(v[3].g), 7);
    for (int mode : {3, -1}) EXPECT_EQ(int(painted(mode, all)[0].r), 7) << "mode " << mode << " changes nothing";
}

TEST(ColourPaintTest, TheRingTestSumsItsSquaresIn64Bits) {
    // The flood's radius squared is 1e16, far beyond 32 bits; so are the corners of a short-range view.
    EXPECT_TRUE(YMavoColourPaint::insideRing(SHRT_MAX, SHRT_MAX, SHRT_MIN, SHRT_MIN, 100000000));
    EXPECT_TRUE(YMavoColourPaint::insideRing(0, 0, 0, 0, 0));
    EXPECT_FALSE(YMavoColourPaint::insideRing(1, 0, 0, 0, 0));
    EXPECT_TRUE(YMavoColourPaint::insideRing(3, 4, 0, 0, 5));
    EXPECT_FALSE(YMavoColourPaint::insideRing(3, 5, 0, 0, 5));
    EXPECT_FALSE(YMavoColourPaint::insideRing(INT_MAX, 0, INT_MIN, 0, INT_MAX)) << "no wrap to a negative sum";
}

class ColorToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoColorContext", YmMavoColorContextCommand::creator,
                                                    "ymMavoColorToolCommand", YmMavoColorToolCommand::creator));
        ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext col1; setToolTo col1"));
        m_context = dynamic_cast<YmMavoColorContext*>(mayasim::findContext("col1"));
        ASSERT_NE(m_context, nullptr);
    }
    std::vector<Record> colours() {
        const auto& c = groom().vertexBuffer().colours;
        return std::vector<Record>(c.begin(), c.end());
    }
    static bool same(const std::vector<Record>& a, const std::vector<Record>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0;
    }
    bool coloured() { return plug("isColoured").asBool(); }
    // The pixel distance of a groom-space vertex from (x, y), in the view's mapping.
    static double distance(const Yvec3<float>& p, int x, int y) {
        return std::hypot((p.x + 0.5) * 100.0 - x, (p.y + 0.5) * 100.0 - y);
    }
    YmMavoColorContext* m_context = nullptr;
};

TEST_F(ColorToolTest, AVertexColourDabRepaintsTheVerticesUnderTheRingInOneUndoStep) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -pm 2 -r 15 -vcr 1 -vcg 0 -vcb 0.5 col1"));
    const std::vector<Record> before = colours();
    const std::vector<Yvec3<float>> p = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_FALSE(coloured());
    ASSERT_TRUE(mayasim::stroke({{60, 60}, {70, 60}, {70, 60}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(coloured());
    const std::vector<Record> after = colours();
    std::size_t painted = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double d = distance(p[i], 70, 60);
        const bool red = after[i].r == 255 && after[i].g == 0 && after[i].b == 128;
        if (d < 13.5) {
            EXPECT_TRUE(red) << i << " at " << d;
        }
        if (d > 16.5) {
            EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof(Record)), 0) << i << " at " << d;
        }
        EXPECT_EQ(after[i].dist, before[i].dist);
        painted += red;
    }
    EXPECT_GT(painted, 3u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(colours(), before));
    EXPECT_FALSE(coloured()) << "undo switches isColoured back off";
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(same(colours(), after));
    EXPECT_TRUE(coloured());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(colours(), before));
}

TEST_F(ColorToolTest, GradientModesRepaintWholeStrandsAndSkipDisabledOnes) {
    ASSERT_TRUE(mayasim::executeMel(
        "ymMavoColorContext -e -pm 1 -r 12 -rcr 1 -rcg 0 -rcb 0 -tcr 0 -tcg 0 -tcb 1 col1"));
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> p = positions();
    // Every other strand near the dab is masked out by the fur node's mask list: the dab never touches them.
    std::vector<std::size_t> disabled;
    MIntArray kept;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        if (distance(p[s * n], 100, 100) < 20.0 && s % 2 == 0)
            disabled.push_back(s);
        else
            kept.append(int(s));
    }
    ASSERT_FALSE(disabled.empty());
    MFnIntArrayData data;
    ASSERT_TRUE(plug("maskStrands").setValue(data.create(kept)));
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    pull();
    for (std::size_t s : disabled) ASSERT_FALSE(groom().strands()[s]->isEnabled()) << s;
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    const std::vector<Record> before = colours();
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}, {100, 100}}));
    const std::vector<Record> after = colours();
    std::size_t whole = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const bool off = std::find(disabled.begin(), disabled.end(), s) != disabled.end();
        const bool changed = std::memcmp(&after[s * n], &before[s * n], n * sizeof(Record)) != 0;
        if (off) {
            EXPECT_FALSE(changed) << "disabled strand " << s;
            continue;
        }
        if (!changed) continue;
        ++whole;
        for (std::size_t j = 0; j < n; ++j) {
            const float v = float(j) / float(n - 1);
            EXPECT_EQ(int(after[s * n + j].r), int(YMavoColourPaint::quantise(1.0f - v))) << s << " " << j;
            EXPECT_EQ(int(after[s * n + j].b), int(YMavoColourPaint::quantise(v))) << s << " " << j;
        }
    }
    EXPECT_GT(whole, 0u);
}

// With isColoured on, the fur node's colour stage leaves the painted colours as they are, also when the
// groom marks its colours stale; switched off, the gradient comes back.
TEST_F(ColorToolTest, PaintedColoursSurviveTheColourStageWhileIsColouredIsOn) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -pm 2 -vcr 0 -vcg 0 -vcb 1 col1"));
    const std::vector<Record> before = colours();
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -flood col1"));
    const std::vector<Record> painted = colours();
    ASSERT_FALSE(same(painted, before));
    groom().strandColourIsDirty() = true;
    MPlug changed = plug("strandColoursChanged");
    ASSERT_TRUE(changed.setValue(!changed.asBool()));
    MPlug(m_node, YmMavoFurNode::ca_updateStrandColours).asBool();
    EXPECT_TRUE(same(colours(), painted));
    ASSERT_TRUE(plug("isColoured").setValue(false));
    MPlug(m_node, YmMavoFurNode::ca_updateStrandColours).asBool();
    EXPECT_TRUE(same(colours(), before)) << "the gradient again";
}

// A dab's colours are saved with the scene and a new session gets them back bit for bit: the painted
// vertices and the unpainted ones around them alike.
TEST_F(ColorToolTest, PaintedColoursComeBackInANewSession) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -pm 2 -r 15 -vcr 1 -vcg 0 -vcb 0.5 col1"));
    ASSERT_TRUE(mayasim::stroke({{60, 60}, {70, 60}, {70, 60}}));
    ASSERT_TRUE(coloured());
    const std::vector<Record> painted = colours();
    const std::string scene = sceneFile("painted.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    YmMavoFurNode::removePluginCallbacks();
    mayasim::redrawOnForcedRefresh(false);
    m_session.reset();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(furnodetest::registerFurNodeType());
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
    m_node = mayasim::findNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    m_fur->fur(true);
    EXPECT_TRUE(coloured());
    const std::vector<Record> back = colours();
    ASSERT_EQ(back.size(), painted.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(int(back[i].r), int(painted[i].r)) << i;
        EXPECT_EQ(int(back[i].g), int(painted[i].g)) << i;
        EXPECT_EQ(int(back[i].b), int(painted[i].b)) << i;
    }
    YmMavoFurNode::removePluginCallbacks();
}

TEST_F(ColorToolTest, TheFloodPaintsEveryEnabledStrandInViewAsOneStep) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -pm 2 -vcr 0 -vcg 1 -vcb 0 col1"));
    const std::size_t steps = mayasim::undoQueueLength();
    const std::vector<Record> before = colours();
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -flood col1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    for (const Record& c : colours()) {
        EXPECT_EQ(int(c.r), 0);
        EXPECT_EQ(int(c.g), 255);
        EXPECT_EQ(int(c.b), 0);
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(colours(), before));
}

TEST_F(ColorToolTest, StrokesThatPaintNothingAreStepsWhoseRedoSucceedsAndChangesNothing) {
    const std::vector<Record> before = colours();
    const std::size_t steps = mayasim::undoQueueLength();
    // A click and a Ctrl-drag.
    ASSERT_TRUE(mayasim::stroke({{50, 50}, {50, 50}}));
    ASSERT_TRUE(mayasim::stroke({{50, 50, MEvent::kLeftMouse, MEvent::controlKey},
                                 {60, 50, MEvent::kLeftMouse, MEvent::controlKey},
                                 {60, 50, MEvent::kLeftMouse, MEvent::controlKey}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 2);
    EXPECT_TRUE(same(colours(), before));
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(mayasim::undo());
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(mayasim::redo()) << k;
    EXPECT_TRUE(same(colours(), before));
    EXPECT_EQ(m_context->brushRadius(), 10) << "Ctrl leaves the ring alone";
}

// Shift-drag: radius + (x - anchor x) - (y - anchor y), never below 0. The adjustment starts from the
// radius at its own first event: from the current radius when Shift comes after painting, not from a
// radius an earlier press began with.
TEST_F(ColorToolTest, ShiftDragResizesFromTheRadiusAtItsFirstEvent) {
    const int shift = MEvent::shiftKey;
    ASSERT_TRUE(mayasim::press({100, 100}));
    ASSERT_TRUE(mayasim::drag({130, 110, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->brushRadius(), 30);
    ASSERT_TRUE(mayasim::drag({-200, 110, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->brushRadius(), 0);
    ASSERT_TRUE(mayasim::drag({140, 100, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->brushRadius(), 50);
    ASSERT_TRUE(mayasim::release({140, 100, MEvent::kLeftMouse, shift}));
    ASSERT_EQ(m_context->brushRadius(), 50);
    // A new press paints first, then resizes: from 50, measured from the last painted position.
    ASSERT_TRUE(mayasim::press({100, 100}));
    ASSERT_TRUE(mayasim::drag({110, 100}));
    ASSERT_TRUE(mayasim::drag({115, 95, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->brushRadius(), 60);
    ASSERT_TRUE(mayasim::release({115, 95}));
    EXPECT_EQ(m_context->options().getradius(), 10) << "the option itself is not written";
}

TEST_F(ColorToolTest, OptionsReachTheDabsAndARadiusAbove32767IsTruncated) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -e -r 40000 -vcr 2.0 col1"));
    EXPECT_EQ(m_context->brushRadius(), short(40000 - 65536));
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -q -vcr col1", result));
    double red = 0.0;
    ASSERT_TRUE(result.getResult(red));
    EXPECT_EQ(red, 2.0) << "accepted as given; the command limits it when it paints";
}

TEST_F(ColorToolTest, WithoutAFurNodeEveryDabFailsAndTheStrokeGoesOn) {
    ASSERT_TRUE(MGlobal::clearSelectionList());
    const std::vector<Record> before = colours();
    expectError("YmMavoColorToolCommand::doIt() - No fur selected");
    ASSERT_TRUE(mayasim::stroke({{50, 50}, {60, 50}, {70, 50}, {70, 50}}));
    EXPECT_TRUE(same(colours(), before));
    // Redone without a dab's fur node, the step changes nothing.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(mayasim::redo());
    EXPECT_TRUE(same(colours(), before));
}

}  // namespace
}  // namespace tooltest

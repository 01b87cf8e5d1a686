// The trim tool through the host's event path on strands leaning 45 degrees along x, seen from above: the
// cut against an analytic plane-segment intersection, the new length, one undo step that exchanges shapes.
#include "StrokeSupport.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>

#include "YGLMavoFur.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tooltest {
namespace {

class TrimToolTest : public StrokeTest {
protected:
    static constexpr float kSegment = 0.05f;
    void SetUp() override {
        StrokeTest::SetUp();
        YMavoFur& f = groom();
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        const Yvec3<float> lean = Yvec3<float>(1.0f, 0.0f, 1.0f) / std::sqrt(2.0f);
        for (YMavoStrand* s : all) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t i = 1; i < s->numVertices(); ++i) p[i] = p[0] + lean * (kSegment * float(i));
        }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderView(0, image));
        ASSERT_TRUE(mayasim::executeMel("ymMavoTrimContext trim1; setToolTo trim1"));
    }
};

// Set up again without a clean-up in between, the context keeps one selection callback, not one per set-up;
// the clean-up removes it.
TEST_F(TrimToolTest, SettingUpAgainKeepsOneSelectionCallback) {
    ASSERT_TRUE(mayasim::movePointer({1, 1}));  // the tool sets up at its first event
    auto* context = dynamic_cast<YmMavoTrimContext*>(mayasim::findContext("trim1"));
    ASSERT_NE(context, nullptr);
    MEvent event;
    const std::size_t once = mayasim::callbackCount();
    context->toolOnSetup(event);
    context->toolOnSetup(event);
    EXPECT_EQ(mayasim::callbackCount(), once);
    context->toolOffCleanup();
    EXPECT_EQ(mayasim::callbackCount(), once - 1);
}

TEST_F(TrimToolTest, AStraightLineCutsEachStrandWhereItCrossesTheSweptPlane) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const std::size_t steps = mayasim::undoQueueLength();
    const short x = 100;
    // The plane the vertical line sweeps: x = the view's world x at that pixel column.
    MPoint nearPoint, farPoint;
    ASSERT_TRUE(M3dView::active3dView().viewToWorld(x, 100, nearPoint, farPoint));
    const double plane = nearPoint.x;
    const mayasim::PointerEvent from{x, 10, MEvent::kMiddleMouse}, to{x, 190, MEvent::kMiddleMouse};
    ASSERT_TRUE(mayasim::stroke({from, to}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::vector<Yvec3<float>> after = positions();
    std::size_t cut = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float>* a = &before[s * n];
        const Yvec3<float>* b = &after[s * n];
        EXPECT_EQ(a[0], b[0]) << "roots stay";
        // The analytic crossing of the leaning strand with the plane, and its segment.
        const double along = (plane - double(a[0].x)) * std::sqrt(2.0);
        const double full = double(kSegment) * double(n - 1);
        const double rootY = (double(a[0].y) + 0.5) * 100.0;
        const bool crosses = along >= 0.0 && along <= full && rootY >= 10.0 && rootY <= 190.0;
        const bool changed = std::memcmp(a, b, n * sizeof(Yvec3<float>)) != 0;
        EXPECT_EQ(changed, crosses && along < full) << s << " along " << along;
        if (!changed) continue;
        ++cut;
        // Equal segments: (i - 1) L / (N - 1) + |X - v(i-1)| is the arc length to the crossing.
        float length = 0.0f;
        for (std::size_t k = 1; k < n; ++k) length += (b[k] - b[k - 1]).length();
        EXPECT_NEAR(double(length), std::max(along, 0.001), 2e-4) << s;
    }
    EXPECT_GT(cut, 0u);
    EXPECT_LT(cut, groom().numStrands());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));
}

// A slanted line: its ends bound the cut along x (the line is not vertical), and each strand is cut where
// it crosses the upright plane through the line, here the plane through its two ends' world points.
TEST_F(TrimToolTest, ASlantedLineCutsEachStrandWhereItCrossesThePlaneBetweenItsEnds) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const mayasim::PointerEvent from{60, 10, MEvent::kMiddleMouse}, to{140, 190, MEvent::kMiddleMouse};
    MPoint e0, e1, farPoint;
    ASSERT_TRUE(M3dView::active3dView().viewToWorld(from.x, from.y, e0, farPoint));
    ASSERT_TRUE(M3dView::active3dView().viewToWorld(to.x, to.y, e1, farPoint));
    ASSERT_TRUE(mayasim::stroke({from, to}));
    const std::vector<Yvec3<float>> after = positions();
    std::size_t cut = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float>* a = &before[s * n];
        const Yvec3<float>* b = &after[s * n];
        // The leaning strand runs along x; the plane meets its row y at x = e0.x + (y - e0.y) dx / dy.
        const double x = e0.x + (double(a[0].y) - e0.y) * (e1.x - e0.x) / (e1.y - e0.y);
        const double along = (x - double(a[0].x)) * std::sqrt(2.0);
        const double full = double(kSegment) * double(n - 1);
        const bool crosses = along >= 0.0 && along < full;
        const bool changed = std::memcmp(a, b, n * sizeof(Yvec3<float>)) != 0;
        EXPECT_EQ(changed, crosses) << s << " along " << along;
        if (!changed) continue;
        ++cut;
        float length = 0.0f;
        for (std::size_t k = 1; k < n; ++k) length += (b[k] - b[k - 1]).length();
        EXPECT_NEAR(double(length), std::max(along, 0.001), 2e-4) << s;
    }
    EXPECT_GT(cut, 3u);
}

TEST_F(TrimToolTest, AClickWithoutMovementCutsNothingAndStillRecordsAStep) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    const mayasim::PointerEvent at{100, 100, MEvent::kMiddleMouse};
    ASSERT_TRUE(mayasim::stroke({at, at}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(TrimToolTest, FreehandMovesCutAlongEachShortLineAndOneUndoRestoresStrandsCutTwice) {
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    // Two passes over the same strands: the second cuts the already shortened ones again.
    ASSERT_TRUE(mayasim::stroke({{105, 20}, {105, 180}, {102, 180}, {102, 20}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_FALSE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

TEST_F(TrimToolTest, TheManipulatorDrawsTheStraightLineOrTheFreehandPathWhileDragging) {
    auto calls = [&] {
        mayasim::Image image;
        mayasim::FrameStats stats;
        EXPECT_TRUE(mayasim::renderView(0, image, &stats));
        return stats.uiCalls;
    };
    auto has = [](const std::vector<std::string>& list, const char* call) {
        return std::find(list.begin(), list.end(), call) != list.end();
    };
    EXPECT_FALSE(has(calls(), "line2d")) << "hidden before a stroke";
    // Straight line: a zero-length line is still drawn.
    ASSERT_TRUE(mayasim::press({100, 10, MEvent::kMiddleMouse}));
    ASSERT_TRUE(mayasim::drag({100, 10, MEvent::kMiddleMouse}));
    EXPECT_TRUE(has(calls(), "line2d"));
    ASSERT_TRUE(mayasim::release({100, 10, MEvent::kMiddleMouse}));
    EXPECT_FALSE(has(calls(), "line2d")) << "hidden again at the release";
    // Freehand: the recorded path as a strip.
    ASSERT_TRUE(mayasim::press({60, 10}));
    ASSERT_TRUE(mayasim::drag({60, 40}));
    const std::vector<std::string> freehand = calls();
    EXPECT_TRUE(has(freehand, "lineStrip"));
    EXPECT_FALSE(has(freehand, "line2d"));
    ASSERT_TRUE(mayasim::release({60, 40}));
}

// The vertical line through pixel column 100 from row 10 to 190, and the strands' new lengths after it (the
// cut then undone).
class TrimLineTest : public TrimToolTest {
protected:
    std::vector<float> lengthsAfterTheLine() {
        const std::vector<Yvec3<float>> before = positions();
        EXPECT_TRUE(mayasim::stroke({{100, 10, MEvent::kMiddleMouse}, {100, 190, MEvent::kMiddleMouse}}));
        std::vector<float> out;
        for (const YMavoStrand* s : groom().strands()) out.push_back(s->length());
        EXPECT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        return out;
    }
    std::vector<float> lengths() {
        std::vector<float> out;
        for (const YMavoStrand* s : groom().strands()) out.push_back(s->length());
        return out;
    }
    static std::size_t changed(const std::vector<float>& a, const std::vector<float>& b) {
        std::size_t count = 0;
        for (std::size_t s = 0; s < a.size(); ++s) count += a[s] != b[s];
        return count;
    }
};

// Back-face culling (on by default): seen from above, every root faces the camera and the line cuts as with
// culling off; seen from under the grid, no root faces it and only with culling off does the line cut.
TEST_F(TrimLineTest, BackFaceCullingLeavesTheStrandsWhoseRootsFaceAway) {
    const std::vector<float> grown = lengths();
    ASSERT_TRUE(mayasim::executeMel("ymMavoTrimContext -e -backFaceCull true trim1"));
    const std::vector<float> facingOn = lengthsAfterTheLine();
    ASSERT_TRUE(mayasim::executeMel("ymMavoTrimContext -e -backFaceCull false trim1"));
    const std::vector<float> facingOff = lengthsAfterTheLine();
    EXPECT_GT(changed(grown, facingOff), 0u);
    EXPECT_EQ(facingOn, facingOff) << "every root faces the camera: culling leaves none";

    MFnTransform xf(MFnDagNode(m_camera.node()).parent(0));
    ASSERT_TRUE(xf.setTranslation(MVector(0.5, 0.5, -10.0), MSpace::kTransform));
    ASSERT_TRUE(xf.setRotation(MEulerRotation(0.0, M_PI, 0.0)));
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    const std::vector<float> behindOff = lengthsAfterTheLine();
    ASSERT_TRUE(mayasim::executeMel("ymMavoTrimContext -e -backFaceCull true trim1"));
    const std::vector<float> behindOn = lengthsAfterTheLine();
    EXPECT_GT(changed(grown, behindOff), 0u) << "without culling the strands seen from behind are cut";
    EXPECT_EQ(changed(grown, behindOn), 0u) << "with culling no strand whose root faces away is cut";
}

// With edges hidden at the strands' tips (the fur node's hideEdgesPerStrand, which the viewport draws the
// strands with), a cut at arc length a along the strand gives it the length a (N - 1) / (N - 1 - h): the length
// is taken as on the strand drawn h edges fewer and carried back to all N - 1 edges.
TEST_F(TrimLineTest, HiddenEdgesRescaleTheCutLength) {
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GT(n, 4u);
    const std::vector<float> grown = lengths();
    const std::vector<float> shown = lengthsAfterTheLine();
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.hideEdgesPerStrand 2"));
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    ASSERT_NE(m_fur->furGpi(), nullptr);
    ASSERT_EQ(m_fur->furGpi()->numHiddenEdgesPerStrand(), 2u);
    const std::vector<float> hidden = lengthsAfterTheLine();
    const float scale = float(n - 1) / float(n - 3);
    std::size_t cut = 0;
    for (std::size_t s = 0; s < grown.size(); ++s) {
        if (shown[s] == grown[s]) continue;
        // Cut without hidden edges at a; with them the strand is fitted to a times the scale (no shorter than
        // the floor, and longer than it was where that reaches past its tip).
        EXPECT_NEAR(hidden[s], std::max(shown[s] * scale, 0.001f), 2e-3f * shown[s] * scale + 1e-5f) << "strand " << s;
        ++cut;
    }
    EXPECT_GT(cut, 0u);
}

// A groom dense enough that one cut hands the workers thousands of strands, each leaning along x by its own
// segment length and waving across y, so that the strands cross the swept plane at different segments.
class DenseTrimToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(plug("masterDensity").setValue(3000.0));
        pull();
        YMavoFur& f = groom();
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        const Yvec3<float> lean = Yvec3<float>(1.0f, 0.0f, 1.0f) / std::sqrt(2.0f);
        for (YMavoStrand* s : all) {
            Yvec3<float>* p = s->vertices();
            const float segment = 0.03f + 0.004f * float(s->index() % 7);
            for (std::size_t i = 1; i < s->numVertices(); ++i)
                p[i] = p[0] + lean * (segment * float(i)) +
                       Yvec3<float>(0.0f, 0.01f * std::sin(float(i) * 1.3f + float(s->index())), 0.0f);
        }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderView(0, image));
    }
};

// Cuts through the context (straight lines with and without back-face culling, a slanted one, a freehand path
// crossing the same strands twice, a line over strands drawn with hidden edges), each by a fresh context: the
// groom after each, after undo and after redo is the same on one thread and on sixteen, and its hash after the
// cut is the one these cuts have always given (the freehand path's later moves find the strands as its earlier
// moves cut them, not as the view drew them before the stroke).
TEST_F(DenseTrimToolTest, CutsGiveTheSameGroomOnOneAndSixteenThreads) {
    struct Case {
        const char* setting;
        std::vector<mayasim::PointerEvent> path;
        bool hiddenEdges;
        std::uint64_t done;
    };
    const auto M = MEvent::kMiddleMouse;
    const Case cases[] = {
        {"-backFaceCull false", {{100, 10, M}, {100, 190, M}}, false, 16759998704163677444ull},
        {"-backFaceCull true", {{70, 15, M}, {130, 185, M}}, false, 5528330041731747529ull},
        {"-backFaceCull true", {{105, 20}, {106, 60}, {105, 180}, {102, 180}, {103, 100}, {102, 20}}, false,
         10858487994774028212ull},
        {"-backFaceCull false", {{90, 10, M}, {90, 190, M}}, true, 2002350902434948104ull},
    };
    const int threads[2] = {1, 16};
    int contexts = 0;
    for (const Case& c : cases) {
        if (c.hiddenEdges) {
            ASSERT_TRUE(mayasim::executeMel("setAttr furShape.hideEdgesPerStrand 2"));
            mayasim::Image image;
            ASSERT_TRUE(mayasim::renderView(0, image));
        }
        const std::uint64_t start = groomHash();
        const std::vector<Yvec3<float>> before = positions();
        const std::string name = std::string(c.setting) + " path " + std::to_string(c.path.size()) +
                                 (c.hiddenEdges ? " hidden edges" : "");
        ActionHashes hashes[2];
        for (int k = 0; k < 2; ++k) {
            const std::string context = "denseTrim" + std::to_string(++contexts);
            ASSERT_TRUE(mayasim::executeMel("ymMavoTrimContext " + context + "; setToolTo " + context +
                                            "; ymMavoTrimContext -e " + c.setting + " " + context))
                << name;
            ASSERT_TRUE(hashesOf(threads[k], [&] { return mayasim::stroke(c.path); }, hashes[k])) << name;
        }
        expectAlike(hashes, start, name);
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t cut = 0;
        for (std::size_t k = 0; k + n <= before.size(); k += n)
            cut += std::memcmp(&before[k], &hashes[0].after[k], n * sizeof(Yvec3<float>)) != 0;
        EXPECT_GT(cut, 600u) << name << ": enough strands for the workers";
        EXPECT_EQ(hashes[0].done, c.done) << name;
    }
}

}  // namespace
}  // namespace tooltest

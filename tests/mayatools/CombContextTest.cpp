// The comb context: its options and defaults, its targets from the selection, and the interactive edits of
// radius, fall-off, root/tip weight and strength with the mouse buttons and modifier keys.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>

#include <cmath>

#include "mavotest/FdCapture.h"

namespace tooltest {
namespace {

class CombContextTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1"));
        ASSERT_TRUE(mayasim::movePointer({50, 50}));  // the tool sets up at its first event
        m_context = static_cast<YmMavoCombContext*>(mayasim::findContext("comb1"));
        ASSERT_NE(m_context, nullptr);
        ASSERT_NE(m_context->manipulator(), nullptr);
    }
    // The strands after one stroke under the context edit `flags`, the stroke then undone (bit for bit).
    std::vector<Yvec3<float>> afterStrokeUndone(const std::string& flags, const std::vector<mayasim::PointerEvent>& path) {
        const std::vector<Yvec3<float>> before = positions();
        EXPECT_TRUE(mayasim::executeMel("ymMavoCombContext -e " + flags + " comb1"));
        EXPECT_TRUE(mayasim::stroke(path));
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_TRUE(mayasim::executeMel("undo"));
        EXPECT_TRUE(bitEqual(positions(), before));
        return after;
    }
    double query(const char* flag) {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoCombContext -q ") + flag + " comb1", r));
        double v = 0.0;
        if (r.resultType() == MCommandResult::kInt) {
            int i = 0;
            r.getResult(i);
            v = i;
        } else {
            r.getResult(v);
        }
        return v;
    }
    std::string queryText(const char* flag) {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoCombContext -q ") + flag + " comb1", r));
        MString s;
        r.getResult(s);
        return s.asChar();
    }
    // A gesture: press, one drag, release, all with the same button and keys.
    void gesture(short x0, short x1, MEvent::MouseButtonType button, int keys, float* radiusDuringDrag = nullptr) {
        ASSERT_TRUE(mayasim::press({x0, 100, button, keys}));
        ASSERT_TRUE(mayasim::drag({x1, 100, button, keys}));
        if (radiusDuringDrag) *radiusDuringDrag = m_context->manipulator()->radius();
        ASSERT_TRUE(mayasim::release({x1, 100, button, keys}));
    }
    YmMavoCombContext* m_context = nullptr;
};

TEST_F(CombContextTest, AFreshInstallationHasTheDefaults) {
    EXPECT_EQ(queryText("-groomMode"), "Comb");
    EXPECT_EQ(queryText("-pullMode"), "both");
    EXPECT_EQ(query("-strength"), 1.0);
    EXPECT_EQ(query("-radius"), 5.0);
    EXPECT_EQ(query("-fallOff"), 50.0);
    EXPECT_EQ(queryText("-fallOffRamp"), "1,0,1,0,1,1");
    EXPECT_EQ(query("-alongCurveStrength"), 0.05);
    EXPECT_EQ(query("-reactivity"), 0.05);
    EXPECT_EQ(query("-floatRoot"), 0.001);
    EXPECT_EQ(query("-preserveLength"), 1.0);
    EXPECT_EQ(query("-lockRoot"), 1.0);
    EXPECT_EQ(m_context->furTargets().length(), 1u) << "the selected fur node in groom phase";
    MString name;
    m_context->getClassName(name);
    EXPECT_STREQ(name.asChar(), "ymMavoCombContext");
}

TEST_F(CombContextTest, OnlyTheFirstFurNodeInGroomPhaseIsATarget) {
    const MObject second = createFurNode("furSecond");
    const MObject third = createFurNode("furThird");
    ASSERT_TRUE(MFnDependencyNode(second).findPlug("phase", true).setValue(short(1)));
    MSelectionList selection;
    selection.add(MFnDagNode(second).parent(0));
    selection.add(MFnDagNode(m_node).parent(0));
    selection.add(MFnDagNode(third).parent(0));
    mavotest::FdCapture out(1);
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    EXPECT_EQ(out.finish(), "furnode:furSecond is not in groom mode\n");
    ASSERT_EQ(m_context->furTargets().length(), 1u);
    EXPECT_EQ(m_context->furTargets()[0], m_node);
}

TEST_F(CombContextTest, SelectedCVsAndAGroupAboveACurveMakeCurveTargets) {
    ASSERT_TRUE(mayasim::executeMel("curve -d 3 -n crvA -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 0 -p 4 0 0"));
    ASSERT_TRUE(mayasim::executeMel("curve -d 3 -n crvB -p 0 0 1 -p 1 0 1 -p 2 1 1 -p 3 1 1; group -n grp crvB"));
    ASSERT_TRUE(mayasim::executeMel("select -r crvA.cv[1:2] grp"));
    ASSERT_EQ(m_context->curvePaths().length(), 2u);
    EXPECT_FALSE(m_context->curveComponents()[0].isNull()) << "the selected CVs";
    EXPECT_TRUE(m_context->curveComponents()[1].isNull()) << "a whole curve below a group";
    EXPECT_EQ(m_context->furTargets().length(), 0u);
}

TEST_F(CombContextTest, ModifierDragsShowTheValueAndTheReleaseStoresIt) {
    float shown = 0.0f;
    // Shift middle-drag 50 pixels right from radius 5.
    gesture(100, 150, MEvent::kMiddleMouse, MEvent::shiftKey, &shown);
    EXPECT_FLOAT_EQ(shown, 15.0f);
    EXPECT_EQ(query("-radius"), 15.0);
    EXPECT_EQ(MGlobal::optionVarDoubleValue("YmMavoCombContextradiusOptionVar"), 15.0);
    // Ctrl and Shift middle-drag 100 left from radius 15 and fall-off 50.
    gesture(200, 100, MEvent::kMiddleMouse, MEvent::shiftKey | MEvent::controlKey);
    EXPECT_EQ(query("-radius"), 0.0);
    EXPECT_EQ(query("-fallOff"), 30.0);
    // Ctrl left-drag 300 right: the root/tip weight stops at 10.
    gesture(100, 400, MEvent::kLeftMouse, MEvent::controlKey);
    EXPECT_EQ(query("-alongCurveStrength"), 10.0);
    // Shift left-drag: strength 2 at the top, 0 at the bottom.
    gesture(100, 500, MEvent::kLeftMouse, MEvent::shiftKey);
    EXPECT_EQ(query("-strength"), 2.0);
    gesture(500, 100, MEvent::kLeftMouse, MEvent::shiftKey);
    EXPECT_EQ(query("-strength"), 0.0);
    EXPECT_EQ(mayasim::undoQueueLength(), 0u) << "edits are no strokes";
}

TEST_F(CombContextTest, GroomModesMatchExactlyAndFloodAndReflectChangeNothingElse) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -groomMode \"Gel\" comb1"));
    EXPECT_EQ(m_context->manipulator()->actionMode(), YmMavoCombManip::Gel);
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -groomMode \"spread\" comb1"));
    EXPECT_EQ(m_context->manipulator()->actionMode(), YmMavoCombManip::Gel) << "letter case counts";
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -flood -reflect 1 comb1"));
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_EQ(MGlobal::optionVarIntValue("YmMavoCombContextreflectOptionVar"), 1);
}

// Back-face culling through the option a groomer sets: strands whose roots face the camera comb exactly
// as with culling off, and seen from behind the grid (every root facing away) none moves.
TEST_F(CombContextTest, BackFaceCullingSkipsOnlyStrandsWhoseRootsFaceAway) {
    std::vector<mayasim::PointerEvent> path;
    for (short x = 80; x <= 120; x += 5) path.push_back({x, 100});
    const std::vector<Yvec3<float>> before = positions();
    // The strands after one stroke with culling on or off, the stroke then undone.
    auto combed = [&](bool cull) {
        const std::vector<Yvec3<float>> after =
            afterStrokeUndone(std::string("-backFaceCull ") + (cull ? "true" : "false"), path);
        EXPECT_EQ(query("-backFaceCull"), cull ? 1.0 : 0.0);
        return after;
    };
    const std::vector<Yvec3<float>> facingOff = combed(false);
    const std::vector<Yvec3<float>> facingOn = combed(true);
    EXPECT_FALSE(bitEqual(facingOff, before));
    EXPECT_TRUE(bitEqual(facingOn, facingOff)) << "every root faces the camera: culling skips none";

    // The camera moved under the grid and turned to look up at it: the roots' normals (+z) face away.
    MFnTransform xf(MFnDagNode(m_camera.node()).parent(0));
    ASSERT_TRUE(xf.setTranslation(MVector(0.5, 0.5, -10.0), MSpace::kTransform));
    ASSERT_TRUE(xf.setRotation(MEulerRotation(0.0, M_PI, 0.0)));
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    const std::vector<Yvec3<float>> behindOff = combed(false);
    const std::vector<Yvec3<float>> behindOn = combed(true);
    EXPECT_FALSE(bitEqual(behindOff, before)) << "without culling the strands seen from behind comb";
    EXPECT_TRUE(bitEqual(behindOn, before)) << "with culling no strand whose root faces away moves";
}

// Collision with the groom through the option a groomer sets: seen from the side (the camera on -y looking
// along +y, z up), a stroke dragged down through the grid takes vertices below it; with collision on, each
// vertex stops where its move meets the grid.
TEST_F(CombContextTest, CollisionStopsVerticesCombedThroughTheGroomsSurface) {
    MFnTransform xf(MFnDagNode(m_camera.node()).parent(0));
    ASSERT_TRUE(xf.setTranslation(MVector(0.5, -10.0, 0.5), MSpace::kTransform));
    ASSERT_TRUE(xf.setRotation(MEulerRotation(M_PI / 2.0, 0.0, 0.0)));
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    const std::size_t n = groom().numVerticesPerStrand();
    const auto below = [&](const std::vector<Yvec3<float>>& p) {
        std::size_t count = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            for (std::size_t k = 1; k < n; ++k) {
                const Yvec3<float>& v = p[s * n + k];
                count += v.z < -1e-4f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
            }
        return count;
    };
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_EQ(below(before), 0u);
    // Down the view from z = 0.8 to z = -0.6 at x = 0.5.
    std::vector<mayasim::PointerEvent> path;
    for (short y = 130; y >= -10; y -= 10) path.push_back({100, y});
    auto combed = [&](bool collide) {
        return afterStrokeUndone(
            std::string("-radius 20 -fallOff 20 -preserveLength false -collideWithGeo ") + (collide ? "true" : "false"),
            path);
    };
    const std::vector<Yvec3<float>> through = combed(false);
    EXPECT_GT(below(through), 0u) << "without collision the stroke takes vertices below the grid";
    const std::vector<Yvec3<float>> stopped = combed(true);
    EXPECT_FALSE(bitEqual(stopped, before));
    EXPECT_EQ(below(stopped), 0u) << "with collision no vertex passes through the grid";
}

// The two options on by default: lockRoot keeps every root where it is and preserveLength every segment's
// length; off, a stroke moves roots and stretches segments (with no along-curve weighting, which would leave
// the root out).
TEST_F(CombContextTest, LockRootAndPreserveLengthKeepRootsAndSegments) {
    std::vector<mayasim::PointerEvent> path;
    for (short x = 70; x <= 130; x += 6) path.push_back({x, 100});
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        const std::string value = on ? "true" : "false";
        const std::vector<Yvec3<float>> after =
            afterStrokeUndone("-radius 20 -fallOff 20 -alongCurveStrength 0 -lockRoot " + value + " -preserveLength " +
                                  value,
                              path);
        std::size_t movedRoots = 0, stretched = 0, moved = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const Yvec3<float>* a = &before[s * n];
            const Yvec3<float>* b = &after[s * n];
            moved += std::memcmp(a, b, n * sizeof(Yvec3<float>)) != 0;
            movedRoots += std::memcmp(&a[0], &b[0], sizeof(Yvec3<float>)) != 0;
            for (std::size_t k = 1; k < n; ++k)
                if (std::fabs((b[k] - b[k - 1]).length() - (a[k] - a[k - 1]).length()) > 1e-5f) {
                    ++stretched;
                    break;
                }
        }
        EXPECT_GT(moved, 2u);
        if (on) {
            EXPECT_EQ(movedRoots, 0u);
            EXPECT_EQ(stretched, 0u);
        } else {
            EXPECT_GT(movedRoots, 0u);
            EXPECT_GT(stretched, 0u);
        }
    }
}

TEST_F(CombContextTest, ADeactivatedContextLeavesNoSelectionCallback) {
    const std::size_t withTool = mayasim::callbackCount();
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    EXPECT_EQ(mayasim::callbackCount(), withTool - 1);
    EXPECT_EQ(m_context->manipulator(), nullptr);
}

}  // namespace
}  // namespace tooltest

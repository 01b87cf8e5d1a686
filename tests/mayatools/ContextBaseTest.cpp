// The brush context base and the context helpers: ramp texts, the middle-mouse adjustment of radius and
// fall-off through the host's events, the fall-off profile, brush-ring colours, the selection search and
// the ray cast onto the fur's mesh.
#include "StrokeSupport.h"

#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFnMesh.h>
#include <maya/MQuaternion.h>

#include "YmMavoContext.h"
#include "YmMavoContextHelpers.h"

namespace tooltest {
namespace {

// A brush context that only adjusts: every drag goes through the base's check.
class AdjustContext : public YmMavoContext, public MPxContext {
public:
    // The base's answer is stored per drag instead of being acted on, so a test can compare the
    // whole sequence of adjusted and ignored drags at the end.
    MStatus doDrag(MEvent& event) override {
        consumed.push_back(checkForAndHandleRadiusFallOffAdjustment(event));
        return MS::kSuccess;
    }
    // The press position becomes the starting point of the first drag's movement: pressed at x =
    // 100 and dragged to 110, the first change is 10 pixels.
    MStatus doPress(MEvent& event) override {
        event.getPosition(mouseX, mouseY);
        return MS::kSuccess;
    }
    std::vector<bool> consumed;
};

class AdjustContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new AdjustContextCommand; }
    MPxContext* makeObj() override { return new AdjustContext; }
};

class ToolCommandStub : public MPxToolCommand {
public:
    static void* creator() { return new ToolCommandStub; }
};

TEST(BrushContextBase, RampTextsAndTheFallOffProfile) {
    AdjustContext c;
    // A ramp text is a list of triples, value first, then position, then interpolation: here 1 at
    // position 0 and 0 at position 1.
    EXPECT_STREQ(c.fallOffSpline().asChar(), "1,0,2,0,1,2");
    const float mid = c.fallOffValue(0.5f);
    // The same two keys with the one at position 1 written first. The result must be equal to the
    // last bit, so the order of the text has no influence.
    c.fallOffSpline("0,1,2,1,0,2");
    EXPECT_EQ(c.fallOffValue(0.5f), mid) << "keys are ordered by position";
    // Both triples sit at position 0, with values 1 and 0.25. One key is left after the second
    // replaces the first, which makes the ramp constant at 0.25.
    c.fallOffSpline("1,0,1,0.25,0,1");
    EXPECT_EQ(c.fallOffValue(0.7f), 0.25f) << "the later triple at position 0 wins";
    c.fallOffSpline("1,0,1,0");
    EXPECT_EQ(c.fallOffValue(0.9f), 1.0f) << "four numbers: the first triple only";
    c.brushPosition = MPoint(1, 2, 3);
    c.brushNormal = MVector(0, 1, 0);
    c.radius = 2.0f;
    c.fallOff = 0.0f;
    c.opacity = 0.7f;
    // The caller supplies room for exactly 21 points. They run outward from the brush centre and
    // are lifted along the normal by the brush's strength there, so the last one lies a full
    // radius away in x.
    MPoint profile[21];
    c.fallOffProfile(profile);
    for (const MPoint& p : profile) EXPECT_NEAR(p.y, 2.0 + 0.7, 1e-6) << "flat at the opacity without a band";
    EXPECT_NEAR(profile[20].x, 1.0 + 2.0, 1e-6);
}

class AdjustTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        // The command must be registered before the MEL below can use it to make adjust1. The cast
        // after that holds because this command's makeObj creates nothing but an AdjustContext.
        ASSERT_TRUE(mayasim::registerContextCommand("testAdjustContext", AdjustContextCommand::creator,
                                                    "testAdjustToolCommand", ToolCommandStub::creator));
        ASSERT_TRUE(mayasim::executeMel("testAdjustContext adjust1; setToolTo adjust1"));
        m_context = static_cast<AdjustContext*>(mayasim::findContext("adjust1"));
        ASSERT_NE(m_context, nullptr);
    }
    // Borrowed from the host, which knows the context as adjust1; the fixture does not delete it.
    AdjustContext* m_context = nullptr;
};

TEST_F(AdjustTest, MiddleDragsWithShiftOrCtrlAdjustAndNothingElseDoes) {
    AdjustContext& c = *m_context;
    c.radius = 1.0f;
    c.fallOff = 0.1f;
    ASSERT_TRUE(mayasim::press({100, 100, MEvent::kMiddleMouse, MEvent::shiftKey}));
    // 10 right and 4 up: 0.05 x 10 - 0.05 x 4.
    ASSERT_TRUE(mayasim::drag({110, 104, MEvent::kMiddleMouse, MEvent::shiftKey}));
    EXPECT_NEAR(c.radius, 1.3f, 1e-6f);
    // Ctrl: the fall-off, never below 0.
    ASSERT_TRUE(mayasim::drag({90, 104, MEvent::kMiddleMouse, MEvent::controlKey}));
    // Movement counts from the previous drag at x = 110, not from the press. Going to 90 is 20
    // pixels to the left, more than the starting 0.1 can give, so the value stops at exactly 0.
    EXPECT_EQ(c.fallOff, 0.0f);
    // No modifier: not an adjustment, but the cursor fields move.
    ASSERT_TRUE(mayasim::drag({95, 100, MEvent::kMiddleMouse, 0}));
    EXPECT_EQ(c.mouseX, 95);
    EXPECT_EQ(c.lastMouseX, 90);
    // The left button is never an adjustment.
    ASSERT_TRUE(mayasim::drag({99, 100, MEvent::kLeftMouse, MEvent::shiftKey}));
    EXPECT_NEAR(c.radius, 1.3f, 1e-6f);
    // One entry per drag in the order sent; the press and the release add none.
    const std::vector<bool> expected = {true, true, false, false};
    EXPECT_EQ(c.consumed, expected);
    ASSERT_TRUE(mayasim::release({99, 100}));
}

TEST_F(AdjustTest, BrushRingColoursFollowTheOpacityPreference) {
    // The first argument decides whether the opacity preference applies, the second turns the ring
    // green. Without the first, alpha stays 1 even after the preference is set to 0.2.
    EXPECT_EQ(getBrushRingColor(false, false), MColor(0.8f, 0.8f, 0.8f, 1.0f));
    EXPECT_EQ(getBrushRingColor(true, false).a, 0.5f);
    MGlobal::setOptionVarValue("ymMavoBrushRingOpacity", 0.2);
    EXPECT_EQ(getBrushRingColor(true, true), MColor(0.0f, 1.0f, 0.0f, 0.2f));
    EXPECT_EQ(getBrushRingColor(false, true).a, 1.0f);
}

TEST_F(AdjustTest, SelectedNodesByTypeYieldShapesAndStopAtANonDagItem) {
    MObjectArray found;
    ASSERT_TRUE(findSelectedNodesByType(found, YmMavoFurNode::id));
    ASSERT_EQ(found.length(), 1u) << "the transform is selected, its shape is found";
    EXPECT_EQ(found[0], m_node);
    ASSERT_TRUE(MGlobal::clearSelectionList());
    // The array still holds the shape from the call before, so a length of 0 shows that the search
    // empties it first. An empty selection counts as success.
    EXPECT_TRUE(findSelectedNodesByType(found, YmMavoFurNode::id));
    EXPECT_EQ(found.length(), 0u);
    // The order of the items matters: the transform before the set is found, while the one after
    // it would be reached only by a search that carried on past the set.
    MSelectionList selection;
    selection.add(MFnDagNode(m_node).parent(0));
    const MObject set = mayasim::createNode("objectSet");
    selection.add(set);
    selection.add(MFnDagNode(m_node).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    EXPECT_FALSE(findSelectedNodesByType(found, YmMavoFurNode::id)) << "a selected set is no DAG node";
    EXPECT_EQ(found.length(), 1u) << "what was found before it stays";
}

TEST_F(AdjustTest, TheRayCastHitsWhereTheMeshsOwnIntersectionPutsTheSameRay) {
    for (const auto& [x, y] : std::vector<std::pair<short, short>>{{60, 60}, {120, 80}, {140, 140}}) {
        MPoint hit;
        MVector normal;
        ASSERT_TRUE(rayCastWithFurNode(x, y, hit, normal, m_node, 0)) << x << " " << y;
        MPoint source;
        MVector direction;
        // The same pixel is turned into a world-space ray here, so the mesh's own intersection is
        // an independent check on the helper's hit point.
        ASSERT_TRUE(M3dView::active3dView().viewToWorld(x, y, source, direction));
        MFnMesh mesh(m_meshShape);
        MFloatPoint expected;
        float param = 0.0f;
        ASSERT_TRUE(mesh.closestIntersection(MFloatPoint(float(source.x), float(source.y), float(source.z)),
                                             MFloatVector(float(direction.x), float(direction.y), float(direction.z)),
                                             nullptr, nullptr, false, MSpace::kWorld, 9999.9f, false, nullptr,
                                             expected, &param, nullptr, nullptr, nullptr, nullptr));
        EXPECT_NEAR(hit.x, expected.x, 1e-5);
        EXPECT_NEAR(hit.y, expected.y, 1e-5);
        EXPECT_NEAR(hit.z, expected.z, 1e-5);
        EXPECT_NEAR(normal.z, 1.0, 1e-5) << "the grid faces +z";
    }
    MPoint hit;
    MVector normal;
    EXPECT_FALSE(rayCastWithFurNode(5, 5, hit, normal, m_node, 0)) << "beside the grid";
    // Pixel (60, 60) hit the grid in the loop above, so the null node is the only reason for this
    // call to fail.
    MObject none;
    EXPECT_FALSE(rayCastWithFurNode(60, 60, hit, normal, none, 0));
    // Mirrored across x = 0, the ray at x = 0.7 comes down at x = -0.7, beside the grid.
    EXPECT_FALSE(rayCastWithFurNode(120, 80, hit, normal, m_node, 1));
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

// The answers the tools rely on where the reference is silent: zero vectors and a zero axis give the
// identity, opposite vectors half a turn about an axis perpendicular to the first.
TEST(QuaternionAnswers, ZeroVectorsZeroAxisAndOppositeVectors) {
    const MVector zero(0, 0, 0), y(0, 1, 0);
    // The comparisons are exact, since a division by a zero length would show up as NaN and fail
    // them.
    for (const MQuaternion& q : {MQuaternion(zero, y), MQuaternion(y, zero), MQuaternion(zero, y, 0.5),
                                 MQuaternion(1.0, zero), zero.rotateTo(y)}) {
        EXPECT_EQ(q.x, 0.0);
        EXPECT_EQ(q.y, 0.0);
        EXPECT_EQ(q.z, 0.0);
        EXPECT_EQ(q.w, 1.0);
    }
    // For opposite vectors the cross product is zero and gives no axis, so one has to be chosen.
    // The test checks where the vector lands and leaves the axis open.
    const MVector turned = y.rotateBy(y.rotateTo(MVector(0, -1, 0)));
    EXPECT_NEAR(turned.y, -1.0, 1e-12);
    // The target has length 2 but only its direction counts: the turned unit vector ends at z = 1.
    const MVector tilted = MVector(1, 0, 0).rotateBy(MVector(1, 0, 0).rotateTo(MVector(0, 0, 2)));
    EXPECT_NEAR(tilted.z, 1.0, 1e-12);
}

}  // namespace
}  // namespace tooltest

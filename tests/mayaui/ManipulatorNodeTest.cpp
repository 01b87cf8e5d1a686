// Plug-in manipulator nodes: values connected to plugs, the active GL-named handle and the pointer
// events the test driver sends them.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxManipulatorNode.h>
#include <mayasim/Manipulators.h>
#include <mayasim/Session.h>

#include "ManipTestView.h"

#include <string>

namespace {

// Two handles: the second lifts the node to where the pointer's ray crosses the xy plane, the first
// drops it to the ground at the press.
class HeightManip : public MPxManipulatorNode {
public:
    static void* creator() { return new HeightManip; }
    static MStatus initialize() { return MPxManipulatorNode::initialize(); }
    MStatus connectToDependNode(const MObject& node) override {
        // The value has to exist before the plug can be tied to it, since connectPlugToValue takes
        // the index stored in fHeight here. finishAddingManips then closes the set, after which
        // addDoubleValue fails.
        addDoubleValue("height", 0.0, fHeight);
        int plugIndex = -1;
        MPlug ty = MFnDependencyNode(node).findPlug("translateY", true);
        const MStatus s = connectPlugToValue(ty, fHeight, plugIndex);
        if (!s) return s;
        finishAddingManips();
        return MPxManipulatorNode::connectToDependNode(node);
    }
    MStatus doPress(M3dView&) override {
        MGLuint first = 0, active = 0;
        glFirstHandle(first);
        if (!glActiveName(active)) return MStatus::kFailure;
        // Names are handed out per manipulator, so only the distance from its first name tells the
        // handles apart: first gives 0, first + 1 gives 1.
        fActiveOffset = active - first;
        log += "P";
        // This handle does all its work at the press; doDrag returns early for it, so later
        // pointer positions cannot change the zero.
        if (fActiveOffset == 0) return setDoubleValue(fHeight, 0.0);
        return MStatus::kSuccess;
    }
    MStatus doDrag(M3dView&) override {
        log += "D";
        if (fActiveOffset != 1) return MStatus::kSuccess;
        MPoint p;
        MVector d;
        // A ray parallel to the xy plane never crosses it, and the division below would be by
        // zero.
        if (!mouseRay(p, d) || d.z == 0.0) return MStatus::kFailure;
        // Solves p.z + t * d.z = 0 for t. With p.z = 10 and d.z = -2, t is 5, and the hit lies at
        // z = 0.
        const MPoint hit = p + d * (-p.z / d.z);
        // Passing true asks for the value from before the press, not the one the last drag wrote.
        getDoubleValue(fHeight, true, fPrevious);
        return setDoubleValue(fHeight, hit.y);
    }
    MStatus doRelease(M3dView&) override {
        log += "R";
        short x = 0, y = 0;
        mouseDown(x, y);
        downX = x;
        return MStatus::kSuccess;
    }
    MStatus doMove(M3dView&, bool& refresh) override {
        log += "M";
        refresh = true;
        return MStatus::kSuccess;
    }
    int fHeight = -1;
    // Neither handle has offset 99, so a test that reads 0 or 1 knows doPress ran.
    MGLuint fActiveOffset = 99;
    double fPrevious = -99.0;
    std::string log;
    short downX = -1;
};

class ManipulatorNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("heightManip", MTypeId(0x7f124), &HeightManip::creator,
                                          &HeightManip::initialize, MPxNode::kManipulatorNode));
        lookDownTheZAxis();
        node = MFnDagNode(mayasim::createNode("transform")).object();
        ty = MFnDependencyNode(node).findPlug("translateY", true);
        // Differs from the 0.0 given to addDoubleValue, so reading 1.0 through the manipulator
        // shows that the value came from the plug.
        ty.setDouble(1.0);
    }
    static mayasim::PointerEvent at(const MPoint& world) { return pointerAt(world); }
    // Declared ahead of node and ty, so it is constructed before them and destroyed after them.
    mayasim::Session session;
    MObject node;
    MPlug ty;
};

TEST_F(ManipulatorNodeTest, ActiveHandleDraggedThroughTheDriverSetsTheConnectedPlug) {
    MObject object;
    MStatus s;
    auto* manip = dynamic_cast<HeightManip*>(MPxManipulatorNode::newManipulator("heightManip", object, &s));
    ASSERT_TRUE(s);
    ASSERT_NE(manip, nullptr);
    ASSERT_TRUE(manip->connectToDependNode(node));
    double height = 0.0;
    ASSERT_TRUE(manip->getDoubleValue(manip->fHeight, false, height));
    EXPECT_DOUBLE_EQ(height, 1.0);
    MGLuint first = 0;
    ASSERT_TRUE(manip->glFirstHandle(first));

    const auto start = at(MPoint(0, 1, 0));
    // The first event is the press, the middle one the drag and the last one the release, hence
    // "PDR". Since doRelease writes no height, the plug ends near 2, where the drag was, and not
    // at 3.
    ASSERT_TRUE(mayasim::dragManipulatorHandle(object, first + 1, {start, at(MPoint(0, 2, 0)), at(MPoint(0, 3, 0))}));
    EXPECT_EQ(manip->log, "PDR");
    EXPECT_EQ(manip->fActiveOffset, 1u);
    EXPECT_EQ(manip->downX, start.x);
    // The value before the press stays readable as the previous value during the drag.
    EXPECT_DOUBLE_EQ(manip->fPrevious, 1.0);
    EXPECT_NEAR(ty.asDouble(), 2.0, 0.05);
    // No handle is active between drags.
    MGLuint active = 0;
    EXPECT_FALSE(manip->glActiveName(active));

    // Two events give a press and a release without a drag between them. The press alone writes
    // 0.0, so the comparison can be exact and the 2.5 has no effect.
    ASSERT_TRUE(mayasim::dragManipulatorHandle(object, first, {at(MPoint(0, 1, 0)), at(MPoint(0, 2.5, 0))}));
    EXPECT_DOUBLE_EQ(ty.asDouble(), 0.0);

    // Moves reach doMove only while the manipulator asks for them.
    bool refresh = false;
    EXPECT_FALSE(mayasim::movePointerOverManipulator(object, start, 0, &refresh));
    ASSERT_TRUE(manip->registerForMouseMove());
    ASSERT_TRUE(mayasim::movePointerOverManipulator(object, start, 0, &refresh));
    EXPECT_TRUE(refresh);
    EXPECT_EQ(manip->log.back(), 'M');
}

TEST_F(ManipulatorNodeTest, RefusesUnknownHandlesValuesAndTypes) {
    MObject object;
    MStatus s;
    // A transform is a valid node type but no manipulator, so creation by that name yields null
    // and a failed status.
    EXPECT_EQ(MPxManipulatorNode::newManipulator("transform", object, &s), nullptr);
    EXPECT_FALSE(s);
    auto* manip = dynamic_cast<HeightManip*>(MPxManipulatorNode::newManipulator("heightManip", object, &s));
    ASSERT_NE(manip, nullptr);
    MGLuint first = 0;
    manip->glFirstHandle(first);
    // Not connected yet.
    EXPECT_FALSE(mayasim::dragManipulatorHandle(object, first, {at(MPoint(0, 0, 0)), at(MPoint(0, 1, 0))}));
    ASSERT_TRUE(manip->connectToDependNode(node));
    // One past the 256 names counted from first, and below it one short of them: both edges of the
    // range are refused.
    EXPECT_FALSE(mayasim::dragManipulatorHandle(object, first + 256, {at(MPoint(0, 0, 0)), at(MPoint(0, 1, 0))}));
    EXPECT_FALSE(mayasim::dragManipulatorHandle(object, first - 1, {at(MPoint(0, 0, 0)), at(MPoint(0, 1, 0))}));
    EXPECT_FALSE(mayasim::dragManipulatorHandle(node, first, {at(MPoint(0, 0, 0)), at(MPoint(0, 1, 0))}));
    // An empty log shows that the refused drags failed before reaching doPress, which would also
    // have set the height to 0.
    EXPECT_TRUE(manip->log.empty());
    EXPECT_DOUBLE_EQ(ty.asDouble(), 1.0);

    // Values of the other kind, unknown indices, late and repeated names are refused.
    MPoint p;
    int index = -1;
    EXPECT_FALSE(manip->getPointValue(manip->fHeight, false, p));
    EXPECT_FALSE(manip->setDoubleValue(7, 1.0));
    // connectToDependNode has already called finishAddingManips, so even an unused name comes too
    // late.
    EXPECT_FALSE(manip->addDoubleValue("late", 0.0, index));
    int plugIndex = -1;
    EXPECT_FALSE(manip->connectPlugToValue(ty, 3, plugIndex));

    // Two manipulators never share GL names.
    MObject other;
    auto* second = MPxManipulatorNode::newManipulator("heightManip", other, &s);
    ASSERT_NE(second, nullptr);
    MGLuint secondFirst = 0;
    second->glFirstHandle(secondFirst);
    // The names are unsigned, so the smaller is taken from the larger. Otherwise 100 - 110 would
    // wrap to a huge number and pass as a wide gap.
    EXPECT_GE(secondFirst > first ? secondFirst - first : first - secondFirst, 256u);
}

}  // namespace

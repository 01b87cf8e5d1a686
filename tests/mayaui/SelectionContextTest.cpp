// A selection tool driven through pointer events: clicks pick the nearest object under the pointer,
// marquees every object they meet, with Maya's modifier rules, as one undoable step each. Where things
// appear in the view comes from the view's own world-to-port conversion (checked against GLM elsewhere).
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class SelectionContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({MAYAUI_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaUiTestPlugin"));
        // A camera on +z looking down -z at a 400 x 300 port.
        const MObject shape = mayasim::createNode("camera");
        ASSERT_FALSE(shape.isNull());
        MFnTransform(MFnDagNode(shape).parent(0)).setTranslation(MVector(0, 0, 20), MSpace::kTransform);
        MDagPath::getAPathTo(shape, cameraPath);
        ASSERT_TRUE(mayasim::setView(0, cameraPath, 400, 300));
        near = cube("near", MVector(-3, 0, 4), 1.0);
        far = cube("far", MVector(-3, 0, -6), 2.0);  // behind "near", larger
        right = cube("right", MVector(5, 1, 0), 1.0);
        curve = line("wire", MPoint(-1, -5, 0), MPoint(3, -4, 0));
        ASSERT_TRUE(mayasim::executeMel("mayaUiPickCtx pickCtx1; setToolTo pickCtx1"));
        ASSERT_TRUE(mayasim::executeMel("select -cl"));
    }

    static std::string cube(const char* name, const MVector& at, double half) {
        MFloatPointArray p;
        for (int k = 0; k < 8; ++k)
            p.append(MFloatPoint(float(k & 1 ? half : -half), float(k & 2 ? half : -half), float(k & 4 ? half : -half)));
        const std::vector<int> counts(6, 4), connects{0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4,
                                                       2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
        MStatus s;
        const MObject xf = MFnMesh().create(8, 6, p, MIntArray(counts.data(), 6), MIntArray(connects.data(), 24),
                                            MObject::kNullObj, &s);
        EXPECT_TRUE(s);
        MFnTransform(xf).setTranslation(at, MSpace::kTransform);
        MFnDependencyNode(xf).setName(name);
        return MFnDagNode(xf).fullPathName().asChar();
    }

    static std::string line(const char* name, const MPoint& a, const MPoint& b) {
        MPointArray cvs;
        cvs.append(a);
        cvs.append(b);
        const std::vector<double> knots{0, 1};
        MStatus s;
        const MObject xf = MFnNurbsCurve().create(cvs, MDoubleArray(knots.data(), 2), 1, MFnNurbsCurve::kOpen, false,
                                                  false, MObject::kNullObj, &s);
        EXPECT_TRUE(s);
        MFnDependencyNode(xf).setName(name);
        return MFnDagNode(xf).fullPathName().asChar();
    }

    // Where a world point shows in the view (port coordinates from the lower left).
    static mayasim::PointerEvent at(const MPoint& world, int modifiers = 0) {
        short x = 0, y = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
        mayasim::PointerEvent e;
        e.x = x;
        e.y = y;
        e.modifiers = modifiers;
        return e;
    }
    static mayasim::PointerEvent port(int x, int y, int modifiers = 0) {
        mayasim::PointerEvent e;
        e.x = short(x);
        e.y = short(y);
        e.modifiers = modifiers;
        return e;
    }

    static std::set<std::string> selected() {
        MSelectionList list;
        MGlobal::getActiveSelectionList(list);
        MStringArray names;
        list.getSelectionStrings(names);
        std::set<std::string> out;
        for (const MString& n : names) {
            MSelectionList one;
            one.add(n);
            MDagPath p;
            if (one.getDagPath(0, p)) out.insert(p.fullPathName().asChar());
        }
        return out;
    }

    static void click(const mayasim::PointerEvent& e) {
        ASSERT_TRUE(mayasim::stroke({e, e}));
    }

    mayasim::Session session;
    MDagPath cameraPath;
    std::string near, far, right, curve;
};

constexpr int kShift = 1 << 0;
constexpr int kControl = 1 << 2;

TEST_F(SelectionContextTest, ClicksPickTheNearestObjectAndModifiersFollowMayasRules) {
    click(at(MPoint(-3, 0, 5)));
    EXPECT_EQ(selected(), std::set<std::string>{near}) << "the nearer of two cubes under the pointer";
    click(at(MPoint(5, 1, 1), kShift));
    EXPECT_EQ(selected(), (std::set<std::string>{near, right})) << "Shift adds what was not selected";
    click(at(MPoint(-3, 0, 5), kShift));
    EXPECT_EQ(selected(), std::set<std::string>{right}) << "and takes away what was";
    click(at(MPoint(1, -4.5, 0), kShift | kControl));
    EXPECT_EQ(selected(), (std::set<std::string>{right, curve})) << "Shift and Ctrl add, a curve by its line";
    click(at(MPoint(5, 1, 1), kControl));
    EXPECT_EQ(selected(), std::set<std::string>{curve}) << "Ctrl deselects";
    // The far cube shows around the near one: its visible rim picks it.
    click(at(MPoint(-3, 1.8, -4)));
    EXPECT_EQ(selected(), std::set<std::string>{far});
    click(port(395, 295));
    EXPECT_TRUE(selected().empty()) << "a click on nothing clears the selection";
    click(port(395, 295, kShift));
    EXPECT_TRUE(selected().empty());
}

TEST_F(SelectionContextTest, MarqueesPickEveryObjectTheyMeetAsOneUndoStep) {
    click(at(MPoint(5, 1, 1)));
    ASSERT_EQ(selected(), std::set<std::string>{right});
    // From beside the cubes on the left down past the curve: both cubes there and the curve, not the right one.
    const mayasim::PointerEvent from = at(MPoint(-6, 3, 0)), to = at(MPoint(1.5, -6, 0));
    mayasim::PointerEvent middle = from;
    middle.x = short((from.x + to.x) / 2);
    ASSERT_TRUE(mayasim::stroke({from, middle, to}));
    EXPECT_EQ(selected(), (std::set<std::string>{near, far, curve}));
    MCommandResult log;
    ASSERT_TRUE(mayasim::executeMel("mayaUiPickCtx -q -log pickCtx1", log));
    MString text;
    log.getResult(text);
    const std::string expectedDrag = "D" + std::to_string(middle.x - from.x) + ",0";
    EXPECT_NE(std::string(text.asChar()).find("P" + expectedDrag), std::string::npos) << text.asChar();
    EXPECT_EQ(std::string(text.asChar()).back(), 'r') << "selecting ends with the release";

    ASSERT_TRUE(mayasim::executeMel("undo"));
    EXPECT_EQ(selected(), std::set<std::string>{right}) << "the marquee was one step";
    ASSERT_TRUE(mayasim::executeMel("redo"));
    EXPECT_EQ(selected(), (std::set<std::string>{near, far, curve}));

    // Objects behind the camera or hidden are not picked.
    ASSERT_TRUE(mayasim::executeMel("setAttr wire.visibility 0"));
    ASSERT_TRUE(mayasim::stroke({from, to}));
    EXPECT_EQ(selected(), (std::set<std::string>{near, far}));
    MFnTransform(MFnDagNode(cameraPath.node()).parent(0)).setTranslation(MVector(0, 0, -30), MSpace::kTransform);
    ASSERT_TRUE(mayasim::stroke({port(0, 0), port(399, 299)}));
    EXPECT_TRUE(selected().empty()) << "the camera now looks away from everything";
}

TEST_F(SelectionContextTest, AbortEndsASelectionAndOtherButtonsDoNotSelect) {
    ASSERT_TRUE(mayasim::press(at(MPoint(-3, 0, 5))));
    ASSERT_TRUE(mayasim::abortAction());
    ASSERT_TRUE(mayasim::release(at(MPoint(-3, 0, 5))));
    EXPECT_TRUE(selected().empty());
    mayasim::PointerEvent middle = at(MPoint(-3, 0, 5));
    middle.button = MEvent::kMiddleMouse;
    ASSERT_TRUE(mayasim::stroke({middle, middle}));
    EXPECT_TRUE(selected().empty());
}

}  // namespace

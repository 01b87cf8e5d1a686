// The braid curve manipulator and its tool through MEL, the host's tool events and its viewports: one
// manipulator per selected curve, the options of the context command, the widget names and shapes, clicks
// on widgets that add and delete samples, drags of widgets that write live and commit one undo step, and
// both viewports' drawing (pixels of a Viewport 2.0 frame, the legacy draw counted by the GL call recorder,
// every widget's triangles caught by OpenGL's feedback mode against the widget tables projected with GLM)
// and picking.
#include <GL/gl.h>
#include <mavotest/TempDir.h>
#include <maya/M3dView.h>
#include <maya/MFnCamera.h>
#include <maya/MGlobal.h>
#include <maya/MNodeMessage.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Manipulators.h>
#include <mayasim/Viewport.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../mayaui/GlmReference.h"
#include "BraidSessionTest.h"
#include "MayaBraidManipContext.h"
#include "MayaBraidManipulatorV2.h"
#include "MayaBraidUtils.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::DoublesOf;
using braidmayatest::SceneText;
using braidmayatest::VectorsOf;
using Kind = MayaBraidCurveManip::WidgetKind;

class BraidCurveManipTest : public BraidSessionTest {
protected:
    void SetUp() override {
        BraidSessionTest::SetUp();
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        // The camera looks down -z at the curve's plane from 30 units: a straight curve along x from
        // x = -5.25 to 5.25, its parameter 0 to 5.
        ASSERT_TRUE(mel("setAttr persp.translate 0 0 30; setAttr persp.rotate 0 0 0"));
        curve = makeCurve("c0", 8, 1.5, 0.0);
        ASSERT_TRUE(mel("setAttr c0.translateX -5.25"));
        MPlug values, params;
        ASSERT_TRUE(GetSampledRadiusPlugs(values, params, curve, nullptr));
        ASSERT_TRUE(GetSampledNormalPlugs(values, params, curve, nullptr));
        M3dView::active3dView().getCamera(camera);
    }

    void select(const std::vector<std::string>& names) {
        MSelectionList list;
        for (const std::string& name : names) list.add(MString(name.c_str()));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }

    // The tool on the selection; the host sets it up as it first shows it.
    MayaBraidManipContext* startTool() {
        EXPECT_TRUE(mel("ymBraidManipContext braidManip1; setToolTo braidManip1"));
        frame();
        return dynamic_cast<MayaBraidManipContext*>(mayasim::findContext("braidManip1"));
    }

    // The tool on the fixture's curve alone: its one manipulator.
    void startOnCurve(MObject& manipObject, MayaBraidCurveManip*& manip) {
        select({"c0Shape"});
        MayaBraidManipContext* context = startTool();
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->manipulatorObjects().size(), 1u);
        manipObject = context->manipulatorObjects()[0];
        manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
        ASSERT_NE(manip, nullptr);
    }

    int frame(mayasim::Image* image = nullptr, mayasim::FrameStats* stats = nullptr) {
        mayasim::FrameOptions options;
        options.width = 640;
        options.height = 480;
        mayasim::Image own;
        mayasim::FrameStats ownStats;
        EXPECT_TRUE(mayasim::renderFrame(camera, options, image ? *image : own, stats ? stats : &ownStats));
        return (stats ? stats : &ownStats)->manipulatorsDrawn;
    }

    MPoint at(double param) const {
        MDagPath path;
        MDagPath::getAPathTo(curve, path);
        MPoint p;
        MFnNurbsCurve(path).getPointAtParam(param, p, MSpace::kWorld);
        return p;
    }
    static mayasim::PointerEvent pixel(const MPoint& p) {
        short x = 0, y = 0;
        M3dView::active3dView().worldToView(p, x, y);
        return {x, y};
    }
    // The radius a radius-bar drag from `press` to `drag` gives a sample at p: the press ray's nearest point
    // q1 to p and the drag ray's crossing q2 of the plane through p square to the press ray; the radius
    // grows by the offset from q1 to q2 along the direction from p to q1, over the widget scale.
    static double DraggedRadius(const MPoint& p, double atPress, double scale, const mayasim::PointerEvent& press,
                                const mayasim::PointerEvent& drag) {
        MPoint o1, o2;
        MVector d1, d2;
        M3dView view = M3dView::active3dView();
        EXPECT_TRUE(view.viewToWorld(press.x, press.y, o1, d1));
        EXPECT_TRUE(view.viewToWorld(drag.x, drag.y, o2, d2));
        d1.normalize();
        d2.normalize();
        const MPoint q1 = o1 + ((p - o1) * d1) * d1;
        const MPoint q2 = o2 + (((p - o2) * d1) / (d1 * d2)) * d2;
        return atPress + ((q2 - q1) * (q1 - p).normal()) / scale;
    }
    static unsigned first(MayaBraidCurveManip* manip, Kind kind) {
        unsigned f = 0, end = 0;
        manip->getNames(kind, f, end);
        return f;
    }
    static unsigned count(MayaBraidCurveManip* manip, Kind kind) {
        unsigned f = 0, end = 0;
        manip->getNames(kind, f, end);
        return end - f;
    }
    static std::string Array(const std::vector<double>& values) {
        std::string text = std::to_string(values.size());
        for (double v : values) text += " " + std::to_string(v);
        return text;
    }
    void setRadii(const std::vector<double>& params, const std::vector<double>& values) {
        ASSERT_TRUE(mel("setAttr c0Shape.RadiusParams -type doubleArray " + Array(params) +
                        "; setAttr c0Shape.RadiusValues -type doubleArray " + Array(values)));
    }
    std::vector<double> doubles(const char* attribute) const {
        const MDoubleArray a = DoublesOf(Plug(curve, attribute));
        std::vector<double> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }

    MObject curve;
    MDagPath camera;
    mavotest::TempDir dir;
};

TEST_F(BraidCurveManipTest, TheCommitTextSetsTheParametersAndValuesWithQuotedPlugNames) {
    const double params[] = {0.25, 0.75}, radii[] = {1, 1.5};
    const MDoubleArray p(params, 2), r(radii, 2);
    EXPECT_EQ(std::string(MayaBraidCurveManip::RadiusSetAttrText("|c0|c0Shape", &p, r).asChar()),
              "setAttr \"|c0|c0Shape.RadiusParams\" -type doubleArray 2 0.25 0.75;"
              "setAttr \"|c0|c0Shape.RadiusValues\" -type doubleArray 2 1 1.5;");
    MVectorArray normals;
    normals.append(MVector(0, 0, -1));
    normals.append(MVector(0.123456789, 1, 0));
    EXPECT_EQ(std::string(MayaBraidCurveManip::NormalSetAttrText("|c0|c0Shape", nullptr, normals).asChar()),
              "setAttr \"|c0|c0Shape.NormalValues\" -type vectorArray 2 0 0 -1 0.1234568 1 0;");
}

TEST_F(BraidCurveManipTest, TheToolFollowsTheSelectionAndItsOptions) {
    makeCurve("c1", 6, 1.0, 0.5);
    ASSERT_TRUE(mel("createNode transform -n box"));
    // No curve selected: no manipulator; then one per selected curve, the cube ignored.
    select({});
    MayaBraidManipContext* context = startTool();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->manipulatorObjects().size(), 0u);
    select({"c0Shape", "box", "c1Shape"});
    ASSERT_EQ(context->manipulatorObjects().size(), 2u);
    for (const MObject& m : context->manipulatorObjects())
        EXPECT_EQ(MFnDependencyNode(m).typeId().id(), 0x12CF41u);
    EXPECT_EQ(mayasim::contextTitle(*context), "Braid attribute manipulator");

    // A mode change rebuilds every manipulator in normal mode: normal rings instead of radius bars.
    setRadii({2.5}, {1});
    ASSERT_TRUE(mel("setAttr c0Shape.NormalParams -type doubleArray 2 1 4;"
                    "setAttr c0Shape.NormalValues -type vectorArray 2 0 0 -1 0 1 0"));
    ASSERT_TRUE(mel("ymBraidManipContext -e -mode 0 -widgetScale 0.5 braidManip1"));
    EXPECT_EQ(context->getMode(), 0);
    EXPECT_FLOAT_EQ(context->getWidgetScale(), 0.5f);
    ASSERT_EQ(context->manipulatorObjects().size(), 2u);
    EXPECT_EQ(frame(), 2);
    auto* manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(context->manipulatorObjects()[0]).userNode());
    ASSERT_NE(manip, nullptr);
    EXPECT_EQ(manip->getMode(), 0);
    EXPECT_FLOAT_EQ(manip->getWidgetScale(), 0.5f);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kNormalWidget), 2u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kRadiusWidget), 0u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kDragWidget), 2u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kCreatorWidget), 3u);

    double scale = 0;
    ASSERT_TRUE(MGlobal::executeCommand("ymBraidManipContext -q -widgetScale braidManip1", scale));
    EXPECT_DOUBLE_EQ(scale, 0.5);
    // Both flags in one query: the mode answers.
    int mode = -1;
    ASSERT_TRUE(MGlobal::executeCommand("ymBraidManipContext -q -ws -m braidManip1", mode));
    EXPECT_EQ(mode, 0);

    // Once the context the command made last is gone, edits fail with a message instead of reaching it.
    MayaBraidManipContextCommand command;
    delete command.makeObj();
    EXPECT_EQ(MayaBraidManipContext::sActiveContext, nullptr);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymBraidManipContext -e -mode 1 braidManip1"));
    EXPECT_EQ(errors(), std::vector<std::string>{"ymBraidManipContext: there is no braid manipulator context."});
    EXPECT_EQ(context->getMode(), 0);
}

// A widget scale is the factor from a radius to its bar's world half-length, a length of 0 or more that the
// context's float holds: NaN, a negative scale and one past a float's range are refused by the flag with an
// error, and the scale stays. Before, each was taken without a word (NaN and an infinite scale then put every
// bar's ends at no point of the view).
TEST_F(BraidCurveManipTest, AWidgetScaleThatIsNoLengthIsRefusedByItsFlagAndTheScaleStays) {
    select({"c0Shape"});
    MayaBraidManipContext* context = startTool();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(mel("ymBraidManipContext -e -ws 0.5 braidManip1"));
    for (const char* typed : {"nan", "-1", "1e39", "1.7976931348623157e308"}) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel(std::string("ymBraidManipContext -e -ws ") + typed + " braidManip1")) << typed;
        const std::vector<std::string> said = errors();
        ASSERT_EQ(said.size(), 1u) << typed;
        EXPECT_EQ(said[0].rfind("ymBraidManipContext -- -widgetScale ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find("the value must be a finite number from 0 to"), std::string::npos) << said[0];
        EXPECT_FLOAT_EQ(context->getWidgetScale(), 0.5f) << typed;
    }
    // The bounds themselves are lengths it takes.
    for (const char* typed : {"0", "3.4e38", "2"}) {
        EXPECT_TRUE(mel(std::string("ymBraidManipContext -e -ws ") + typed + " braidManip1")) << typed;
        EXPECT_FLOAT_EQ(context->getWidgetScale(), std::stof(typed)) << typed;
    }
}

// Without samples one creator shows, at the middle of the domain; clicking it adds a sample there
// (radius 1 in radius mode; angle 0, the transported frame's normal, in normal mode), and the close
// widget deletes it. Each click is one undo step.
TEST_F(BraidCurveManipTest, ACreatorClickAddsASampleAndTheCloseWidgetDeletesIt) {
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kCreatorWidget), 1u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kDragWidget), 0u);
    const mayasim::PointerEvent middle = pixel(at(2.5));
    ASSERT_TRUE(mayasim::stroke({middle, middle}));
    EXPECT_EQ(doubles("RadiusParams"), std::vector<double>{2.5});
    EXPECT_EQ(doubles("RadiusValues"), std::vector<double>{1.0});

    // One sample: drag, radius and close widgets, creators on both sides; 3n + g names.
    frame();
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kDragWidget), 1u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kRadiusWidget), 1u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kCloseWidget), 1u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kCreatorWidget), 2u);
    // The close widget sits 10 pixels along the curve and 10 to its right.
    const mayasim::PointerEvent close{short(middle.x + 10), short(middle.y - 10)};
    ASSERT_TRUE(mayasim::stroke({close, close}));
    EXPECT_TRUE(doubles("RadiusParams").empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(doubles("RadiusParams"), std::vector<double>{2.5});

    // In normal mode the new normal is the frame's: on a straight curve along x with y up, (0, 0, -1).
    ASSERT_TRUE(mel("ymBraidManipContext -e -m 0 braidManip1"));
    MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
    ASSERT_NE(context, nullptr);
    manipObject = context->manipulatorObjects()[0];
    manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
    frame();
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kCreatorWidget), 1u);
    ASSERT_TRUE(mayasim::stroke({middle, middle}));
    EXPECT_EQ(doubles("NormalParams"), std::vector<double>{2.5});
    const MVectorArray normals = VectorsOf(Plug(curve, "NormalValues"));
    ASSERT_EQ(normals.length(), 1u);
    EXPECT_NEAR((normals[0] - MVector(0, 0, -1)).length(), 0.0, 1e-5);
}

// A radius drag through the host's tool events: the press picks the end of the sample's radius bar (one
// radius times the widget scale from the sample) and moving the pointer on straight away from the sample by
// d raises its radius by d / widgetScale. The curve follows live; the release commits one undo step, whose
// undo gives the scene of the press back (Maya ASCII text) and whose redo the released one.
TEST_F(BraidCurveManipTest, ARadiusDragIsOneUndoStepThatRestoresTheScene) {
    setRadii({1, 4}, {1, 1.5});
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kRadiusWidget), 2u);
    ASSERT_TRUE(mel("ymBraidManipContext -e -ws 2 braidManip1"));
    manipObject = MayaBraidManipContext::sActiveContext->manipulatorObjects()[0];
    manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
    frame();
    mayasim::flushUndo();
    const std::string before = SceneText(dir.file("before.ma"));

    // Every value the curve's radii take on the way: the drag's live write, then at release the press's
    // radii put back unrecorded and the committed ones.
    std::vector<double> seen;
    const MCallbackId watch = MNodeMessage::addAttributeChangedCallback(
        curve,
        +[](MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&, void* data) {
            if (!(message & MNodeMessage::kAttributeSet) || plug.partialName(false, false, false, false, false, true) !=
                                                                  "RadiusValues")
                return;
            const MDoubleArray values = DoublesOf(plug);
            if (values.length() == 2) static_cast<std::vector<double>*>(data)->push_back(values[1]);
        },
        &seen);
    const MPoint p = at(4);
    const mayasim::PointerEvent press = pixel(p + MVector(0, 3, 0)), drag = pixel(p + MVector(0, 4, 0));
    ASSERT_TRUE(mayasim::stroke({press, drag, pixel(p + MVector(0, 5, 0))}));
    MMessage::removeCallback(watch);
    // The drag is about 1 unit away from the press, at widget scale 2: about half a unit more (the release
    // commits what the drags wrote).
    const double expected = DraggedRadius(p, 1.5, 2.0, press, drag);
    EXPECT_NEAR(expected, 2.0, 0.05);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], expected, 1e-9);
    EXPECT_EQ(seen[1], 1.5);
    EXPECT_NEAR(seen[2], seen[0], 1e-6) << "the commit text carries 7 significant digits";
    const std::vector<double> radii = doubles("RadiusValues");
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_EQ(radii[0], 1.0);
    EXPECT_NEAR(radii[1], expected, 1e-6);
    EXPECT_EQ(doubles("RadiusParams"), (std::vector<double>{1, 4}));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u) << "the live writes are not recorded";
    const std::string released = SceneText(dir.file("released.ma"));
    EXPECT_NE(released, before);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(SceneText(dir.file("undone.ma")), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(SceneText(dir.file("redone.ma")), released);
}

// A sample outside the knot domain gets no widgets, and the widgets of the others edit their own samples:
// widget 0 is the sample at parameter 1, the second in the arrays.
TEST_F(BraidCurveManipTest, ASampleOutsideTheDomainShiftsNoWidget) {
    setRadii({-1, 1, 3}, {9, 1, 2});
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kRadiusWidget), 2u);
    const MPoint p = at(1);
    ASSERT_TRUE(mayasim::stroke({pixel(p + MVector(0, 1, 0)), pixel(p + MVector(0, 2, 0)),
                                 pixel(p + MVector(0, 2, 0))}));
    std::vector<double> radii = doubles("RadiusValues");
    ASSERT_EQ(radii.size(), 3u);
    EXPECT_EQ(radii[0], 9.0);
    EXPECT_NEAR(radii[1], 2.0, 0.02);
    EXPECT_EQ(radii[2], 2.0);
    // Its close widget, 10 pixels along the curve and 10 to its right, deletes that sample too.
    const mayasim::PointerEvent close{short(pixel(p).x + 10), short(pixel(p).y - 10)};
    ASSERT_TRUE(mayasim::stroke({close, close}));
    EXPECT_EQ(doubles("RadiusParams"), (std::vector<double>{-1, 3}));
    radii = doubles("RadiusValues");
    EXPECT_EQ(radii, (std::vector<double>{9, 2}));
}

// A normal drag turns the sample about the tangent: the two pointer rays cut the plane across the curve at
// the sample, and the cut points' offset along the rotation direction (the tangent crossed with the
// direction to the press point), over the press point's distance, is the angle added. The stored normal
// is the transported normal turned by that angle, in the curve's object space.
TEST_F(BraidCurveManipTest, ANormalDragTurnsTheSampleAboutTheTangent) {
    ASSERT_TRUE(mel("setAttr c0Shape.NormalParams -type doubleArray 1 1;"
                    "setAttr c0Shape.NormalValues -type vectorArray 1 0 0 -1"));
    // Turned about x, the curve's y axis is world z: the frame's normal (up x tangent) is world y, which
    // is the stored (0, 0, -1), so the sample starts at angle 0.
    ASSERT_TRUE(mel("setAttr c0.rotateX 90"));
    select({"c0Shape"});
    ASSERT_TRUE(mel("ymBraidManipContext -m 0 braidManip1; setToolTo braidManip1"));
    frame();
    MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->manipulatorObjects().size(), 1u);
    const MObject manipObject = context->manipulatorObjects()[0];
    auto* manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
    ASSERT_NE(manip, nullptr);
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kNormalWidget), 1u);

    const MPoint p = at(1);
    const mayasim::PointerEvent press = pixel(p + MVector(0, 1, 0)), turn = pixel(p + MVector(0.1, 1, 0));
    // The plane across the straight curve is x = p.x: the rays of the two pointer positions cut it.
    auto cut = [&](const mayasim::PointerEvent& e) {
        MPoint o;
        MVector d;
        M3dView::active3dView().viewToWorld(e.x, e.y, o, d);
        return o + ((p.x - o.x) / d.x) * d;
    };
    const MPoint q1 = cut(press), q2 = cut(turn);
    const double rho = (q1 - p).length();
    const MVector b = MVector(1, 0, 0) ^ ((q1 - p) / rho);
    const double angle = ((q2 - q1) * b) / rho;
    ASSERT_GT(std::fabs(angle), 0.1);
    ASSERT_TRUE(mayasim::stroke({press, turn, turn}));
    const MVectorArray normals = VectorsOf(Plug(curve, "NormalValues"));
    ASSERT_EQ(normals.length(), 1u);
    // World y turned about x by a: (0, cos a, sin a); in object space (world y is object -z, world z
    // object y) it is (0, sin a, -cos a).
    const MVector expected(0, std::sin(angle), -std::cos(angle));
    EXPECT_NEAR((normals[0] - expected).length(), 0.0, 1e-5) << normals[0] << " " << angle;
    EXPECT_EQ(doubles("NormalParams"), std::vector<double>{1.0});
    ASSERT_TRUE(mayasim::undo());
    EXPECT_NEAR((VectorsOf(Plug(curve, "NormalValues"))[0] - MVector(0, 0, -1)).length(), 0.0, 1e-12);
}

// A drag step without an answer writes nothing into the curve: a widget scale of 0 for a radius, and a
// pointer ray that runs along the plane across the curve for a normal (an orthographic view straight
// down on the curve's plane).
TEST_F(BraidCurveManipTest, DragStepsWithoutAnAnswerWriteNothing) {
    setRadii({2}, {1.25});
    ASSERT_TRUE(mel("setAttr c0Shape.NormalParams -type doubleArray 1 2;"
                    "setAttr c0Shape.NormalValues -type vectorArray 1 0 0 -1"));
    select({"c0Shape"});
    ASSERT_TRUE(mel("ymBraidManipContext -ws 0 braidManip1; setToolTo braidManip1"));
    frame();
    MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
    ASSERT_NE(context, nullptr);
    MObject manipObject = context->manipulatorObjects()[0];
    auto* manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
    const MPoint p = at(2);
    // At widget scale 0 both ends of the radius bar sit on the sample under the slider, where no pointer
    // reaches them first: the host's manipulator driver presses the bar itself.
    ASSERT_TRUE(mayasim::dragManipulatorHandle(manipObject, first(manip, MayaBraidCurveManip::kRadiusWidget),
                                               {pixel(p + MVector(0, 0.1, 0)), pixel(p + MVector(0, 2, 0)),
                                                pixel(p + MVector(0, 2, 0))}));
    EXPECT_EQ(doubles("RadiusValues"), std::vector<double>{1.25});

    ASSERT_TRUE(mel("setAttr perspShape.orthographic 1; setAttr perspShape.orthographicWidth 30"));
    ASSERT_TRUE(mel("ymBraidManipContext -e -ws 1 -m 0 braidManip1"));
    frame();
    manipObject = context->manipulatorObjects()[0];
    manip = dynamic_cast<MayaBraidCurveManip*>(MFnDependencyNode(manipObject).userNode());
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kNormalWidget), 1u);
    ASSERT_TRUE(mayasim::stroke({pixel(p + MVector(0, 1, 0)), pixel(p + MVector(0.5, 1.5, 0)),
                                 pixel(p + MVector(0.5, 1.5, 0))}));
    const MVectorArray normals = VectorsOf(Plug(curve, "NormalValues"));
    ASSERT_EQ(normals.length(), 1u);
    EXPECT_EQ(normals[0], MVector(0, 0, -1));
}

// Sliding a sample: the drag moves it by the change of the curve parameter under the pointer, past
// its neighbour (the value travels with it) and no further than the end of the domain.
TEST_F(BraidCurveManipTest, TheDragWidgetSlidesItsSampleAlongTheCurve) {
    setRadii({1, 3}, {1, 2});
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_EQ(count(manip, MayaBraidCurveManip::kDragWidget), 2u);
    mayasim::flushUndo();
    ASSERT_TRUE(mayasim::stroke({pixel(at(1)), pixel(at(2.5)), pixel(at(4)), pixel(at(4))}));
    std::vector<double> params = doubles("RadiusParams");
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0], 3.0);
    EXPECT_NEAR(params[1], 4.0, 0.05);
    EXPECT_EQ(doubles("RadiusValues"), (std::vector<double>{2, 1}));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u);

    frame();
    ASSERT_TRUE(mayasim::stroke({pixel(at(4)), pixel(at(4) + MVector(4, 0, 0)), pixel(at(4) + MVector(4, 0, 0))}));
    params = doubles("RadiusParams");
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[1], 5.0);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_NEAR(doubles("RadiusParams")[1], 4.0, 0.05);
}

// The legacy viewport picks through OpenGL's selection: the press runs the manipulator's draw under the
// host's 8 by 8 pixel pick matrix and takes the name of the hit, so clicks and drags reach the same widgets
// as in Viewport 2.0.
TEST_F(BraidCurveManipTest, TheLegacyViewportPicksTheWidgetsThroughGLSelection) {
    setRadii({1, 4}, {1, 1.5});
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_TRUE(mayasim::setLegacyViewport(0, true));
    mayasim::flushUndo();
    // The creator between the samples adds one at its parameter with the mean of their radii.
    ASSERT_TRUE(mayasim::stroke({pixel(at(2.5)), pixel(at(2.5))}));
    EXPECT_EQ(doubles("RadiusParams"), (std::vector<double>{1, 2.5, 4}));
    EXPECT_EQ(doubles("RadiusValues"), (std::vector<double>{1, 1.25, 1.5}));
    // The end of the last sample's radius bar dragged one unit further out: one more unit of radius.
    const MPoint p = at(4);
    const mayasim::PointerEvent press = pixel(p + MVector(0, 1.5, 0)), drag = pixel(p + MVector(0, 2.5, 0));
    ASSERT_TRUE(mayasim::stroke({press, drag, drag}));
    const std::vector<double> radii = doubles("RadiusValues");
    ASSERT_EQ(radii.size(), 3u);
    EXPECT_NEAR(radii[2], DraggedRadius(p, 1.5, 1.0, press, drag), 1e-6);
    EXPECT_NEAR(radii[2], 2.5, 0.05);
    EXPECT_EQ(mayasim::undoQueueLength(), 2u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(doubles("RadiusValues"), (std::vector<double>{1, 1.25, 1.5}));
    ASSERT_TRUE(mayasim::setLegacyViewport(0, false));
}

// A Viewport 2.0 frame draws every widget in its colour at its pixel place; the legacy draw makes one
// indexed triangle draw per widget in both passes, and a widget behind the camera takes its name but is
// not drawn.
TEST_F(BraidCurveManipTest, BothViewportsDrawTheWidgetsAndSkipThoseBehindTheCamera) {
    setRadii({1, 3.5}, {1, 2});
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    mayasim::Image image;
    mayasim::FrameStats stats;
    EXPECT_EQ(frame(&image, &stats), 1);
    // Drag, radius and close for each sample, creators in the three gaps.
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kDragWidget) + count(manip, MayaBraidCurveManip::kRadiusWidget) +
                  count(manip, MayaBraidCurveManip::kCloseWidget) + count(manip, MayaBraidCurveManip::kCreatorWidget),
              9u);
    auto lit = [&](const MPoint& p, int dx = 0, int dy = 0) {
        const mayasim::PointerEvent e = pixel(p);
        const auto rgba = image.pixel(e.x + dx, image.height - 1 - (e.y + dy));
        return rgba[0] + rgba[1] + rgba[2] > 0;
    };
    // The creator between the samples (a plus sign around its anchor), the drag widget on the first
    // sample, the radius bar's end one radius above it; nothing between the widgets.
    EXPECT_TRUE(lit(at(2.25)));
    EXPECT_TRUE(lit(at(1)));
    EXPECT_TRUE(lit(at(1) + MVector(0, 1, 0)) || lit(at(1) - MVector(0, 1, 0)));
    EXPECT_FALSE(lit(at(1.6), 0, 20));
    EXPECT_FALSE(lit(at(2.8), 0, -20));

    M3dView view = M3dView::active3dView();
    {
        mayasim::GLCallRecording recording;
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 9);
    }
    GLuint names[256];
    glSelectBuffer(256, names);
    glRenderMode(GL_SELECT);
    {
        mayasim::GLCallRecording recording;
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 9);
    }
    EXPECT_GE(glRenderMode(GL_RENDER), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // From the middle of the curve looking along -x: the second sample (x > 0) and the last creator
    // are behind the camera. The names stay aligned with the samples; five widgets are drawn.
    ASSERT_TRUE(mel("setAttr persp.translate 0 0.5 0; setAttr persp.rotate 0 90 0"));
    {
        mayasim::GLCallRecording recording;
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 5);
    }
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kDragWidget), 2u);
    EXPECT_EQ(count(manip, MayaBraidCurveManip::kCreatorWidget), 3u);
    EXPECT_EQ(first(manip, MayaBraidCurveManip::kCreatorWidget),
              first(manip, MayaBraidCurveManip::kDragWidget) + 6);
}

// The widget shapes as the tables put them: world points projected to port pixels through GLM's own camera
// matrices, each widget a list of triangles (x, y in pixels, z the window depth).
struct WidgetTables {
    using Vertex = glm::dvec3;
    using Triangle = std::array<Vertex, 3>;
    glm::dmat4 view, projection;
    int width = 640, height = 480;

    // Port pixels with the depth mapped as GL's window depth (0 to 1).
    Vertex project(const MPoint& p) const {
        const glm::dvec4 clip = projection * view * glm::dvec4(p.x, p.y, p.z, 1.0);
        EXPECT_GT(clip.w, 0.0);
        const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
        return {(ndc.x + 1) * 0.5 * width, (ndc.y + 1) * 0.5 * height, (ndc.z + 1) * 0.5};
    }
    // The unit screen direction of the world vector v at p: the derivative of the pixel position along v.
    glm::dvec2 direction(const MPoint& p, const MVector& v) const {
        const glm::dvec4 h = projection * view * glm::dvec4(p.x, p.y, p.z, 1.0);
        const glm::dvec4 g = projection * view * glm::dvec4(v.x, v.y, v.z, 0.0);
        return glm::normalize(
            glm::dvec2((g.x * h.w - h.x * g.w) * 0.5 * width, (g.y * h.w - h.y * g.w) * 0.5 * height));
    }
    glm::dvec3 cameraAxis() const { return glm::dvec3(view[0][2], view[1][2], view[2][2]); }

    static void add(std::vector<Triangle>& out, const std::vector<Vertex>& v,
                    const std::vector<unsigned>& indices) {
        for (size_t i = 0; i < indices.size(); i += 3)
            out.push_back({v[indices[i]], v[indices[i + 1]], v[indices[i + 2]]});
    }
    static Vertex at(const Vertex& c, const glm::dvec2& offset) {
        return {c.x + offset.x, c.y + offset.y, c.z};
    }

    void drag(std::vector<Triangle>& out, const MPoint& p, const MVector& t) const {
        const Vertex c = project(p);
        const glm::dvec2 d = direction(p, t), n(-d.y, d.x);
        add(out,
            {at(c, -8.0 * d), at(c, -6.0 * d + 2.0 * n), at(c, -6.0 * d - 2.0 * n), at(c, 6.0 * d + 2.0 * n),
             at(c, 6.0 * d - 2.0 * n), at(c, 8.0 * d)},
            {0, 1, 2, 2, 1, 4, 3, 4, 1, 4, 3, 5});
    }
    void radius(std::vector<Triangle>& out, const MPoint& p, const MVector& t, double length) const {
        const glm::dvec3 side = glm::normalize(glm::cross(cameraAxis(), glm::dvec3(t.x, t.y, t.z)));
        const MVector s(side.x, side.y, side.z);
        const Vertex a = project(p - length * s), b = project(p + length * s);
        const glm::dvec2 u = glm::normalize(glm::dvec2(b.x - a.x, b.y - a.y)), n(-u.y, u.x);
        add(out,
            {at(a, -4.0 * u + 4.0 * n), at(a, -0.8 * u + 0.8 * n), at(a, -0.8 * u - 0.8 * n),
             at(a, -4.0 * u - 4.0 * n), at(b, 4.0 * u + 4.0 * n), at(b, 0.8 * u + 0.8 * n),
             at(b, 0.8 * u - 0.8 * n), at(b, 4.0 * u - 4.0 * n)},
            {3, 0, 2, 2, 0, 1, 2, 1, 6, 6, 1, 5, 6, 5, 7, 7, 5, 4});
    }
    void normal(std::vector<Triangle>& out, const MPoint& p, const MVector& t, const MVector& nw,
                double scale) const {
        const MVector b = t ^ nw;
        Vertex r[16];
        for (int i = 0; i < 16; ++i)
            r[i] = project(p + scale * (std::cos(i * M_PI / 8) * nw + std::sin(i * M_PI / 8) * b));
        auto unit = [](const Vertex& from, const Vertex& to) {
            return glm::normalize(glm::dvec2(to.x - from.x, to.y - from.y));
        };
        std::vector<Vertex> v(36);
        glm::dvec2 in = unit(r[15], r[0]);
        for (int j = 0; j < 16; ++j) {
            const glm::dvec2 outward = unit(r[j], r[(j + 1) % 16]), sum = in + outward, o(sum.y, -sum.x);
            const double dot = glm::dot(in, outward), f = dot > 0 ? 0.5 * (1 + dot) : 0.5;
            const glm::dvec2 offset = o / std::sqrt(f * glm::dot(sum, sum));
            v[2 * j] = at(r[j], offset);
            v[2 * j + 1] = at(r[j], -offset);
            in = outward;
        }
        const Vertex q = project(p);
        const glm::dvec2 e = unit(q, r[0]), m(-e.y, e.x);
        v[32] = at(q, 2.0 * m);
        v[33] = at(q, -2.0 * m);
        v[34] = at(r[0], 2.0 * m);
        v[35] = at(r[0], -2.0 * m);
        std::vector<unsigned> indices;
        for (unsigned j = 0; j < 16; ++j)
            for (unsigned i : {2 * j, 2 * j + 1, 2 * j + 2, 2 * j + 2, 2 * j + 1, 2 * j + 3})
                indices.push_back(i % 32);
        for (unsigned i : {32u, 33u, 34u, 33u, 34u, 35u}) indices.push_back(i);
        add(out, v, indices);
    }
    void close(std::vector<Triangle>& out, const MPoint& p, const MVector& t) const {
        const glm::dvec2 d = direction(p, t);
        const Vertex m = at(project(p), 10.0 * d + 10.0 * glm::dvec2(d.y, -d.x));
        std::vector<Vertex> v;
        for (const glm::dvec2& o :
             {glm::dvec2(-4, 2), glm::dvec2(2, -4), glm::dvec2(4, -2), glm::dvec2(-2, 4), glm::dvec2(-4, -2),
              glm::dvec2(-2, -4), glm::dvec2(4, 2), glm::dvec2(2, 4)})
            v.push_back(at(m, o));
        add(out, v, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4});
    }
    void creator(std::vector<Triangle>& out, const MPoint& p) const {
        const Vertex c = project(p);
        std::vector<Vertex> v;
        for (const glm::dvec2& o :
             {glm::dvec2(-4.5, -1.5), glm::dvec2(-4.5, 1.5), glm::dvec2(4.5, 1.5), glm::dvec2(4.5, -1.5),
              glm::dvec2(1.5, -4.5), glm::dvec2(-1.5, -4.5), glm::dvec2(-1.5, 4.5), glm::dvec2(1.5, 4.5)})
            v.push_back(at(c, o));
        add(out, v, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4});
    }
};

// The legacy draw's triangles as OpenGL's feedback mode hands them back: window x and y (the port's pixels
// under a viewport of the port's size) and depth, in the order drawn.
std::vector<WidgetTables::Triangle> FeedbackTriangles(MayaBraidCurveManip* manip, int width, int height) {
    std::vector<GLfloat> buffer(1 << 16);
    // Fixed-function state: no program, no buffer behind the vertex and index pointers.
    GLint program = -1, arrayBuffer = -1, elementBuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    M3dView view = M3dView::active3dView();
    manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GT(used, 0) << "the feedback buffer is large enough";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<WidgetTables::Triangle> out;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint n = GLint(buffer[i++]);
            EXPECT_EQ(n, 3) << "no triangle is clipped";
            WidgetTables::Triangle t;
            for (GLint k = 0; k < n; ++k, i += 3)
                if (k < 3) t[k] = {buffer[i], buffer[i + 1], buffer[i + 2]};
            out.push_back(t);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

// Every widget of both modes, seen from a camera above and to the side: the legacy draw's triangles, caught
// by GL's feedback mode, are the tables' drag, radius or normal (ring band and spoke), close and creator
// triangles in name order, each vertex within a thousandth of a pixel of where the tables put it
// (projected through GLM's camera matrices, not the host's), its depth within 1e-5.
TEST_F(BraidCurveManipTest, EveryWidgetsTrianglesLieWhereTheWidgetTablesPutThem) {
    ASSERT_TRUE(mel("setAttr persp.translate 8 6 26; setAttr persp.rotate -12 17 0"));
    const glm::dvec3 eye(8, 6, 26), turn(glm::radians(-12.0), glm::radians(17.0), 0.0);
    setRadii({1, 3.5}, {1, 2});
    ASSERT_TRUE(
        mel("setAttr c0Shape.NormalParams -type doubleArray 2 1.5 4;"
            "setAttr c0Shape.NormalValues -type vectorArray 2 0 0 -1 0 0.6 -0.8"));
    MObject manipObject;
    MayaBraidCurveManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_TRUE(mel("ymBraidManipContext -e -ws 1.5 braidManip1"));

    WidgetTables tables;
    glmref::matrices(camera, eye, turn, tables.width, tables.height, tables.view, tables.projection);
    MMatrix modelView;
    ASSERT_TRUE(M3dView::active3dView().modelViewMatrix(modelView));
    ASSERT_LT(glmref::maxDifference(modelView, tables.view), 1e-9) << "GLM sees the camera the host shows";

    MDagPath path;
    MDagPath::getAPathTo(curve, path);
    MFnNurbsCurve fn(path);
    auto tangent = [&](double u) { return fn.tangent(u, MSpace::kWorld).normal(); };
    struct Mode {
        int mode;
        std::vector<double> params;
        std::vector<double> radii;
        std::vector<MVector> normals;
    };
    const Mode modes[] = {{1, {1, 3.5}, {1, 2}, {}},
                          {0, {1.5, 4}, {}, {MVector(0, 0, -1), MVector(0, 0.6, -0.8)}}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_TRUE(mel("ymBraidManipContext -e -m " + std::to_string(m.mode) + " braidManip1"));
        MayaBraidManipContext* context = MayaBraidManipContext::sActiveContext;
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->manipulatorObjects().size(), 1u);
        manip = dynamic_cast<MayaBraidCurveManip*>(
            MFnDependencyNode(context->manipulatorObjects()[0]).userNode());
        ASSERT_NE(manip, nullptr);
        frame();

        std::vector<WidgetTables::Triangle> expected;
        for (double u : m.params) tables.drag(expected, at(u), tangent(u));
        for (size_t k = 0; k < m.radii.size(); ++k)
            tables.radius(expected, at(m.params[k]), tangent(m.params[k]), 1.5 * m.radii[k]);
        for (size_t k = 0; k < m.normals.size(); ++k)
            tables.normal(expected, at(m.params[k]), tangent(m.params[k]), m.normals[k], 1.5);
        for (double u : m.params) tables.close(expected, at(u), tangent(u));
        // Creators in the middle of each gap of the domain [0, 5].
        const double gaps[] = {m.params[0] / 2, (m.params[0] + m.params[1]) / 2, (m.params[1] + 5) / 2};
        for (double u : gaps) tables.creator(expected, at(u));

        const std::vector<WidgetTables::Triangle> drawn =
            FeedbackTriangles(manip, tables.width, tables.height);
        ASSERT_EQ(drawn.size(), expected.size());
        double worstXY = 0, worstZ = 0;
        for (size_t t = 0; t < drawn.size(); ++t)
            for (int v = 0; v < 3; ++v) {
                worstXY = std::max({worstXY, std::fabs(drawn[t][v].x - expected[t][v].x),
                                    std::fabs(drawn[t][v].y - expected[t][v].y)});
                worstZ = std::max(worstZ, std::fabs(drawn[t][v].z - expected[t][v].z));
                EXPECT_NEAR(drawn[t][v].x, expected[t][v].x, 1e-3) << "triangle " << t << " vertex " << v;
                EXPECT_NEAR(drawn[t][v].y, expected[t][v].y, 1e-3) << "triangle " << t << " vertex " << v;
                EXPECT_NEAR(drawn[t][v].z, expected[t][v].z, 1e-5) << "triangle " << t << " vertex " << v;
            }
        RecordProperty("worst_pixel_difference_mode_" + std::to_string(m.mode), std::to_string(worstXY));
    }
}

}  // namespace

// The coil manipulator tool through MEL and the host's manipulator driver: manipulators on the selected
// curves, their widget layout and handle ranges at a frame, a creator click that adds a sample, a radius
// drag that is one undo step, and option edits that rebuild the manipulators.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Manipulators.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <string>
#include <vector>

#include "CoilCurves.h"
#include "YDiscreteCoils.h"
#include "YmMavoCoilManip.h"
#include "YmMavoCoilManipContext.h"

namespace {

// The host's registration wants a tool command beside the context; this tool has none of its own.
struct NoToolCommand : MPxToolCommand {
    static void* creator() { return new NoToolCommand; }
};

class CoilManipTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(mayasim::registerNode(YmMavoCoilManip::typeName, YmMavoCoilManip::GetTypeId(),
                                          YmMavoCoilManip::Creator, YmMavoCoilManip::Initialize,
                                          MPxNode::kManipulatorNode));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoCoilManipContext",
                                                    YmMavoCoilManipContextCmd::Creator, "coilManipTestTool",
                                                    NoToolCommand::creator));
        curve = coiltest::makeCubic(MPoint(-4, 0, 0), MPoint(4, 0, 0));
        M3dView::active3dView().getCamera(camera);
    }

    void selectCurves(const std::vector<MObject>& shapes) {
        MSelectionList list;
        for (const MObject& s : shapes) list.add(MFnDagNode(s).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }

    YmMavoCoilManipContext* startTool() {
        EXPECT_TRUE(mayasim::executeMel("ymMavoCoilManipContext coilManip1; setToolTo coilManip1", false));
        frame();  // the host sets a tool up as it first shows it
        return dynamic_cast<YmMavoCoilManipContext*>(mayasim::findContext("coilManip1"));
    }

    // The tool on the fixture's curve alone: its one manipulator.
    void startOnCurve(MObject& manipObject, YmMavoCoilManip*& manip) {
        selectCurves({curve});
        YmMavoCoilManipContext* context = startTool();
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->manipulatorObjects().size(), 1u);
        manipObject = context->manipulatorObjects()[0];
        manip = dynamic_cast<YmMavoCoilManip*>(MFnDependencyNode(manipObject).userNode());
        ASSERT_NE(manip, nullptr);
    }

    int frame() {
        mayasim::FrameOptions options;
        mayasim::Image image;
        mayasim::FrameStats stats;
        EXPECT_TRUE(mayasim::renderFrame(camera, options, image, &stats));
        return stats.manipulatorsDrawn;
    }

    // The curve's scale samples, as a script's setAttr gives them.
    void setSamples(const std::vector<double>& values) {
        MFnDoubleArrayData fn;
        ASSERT_TRUE(MFnDependencyNode(curve)
                        .findPlug("CoilScalingSamples", true)
                        .setValue(fn.create(MDoubleArray(values.data(), unsigned(values.size())))));
    }

    std::vector<double> samples() const {
        MObject data;
        MFnDependencyNode(curve).findPlug("CoilScalingSamples", true).getValue(data);
        std::vector<double> out;
        MStatus status;
        MFnDoubleArrayData fn(data, &status);
        if (!status) return out;
        const MDoubleArray a = fn.array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }

    static unsigned size(YmMavoCoilManip* manip, YmMavoCoilManip::Kind kind) {
        unsigned first = 0, end = 0;
        manip->handleRange(kind, first, end);
        return end - first;
    }
    static unsigned first(YmMavoCoilManip* manip, YmMavoCoilManip::Kind kind) {
        unsigned f = 0, end = 0;
        manip->handleRange(kind, f, end);
        return f;
    }

    static mayasim::PointerEvent at(const MPoint& p, short dy = 0) {
        short x = 0, y = 0;
        M3dView::active3dView().worldToView(p, x, y);
        return {x, short(y + dy)};
    }

    MObject curve;
    MDagPath camera;
    mayasim::Session session;
};

TEST_F(CoilManipTest, ACreatorClickAddsASampleAndARadiusDragIsOneUndoStep) {
    MObject manipObject;
    YmMavoCoilManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));

    // Without samples: one creator, at the middle of the domain; no sample widgets.
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(manip->sampleWidgets(), 0u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::CreatorWidget), 1u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::DragWidget), 0u);
    const mayasim::PointerEvent middle = at(MPoint(0, 0, 0));
    ASSERT_TRUE(mayasim::stroke({middle, middle}));
    EXPECT_EQ(samples(), (std::vector<double>{0.5, 1, 1}));

    // One sample: a group of drag, pitch, radius and close widgets, and creators on both sides.
    frame();
    EXPECT_EQ(manip->sampleWidgets(), 1u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::PitchWidget), 1u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::RadiusWidget), 1u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::CloseWidget), 1u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::CreatorWidget), 2u);

    // Dragging the ring outwards (from its lowest point, away from the pitch spring above the sample) grows
    // the radius scale live; the release commits one undo step whose undo gives back the samples of the
    // press and whose redo the released ones.
    mayasim::flushUndo();
    ASSERT_TRUE(mayasim::stroke({at(MPoint(0, -1, 0)), at(MPoint(0, -1.5, 0)), at(MPoint(0, -2, 0))}));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u);
    const std::vector<double> released = samples();
    ASSERT_EQ(released.size(), 3u);
    EXPECT_GT(released[1], 1.2);
    EXPECT_EQ(released[2], 1.0);
    ASSERT_TRUE(mayasim::executeMel("undo", false));
    EXPECT_EQ(samples(), (std::vector<double>{0.5, 1, 1}));
    ASSERT_TRUE(mayasim::executeMel("redo", false));
    EXPECT_EQ(samples(), released);

    frame();
    // The close widget, 10 pixels along the curve and 10 to its right, deletes the sample.
    const mayasim::PointerEvent close{short(middle.x + 10), short(middle.y - 10)};
    ASSERT_TRUE(mayasim::stroke({close, close}));
    EXPECT_TRUE(samples().empty());
}

TEST_F(CoilManipTest, TheContextFollowsTheSelectionAndItsOptions) {
    const MObject other = coiltest::makeCubic(MPoint(-4, 2, 0), MPoint(4, 2, 0));
    selectCurves({curve});
    YmMavoCoilManipContext* context = startTool();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->manipulatorObjects().size(), 1u);
    selectCurves({curve, other});
    EXPECT_EQ(context->manipulatorObjects().size(), 2u);

    // A sample on the curve, so that every widget kind shows.
    MFnDoubleArrayData fn;
    const double one[] = {0.5, 1, 1};
    ASSERT_TRUE(MFnDependencyNode(curve)
                    .findPlug("CoilScalingSamples", true)
                    .setValue(fn.create(MDoubleArray(one, 3))));
    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -editPitchScale false coilManip1", false));
    EXPECT_EQ(frame(), 2);
    auto* manip =
        dynamic_cast<YmMavoCoilManip*>(MFnDependencyNode(context->manipulatorObjects()[0]).userNode());
    ASSERT_NE(manip, nullptr);
    EXPECT_EQ(size(manip, YmMavoCoilManip::PitchWidget), 0u);
    EXPECT_EQ(size(manip, YmMavoCoilManip::RadiusWidget), 1u);
    EXPECT_FALSE(context->getEditPitchScale());

    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -widgetScale 0.1 coilManip1", false));
    EXPECT_FLOAT_EQ(context->getWidgetScale(), 0.1f);
    double result = 0;
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoilManipContext -q -widgetScale coilManip1", result));
    EXPECT_DOUBLE_EQ(result, double(0.1f));
    // Several flags in one query: the last one in flag order answers.
    int last = -1;
    ASSERT_TRUE(MGlobal::executeCommand("ymMavoCoilManipContext -q -ep -ws coilManip1", last));
    EXPECT_EQ(last, 0);
}

// A widget scale is the factor from a sample's radius to its ring's world radius, a length of 0 or more that
// the context's float holds: NaN, a negative scale and one past a float's range are refused by the flag with
// an error, and the scale stays. Before, each was taken without a word.
TEST_F(CoilManipTest, AWidgetScaleThatIsNoLengthIsRefusedByItsFlagAndTheScaleStays) {
    selectCurves({curve});
    YmMavoCoilManipContext* context = startTool();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -widgetScale 0.5 coilManip1", false));
    for (const char* typed : {"nan", "-1", "1e39", "1.7976931348623157e308"}) {
        mayasim::clearMessages();
        EXPECT_FALSE(
            mayasim::executeMel(std::string("ymMavoCoilManipContext -e -ws ") + typed + " coilManip1", false))
            << typed;
        const std::vector<std::string> said = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(said.size(), 1u) << typed;
        EXPECT_EQ(said[0].rfind("ymMavoCoilManipContext -- -widgetScale ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find("the value must be a finite number from 0 to"), std::string::npos) << said[0];
        EXPECT_FLOAT_EQ(context->getWidgetScale(), 0.5f) << typed;
    }
    for (const char* typed : {"0", "3.4e38", "2"}) {
        EXPECT_TRUE(
            mayasim::executeMel(std::string("ymMavoCoilManipContext -e -ws ") + typed + " coilManip1", false))
            << typed;
        EXPECT_FLOAT_EQ(context->getWidgetScale(), std::stof(typed)) << typed;
    }
}

// A ring dragged inwards past the curve, and a pitch spring dragged back past it (the ring hidden so that the
// press grabs the spring), stop at the smallest scale the coil node reads: what the manipulator writes is what
// the reader takes, nothing raised or dropped, and the ring drawn is the radius the node builds.
TEST_F(CoilManipTest, ScalesDraggedPastTheCurveStopWhereTheReaderTakesThem) {
    MObject manipObject;
    YmMavoCoilManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_NO_FATAL_FAILURE(setSamples({0.5, 1, 1}));
    const auto readBack = [](const std::vector<double>& written) {
        YDiscreteCoils::PropScaleSamples read;
        EXPECT_EQ(YDiscreteCoils::ReadPropScaleSamples(written.data(), written.size(), read), 0u);
        std::vector<double> out;
        for (std::size_t k = 0; k < read.params.size(); ++k)
            out.insert(out.end(), {read.params[k], read.scales[k].radiusScale, read.scales[k].pitchScale});
        return out;
    };
    frame();
    // From the ring's lowest point up across the curve (y = 0) and on to y = 1.5: 2.5 widget units inwards.
    ASSERT_TRUE(mayasim::stroke({at(MPoint(0, -1, 0)), at(MPoint(0, 0.5, 0)), at(MPoint(0, 1.5, 0))}));
    std::vector<double> written = samples();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], YDiscreteCoils::kMinScale);
    EXPECT_EQ(written[2], 1.0);
    EXPECT_EQ(readBack(written), written);

    ASSERT_NO_FATAL_FAILURE(setSamples({0.5, 1, 1}));
    ASSERT_TRUE(mayasim::executeMel("ymMavoCoilManipContext -e -editRadiusScale false coilManip1", false));
    frame();
    // The option edit rebuilds the manipulators.
    auto* context = dynamic_cast<YmMavoCoilManipContext*>(mayasim::findContext("coilManip1"));
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->manipulatorObjects().size(), 1u);
    manip = dynamic_cast<YmMavoCoilManip*>(MFnDependencyNode(context->manipulatorObjects()[0]).userNode());
    ASSERT_NE(manip, nullptr);
    ASSERT_EQ(size(manip, YmMavoCoilManip::RadiusWidget), 0u);
    ASSERT_EQ(size(manip, YmMavoCoilManip::PitchWidget), 1u);
    // The spring runs up from the sample: from its middle down past the curve and well beyond it (the scale
    // follows the pointer's ray in the view's frame, not the world's y).
    ASSERT_TRUE(mayasim::stroke({at(MPoint(0, 0.5, 0)), at(MPoint(0, -1, 0)), at(MPoint(0, -3, 0)), at(MPoint(0, -5, 0))}));
    written = samples();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], 1.0);
    EXPECT_EQ(written[2], YDiscreteCoils::kMinScale);
    EXPECT_EQ(readBack(written), written);
}

// Sliding a sample (the driver drags at the middle points, the release commits): the drag widget follows the
// curve parameter nearest to the pointer's ray (the curve runs straight from x = -4 to 4, its parameter
// linear in x), pinned at the domain's end past it.
TEST_F(CoilManipTest, TheDragWidgetSlidesItsSampleAlongTheCurve) {
    MObject manipObject;
    YmMavoCoilManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    MFnDoubleArrayData fn;
    const double two[] = {0.25, 2, 3, 0.5, 4, 5};
    ASSERT_TRUE(MFnDependencyNode(curve)
                    .findPlug("CoilScalingSamples", true)
                    .setValue(fn.create(MDoubleArray(two, 6))));
    frame();
    ASSERT_EQ(manip->sampleWidgets(), 2u);
    // The first sample past the second: the array stays sorted and the scales travel with it.
    ASSERT_TRUE(mayasim::stroke({at(MPoint(-2, 0, 0)), at(MPoint(0, 0, 0)), at(MPoint(2, 0, 0)), at(MPoint(2, 0, 0))}));
    std::vector<double> s = samples();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0], 0.5);
    EXPECT_NEAR(s[3], 0.75, 0.02);
    EXPECT_EQ(s[4], 2.0);
    EXPECT_EQ(s[5], 3.0);
    // Past the end it stays at the end.
    frame();
    ASSERT_TRUE(
        mayasim::stroke({at(MPoint(2, 0, 0)), at(MPoint(6, 0, 0)), at(MPoint(6, 0, 0))}));
    s = samples();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_NEAR(s[3], 1.0, 0.02);
    // One undo per gesture.
    ASSERT_TRUE(mayasim::executeMel("undo", false));
    EXPECT_NEAR(samples()[3], 0.75, 0.02);
}

// On a curved input the slide follows the curve parameter nearest to the pointer's ray: after a drag the
// sample moved by the difference of those parameters at the release and at the press, each as a
// brute-force search over 10⁴ curve points finds it, to that search's spacing.
TEST_F(CoilManipTest, ASlideOnACurvedInputMovesByTheClosestParametersOfABruteForceSearch) {
    MPointArray cvs;
    for (const MPoint& p : {MPoint(-4, 0, 0), MPoint(-1.5, 3, 0), MPoint(1.5, -3, 0.5), MPoint(4, 0, 0)})
        cvs.append(p);
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve make;
    make.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    curve = make.object();
    MObject manipObject;
    YmMavoCoilManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    MFnDoubleArrayData fn;
    const double one[] = {0.5, 1, 1};
    ASSERT_TRUE(MFnDependencyNode(curve)
                    .findPlug("CoilScalingSamples", true)
                    .setValue(fn.create(MDoubleArray(one, 3))));
    frame();
    ASSERT_EQ(manip->sampleWidgets(), 1u);

    MDagPath curvePath;
    ASSERT_TRUE(MDagPath::getAPathTo(curve, curvePath));
    const MFnNurbsCurve shape(curvePath);
    const int count = 10000;
    auto bruteForce = [&](const mayasim::PointerEvent& e) {
        MPoint O;
        MVector d;
        EXPECT_TRUE(M3dView::active3dView().viewToWorld(e.x, e.y, O, d));
        d.normalize();
        double best = 1e300, at = 0;
        for (int k = 0; k <= count; ++k) {
            const double u = double(k) / count;
            MPoint q;
            EXPECT_TRUE(shape.getPointAtParam(u, q, MSpace::kWorld));
            const MVector w = q - O;
            const double d2 = w * w - (w * d) * (w * d);
            if (d2 < best) best = d2, at = u;
        }
        return at;
    };
    MPoint start, past, end;
    ASSERT_TRUE(shape.getPointAtParam(0.5, start, MSpace::kWorld));
    ASSERT_TRUE(shape.getPointAtParam(0.62, past, MSpace::kWorld));
    ASSERT_TRUE(shape.getPointAtParam(0.8, end, MSpace::kWorld));
    // Released a little beside the curve, so the nearest point is not under the pointer.
    const mayasim::PointerEvent press = at(start), middle = at(past), release = at(end, 6);
    ASSERT_TRUE(mayasim::stroke({press, middle, release, release}));
    const std::vector<double> s = samples();
    ASSERT_EQ(s.size(), 3u);
    const double moved = bruteForce(release) - bruteForce(press);
    EXPECT_GT(moved, 0.2);
    // Two searches of spacing 1e-4, and the seven significant digits of the committed value.
    EXPECT_NEAR(s[0], 0.5 + moved, 2.0 / count + 1e-6);
    EXPECT_EQ(s[1], 1.0);
    EXPECT_EQ(s[2], 1.0);
}

// The legacy viewport's drawing (the host draws only Viewport 2.0 frames, so the test calls it as Maya's
// legacy viewport would): the same widgets with their handle names, in the normal and in the selection
// pass.
TEST_F(CoilManipTest, TheLegacyDrawDrawsEveryWidgetInBothPasses) {
    MObject manipObject;
    YmMavoCoilManip* manip = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnCurve(manipObject, manip));
    ASSERT_NO_FATAL_FAILURE(setSamples({0.5, 1, 1}));
    M3dView view = M3dView::active3dView();
    {
        mayasim::GLCallRecording recording;
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        // Drag, pitch, radius and close widgets of the sample and the creators on both sides.
        EXPECT_EQ(recording.calls().draws, 6);
    }
    EXPECT_EQ(size(manip, YmMavoCoilManip::CreatorWidget), 2u);
    GLuint names[256];
    glSelectBuffer(256, names);
    glRenderMode(GL_SELECT);
    {
        mayasim::GLCallRecording recording;
        manip->draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 6);
    }
    EXPECT_GE(glRenderMode(GL_RENDER), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

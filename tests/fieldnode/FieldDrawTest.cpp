// The field nodes' viewport drawing in the host's real offscreen GL context, read back as pixels: the
// trace's ten colour-ramped segments per vector, the solved field's lines and the wisp points, each only
// while its switch or connection says so; the trace's display list counted by the GL call recorder as it
// is compiled, called, and deleted with its node or left with a context that is gone.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include "FieldTestSupport.h"
#include "YmMavoFieldDraw.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using fieldtest::plugOf;

const char* const kRegistrant = "fieldDrawTest";
constexpr int kSize = 200;

int count(const mayasim::GLCalls& calls, const char* name) {
    const auto found = calls.byName.find(name);
    return found == calls.byName.end() ? 0 : found->second;
}

class FieldDrawTest : public fieldtest::FieldNodeOnFurTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::glCallRecorderLinked());
        std::string error;
        if (!mayasim::makeGLContextCurrent(kSize, kSize, &error)) GTEST_FAIL() << error;
        FieldNodeOnFurTest::SetUp();
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            YmMavoFieldNode::drawClassification, kRegistrant, ymFieldNodeDrawOverride::creator));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            YmMavoFieldCurveNode::drawClassification, kRegistrant, ymFieldCurveNodeDrawOverride::creator));
        // Looking down at the unit grid, one pixel 0.01 units.
        const MObject camera = mayasim::createNode("camera");
        MFnCamera fnCamera(camera);
        ASSERT_TRUE(fnCamera.setIsOrtho(true, 2.0));
        MFnTransform xf(MFnDagNode(camera).parent(0));
        ASSERT_TRUE(xf.setTranslation(MVector(0.5, 0.5, 10.0), MSpace::kTransform));
        ASSERT_TRUE(MDagPath::getAPathTo(camera, m_camera));
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(YmMavoFieldNode::drawClassification, kRegistrant);
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(YmMavoFieldCurveNode::drawClassification,
                                                                kRegistrant);
        FieldNodeOnFurTest::TearDown();
    }

    // The mesh-only field on the grid with one straight guide along +x: tangents (1, 0, 0), normals (0, 0, 1).
    void solveAlongX(const MObject& node) {
        connect(plugOf(m_meshShape.node(), "worldMesh").elementByLogicalIndex(0), plugOf(node, "originalMesh"));
        connect(plugOf(node, "furChanged"), plug("furChanged").elementByLogicalIndex(0));
        // The fur's mesh as the proxy too, as the field command wires it.
        MFnDependencyNode mesh(m_meshShape.node());
        if (!mesh.hasAttribute("fieldNode")) {
            MFnNumericAttribute numeric;
            ASSERT_TRUE(mesh.addAttribute(numeric.create("fieldNode", "fn", MFnNumericData::kInt, 9.0)));
        }
        connect(plugOf(m_meshShape.node(), "fieldNode"), plugOf(node, "fieldInputMesh"));
        addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0, node);
        plugOf(node, "vertexTangentArray").asMObject();
        auto* solved = dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(node).userNode());
        ASSERT_NE(solved, nullptr);
        ASSERT_TRUE(solved->fieldSolved());
    }

    // A frame after a change of `changed` (the field node unless given), which the host's viewport learns of
    // as Maya's does when the node is dirtied.
    mayasim::Image frame(mayasim::FrameStats* stats = nullptr, const MObject& changed = MObject()) {
        MHWRender::MRenderer::setGeometryDrawDirty(changed.isNull() ? m_field : changed);
        return unchangedFrame(stats);
    }
    mayasim::Image unchangedFrame(mayasim::FrameStats* stats = nullptr) {
        mayasim::FrameOptions options;
        options.width = kSize;
        options.height = kSize;
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderFrame(m_camera, options, image, stats));
        return image;
    }
    static int pixelsOf(const mayasim::Image& image, int r, int g, int b) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, y);
                if (std::abs(c[0] - r) <= 2 && std::abs(c[1] - g) <= 2 && std::abs(c[2] - b) <= 2) ++n;
            }
        return n;
    }
    // Pixels of the tangents' ramp: some red, no green or blue.
    static int redRampPixels(const mayasim::Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, y);
                if (c[0] > 0 && c[1] == 0 && c[2] == 0) ++n;
            }
        return n;
    }

    MDagPath m_camera;
};

// The trace of one vertex, drawn from prepared data under a projection where one unit is one pixel: each
// vector becomes ten segments of colour k/9, black at the vertex, full red (tangent) or green (normal) at
// the far end, reaching 10/9 of the vector and no further.
TEST_F(FieldDrawTest, TheTraceDrawsTenRampedSegmentsPerVector) {
    FieldDrawUserData data(nullptr);
    data.points.append(MPoint(2.25, 2.25, 0.0));
    data.tangents.append(MVector(54.0, 0.0, 0.0));
    data.normals.append(MVector(0.0, 54.0, 0.0));
    // Vertices the three arrays do not all hold are not drawn.
    data.tangents.append(MVector(0.0, 54.0, 0.0));
    data.normals.append(MVector(54.0, 0.0, 0.0));

    constexpr int kSide = 80;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glViewport(0, 0, kSide, kSide);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kSide, 0.0, kSide, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    data.displayTriangleFlow();
    std::vector<unsigned char> rgba(4 * kSide * kSide);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto at = [&](int x, int y, int channel) { return int(rgba[4 * (y * kSide + x) + channel]); };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const int level = int(std::lround(255.0 * k / 9.0));
        // Segment k spans 6k to 6k + 6 pixels from the vertex; its middle is 3 further on.
        const int along = 2 + 6 * k + 3;
        EXPECT_NEAR(at(along, 2, 0), level, 1);
        EXPECT_EQ(at(along, 2, 1), 0);
        EXPECT_EQ(at(along, 2, 2), 0) << "drawn over the background";
        EXPECT_EQ(at(2, along, 0), 0);
        EXPECT_NEAR(at(2, along, 1), level, 1);
        EXPECT_EQ(at(2, along, 2), 0);
    }
    EXPECT_EQ(at(66, 2, 2), 255) << "nothing past 10/9 of the tangent";
    EXPECT_EQ(at(2, 66, 2), 255) << "nothing past 10/9 of the normal";
    EXPECT_EQ(at(40, 40, 2), 255);
}

// On the solved grid each overlay shows while its switch is on; the wisp points show only while
// wispDensities is connected, not from the positions the node still holds after it is disconnected.
TEST_F(FieldDrawTest, EachOverlayShowsOnlyWhileItsSwitchOrConnectionIsOn) {
    solveAlongX(m_field);
    EXPECT_EQ(pixelsOf(frame(), 0, 255, 0), 0) << "every overlay off";

    ASSERT_TRUE(plugOf(m_field, "displayTangent").setValue(true));
    mayasim::Image image = frame();
    // Sixteen vertices, each a line of half a unit along x: 50 pixels, some at the image's edge.
    EXPECT_GT(pixelsOf(image, 0, 255, 0), 8 * 45) << "the field's lines";
    EXPECT_EQ(redRampPixels(image), 0) << "no trace";
    ASSERT_TRUE(plugOf(m_field, "displayTangent").setValue(false));

    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(true));
    image = frame();
    EXPECT_GT(redRampPixels(image), 3 * 50) << "the tangents' ramp";
    // Several levels of the ramp survive the overlap of neighbouring vertices' segments.
    int levels = 0;
    for (int k = 1; k < 10; ++k) levels += pixelsOf(image, int(std::lround(255.0 * k / 9.0)), 0, 0) > 0;
    EXPECT_GE(levels, 4);
    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(false));

    // Wisp positions fed from a vector array of another node.
    const MObject source = mayasim::createNode("transform", "wispSource");
    MFnTypedAttribute typed;
    const MObject attribute = typed.create("wisps", "wsp", MFnData::kVectorArray);
    ASSERT_TRUE(MFnDependencyNode(source).addAttribute(attribute));
    MVectorArray positions;
    positions.append(MVector(0.2, 0.2, 0.0));
    positions.append(MVector(0.8, 0.7, 0.0));
    ASSERT_TRUE(plugOf(source, "wisps").setValue(MFnVectorArrayData().create(positions)));
    EXPECT_EQ(pixelsOf(frame(), 0, 255, 255), 0) << "not connected";
    connect(plugOf(source, "wisps"), plugOf(m_field, "wispDensities"));
    // Two points of six pixels a side.
    EXPECT_GE(pixelsOf(frame(), 0, 255, 255), 2 * 30);
    EXPECT_EQ(field().wispPositions().length(), 2u);
    MDGModifier modifier;
    ASSERT_TRUE(modifier.disconnect(plugOf(source, "wisps"), plugOf(m_field, "wispDensities")));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(field().wispPositions().length(), 2u) << "the node keeps its positions";
    EXPECT_EQ(pixelsOf(frame(), 0, 255, 255), 0) << "but draws none";
}

// A field node that works through a fur node alone has no source mesh: the trace draws nothing, and a
// field that is not solved draws no field lines.
TEST_F(FieldDrawTest, NoSourceMeshDrawsNoTraceAndAnUnsolvedFieldNoLines) {
    wireFurAndProxy();
    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(true));
    ASSERT_TRUE(plugOf(m_field, "displayTangent").setValue(true));
    mayasim::FrameStats stats;
    const mayasim::Image image = frame(&stats);
    EXPECT_EQ(stats.prepared, 1) << "prepared, and so evaluated";
    EXPECT_FALSE(field().fieldSolved());
    EXPECT_EQ(redRampPixels(image), 0);
    EXPECT_EQ(pixelsOf(image, 0, 255, 0), 0);
}

// The legacy viewport's draw, called as Maya's legacy viewport would (the host draws only Viewport 2.0
// frames): the same overlays from the node's current values; a node without a source mesh reports the
// failed mesh read and traces nothing.
TEST_F(FieldDrawTest, TheLegacyDrawTracesFromTheNodeAndReportsAMissingSourceMesh) {
    ASSERT_TRUE(mayasim::setView(0, m_camera, kSize, kSize));
    M3dView view = M3dView::active3dView();
    auto legacyFrame = [&](const MObject& node) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        furlifetest::startLegacyFrame(view);
        MMatrix modelView;
        EXPECT_TRUE(view.modelViewMatrix(modelView));
        glLoadMatrixd(modelView[0]);
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(node, path));
        dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(node).userNode())
            ->draw(view, path, M3dView::kFlatShaded, M3dView::kDormant);
        mayasim::Image image;
        image.width = kSize;
        image.height = kSize;
        image.rgba.resize(4 * kSize * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return image;
    };
    solveAlongX(m_field);
    EXPECT_EQ(redRampPixels(legacyFrame(m_field)), 0) << "trace off";
    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(true));
    EXPECT_GT(redRampPixels(legacyFrame(m_field)), 3 * 50);
    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(false));
    ASSERT_TRUE(plugOf(m_field, "displayTangent").setValue(true));
    EXPECT_GT(pixelsOf(legacyFrame(m_field), 0, 255, 0), 8 * 45);

    const MObject throughFur = mayasim::createNode(YmMavoFieldNode::typeName, MString("furOnlyFieldShape"));
    ASSERT_TRUE(plugOf(throughFur, "displayTrace").setValue(true));
    mayasim::clearMessages();
    EXPECT_EQ(redRampPixels(legacyFrame(throughFur)), 0);
    const std::vector<std::string> reports = mayasim::messageTexts(mayasim::MessageKind::ApiError);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().find("API error detected in src/maya/tools/field/YmMavoFieldNode at line"),
              std::string::npos)
        << reports.back();
}

// The field curve node shows its samples as white points while its draw switch is on.
TEST_F(FieldDrawTest, TheCurveNodeDrawsItsSamplesWhileSwitchedOn) {
    const MObject curve = addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    auto* node = dynamic_cast<YmMavoFieldCurveNode*>(MFnDependencyNode(curve).userNode());
    ASSERT_NE(node, nullptr);
    std::vector<Yvec3<float>> points;
    ASSERT_TRUE(node->sampleCurve(points, 5));
    EXPECT_EQ(pixelsOf(frame(nullptr, curve), 255, 255, 255), 0) << "switched off";
    ASSERT_TRUE(plugOf(curve, "draw").setValue(true));
    // Five points of four pixels a side, a quarter unit apart.
    EXPECT_GE(pixelsOf(frame(nullptr, curve), 255, 255, 255), 5 * 12);
}

// The trace is compiled into a display list once per preparation and only called by a frame where nothing
// changed; the list is deleted with its node while its GL context is current, a context made anew gets its
// own, and a node going without its context makes no GL call.
TEST_F(FieldDrawTest, TheTraceListLivesInTheGLContextThatMadeIt) {
    solveAlongX(m_field);
    ASSERT_TRUE(plugOf(m_field, "displayTrace").setValue(true));
    {
        mayasim::GLCallRecording recording;
        frame();
        unchangedFrame();
        const mayasim::GLCalls calls = recording.calls();
        EXPECT_EQ(count(calls, "glGenLists"), 1) << "compiled once";
        EXPECT_EQ(count(calls, "glCallList"), 2) << "called by each frame";
        EXPECT_EQ(count(calls, "glDeleteLists"), 0);
    }
    ASSERT_NE(field().traceList(), 0u);
    // A change prepares again: the old list goes, a new one is compiled.
    ASSERT_TRUE(plugOf(m_field, "displayTangent").setValue(true));
    {
        mayasim::GLCallRecording recording;
        frame();
        EXPECT_EQ(count(recording.calls(), "glDeleteLists"), 1);
        EXPECT_EQ(count(recording.calls(), "glGenLists"), 1);
    }
    {
        mayasim::GLCallRecording recording;
        {
            // The deleted node lives in the modifier until it goes.
            MDGModifier modifier;
            ASSERT_TRUE(modifier.deleteNode(MFnDagNode(m_field).parent(0)));
            ASSERT_TRUE(modifier.doIt());
        }
        EXPECT_EQ(count(recording.calls(), "glDeleteLists"), 1) << "deleted with its node, in its own context";
    }
    {
        mayasim::GLCallRecording recording;
        unchangedFrame();
        EXPECT_EQ(count(recording.calls(), "glCallList"), 0) << "the deleted node is not drawn";
    }

    // A second field node: its list goes with a context that closes, and the context after gets its own.
    const MObject second = mayasim::createNode(YmMavoFieldNode::typeName, MString("secondFieldShape"));
    ASSERT_FALSE(second.isNull());
    m_field = second;
    solveAlongX(second);
    ASSERT_TRUE(plugOf(second, "displayTrace").setValue(true));
    EXPECT_GT(redRampPixels(frame()), 0);
    mayasim::destroyGLContext();
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(kSize, kSize, &error)) << error;
    {
        mayasim::GLCallRecording recording;
        EXPECT_GT(redRampPixels(frame()), 0) << "drawn in the new context";
        EXPECT_EQ(count(recording.calls(), "glGenLists"), 1) << "the new context gets its own list";
        EXPECT_EQ(count(recording.calls(), "glDeleteLists"), 0) << "the old list went with its context";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    mayasim::destroyGLContext();
    {
        mayasim::GLCallRecording recording;
        {
            MDGModifier modifier;
            ASSERT_TRUE(modifier.deleteNode(MFnDagNode(second).parent(0)));
            ASSERT_TRUE(modifier.doIt());
        }
        EXPECT_TRUE(recording.calls().byName.empty()) << "no GL context, no GL call";
    }
    ASSERT_TRUE(mayasim::makeGLContextCurrent(kSize, kSize, &error)) << error;
}

}  // namespace

// Viewport 2.0 draw overrides drawn into a real OpenGL context: what lands in the pixels is checked against
// where GLM's own perspective and camera matrices put it, and the preparation rules are observed frame by frame.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MDrawRegistry.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStateManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <OpenImageIO/imageio.h>

#include "GlmReference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The triangle and the line, in the locator's object space.
const glm::dvec3 kTri[3] = {{-1.0, -1.0, 0.0}, {1.5, -0.5, 0.0}, {0.0, 1.5, 0.0}};
const glm::dvec3 kLine[2] = {{-3.0, 2.0, 0.0}, {3.0, 2.5, 0.0}};

struct Counters {
    int prepares = 0;
    int draws = 0;
    // Calls of the override's own hook around the draw callback, and whether it withholds the callback.
    int invokes = 0;
    bool withholdCallback = false;
    int dataDeleted = 0;
    const MUserData* lastOld = nullptr;
    const MUserData* lastNew = nullptr;
    bool alwaysDirty = true;
    bool deleteAfterUse = false;
    bool misplacedUiCall = false;
    MDagPath cameraSeen;
    int viewportW = 0, viewportH = 0;
    // The rasterizer state's multisampling as the draw found it (-1: no state), and whether the draw turns
    // it off for itself.
    int multisampleSeen = -1;
    bool drawWithoutMultisample = false;
    // The pass of the last draw: its identifier and its semantics, in order, as indices into kSemantics
    // (-1 for any other), with their number.
    char passIdentifier[32] = {};
    int passSemantics[4] = {};
    unsigned int passSemanticCount = 0;
};
const char* const kSemantics[] = {"colorPass", "opaqueGeometry", "selectionPass"};
Counters counters;

class TriangleData : public MUserData {
public:
    explicit TriangleData(bool deleteAfterUse) : MUserData(deleteAfterUse) {}
    ~TriangleData() override { ++counters.dataDeleted; }
    MColor color{1.0f, 0.0f, 0.0f, 1.0f};
};

class TriangleLocator : public MPxLocatorNode {
public:
    static void* creator() { return new TriangleLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
    static const MTypeId id;
};
const MTypeId TriangleLocator::id(0x0013a0f1);
const MString kClassification("drawdb/geometry/testTriangleLocator");
const MString kRegistrant("testTriangleLocatorOverride");

class TriangleOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new TriangleOverride(obj); }
    TriangleOverride(const MObject& obj) : MPxDrawOverride(obj, &TriangleOverride::draw, counters.alwaysDirty) {}

    bool hasUIDrawables() const override { return true; }

    MUserData* prepareForDraw(const MDagPath&, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override {
        ++counters.prepares;
        counters.lastOld = oldData;
        counters.cameraSeen = cameraPath;
        int x, y;
        frameContext.getViewportDimensions(x, y, counters.viewportW, counters.viewportH);
        auto* data = dynamic_cast<TriangleData*>(oldData);
        if (!data) data = new TriangleData(counters.deleteAfterUse);
        counters.lastNew = data;
        return data;
    }

    void addUIDrawables(const MDagPath& objPath, MHWRender::MUIDrawManager& drawManager,
                        const MHWRender::MFrameContext&, const MUserData*) override {
        // Drawn outside a drawable: the viewport ignores it.
        if (counters.misplacedUiCall) drawManager.line(MPoint(-5, -5, 0), MPoint(5, 5, 0));
        const MMatrix world = objPath.inclusiveMatrix();
        drawManager.beginDrawable();
        drawManager.setColor(MColor(0.0f, 1.0f, 0.0f));
        drawManager.setLineWidth(3.0f);
        drawManager.line(MPoint(kLine[0].x, kLine[0].y, kLine[0].z) * world,
                         MPoint(kLine[1].x, kLine[1].y, kLine[1].z) * world);
        drawManager.endDrawable();
    }

    void invokeTheCallback(MHWRender::MDrawContext& context, MUserData* data) override {
        ++counters.invokes;
        if (!counters.withholdCallback) MPxDrawOverride::invokeTheCallback(context, data);
    }

    static void draw(const MHWRender::MDrawContext& context, const MUserData* data) {
        ++counters.draws;
        const auto* d = dynamic_cast<const TriangleData*>(data);
        if (!d) return;
        MHWRender::MStateManager* states = context.getStateManager();
        const MHWRender::MRasterizerState* current = states ? states->getRasterizerState() : nullptr;
        counters.multisampleSeen = current ? current->desc().multiSampleEnable : -1;
        const MHWRender::MPassContext& pass = context.getPassContext();
        std::snprintf(counters.passIdentifier, sizeof counters.passIdentifier, "%s", pass.passIdentifier().asChar());
        counters.passSemanticCount = pass.passSemantics().length();
        for (unsigned int i = 0; i < counters.passSemanticCount && i < 4; ++i) {
            counters.passSemantics[i] = -1;
            for (int k = 0; k < 3; ++k)
                if (pass.passSemantics()[i] == kSemantics[k]) counters.passSemantics[i] = k;
        }
        if (current && current->desc().multiSampleEnable && counters.drawWithoutMultisample) {
            MHWRender::MRasterizerStateDesc desc(current->desc());
            desc.multiSampleEnable = false;
            states->setRasterizerState(MHWRender::MStateManager::acquireRasterizerState(desc));
        }
        // Plain fixed-function OpenGL, loading the matrices from the draw context as plug-ins do.
        const MMatrix worldView = context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx);
        const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(worldView[0]);
        glDisable(GL_LIGHTING);
        glColor4f(d->color.r, d->color.g, d->color.b, 1.0f);
        glBegin(GL_TRIANGLES);
        for (const glm::dvec3& v : kTri) glVertex3d(v.x, v.y, v.z);
        glEnd();
    }
};

MDagPath pathOf(const MObject& o) {
    MDagPath p;
    MDagPath::getAPathTo(o, p);
    return p;
}

MObject parentOf(const MObject& shape) {
    return MFnDagNode(shape).parent(0);
}

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        counters = Counters();
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        MString classification = kClassification;
        ASSERT_TRUE(mayasim::registerNode("testTriangleLocator", TriangleLocator::id, TriangleLocator::creator,
                                          TriangleLocator::initialize, MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant,
                                                                          TriangleOverride::creator));
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
    }

    // A locator at `t`, and a camera at `camT` rotated by `camR` (radians).
    void makeScene(const glm::dvec3& t, const glm::dvec3& camT, const glm::dvec3& camR,
                   MFnCamera::FilmFit fit = MFnCamera::kHorizontalFilmFit) {
        locator = mayasim::createNode("testTriangleLocator");
        ASSERT_FALSE(locator.isNull());
        MFnTransform(parentOf(locator)).setTranslation(MVector(t.x, t.y, t.z), MSpace::kTransform);
        camera = mayasim::createNode("camera");
        ASSERT_FALSE(camera.isNull());
        MFnTransform camXf(parentOf(camera));
        camXf.setTranslation(MVector(camT.x, camT.y, camT.z), MSpace::kTransform);
        camXf.setRotation(MEulerRotation(camR.x, camR.y, camR.z));
        ASSERT_TRUE(MFnCamera(camera).setFilmFit(fit));
        locatorT = t;
        cameraT = camT;
        cameraR = camR;
    }

    void referenceMatrices(int w, int h, glm::dmat4& view, glm::dmat4& projection) const {
        glmref::matrices(pathOf(camera), cameraT, cameraR, w, h, view, projection);
    }

    // Pixel coordinates of a world point, top row first as the read-back image stores them.
    static glm::dvec2 toPixel(const glm::dvec3& world, const glm::dmat4& view, const glm::dmat4& projection, int w,
                              int h) {
        const glm::dvec2 p = glmref::toPort(world, view, projection, w, h);
        return {p.x, h - p.y};
    }

    mayasim::Session session;
    MObject locator, camera;
    glm::dvec3 locatorT{0.0}, cameraT{0.0}, cameraR{0.0};
};

// Signed distance of p from the directed edge a->b, scaled to pixels.
double edgeDistance(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& p) {
    const glm::dvec2 e = b - a;
    return (e.x * (p.y - a.y) - e.y * (p.x - a.x)) / glm::length(e);
}

bool isRed(const std::array<std::uint8_t, 4>& c) {
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}
bool isGreen(const std::array<std::uint8_t, 4>& c) {
    return c[1] > 200 && c[0] < 60 && c[2] < 60;
}
bool isBackground(const std::array<std::uint8_t, 4>& c) {
    return c[0] < 30 && c[1] < 30 && c[2] < 30;
}

TEST_F(ViewportTest, TriangleAndUILineLandWhereTheCameraMatricesPutThem) {
    struct Case {
        const char* name;
        glm::dvec3 locator, camT, camR;
        int w, h;
        MFnCamera::FilmFit fit;
    };
    const Case cases[] = {
        {"straight on", {0.0, 0.0, 0.0}, {0.0, 0.0, 12.0}, {0.0, 0.0, 0.0}, 320, 240, MFnCamera::kHorizontalFilmFit},
        {"offset object", {0.7, -0.4, -2.0}, {0.0, 0.0, 12.0}, {0.0, 0.0, 0.0}, 200, 150, MFnCamera::kVerticalFilmFit},
        {"turned camera", {0.0, 0.0, 0.0}, {4.0, 2.0, 10.0}, {-0.2, 0.35, 0.05}, 256, 192, MFnCamera::kFillFilmFit},
        {"wide window", {0.3, 0.2, 0.0}, {-1.0, 0.5, 14.0}, {0.0, -0.1, 0.0}, 300, 120, MFnCamera::kFillFilmFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.resetScene();
        makeScene(c.locator, c.camT, c.camR, c.fit);
        mayasim::FrameOptions options;
        options.width = c.w;
        options.height = c.h;
        mayasim::Image image;
        mayasim::FrameStats stats;
        ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
        ASSERT_EQ(stats.drawn, 1);
        ASSERT_EQ(stats.uiPrimitives, 1);

        glm::dmat4 view, projection;
        referenceMatrices(c.w, c.h, view, projection);
        // The frame's own matrices match GLM's (row-vector MMatrix against column-vector GLM).
        EXPECT_LT(glmref::maxDifference(stats.view, view), 1e-9);
        EXPECT_LT(glmref::maxDifference(stats.projection, projection), 1e-9);

        glm::dvec2 tri[3];
        for (int i = 0; i < 3; ++i) tri[i] = toPixel(kTri[i] + locatorT, view, projection, c.w, c.h);
        // Image rows run downwards, which flips the winding: orient the edges so inside is positive.
        const double sign = edgeDistance(tri[0], tri[1], tri[2]) > 0 ? 1.0 : -1.0;
        int inside = 0, outside = 0;
        for (int y = 0; y < c.h; y += 2)
            for (int x = 0; x < c.w; x += 2) {
                const glm::dvec2 p(x + 0.5, y + 0.5);
                double d = 1e9;
                for (int e = 0; e < 3; ++e) d = std::min(d, sign * edgeDistance(tri[e], tri[(e + 1) % 3], p));
                const auto px = image.pixel(x, y);
                if (d > 1.5) {
                    ++inside;
                    EXPECT_TRUE(isRed(px)) << "inside at " << x << "," << y;
                } else if (d < -1.5 && !isGreen(px)) {
                    ++outside;
                    EXPECT_TRUE(isBackground(px)) << "outside at " << x << "," << y;
                }
                if (HasFailure()) return;
            }
        EXPECT_GT(inside, 100);
        EXPECT_GT(outside, 100);

        // The UI line: green along its projected course, away from its ends.
        const glm::dvec2 a = toPixel(kLine[0] + locatorT, view, projection, c.w, c.h);
        const glm::dvec2 b = toPixel(kLine[1] + locatorT, view, projection, c.w, c.h);
        int greenSamples = 0;
        for (double t = 0.1; t <= 0.9; t += 0.1) {
            const glm::dvec2 p = a + (b - a) * t;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = isGreen(image.pixel(int(p.x) + dx, int(p.y) + dy));
            EXPECT_TRUE(found) << "line at t=" << t << " (" << p.x << "," << p.y << ")";
            greenSamples += found;
            // Well off the line (10 pixels across it) stays free of green.
            const glm::dvec2 n = glm::normalize(glm::dvec2(-(b - a).y, (b - a).x));
            EXPECT_FALSE(isGreen(image.pixel(int(p.x + 10 * n.x), int(p.y + 10 * n.y))));
        }
        EXPECT_EQ(greenSamples, 9);
    }
}

TEST_F(ViewportTest, TheViewportDrawsThroughTheOverridesCallbackHook) {
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    mayasim::FrameOptions options;
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.invokes, 1);
    EXPECT_EQ(counters.draws, 1);
    EXPECT_TRUE(isRed(image.pixel(options.width / 2, options.height / 2)));
    // A hook that keeps the callback back leaves the object undrawn.
    counters.withholdCallback = true;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.invokes, 2);
    EXPECT_EQ(counters.draws, 1);
    EXPECT_TRUE(isBackground(image.pixel(options.width / 2, options.height / 2)));
}

TEST_F(ViewportTest, PreparationFollowsTheOverridesDirtyMode) {
    struct Case {
        bool alwaysDirty;
        int preparesAfterThreeFrames;
        int preparesAfterMarkAndFrame;
    };
    const Case cases[] = {{true, 3, 4}, {false, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alwaysDirty ? "always dirty" : "dirty only");
        session.resetScene();
        counters = Counters();
        counters.alwaysDirty = c.alwaysDirty;
        makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
        mayasim::FrameOptions options;
        mayasim::Image image;
        mayasim::FrameStats stats;
        const MUserData* first = nullptr;
        // The previous case's override (and its data) goes at the first frame after its node did.
        int deletedAtFirstFrame = 0;
        for (int f = 0; f < 3; ++f) {
            ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
            EXPECT_EQ(stats.overridesCreated, f == 0 ? 1 : 0) << "one override per object, kept";
            if (f == 0) {
                first = counters.lastNew;
                deletedAtFirstFrame = counters.dataDeleted;
            }
            // Drawn every frame either way, with the data prepared earlier.
            EXPECT_TRUE(isRed(image.pixel(options.width / 2, options.height / 2)));
        }
        EXPECT_EQ(counters.prepares, c.preparesAfterThreeFrames);
        EXPECT_EQ(counters.draws, 3);
        // Kept data comes back as the old data.
        if (c.alwaysDirty) {
            EXPECT_EQ(counters.lastOld, first);
        }
        MHWRender::MRenderer::setGeometryDrawDirty(locator);
        ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
        EXPECT_EQ(counters.prepares, c.preparesAfterMarkAndFrame);
        EXPECT_EQ(counters.lastOld, first);
        EXPECT_EQ(counters.dataDeleted, deletedAtFirstFrame) << "kept data is not deleted";
        EXPECT_TRUE(counters.cameraSeen == pathOf(camera));
        EXPECT_EQ(counters.viewportW, options.width);
        EXPECT_EQ(counters.viewportH, options.height);
    }
}

TEST_F(ViewportTest, DataMarkedDeleteAfterUseIsDeletedAfterTheDraw) {
    counters.deleteAfterUse = true;
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    mayasim::FrameOptions options;
    mayasim::Image image;
    for (int f = 0; f < 2; ++f) ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.prepares, 2);
    EXPECT_EQ(counters.dataDeleted, 2);
    EXPECT_EQ(counters.lastOld, nullptr) << "nothing is kept to hand back";
}

TEST_F(ViewportTest, HiddenObjectsAndDeletedNodesAreNotDrawn) {
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    mayasim::FrameOptions options;
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(MFnDependencyNode(parentOf(locator)).findPlug("visibility", true).setBool(false));
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
    EXPECT_EQ(stats.drawn, 0);
    EXPECT_TRUE(isBackground(image.pixel(options.width / 2, options.height / 2)));
    ASSERT_TRUE(MFnDependencyNode(parentOf(locator)).findPlug("visibility", true).setBool(true));
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
    EXPECT_EQ(stats.drawn, 1);
    EXPECT_EQ(mayasim::drawOverrideCount(), 1u);
    session.resetScene();
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
    EXPECT_EQ(stats.overridesCreated, 1) << "the new node gets its own override";
    EXPECT_EQ(mayasim::drawOverrideCount(), 1u) << "the deleted node's override is gone";
}

TEST_F(ViewportTest, UIDrawManagerRecordsEveryCallAndDrawsOnlyInsideDrawables) {
    counters.misplacedUiCall = true;
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    mayasim::FrameOptions options;
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image, &stats));
    const std::vector<std::string> expected = {"line", "beginDrawable", "setColor", "setLineWidth", "line",
                                               "endDrawable"};
    EXPECT_EQ(stats.uiCalls, expected);
    EXPECT_EQ(stats.uiPrimitives, 1);
    // The misplaced diagonal would cross the top-left corner region; nothing green is there.
    glm::dmat4 view, projection;
    referenceMatrices(options.width, options.height, view, projection);
    const glm::dvec2 p = toPixel({-4.0, -4.0, 0.0}, view, projection, options.width, options.height);
    EXPECT_TRUE(isBackground(image.pixel(int(p.x), int(p.y))));
}

TEST_F(ViewportTest, FrameWritesAsPngThatAnotherReaderReadsBack) {
    makeScene({0, 0, 0}, {0, 0, 12}, {0, 0, 0});
    mayasim::FrameOptions options;
    options.width = 64;
    options.height = 48;
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mayaui_frame_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(mayasim::writePng(image, path));
    auto in = OIIO::ImageInput::open(path);
    ASSERT_TRUE(in);
    const OIIO::ImageSpec& spec = in->spec();
    ASSERT_EQ(spec.width, 64);
    ASSERT_EQ(spec.height, 48);
    ASSERT_EQ(spec.nchannels, 4);
    std::vector<std::uint8_t> pixels(size_t(64) * 48 * 4);
    ASSERT_TRUE(in->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, pixels.data()));
    in->close();
    std::remove(path.c_str());
    EXPECT_EQ(pixels, image.rgba);
    mayasim::Image empty;
    EXPECT_FALSE(mayasim::writePng(empty, path)) << "an image without pixels is refused";
}

TEST_F(ViewportTest, ContextIsMesaCompatibilityProfile) {
    EXPECT_NE(mayasim::glRendererName(), "");
    EXPECT_NE(mayasim::glVersionString().find("Compatibility"), std::string::npos) << mayasim::glVersionString();
}

}  // namespace

namespace {

// Pixels of the red triangle's edge that are neither red nor background: only coverage sampling makes them.
int partlyCoveredPixels(const mayasim::Image& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const auto c = image.pixel(x, y);
            if (c[0] > 40 && c[0] < 215 && c[1] < 30 && c[2] < 30) ++n;
        }
    return n;
}

TEST_F(ViewportTest, MultisampledFramesSayRasterizerStateAndDrawsMayTurnItOff) {
    makeScene({0.0, 0.0, 0.0}, {0.0, 0.0, 12.0}, {0.0, 0.0, 0.0});
    mayasim::FrameOptions options;
    options.width = 160;
    options.height = 120;
    mayasim::Image image;

    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.multisampleSeen, 0);
    EXPECT_EQ(partlyCoveredPixels(image), 0) << "a single-sample target has no partial coverage";
    int red = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) red += isRed(image.pixel(x, y));
    EXPECT_GT(red, 100) << "the triangle is drawn";

    options.samples = 4;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.multisampleSeen, 1);
    const int smoothed = partlyCoveredPixels(image);
    EXPECT_GT(smoothed, 20) << "the triangle's edges are resolved from several samples";

    // A draw that turns multisampling off for itself draws hard edges into the same target; the next
    // draw starts from the frame's own state again.
    counters.drawWithoutMultisample = true;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.multisampleSeen, 1);
    EXPECT_EQ(partlyCoveredPixels(image), 0);
    counters.drawWithoutMultisample = false;
    ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
    EXPECT_EQ(counters.multisampleSeen, 1);
    EXPECT_EQ(partlyCoveredPixels(image), smoothed);

    options.samples = 4096;
    EXPECT_FALSE(mayasim::renderFrame(pathOf(camera), options, image)) << "more samples than the driver has";
}

// Frames are colour passes unless asked to be selection passes; the pass says which through its semantics.
TEST_F(ViewportTest, DrawsSeeThePassTheyBelongTo) {
    makeScene({0.0, 0.0, 0.0}, {0.0, 0.0, 12.0}, {0.0, 0.0, 0.0});
    EXPECT_STREQ(MHWRender::MPassContext::kSelectionPassSemantic.asChar(), "selectionPass");
    EXPECT_STREQ(MHWRender::MPassContext::kColorPassSemantic.asChar(), "colorPass");
    mayasim::FrameOptions options;
    mayasim::Image image;
    struct Case {
        bool selection;
        const char* identifier;
        std::vector<int> semantics;
    };
    for (const Case& c : {Case{false, "colorPass", {0, 1}}, Case{true, "selectionPass", {2}},
                          Case{false, "colorPass", {0, 1}}}) {
        options.selectionPass = c.selection;
        counters.draws = 0;
        ASSERT_TRUE(mayasim::renderFrame(pathOf(camera), options, image));
        ASSERT_EQ(counters.draws, 1);
        EXPECT_STREQ(counters.passIdentifier, c.identifier);
        ASSERT_EQ(counters.passSemanticCount, c.semantics.size());
        EXPECT_EQ(std::vector<int>(counters.passSemantics, counters.passSemantics + c.semantics.size()),
                  c.semantics);
    }
}

TEST_F(ViewportTest, RasterizerStatesAreSharedByEqualDescriptions) {
    MHWRender::MRasterizerStateDesc a, b;
    EXPECT_FALSE(a.multiSampleEnable);
    EXPECT_FALSE(a.antialiasedLineEnable);
    EXPECT_TRUE(a.depthClipEnable);
    b.multiSampleEnable = true;
    const MHWRender::MRasterizerState* sa = MHWRender::MStateManager::acquireRasterizerState(a);
    const MHWRender::MRasterizerState* sb = MHWRender::MStateManager::acquireRasterizerState(b);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(MHWRender::MStateManager::acquireRasterizerState(a), sa);
    EXPECT_TRUE(sb->desc().multiSampleEnable);
    b.setDefaults();
    EXPECT_FALSE(b.multiSampleEnable);
    // A released state stays usable and is still the one equal descriptions share; releasing nothing is harmless.
    MHWRender::MStateManager::releaseRasterizerState(sa);
    MHWRender::MStateManager::releaseRasterizerState(nullptr);
    MStatus s;
    EXPECT_FALSE(sa->desc(&s).multiSampleEnable);
    EXPECT_TRUE(s);
    EXPECT_EQ(MHWRender::MStateManager::acquireRasterizerState(a), sa);
}

}  // namespace

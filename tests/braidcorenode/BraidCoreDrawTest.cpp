// The braid core node's drawing in the host's real offscreen GL context (Mesa): its Viewport 2.0
// override draws each braid's tubes or fibers with the braid programs where the braid lies, an
// unchanged braid uploads nothing on the next frame (counted by the host's GL call recorder), and
// the node's buffers are deleted while the context is current.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <mayasim/Scripting.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MViewport2Renderer.h>
#include <mavotest/TempDir.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DebrisBakeFiles.h"
#include "DebrisPrototypeCache.h"
#include "GLDrawers.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidDebrisNode.h"
#include "core/BraidSet.h"
#include "core/DebrisGenerator.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class BraidCoreDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(kWidth, kHeight, &error)) << error;
        ASSERT_TRUE(mayasim::registerNode(MayaBraidCoreNode::typeName, MayaBraidCoreNode::id,
                                          MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
                                          MPxNode::kLocatorNode, &MayaBraidCoreNode::drawClassification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            MayaBraidCoreNode::drawClassification, MayaBraidCoreNodeDrawOverride::registrantId,
            MayaBraidCoreNodeDrawOverride::Creator));
        core = mayasim::createNode(MayaBraidCoreNode::typeName, "braidCoreShape");
        ASSERT_FALSE(core.isNull());
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        ASSERT_NE(node, nullptr);
        M3dView::active3dView().getCamera(camera);
        // Pure green braids: the tubes' and fibers' lighting only scales the colour.
        MPlug color = plug("DisplayColor");
        ASSERT_TRUE(color.child(0).setFloat(0.0f));
        ASSERT_TRUE(color.child(1).setFloat(1.0f));
        ASSERT_TRUE(color.child(2).setFloat(0.0f));
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(MayaBraidCoreNode::drawClassification,
                                                                MayaBraidCoreNodeDrawOverride::registrantId);
    }

    /// A cubic curve along x from x0 to x1 at height y, bending a little in z.
    MObject makeCurve(double x0, double x1, double y) {
        MPointArray points;
        const unsigned cvs = 6;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(x0 + (x1 - x0) * k / (cvs - 1), y, 0.2 * (k % 2)));
        MDoubleArray knots;
        for (double v : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0}) knots.append(v);
        MStatus status;
        MFnNurbsCurve fn;
        fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        return fn.object();
    }
    void connect(MObject curve, unsigned index) {
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidCoreNode::ConnectCurve(curve, core, index, mod));
        ASSERT_TRUE(mod.doIt());
    }
    MPlug plug(const char* name) { return MFnDependencyNode(core).findPlug(name, true); }
    /// An n x n grid of unit quads in the xz plane around the origin, fed to inScalpMesh.
    void connectScalp(int n) {
        MPointArray points;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i - n / 2.0, -0.5, j - n / 2.0));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MFnDependencyNode(fn.object()).findPlug("worldMesh", true).elementByLogicalIndex(0),
                                plug("inScalpMesh")));
        ASSERT_TRUE(mod.doIt());
    }
    /// Pixels of a frame that are clearly red.
    static int RedPixels(const mayasim::Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, y);
                n += c[0] > 100 && c[1] < c[0] / 4 && c[2] < c[0] / 4;
            }
        return n;
    }

    /// One frame; counts the green pixels in the left and right halves and above and below the middle.
    struct Frame {
        mayasim::Image image;
        mayasim::FrameStats stats;
        int green = 0, left = 0, right = 0, top = 0, bottom = 0;
        /// Green pixels of the upper left and lower right quarters.
        int upperLeft = 0, lowerRight = 0;
    };
    Frame frame(unsigned displayStyle = MHWRender::MFrameContext::kGouraudShaded) {
        Frame f;
        mayasim::FrameOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.displayStyle = displayStyle;
        EXPECT_TRUE(mayasim::renderFrame(camera, options, f.image, &f.stats));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto c = f.image.pixel(x, y);
                if (!(c[1] > 30 && c[0] < c[1] / 4 && c[2] < c[1] / 4)) continue;
                ++f.green;
                (x < kWidth / 2 ? f.left : f.right)++;
                (y < kHeight / 2 ? f.top : f.bottom)++;
                if (x < kWidth / 2 && y < kHeight / 2) ++f.upperLeft;
                if (x >= kWidth / 2 && y >= kHeight / 2) ++f.lowerRight;
            }
        return f;
    }
    /// Uploads and draws of one frame.
    mayasim::GLCalls recordedFrame(Frame* out = nullptr) {
        mayasim::GLCallRecording recording;
        Frame f = frame();
        if (out) *out = f;
        return recording.calls();
    }

    mayasim::Session session;
    MObject core;
    MayaBraidCoreNode* node = nullptr;
    MDagPath camera;
};

TEST_F(BraidCoreDrawTest, TheOverrideHasTheCoreNodesDrawingSettings) {
    MHWRender::MPxDrawOverride* override = MayaBraidCoreNodeDrawOverride::Creator(core);
    ASSERT_NE(override, nullptr);
    MDagPath path;
    EXPECT_EQ(int(override->supportedDrawAPIs()), 5);
    EXPECT_FALSE(override->isBounded(path, path));
    EXPECT_FALSE(override->isTransparent());
    EXPECT_FALSE(override->traceCallSequence());
    EXPECT_TRUE(override->transform(path, path).isEquivalent(MMatrix()));
    delete override;
}

TEST_F(BraidCoreDrawTest, StrandsAndFibersAreDrawnWhereTheBraidLiesAndUnchangedBraidsUploadNothing) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    // Nothing connected: the override draws nothing.
    Frame empty;
    const mayasim::GLCalls none = recordedFrame(&empty);
    EXPECT_EQ(empty.green, 0);
    EXPECT_EQ(none.uploads, 0);

    // One braid, left of the middle and above it.
    MObject curve = makeCurve(-12.0, -1.5, 3.0);
    connect(curve, 0);
    Frame strands;
    const mayasim::GLCalls first = recordedFrame(&strands);
    EXPECT_EQ(strands.stats.drawn, 1);
    EXPECT_GT(first.uploads, 0) << "the new braid's tubes are uploaded";
    EXPECT_GT(strands.green, 100) << "the tubes are drawn in the display colour";
    EXPECT_GT(strands.left, 10 * strands.right + 10);
    EXPECT_GT(strands.top, 10 * strands.bottom + 10);
    EXPECT_NE(node->getBraidDirtyFlags(0) & MayaBraidCoreNode::kTubesUploaded, 0u);
    EXPECT_FALSE(node->getGLBufferNames().empty());

    // An unchanged braid is drawn again without uploading anything.
    Frame again;
    const mayasim::GLCalls second = recordedFrame(&again);
    EXPECT_EQ(second.uploads, 0);
    EXPECT_GT(second.draws, 0);
    EXPECT_EQ(again.green, strands.green);

    // A second braid on the right below the middle: only its buffers are uploaded.
    MObject other = makeCurve(1.5, 12.0, -3.0);
    connect(other, 1);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    Frame both;
    recordedFrame(&both);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "uploadTubes"), 1) << "only the new braid's tubes";
    EXPECT_GT(both.lowerRight, 100);
    EXPECT_GT(both.upperLeft, 100);

    // Braid 0 switches to Fibers: its tubes go, its fibers are generated and uploaded.
    trace.clear();
    ASSERT_TRUE(MFnDependencyNode(curve).findPlug("RenderMode", true).setShort(2));
    Frame fibers;
    recordedFrame(&fibers);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "uploadFibers"), 1);
    const std::uint32_t word = node->getBraidDirtyFlags(0);
    EXPECT_NE(word & MayaBraidCoreNode::kFibersUploaded, 0u);
    EXPECT_EQ(word & MayaBraidCoreNode::kTubesUploaded, 0u);
    EXPECT_GT(fibers.upperLeft, 20) << "the fibers are drawn where the braid lies";
    ASSERT_TRUE(mayasim::writePng(fibers.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_fibers.png"));
    ASSERT_TRUE(mayasim::writePng(strands.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_strands.png"));

    // Unchanged fibers are not regenerated either.
    trace.clear();
    const mayasim::GLCalls still = recordedFrame();
    EXPECT_EQ(still.uploads, 0);
    EXPECT_TRUE(trace.empty() || std::count(trace.begin(), trace.end(), "uploadFibers") == 0);

    // Disabled: braid 0 draws nothing and keeps no buffer.
    ASSERT_TRUE(MFnDependencyNode(curve).findPlug("RenderMode", true).setShort(0));
    Frame disabled = frame();
    EXPECT_LT(disabled.upperLeft, 5);
    EXPECT_GT(disabled.lowerRight, 100) << "the other braid is still drawn";
    node->setUpdateTrace(nullptr);
}

TEST_F(BraidCoreDrawTest, WireframeStyleDrawsTheTubesAsOutlines) {
    connect(makeCurve(-9.0, 9.0, 0.0), 0);
    const Frame shaded = frame();
    const Frame wire = frame(MHWRender::MFrameContext::kWireFrame);
    ASSERT_GT(shaded.green, 100);
    EXPECT_GT(wire.green, 0) << "the silhouettes are drawn";
    EXPECT_LT(wire.green, shaded.green) << "outlines cover less than the shaded tubes";
}

TEST_F(BraidCoreDrawTest, ClearingReleasesTheBuffersWhileTheContextIsCurrentAndTheNextFrameUploadsAgain) {
    connect(makeCurve(-9.0, 9.0, 0.0), 0);
    frame();
    const std::vector<std::uint32_t> names = node->getGLBufferNames();
    ASSERT_FALSE(names.empty());
    for (std::uint32_t name : names) EXPECT_TRUE(glIsBuffer(name)) << name;
    node->clearGL();
    for (std::uint32_t name : names) EXPECT_FALSE(glIsBuffer(name)) << name;
    EXPECT_TRUE(node->getGLBufferNames().empty());
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0xE00u, 0xE00u) << "every braid asks to be uploaded again";
    const mayasim::GLCalls calls = recordedFrame();
    EXPECT_GT(calls.uploads, 0);
    const std::vector<std::uint32_t> again = node->getGLBufferNames();
    ASSERT_FALSE(again.empty());

    // Deleting the node deletes its buffers too, with the context current.
    session.resetScene();
    node = nullptr;
    core = MObject();
    for (std::uint32_t name : again) EXPECT_FALSE(glIsBuffer(name)) << name;
}

TEST_F(BraidCoreDrawTest, ARemovedBraidKeepsNoBuffersAndIsNotDrawn) {
    MObject curve = makeCurve(-12.0, -1.5, 3.0);
    connect(curve, 0);
    ASSERT_GT(frame().left, 100);
    const std::vector<std::uint32_t> names = node->getGLBufferNames();
    ASSERT_FALSE(names.empty());
    MDGModifier mod;
    ASSERT_TRUE(MayaBraidCoreNode::DisconnectCurve(curve, core, 0, mod));
    ASSERT_TRUE(mod.doIt());
    const Frame after = frame();
    EXPECT_EQ(after.green, 0) << "nothing is drawn for a slot without a braid";
    for (std::uint32_t name : names) EXPECT_FALSE(glIsBuffer(name)) << name;
}

TEST_F(BraidCoreDrawTest, TheScalpIsUploadedEveryFrameButDrawnOnlyWhenAsked) {
    connectScalp(8);
    Frame hidden;
    const mayasim::GLCalls calls = recordedFrame(&hidden);
    EXPECT_GT(calls.uploads, 0) << "the scalp mesh is uploaded on every update";
    EXPECT_EQ(RedPixels(hidden.image), 0);
    ASSERT_TRUE(plug("DisplayScalp").setBool(true));
    // The flag is read after the update, so the frame after the change shows it.
    frame();
    const Frame shown = frame();
    EXPECT_GT(RedPixels(shown.image), 200) << "the scalp in red, stippled";
    ASSERT_TRUE(mayasim::writePng(shown.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_scalp.png"));
}

// The legacy viewport's draw, called as Maya's legacy viewport would: a normal pass updates and
// draws the braid, a pass while OpenGL is in selection mode neither updates nor draws.
TEST_F(BraidCoreDrawTest, TheLegacyDrawSkipsTheSelectionPassWithoutUpdating) {
    MObject curve = makeCurve(-9.0, 9.0, 0.0);
    connect(curve, 0);
    M3dView view = M3dView::active3dView();
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(core, path));
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    GLuint names[64];
    glSelectBuffer(64, names);
    glRenderMode(GL_SELECT);
    {
        mayasim::GLCallRecording recording;
        node->draw(view, path, M3dView::kGouraudShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 0);
        EXPECT_EQ(recording.calls().uploads, 0);
    }
    glRenderMode(GL_RENDER);
    EXPECT_TRUE(trace.empty()) << "nothing was evaluated or updated";
    EXPECT_EQ(node->getBraidDirtyFlags(0) & MayaBraidCoreNode::kTubesUploaded, 0u);
    node->setUpdateTrace(nullptr);
    {
        mayasim::GLCallRecording recording;
        node->draw(view, path, M3dView::kGouraudShaded, M3dView::kDormant);
        EXPECT_GT(recording.calls().uploads, 0);
        EXPECT_GT(recording.calls().draws, 0);
    }
    EXPECT_NE(node->getBraidDirtyFlags(0) & MayaBraidCoreNode::kTubesUploaded, 0u);
    EXPECT_EQ(node->getBraidDirtyFlags(0) & MayaBraidCoreNode::kDirtyTubes, 0u);
}

// ---------------------------------------------------------------------------------------------
// Debris

/// Pixels in the colour `rgb` (8-bit), up to the shading's scaling of all three channels.
bool IsColour(const std::array<std::uint8_t, 4>& c, const int rgb[3]) {
    const int top = std::max({rgb[0], rgb[1], rgb[2]});
    const int bright = std::max({int(c[0]), int(c[1]), int(c[2])});
    if (bright < 60) return false;
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(c[k]) * top - rgb[k] * bright) > 24 * top) return false;
    return true;
}

/// The screen rectangles (pixels, top row 0) of each debris instance that braid `braid` bakes into
/// `slot`, from its placeholder octahedron's six corners at 0.1 through the instance transform,
/// the parent frame, the frame's view and projection.
struct Rect {
    double x0, y0, x1, y1;
    double cx, cy;
};
/// The corners of the shape instance `i` of a slot draws (its anchor first).
using InstanceCorners = std::function<std::vector<std::array<double, 3>>(std::size_t i)>;
std::vector<Rect> InstanceRects(const orvo::trelix::BraidSet& set, unsigned braid, unsigned slot, const MMatrix& view,
                                const MMatrix& projection, int width, int height,
                                const InstanceCorners& shape = InstanceCorners()) {
    std::vector<std::unique_ptr<std::vector<orvo::trelix::Transform>>> lists;
    orvo::trelix::DebrisGenerator generator;
    set.bakeBraidHullDebris(lists, generator, braid);
    std::vector<Rect> rects;
    if (slot >= lists.size() || !lists[slot]) return rects;
    const MMatrix toClip = MMatrix(set.parentFrame) * view * projection;
    auto project = [&](const double p[3], double& x, double& y) {
        double v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = p[0] * toClip(0, c) + p[1] * toClip(1, c) + p[2] * toClip(2, c) + toClip(3, c);
        x = (v[0] / v[3] * 0.5 + 0.5) * width;
        y = (0.5 - v[1] / v[3] * 0.5) * height;
    };
    const std::vector<std::array<double, 3>> octahedron = {{0, 0, 0},  {0.1, 0, 0}, {-0.1, 0, 0}, {0, 0.1, 0},
                                                           {0, -0.1, 0}, {0, 0, 0.1}, {0, 0, -0.1}};
    for (std::size_t i = 0; i < lists[slot]->size(); ++i) {
        const orvo::trelix::Transform& t = (*lists[slot])[i];
        const std::vector<std::array<double, 3>> corners = shape ? shape(i) : octahedron;
        Rect r{1e30, 1e30, -1e30, -1e30, 0, 0};
        for (std::size_t k = 0; k < corners.size(); ++k) {
            double q[3], x, y;
            for (int row = 0; row < 3; ++row)
                q[row] = t.m[row][0] * corners[k][0] + t.m[row][1] * corners[k][1] + t.m[row][2] * corners[k][2] +
                         t.m[row][3];
            project(q, x, y);
            if (k == 0) {
                r.cx = x;
                r.cy = y;
            }
            r.x0 = std::min(r.x0, x);
            r.y0 = std::min(r.y0, y);
            r.x1 = std::max(r.x1, x);
            r.y1 = std::max(r.y1, y);
        }
        rects.push_back(r);
    }
    return rects;
}

/// Of the pixels in colour `rgb`: how many lie inside one of the rectangles (grown by `margin`),
/// how many outside all of them, and how many rectangles hold at least one of them.
struct Coverage {
    int inside = 0, outside = 0, hit = 0;
};
Coverage CoverageOf(const mayasim::Image& image, const int rgb[3], const std::vector<Rect>& rects, double margin) {
    Coverage c;
    std::vector<bool> hit(rects.size(), false);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (!IsColour(image.pixel(x, y), rgb)) continue;
            bool in = false;
            for (std::size_t k = 0; k < rects.size(); ++k) {
                const Rect& r = rects[k];
                if (x + 0.5 >= r.x0 - margin && x + 0.5 <= r.x1 + margin && y + 0.5 >= r.y0 - margin &&
                    y + 0.5 <= r.y1 + margin) {
                    in = true;
                    hit[k] = true;
                }
            }
            (in ? c.inside : c.outside)++;
        }
    c.hit = static_cast<int>(std::count(hit.begin(), hit.end(), true));
    return c;
}

const int kSlot0Colour[3] = {228, 26, 28};
const int kSlot1Colour[3] = {55, 126, 184};

// Debris read back from the frame: each slot's instances in its palette colour (slot 8 wraps to
// slot 0's), drawn where the baked transforms put the placeholder shape and nowhere else, and
// nothing of a disabled braid.
TEST_F(BraidCoreDrawTest, DebrisIsDrawnInItsSlotsColourWhereItsInstancesLie) {
    ASSERT_TRUE(mayasim::registerNode("ymBraidDebris", MayaBraidDebrisNode::id, MayaBraidDebrisNode::creator,
                                      MayaBraidDebrisNode::initialize, MPxNode::kLocatorNode));
    // Grey braids, so that only debris takes the palette's colours.
    MPlug color = plug("DisplayColor");
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(color.child(k).setFloat(0.3f));
    MObject upperLeft = makeCurve(-12.0, -1.5, 3.0), lowerRight = makeCurve(1.5, 12.0, -3.0);
    connect(upperLeft, 0);
    connect(lowerRight, 1);
    auto debris = [&](MObject curve, double density, double scale, int seed = 0) {
        MObject node = mayasim::createNode("ymBraidDebris");
        MFnDependencyNode fn(node);
        EXPECT_TRUE(fn.findPlug("inDebrisRandomSeed", true).setInt(seed));
        EXPECT_TRUE(fn.findPlug("inDebrisDensity", true).setDouble(density));
        EXPECT_TRUE(fn.findPlug("inDebrisScaleMin", true).setDouble(scale));
        EXPECT_TRUE(fn.findPlug("inDebrisScaleMax", true).setDouble(scale));
        MDGModifier mod;
        EXPECT_TRUE(MayaBraidDebrisNode::ConnectCurve(curve, node, mod));
        EXPECT_TRUE(mod.doIt());
        return node;
    };
    // The upper-left braid: slot 0 and slot 1. The lower-right one: nine slots, only the last dense.
    // Another seed for slot 1, or its instances would hide exactly behind slot 0's.
    debris(upperLeft, 0.5, 4.0);
    debris(upperLeft, 0.5, 4.0, 12345);
    for (int k = 0; k < 8; ++k) debris(lowerRight, 0.0, 4.0);
    debris(lowerRight, 0.5, 4.0);

    Frame f = frame();
    ASSERT_TRUE(mayasim::writePng(f.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_debris.png"));
    const MMatrix& view = f.stats.view;
    const MMatrix& projection = f.stats.projection;
    const orvo::trelix::BraidSet& set = node->getAllBraids();
    const auto slot0 = InstanceRects(set, 0, 0, view, projection, kWidth, kHeight);
    const auto slot1 = InstanceRects(set, 0, 1, view, projection, kWidth, kHeight);
    const auto slot8 = InstanceRects(set, 1, 8, view, projection, kWidth, kHeight);
    ASSERT_GT(slot0.size(), 4u);
    ASSERT_GT(slot1.size(), 4u);
    ASSERT_GT(slot8.size(), 4u);
    EXPECT_TRUE(InstanceRects(set, 1, 0, view, projection, kWidth, kHeight).empty()) << "density 0 places nothing";
    ASSERT_EQ(node->getDebrisInstanceCount(0, 0), slot0.size());
    ASSERT_EQ(node->getDebrisInstanceCount(1, 8), slot8.size());

    // Slot 0's red and slot 8's red are one colour: the red pixels lie in the rectangles of those two
    // slots' instances, and most instances show (the rest are behind the tubes).
    std::vector<Rect> red = slot0;
    red.insert(red.end(), slot8.begin(), slot8.end());
    const Coverage reds = CoverageOf(f.image, kSlot0Colour, red, 1.5);
    EXPECT_GT(reds.inside, 40);
    EXPECT_EQ(reds.outside, 0);
    EXPECT_GE(reds.hit * 2, static_cast<int>(red.size())) << reds.hit << " of " << red.size();
    const Coverage upperReds = CoverageOf(f.image, kSlot0Colour, slot0, 1.5);
    const Coverage lowerReds = CoverageOf(f.image, kSlot0Colour, slot8, 1.5);
    EXPECT_GT(upperReds.inside, 20);
    EXPECT_GT(lowerReds.inside, 20) << "slot 8 is drawn in slot 0's colour";
    // Slot 1's blue lies in slot 1's rectangles only; the lower braid has no slot 1 debris.
    const Coverage blues = CoverageOf(f.image, kSlot1Colour, slot1, 1.5);
    EXPECT_GT(blues.inside, 20);
    EXPECT_EQ(blues.outside, 0);
    EXPECT_GE(blues.hit * 2, static_cast<int>(slot1.size())) << blues.hit << " of " << slot1.size();

    // Disabled, the lower braid draws neither its tubes nor its debris; the upper one is unchanged.
    ASSERT_TRUE(MFnDependencyNode(lowerRight).findPlug("RenderMode", true).setShort(0));
    Frame disabled = frame();
    const Coverage after = CoverageOf(disabled.image, kSlot0Colour, slot0, 1.5);
    EXPECT_EQ(after.outside, 0) << "no red is left where the disabled braid's debris was";
    EXPECT_EQ(after.inside, upperReds.inside);
    EXPECT_EQ(CoverageOf(disabled.image, kSlot1Colour, slot1, 1.5).inside, blues.inside);
}

// A prototype file with three meshes: the viewport uploads the file's meshes in their order, and the
// slot's instances are split over them in consecutive runs, the longer ones first (10 over 3 would
// give 4, 3 and 3). Each instance draws the mesh of its run: every pixel of the slot's colour lies
// where an instance's own triangle projects.
TEST_F(BraidCoreDrawTest, AThreeMeshPrototypeSplitsItsInstancesOverItsMeshesInRuns) {
    ASSERT_TRUE(mayasim::registerNode("ymBraidDebris", MayaBraidDebrisNode::id, MayaBraidDebrisNode::creator,
                                      MayaBraidDebrisNode::initialize, MPxNode::kLocatorNode));
    mavotest::TempDir dir;
    const std::string bake = dir.file("three.bake");
    ASSERT_NO_FATAL_FAILURE(WriteChipsBakeFile(bake, 3));
    MPlug color = plug("DisplayColor");
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(color.child(k).setFloat(0.3f));
    MObject curve = makeCurve(-9.0, 9.0, 0.0);
    connect(curve, 0);
    MObject debris = mayasim::createNode("ymBraidDebris");
    MFnDependencyNode fn(debris);
    ASSERT_TRUE(fn.findPlug("inDebrisDensity", true).setDouble(0.5));
    ASSERT_TRUE(fn.findPlug("inDebrisScaleMin", true).setDouble(4.0));
    ASSERT_TRUE(fn.findPlug("inDebrisScaleMax", true).setDouble(4.0));
    ASSERT_TRUE(fn.findPlug("inDebrisPrototypeFilePath", true).setString(bake.c_str()));
    {
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidDebrisNode::ConnectCurve(curve, debris, mod));
        ASSERT_TRUE(mod.doIt());
    }
    mayasim::clearMessages();
    Frame f = frame();
    ASSERT_TRUE(mayasim::writePng(f.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_three_meshes.png"));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty());

    const std::uint32_t id = node->getDebrisPrototypeId(0, 0);
    ASSERT_NE(id, MayaBraidCoreNode::kNoPrototype);
    const DebrisPrototypeCache& cache = node->getDebrisPrototypes();
    ASSERT_EQ(cache.getNumMeshes(id), 3u);
    const orvo::trelix::gl::MeshGL* meshes = cache.getGLMeshes(id);
    ASSERT_NE(meshes, nullptr);
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(meshes[k].internals().numIndices, 3u) << k;
        EXPECT_FLOAT_EQ(meshes[k].internals().bounds[3], 0.2f * float(k + 1)) << "mesh " << k << " is chip " << k;
    }

    const std::vector<Rect> any =
        InstanceRects(node->getAllBraids(), 0, 0, f.stats.view, f.stats.projection, kWidth, kHeight);
    const std::size_t n = any.size();
    ASSERT_GE(n, 4u) << "density 0.5 places instances";
    ASSERT_EQ(node->getDebrisInstanceCount(0, 0), n);
    const std::vector<std::uint64_t> runs = node->getDebrisInstanceCounts(0, 0);
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(runs[j], n / 3 + (j < n % 3 ? 1 : 0)) << "run " << j << " of " << n;

    // The corners of chip j for the instances of run j.
    const auto chipOf = [&](std::size_t i) {
        std::size_t j = 0, end = runs[0];
        while (i >= end && j + 1 < runs.size()) end += runs[++j];
        return std::vector<std::array<double, 3>>{{0, 0, 0}, {0.2 * double(j + 1), 0, 0}, {0, 0.1, 0}};
    };
    const std::vector<Rect> chips =
        InstanceRects(node->getAllBraids(), 0, 0, f.stats.view, f.stats.projection, kWidth, kHeight, chipOf);
    const Coverage drawn = CoverageOf(f.image, kSlot0Colour, chips, 1.5);
    EXPECT_GT(drawn.inside, 20);
    EXPECT_EQ(drawn.outside, 0);
}

// Back from Fibers to Strands: the rebuilt tubes take the place of the fibers, whose buffer is deleted
// while the context is current.
TEST_F(BraidCoreDrawTest, SwitchingBackToStrandsReleasesTheFibersBuffer) {
    MObject curve = makeCurve(-9.0, 9.0, 0.0);
    connect(curve, 0);
    const Frame strands = frame();
    ASSERT_EQ(node->getGLBufferNames().size(), 2u) << "tubes: a vertex and an index buffer";
    const std::vector<std::uint32_t> tubes = node->getGLBufferNames();
    MPlug mode = MFnDependencyNode(curve).findPlug("RenderMode", true);
    ASSERT_TRUE(mode.setShort(2));
    frame();
    const std::vector<std::uint32_t> fibers = node->getGLBufferNames();
    ASSERT_EQ(fibers.size(), 1u) << "fibers: one vertex buffer, and the tubes released";
    for (std::uint32_t name : tubes) EXPECT_FALSE(glIsBuffer(name)) << name;
    ASSERT_TRUE(mode.setShort(1));
    const Frame back = frame();
    EXPECT_FALSE(glIsBuffer(fibers[0]));
    EXPECT_EQ(node->getGLBufferNames().size(), 2u);
    const std::uint32_t word = node->getBraidDirtyFlags(0);
    EXPECT_NE(word & MayaBraidCoreNode::kTubesUploaded, 0u);
    EXPECT_EQ(word & MayaBraidCoreNode::kFibersUploaded, 0u);
    EXPECT_EQ(back.green, strands.green) << "the same tubes as before";
}

// A braid whose root strand has reached its MaxNumSamples is drawn in the warning red instead of the
// display colour; the other braid keeps the display colour.
TEST_F(BraidCoreDrawTest, ABraidAtItsSampleLimitIsDrawnInTheWarningColour) {
    MObject limited = makeCurve(-12.0, -1.5, 3.0), free = makeCurve(1.5, 12.0, -3.0);
    connect(limited, 0);
    connect(free, 1);
    const Frame before = frame();
    ASSERT_GT(before.upperLeft, 100);
    EXPECT_EQ(RedPixels(before.image), 0);
    MFnDependencyNode fn(limited);
    ASSERT_TRUE(fn.findPlug("MaxNumSamples", true).setInt(100));
    ASSERT_TRUE(fn.findPlug("SamplingRate", true).setDouble(40.0));
    const Frame after = frame();
    const orvo::trelix::SingleBraidData* braid = node->getAllBraids().getBraid(0);
    ASSERT_NE(braid, nullptr);
    ASSERT_GE(braid->rootStrand.numSamples, 100u) << "the sampling rate asks for more than the limit";
    EXPECT_EQ(after.upperLeft, 0) << "no display colour left on the limited braid";
    EXPECT_GT(RedPixels(after.image), 100);
    EXPECT_GT(after.lowerRight, 100) << "the other braid keeps the display colour";
    ASSERT_TRUE(mayasim::writePng(after.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_limit.png"));
}

// ShowFlyAways regenerates the fibers with the fly-away mask and draws them with the colour stream:
// fly-away vertices red, the others white, and nothing in the display colour.
TEST_F(BraidCoreDrawTest, ShowingFlyAwaysDrawsThemRedAndTheOtherFibersWhite) {
    MObject curve = makeCurve(-9.0, 9.0, 0.0);
    connect(curve, 0);
    ASSERT_TRUE(MFnDependencyNode(curve).findPlug("RenderMode", true).setShort(2));
    auto white = [](const mayasim::Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, y);
                n += c[0] > 100 && std::abs(c[0] - c[1]) < 12 && std::abs(c[0] - c[2]) < 12;
            }
        return n;
    };
    const Frame plain = frame();
    ASSERT_GT(plain.green, 100);
    EXPECT_EQ(white(plain.image), 0);
    EXPECT_EQ(RedPixels(plain.image), 0);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(plug("ShowFlyAways").setBool(true));
    const Frame shown = frame();
    node->setUpdateTrace(nullptr);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "uploadFibers"), 1) << "the fibers are made again";
    ASSERT_TRUE(mayasim::writePng(shown.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_flyaways.png"));
    EXPECT_EQ(shown.green, 0);
    EXPECT_GT(white(shown.image), 100);
    EXPECT_GT(RedPixels(shown.image), 10) << "the fly-aways";
}

// With colour from normals the fibers are made with their inward normals, which colour them: a
// fiber whose normal has a large z (the view's depth axis here) turns blue, where the plain
// fibers are all green.
TEST_F(BraidCoreDrawTest, ColourFromNormalsPaintsTheFibersWithTheirInwardNormals) {
    MObject curve = makeCurve(-9.0, 9.0, 0.0);
    connect(curve, 0);
    ASSERT_TRUE(MFnDependencyNode(curve).findPlug("RenderMode", true).setShort(2));
    auto dominant = [](const mayasim::Image& image, int k) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, y);
                n += c[k] > 60 && c[(k + 1) % 3] < c[k] / 2 && c[(k + 2) % 3] < c[k] / 2;
            }
        return n;
    };
    const Frame plain = frame();
    ASSERT_GT(plain.green, 100);
    EXPECT_EQ(dominant(plain.image, 0), 0);
    EXPECT_EQ(dominant(plain.image, 2), 0);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(plug("ColorFromNormals").setBool(true));
    const Frame shown = frame();
    node->setUpdateTrace(nullptr);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "uploadFibers"), 1) << "the fibers are made again";
    ASSERT_TRUE(mayasim::writePng(shown.image, std::string(BRAIDCORE_PICTURE_DIR) + "/braidcore_normals.png"));
    std::printf("red %d green %d blue %d\n", dominant(shown.image, 0), dominant(shown.image, 1),
                dominant(shown.image, 2));
    EXPECT_GT(dominant(shown.image, 2) + dominant(shown.image, 0), 50);
}

// A braid first seen at index 5 grows the records to six entries; the five below stay empty and
// nothing is drawn or kept for them.
TEST_F(BraidCoreDrawTest, ABraidAtIndexFiveLeavesTheSlotsBelowItEmpty) {
    connect(makeCurve(-9.0, 9.0, 0.0), 5);
    const Frame f = frame();
    EXPECT_GT(f.green, 100);
    EXPECT_EQ(node->getAllBraids().getNumBraids(), 6u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(node->getAllBraids().getBraid(i), nullptr) << i;
        EXPECT_EQ(node->getBraidDirtyFlags(i), 0u) << i;
    }
    // Tubes only: a vertex and an index buffer.
    EXPECT_EQ(node->getGLBufferNames().size(), 2u);
}

}  // namespace

// Fibers or samples past what a braid may take, or hull smoothing or rays past the work they may
// take, typed with setAttr: the braid draws nothing and says why once, naming the core node, the
// curve the value was typed on, the braid, its count and the bytes or the work; redrawing with the
// value kept says nothing more; the other braid draws as before. Undoing the setAttr draws the
// braid again.
TEST_F(BraidCoreDrawTest, ABraidPastTheMemoryBoundDrawsNothingAndTheOtherIsUnchanged) {
    struct Case {
        const char* what;
        const char* edit;  // setAttrs of the curve, "%1" its name
        const char* warning;
        const char* measure = "bytes";
    };
    const Case cases[] = {
        {"fibers", "setAttr %1.NumFibers 2000000000", "braid 0: 2000000000 fibers would take"},
        {"samples", "setAttr %1.SamplingRate 1e9; setAttr %1.MaxNumSamples 2000000000",
         "braid 0: 2000000000 samples would take"},
        // The largest smoothness the attribute takes, on a densely sampled curve.
        {"smoothing", "setAttr %1.StrandsSmoothness 20; setAttr %1.SamplingRate 1e4; setAttr %1.MaxNumSamples 100000",
         "braid 0: hulls of ", "ray-segment meetings"},
        {"ray reach", "setAttr %1.FlyAwayLoopOffset 1e6; setAttr %1.SamplingRate 1e4; setAttr %1.MaxNumSamples 5000",
         "braid 0: hulls of ", " ns of one core"},
    };
    MObject upperLeft = makeCurve(-12.0, -1.5, 3.0), lowerRight = makeCurve(1.5, 12.0, -3.0);
    connect(upperLeft, 0);
    connect(lowerRight, 1);
    for (MObject curve : {upperLeft, lowerRight})
        ASSERT_TRUE(MFnDependencyNode(curve).findPlug("RenderMode", true).setShort(2));
    const Frame before = frame();
    ASSERT_GT(before.upperLeft, 20);
    ASSERT_GT(before.lowerRight, 20);
    const std::string name = MFnDependencyNode(upperLeft).name().asChar();
    const std::string prefix = "ymBraidCore: braidCoreShape (curve " + name + "): ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mayasim::clearMessages();
        std::string edit = c.edit;
        for (std::size_t at; (at = edit.find("%1")) != std::string::npos;) edit.replace(at, 2, name);
        ASSERT_TRUE(MGlobal::executeCommand(edit.c_str(), false, true)) << edit;
        const Frame refused = frame();
        EXPECT_EQ(refused.upperLeft, 0) << "nothing drawn for the refused braid";
        EXPECT_EQ(refused.lowerRight, before.lowerRight) << "the other braid is drawn as before";
        const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [&](const std::string& w) {
                                    return w.rfind(prefix + c.warning, 0) == 0 &&
                                           w.find(c.measure) != std::string::npos;
                                }),
                  1)
            << "one warning names the node, the curve, the braid, its count and the " << c.measure << ":\n"
            << ::testing::PrintToString(warnings);
        mayasim::clearMessages();
        EXPECT_EQ(frame().upperLeft, 0);
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty())
            << "the refusal is said once per edit, not at every draw";
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(frame().upperLeft, before.upperLeft) << "the braid is drawn again";
    }
}

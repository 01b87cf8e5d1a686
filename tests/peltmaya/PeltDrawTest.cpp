// The pelt's Viewport 2.0 override in the host's real GL context: one point per point that is not
// bald, at the pixel the camera puts it, in the wireframe colour; nothing with drawPoints off.

#include <maya/MFnCamera.h>
#include <maya/MFnTransform.h>
#include <maya/MDrawRegistry.h>
#include <maya/MHWGeometryUtilities.h>
#include <mayasim/Viewport.h>

#include <GlmReference.h>

#include <cmath>

#include "PeltScene.h"

namespace {

// Renders a pelt through the simulated host into an image and checks the pixels against an
// independent projection of the pelt's own points. The fixture makes a GL context current,
// registers the draw override, and builds a 25 point pelt on a 4 by 4 grid with a camera in front
// of it. One test matches lit pixels to points in both directions and then checks the colour. The
// other turns drawing off and checks that the frame still evaluates the node. Both read the points
// after renderFrame, so they compare against what that frame laid out.
const char* const kClassification = "drawdb/geometry/ymPeltNode";
// Registration and deregistration must use the same pair of strings. The classification also has
// to equal the one PeltScene::SetUp gives the node type, since that is how an override is matched
// to a node.
const char* const kRegistrant = "ymMavoPeltDrawOverrides";

struct PeltDraw : pelttest::PeltScene {
    MObject camera;
    // The grid covers 0 to 4 in x and y at z = 0, so this is 12 units straight out from its
    // centre. The camera gets no rotation, and a Maya camera then looks down -z, towards the grid.
    const glm::dvec3 camT{2.0, 2.0, 12.0};

    void SetUp() override {
        std::string error;
        // The context comes first because the override draws with real GL. GTEST_FAIL returns from
        // SetUp, so nothing below runs without a context.
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        PeltScene::SetUp();
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant,
                                                                          ymPeltNodeDrawOverride::creator));
        grid("plane", 4, 4.0);
        ASSERT_TRUE(mel("ymMavoPelt -create -name fur planeShape"));
        // The count is small so that the points can be checked against the image one by one.
        ASSERT_TRUE(plug("furShape", "numPoints").setValue(25));
        ASSERT_TRUE(plug("furShape", "iterations").setValue(5));
        camera = mayasim::createNode("camera");
        ASSERT_FALSE(camera.isNull());
        MFnTransform(MFnDagNode(camera).parent(0)).setTranslation(MVector(camT.x, camT.y, camT.z), MSpace::kTransform);
    }
    void TearDown() override { MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant); }

    MDagPath cameraPath() {
        MDagPath p;
        MDagPath::getAPathTo(camera, p);
        return p;
    }
    // Channels run from 0 to 255. One channel above 40 is enough, so a wireframe colour strong in
    // a single channel still counts as lit.
    static bool lit(const std::array<std::uint8_t, 4>& c) { return c[0] > 40 || c[1] > 40 || c[2] > 40; }
};

TEST_F(PeltDraw, DrawsOnePointPerNonBaldPointWhereTheCameraPutsIt) {
    // Half of the points bald: baldness "random" against a tolerance of 0.5.
    ASSERT_TRUE(plug("furShape", "baldnessType").setValue(short(1)));
    ASSERT_TRUE(plug("furShape", "baldnessTolerance").setValue(0.5));
    mayasim::FrameOptions options;
    options.width = 200;
    options.height = 200;
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderFrame(cameraPath(), options, image, &stats));
    EXPECT_EQ(stats.drawn, 1);

    glm::dmat4 view, projection;
    glmref::matrices(cameraPath(), camT, glm::dvec3(0.0), options.width, options.height, view, projection);
    // Taken after the render without pulling a plug in between, so these are the points the frame
    // was drawn from.
    const Ypelt& pelt = *peltNode("furShape")->GetPelt();
    int bald = 0;
    std::vector<glm::dvec2> expected;
    for (const YpeltPoint& p : pelt.points) {
        if (p.bald) {
            ++bald;
            continue;
        }
        const glm::dvec2 port = glmref::toPort(glm::dvec3(p.position.x, p.position.y, p.position.z), view,
                                               projection, options.width, options.height);
        // toPort measures y from the bottom edge while image rows count from the top. At height
        // 200, a port y of 150 becomes 50.
        expected.emplace_back(port.x, options.height - port.y);
    }
    // With no bald point, or with nothing but bald points, the comparisons below would pass
    // without testing the filter.
    ASSERT_GT(bald, 0);
    ASSERT_FALSE(expected.empty());
    // The cards leave the bald points out as the drawing does.
    MObject cards;
    ASSERT_TRUE(plug("furShape", "meshOut").getValue(cards));
    EXPECT_EQ(MFnMesh(cards).numVertices(), 4 * int(expected.size()));
    EXPECT_EQ(MFnMesh(cards).numPolygons(), int(expected.size()));
    // Every drawn point is lit at its pixel, and every lit pixel belongs to a drawn point (points of
    // size 3 reach at most 2 pixels from their centre).
    for (const glm::dvec2& e : expected) {
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx)
                found = lit(image.pixel(int(std::floor(e.x)) + dx, int(std::floor(e.y)) + dy));
        EXPECT_TRUE(found) << e.x << ", " << e.y;
    }
    int stray = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (!lit(image.pixel(x, y))) continue;
            bool near = false;
            for (const glm::dvec2& e : expected)
                near = near || (std::fabs(x + 0.5 - e.x) <= 2.5 && std::fabs(y + 0.5 - e.y) <= 2.5);
            stray += near ? 0 : 1;
        }
    EXPECT_EQ(stray, 0);

    // The colour is the wireframe colour of the path.
    MDagPath shape;
    MSelectionList l;
    l.add("furShape");
    l.getDagPath(0, shape);
    const MColor wire = MHWRender::MGeometryUtilities::wireframeColor(shape);
    const glm::dvec2& e = expected[0];
    // Reads the exact pixel that holds the first drawn point. The tolerance of 3 in 255 absorbs
    // the rounding to 8 bits.
    const auto c = image.pixel(int(std::floor(e.x)), int(std::floor(e.y)));
    EXPECT_NEAR(c[0], wire.r * 255, 3);
    EXPECT_NEAR(c[1], wire.g * 255, 3);
    EXPECT_NEAR(c[2], wire.b * 255, 3);
}

TEST_F(PeltDraw, DrawPointsOffDrawsNothingButStillBringsThePeltUpToDate) {
    ASSERT_TRUE(plug("furShape", "drawPoints").setValue(false));
    mayasim::FrameOptions options;
    options.width = 120;
    options.height = 120;
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderFrame(cameraPath(), options, image, &stats));
    EXPECT_EQ(stats.prepared, 1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) ASSERT_FALSE(lit(image.pixel(x, y))) << x << ", " << y;
    // The test reads no output plug itself, so finding the 25 points set in SetUp shows that
    // preparing the frame evaluated the pelt.
    EXPECT_EQ(peltNode("furShape")->GetPelt()->points.size(), 25u);
}

}  // namespace

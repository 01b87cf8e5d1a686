// A groom drawn by the fur drawer inside frames of the host's draw driver: its strands land where GLM's
// camera matrices put them, in their own colours, for several cameras.
#include <gtest/gtest.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GlmReference.h"
#include "GroomPreview.h"
#include "GroomTestSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoFurGLSLData.h"

namespace {

MObject parentOf(const MObject& shape) { return MFnDagNode(shape).parent(0); }

class ViewportFur : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(16, 16, &error)) << error;
        ASSERT_TRUE(mavopreview::registerPreview());
        gltest::addStrands(fur, gltest::rowOfRoots(7, 1.2f), 1.6f, 0.15f);
    }
    void TearDown() override { mavopreview::deregisterPreview(); }

    bool near(const mayasim::Image& image, const glm::dvec2& p, const std::array<int, 3>& colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto c = image.pixel(int(std::floor(p.x)) + dx, int(std::floor(p.y)) + dy);
                if (std::abs(c[0] - colour[0]) <= 1 && std::abs(c[1] - colour[1]) <= 1 &&
                    std::abs(c[2] - colour[2]) <= 1)
                    return true;
            }
        return false;
    }

    mayasim::Session session;
    YMavoFur fur{nullptr, 12};
};

TEST_F(ViewportFur, StrandsLandWhereTheCameraPutsThemInTheirColours) {
    const struct {
        glm::dvec3 locator, camT, camR;
        int w, h;
    } cases[] = {
        {{0, 0, 0}, {0, 0.8, 6}, {0, 0, 0}, 320, 240},
        {{0.5, -0.2, 0.3}, {3, 2, 5}, {-0.3, 0.5, 0}, 400, 300},
        {{-0.4, 0.1, 0}, {-4, 1, 3}, {-0.1, -0.9, 0.05}, 240, 320},
    };
    for (const auto& c : cases) {
        session.resetScene();
        const MObject locator = mayasim::createNode("mavoGroomPreview");
        const MObject camera = mayasim::createNode("camera");
        ASSERT_TRUE(mavopreview::show(locator, fur));
        MFnTransform(parentOf(locator)).setTranslation(MVector(c.locator.x, c.locator.y, c.locator.z),
                                                      MSpace::kTransform);
        MFnTransform camXf(parentOf(camera));
        camXf.setTranslation(MVector(c.camT.x, c.camT.y, c.camT.z), MSpace::kTransform);
        camXf.setRotation(MEulerRotation(c.camR.x, c.camR.y, c.camR.z));
        MDagPath cameraPath;
        MDagPath::getAPathTo(camera, cameraPath);
        glm::dmat4 view, projection;
        glmref::matrices(cameraPath, c.camT, c.camR, c.w, c.h, view, projection);

        mayasim::FrameOptions options;
        options.width = c.w;
        options.height = c.h;
        mayasim::Image image;
        mayasim::FrameStats stats;
        ASSERT_TRUE(mayasim::renderFrame(cameraPath, options, image, &stats));
        EXPECT_EQ(stats.drawn, 1);
        ASSERT_NE(mavopreview::drawer(locator), nullptr);
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            unsigned char rgb[3];
            gltest::strandColour(k, rgb);
            for (int j : {1, 6, 10}) {
                const Yvec3<float> p = fur.strand(k)->vertices()[j];
                const glm::dvec2 port = glmref::toPort(glm::dvec3(p.x, p.y, p.z) + c.locator, view, projection,
                                                       c.w, c.h);
                EXPECT_TRUE(near(image, {port.x, c.h - port.y}, {rgb[0], rgb[1], rgb[2]}))
                    << "strand " << k << " vertex " << j << " camera " << c.camT.x;
            }
        }
    }
}

// One strand behind another as a directional light from +z sees them, the camera looking from +x.
TEST_F(ViewportFur, ShadowsDarkenTheStrandBehind) {
    YMavoFur pair(nullptr, 12);
    pair.startUpdatingStrands();
    for (float z : {0.5f, -0.5f}) {
        auto vertices = gltest::strandVertices(Yvec3<float>(0.0f, 0.0f, z), 12, 1.6f, 0.0f, 0);
        pair.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
    }
    pair.stopUpdatingStrands(YMavoFur::StrandSetChanged);
    pair.width(0.05f);
    const MObject locator = mayasim::createNode("mavoGroomPreview");
    const MObject camera = mayasim::createNode("camera");
    ASSERT_TRUE(mavopreview::show(locator, pair));
    const glm::dvec3 camT(4.0, 0.8, 0.0), camR(0.0, M_PI / 2.0, 0.0);
    MFnTransform camXf(parentOf(camera));
    camXf.setTranslation(MVector(camT.x, camT.y, camT.z), MSpace::kTransform);
    camXf.setRotation(MEulerRotation(camR.x, camR.y, camR.z));
    MDagPath cameraPath;
    MDagPath::getAPathTo(camera, cameraPath);
    mayasim::FrameOptions options;
    options.width = 96;
    options.height = 96;
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options, image));
    YGLMavoFur* drawer = mavopreview::drawer(locator);
    ASSERT_NE(drawer, nullptr);
    YGLMavoFurGLSLData& data = drawer->glslStrandData();
    data.clDeviceType = 2;
    data.useTT = data.useTRT = data.useFBackDirect = false;
    data.useGR = data.useGTT = data.useGTRT = data.useFBackIndirect = false;
    data.beta[0] = 10.0f * 3.14159265f / 180.0f;
    glm::dmat4 view, projection;
    glmref::matrices(cameraPath, camT, camR, options.width, options.height, view, projection);
    // The brightest green near each strand's middle, in the frame's rows (top first).
    const auto brightness = [&](double z) {
        const glm::dvec2 p = glmref::toPort(glm::dvec3(0.0, 0.8, z), view, projection, options.width, options.height);
        int best = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                best = std::max(best, int(image.pixel(int(p.x) + dx, options.height - 1 - int(p.y) + dy)[1]));
        return best;
    };
    ASSERT_TRUE(mavopreview::light(locator, 0.0, 0.0, -1.0, false));
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options, image));
    const int frontLit = brightness(0.5), backLit = brightness(-0.5);
    EXPECT_GT(backLit, 8);
    EXPECT_NEAR(frontLit, backLit, 3);
    ASSERT_TRUE(mavopreview::light(locator, 0.0, 0.0, -1.0, true));
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options, image));
    EXPECT_LT(brightness(-0.5), backLit / 3);
    EXPECT_GT(brightness(0.5), brightness(-0.5) + 5);
    // The locator's drawer goes before the groom it draws.
    session.resetScene();
}

}  // namespace

// Lit hair shading on the real context: a directional light along the line of sight lights straight strands
// with the R lobe alone, checked against the lobe and table values worked out here in double precision;
// with every lobe switched off the strands show the colour table's black.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>

#include "CameraSupport.h"
#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoLight.h"
#include "YGLMavoShadowEngine.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoOSMFileIn.h"
#include "mavotest/TempDir.h"

using gltest::GLTest;

namespace {

class OneLightRig : public YGLMavoLightRig {
public:
    explicit OneLightRig(const YGLMavoLight* light) : m_slot(light, 0u) {}
    std::uint16_t count() const override { return 1; }
    const std::pair<const YGLMavoLight*, std::uint32_t>& light(unsigned short) const override { return m_slot; }
    std::int32_t defaultLightSlot() const override { return -1; }

private:
    std::pair<const YGLMavoLight*, std::uint32_t> m_slot;
};

// A view with no scene light: its default light rides on a fixed-function light of its own.
class DefaultLightRig : public YGLMavoLightRig {
public:
    explicit DefaultLightRig(std::int32_t glLight) : m_glLight(glLight) {}
    std::uint16_t count() const override { return 0; }
    const std::pair<const YGLMavoLight*, std::uint32_t>& light(unsigned short) const override { return m_none; }
    std::int32_t defaultLightSlot() const override { return m_glLight; }

private:
    std::int32_t m_glLight;
    std::pair<const YGLMavoLight*, std::uint32_t> m_none{nullptr, 0u};
};

class LitStrands : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gltest::addStrands(fur, gltest::rowOfRoots(5, 1.0f), 1.6f, 0.0f);
    }
    // Draws with GL_LIGHT0 shining along the line of sight (towards the eye in eye space); the centre
    // strand's pixel in the middle of the image.
    std::array<int, 3> drawCentre(YGLMavoFur& drawer, float background, const YGLMavoLightRig* given = nullptr,
                                  GLenum glLight = GL_LIGHT0) {
        bool changed = false;
        drawer.strandsVBO().syncVBOs(changed);
        glViewport(0, 0, 64, 64);
        glClearColor(background, background, background, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat towardsEye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glLightfv(glLight, GL_POSITION, towardsEye);
        glLightfv(glLight, GL_DIFFUSE, white);
        // Half a pixel to the side, so the centre strand runs through the middle of pixel column 32.
        const double side = -0.5 * std::tan(glm::radians(20.0)) * 4.0 / 32.0;
        const glm::dvec3 eye(side, 0.8, 4.0);
        const glm::dmat4 view = glm::lookAt(eye, eye - glm::dvec3(0, 0, 4), glm::dvec3(0, 1, 0));
        const glm::dmat4 projection = glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0);
        gltest::loadCamera(view, projection);
        YGLMavoLight light;
        OneLightRig rig(&light);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        drawer.drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, given ? given : &rig, nullptr);
        glPopAttrib();
        unsigned char p[4];
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    void shadeROnly(YGLMavoFurGLSLData& data) {
        data.shadingEnabled = true;
        data.clDeviceType = 2;  // the OpenCL CPU device, or the host path without one
        data.useTT = data.useTRT = data.useFBackDirect = false;
        data.useGR = data.useGTT = data.useGTRT = data.useFBackIndirect = false;
        data.alpha[0] = -5.0f * 3.14159265f / 180.0f;
        data.beta[0] = 8.0f * 3.14159265f / 180.0f;
    }
    gltest::ViewOwner owner;
    YMavoFur fur{&owner, 12};
};

TEST_F(LitStrands, TheRLobeAlongTheLineOfSightMatchesItsFormula) {
    YGLMavoFur drawer(fur);
    shadeROnly(drawer.glslStrandData());
    gltest::MessageCapture capture;
    const auto pixel = drawCentre(drawer, 0.0f);
    // At the image centre the strand is perpendicular to the line of sight and the light lies along it:
    // theta_i = theta_r = 0, phi_d = 0, and the R table is read at its last cosine texel, (1/4) F0.
    const double eta = 1.55, f0 = std::pow((eta - 1) / (eta + 1), 2.0);
    const double nR = 0.25 * f0;
    const double v = std::pow(8.0 * M_PI / 180.0, 2.0), alpha = -5.0 * M_PI / 180.0;
    const double rho = 1.0 / v, t0 = std::cos(alpha) * rho;
    const double logI0 = t0 + 0.5 * (-std::log(2.0 * M_PI) + std::log(1.0 / t0)) + 1.0 / (8.0 * t0);
    const double m = std::exp(logI0 - (rho - 0.6931)) * rho / 2.0;
    const double expected = std::min(1.0, m * nR * M_PI) * 255.0;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected, 3.0) << c;
    EXPECT_GT(expected, 10.0);
    EXPECT_EQ(capture.errors(), "");
    // The lit program has no colour attribute: the strand colours do not show.
    unsigned char rgb[3];
    gltest::strandColour(2, rgb);
    EXPECT_NE(pixel[1], int(rgb[1]));
}

TEST_F(LitStrands, TheDefaultLightComesFromItsOwnGLLight) {
    YGLMavoFur drawer(fur);
    shadeROnly(drawer.glslStrandData());
    const auto viaSlot = drawCentre(drawer, 0.0f);
    // GL light 3 along the line of sight, light 0 pointing away: the default-light form reads light 3 only.
    const GLfloat away[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, away);
    const DefaultLightRig rig(3);
    const auto viaDefault = drawCentre(drawer, 0.0f, &rig, GL_LIGHT3);
    EXPECT_GT(viaDefault[0], 10);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(viaDefault[c], viaSlot[c], 1) << c;
}

TEST_F(LitStrands, NoLobeLeavesTheColourTablesBlack) {
    YGLMavoFur drawer(fur);
    shadeROnly(drawer.glslStrandData());
    drawer.glslStrandData().useR = false;
    const auto pixel = drawCentre(drawer, 0.5f);
    EXPECT_EQ(pixel, (std::array<int, 3>{0, 0, 0}));
    // Shading off: the strand colours again.
    drawer.glslStrandData().shadingEnabled = false;
    const auto unlit = drawCentre(drawer, 0.5f);
    unsigned char rgb[3];
    gltest::strandColour(2, rgb);
    EXPECT_EQ(unlit, (std::array<int, 3>{rgb[0], rgb[1], rgb[2]}));
}

}  // namespace

namespace {

// One strand in front of another as a directional light from +z sees them; the camera looks from +x, so
// both show side by side.
class ShadowedStrands : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        fill(fur);
        light.kind = 0;
        light.direction[2] = -1.0f;
        light.shadowMapResolution = 256;
    }
    // `deep`: a third strand far behind both, as the camera sees it, so that the light's maps reach across the
    // ribbons' width as well.
    static void fill(YMavoFur& groom, bool deep = false) {
        groom.startUpdatingStrands();
        std::vector<Yvec3<float>> roots{{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -0.5f}};
        if (deep) roots.emplace_back(-1.0f, 0.0f, 0.0f);
        for (const Yvec3<float>& root : roots) {
            auto vertices = gltest::strandVertices(root, 12, 1.6f, 0.0f, 0);
            groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f,
                            1.0f);
        }
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged);
        groom.width(0.05f);
    }
    // Pixel values at the middle of the front (z = 0.5) and back strands.
    std::pair<int, int> draw(YGLMavoFur& drawer) {
        bool changed = false;
        drawer.strandsVBO().syncVBOs(changed);
        const glm::dvec3 eye(4.0, 0.8, 0.0);
        const glm::dmat4 view = glm::lookAt(eye, glm::dvec3(0, 0.8, 0), glm::dvec3(0, 1, 0));
        const glm::dmat4 projection = glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0);
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gltest::loadCamera(view, projection);
        const GLfloat towardsLight[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, towardsLight);
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        OneLightRig rig(&light);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        drawer.drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, &rig, nullptr);
        glPopAttrib();
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The brightest pixel in a small window around each strand's middle.
        const auto brightest = [&](double z) {
            const glm::dvec4 clip = projection * view * glm::dvec4(0.0, 0.8, z, 1.0);
            const int cx = int((clip.x / clip.w + 1.0) * 32.0), cy = int((clip.y / clip.w + 1.0) * 32.0);
            int best = 0;
            for (int y = cy - 3; y <= cy + 3; ++y)
                for (int x = cx - 2; x <= cx + 2; ++x) best = std::max(best, int(pixels[std::size_t(4 * (64 * y + x) + 1)]));
            return best;
        };
        return {brightest(0.5), brightest(-0.5)};
    }
    void shade(YGLMavoFurGLSLData& data) {
        data.shadingEnabled = true;
        data.clDeviceType = 2;
        data.useTT = data.useTRT = data.useFBackDirect = false;
        data.useGR = data.useGTT = data.useGTRT = data.useFBackIndirect = false;
        data.beta[0] = 10.0f * 3.14159265f / 180.0f;
    }
    gltest::ViewOwner owner;
    YMavoFur fur{&owner, 12};
    YGLMavoLight light;
};

TEST_F(ShadowedStrands, TheStrandBehindIsDarkened) {
    YGLMavoFur drawer(fur);
    shade(drawer.glslStrandData());
    gltest::MessageCapture capture;
    const auto unshadowed = draw(drawer);
    EXPECT_GT(unshadowed.first, 8);
    EXPECT_GT(unshadowed.second, 8);
    EXPECT_NEAR(unshadowed.first, unshadowed.second, 3);

    light.shadow = true;
    ++light.changeCounter;
    const auto shadowed = draw(drawer);
    ASSERT_NE(drawer.shadowEngine()->shadowData(light), nullptr);
    EXPECT_LT(shadowed.second, unshadowed.second / 3) << "the back strand keeps its light";
    EXPECT_GT(shadowed.first, shadowed.second + 5) << "the front strand is as dark as the back one";
    EXPECT_EQ(capture.errors(), "");

    // A changed light is out of date until the next draw rebuilds it.
    ++light.changeCounter;
    EXPECT_EQ(drawer.shadowEngine()->shadowData(light), nullptr);
    draw(drawer);
    EXPECT_NE(drawer.shadowEngine()->shadowData(light), nullptr);
    drawer.strandsAreVisible(true);
    drawer.surfaceIsVisible(false);
    EXPECT_EQ(drawer.shadowEngine()->shadowData(light), nullptr);
}

// Ribbons take the light matrix in eye space. A groom without an owner takes the view GL draws with, and
// matches a groom whose owner hands over that same view.
TEST_F(ShadowedStrands, RibbonsOfAGroomWithoutOwnerAreShadowed) {
    YMavoFur ownerless(nullptr, 12);
    fill(ownerless, true);
    YGLMavoFur drawer(ownerless);
    drawer.shouldDrawStrandWidth(true);
    shade(drawer.glslStrandData());
    gltest::MessageCapture capture;
    const auto unshadowed = draw(drawer);
    EXPECT_GT(unshadowed.second, 8);
    EXPECT_NEAR(unshadowed.first, unshadowed.second, 3);

    light.shadow = true;
    const auto shadowed = draw(drawer);
    ASSERT_NE(drawer.shadowEngine()->shadowData(light), nullptr);
    EXPECT_LT(2 * shadowed.second, unshadowed.second) << "the back ribbon keeps its light";
    EXPECT_NEAR(shadowed.first, unshadowed.first, 3) << "the front ribbon lies in its own shadow";
    EXPECT_GT(shadowed.first, shadowed.second + 5) << "the front ribbon is as dark as the back one";

    glGetFloatv(GL_MODELVIEW_MATRIX, owner.modelView.data());
    YMavoFur ownedGroom(&owner, 12);
    fill(ownedGroom, true);
    YGLMavoFur owned(ownedGroom);
    owned.shouldDrawStrandWidth(true);
    shade(owned.glslStrandData());
    const auto withOwner = draw(owned);
    EXPECT_NEAR(withOwner.first, shadowed.first, 2);
    EXPECT_NEAR(withOwner.second, shadowed.second, 2);
    EXPECT_EQ(capture.errors(), "") << capture.debug();
}

TEST_F(ShadowedStrands, OccupancySlabMapHoldsBothStrandsAtTheirDepths) {
    YGLMavoFur drawer(fur);
    shade(drawer.glslStrandData());
    light.shadow = true;
    draw(drawer);
    const YGLMavoShadowData* shadow = drawer.shadowEngine()->shadowData(light);
    ASSERT_NE(shadow, nullptr);
    const YGLMavoOccupancySlabMap& osm = *shadow->occupancySlabMap();
    const int res = light.shadowMapResolution;
    std::vector<float> range(std::size_t(res * res * 4)), slabs(range.size());
    std::vector<std::uint32_t> occupancy(range.size());
    glBindTexture(GL_TEXTURE_RECTANGLE, osm.depthRangeMap()->id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, range.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, osm.slabMap()->id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, slabs.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, osm.occupancyMap()->id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, occupancy.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    // Where the light matrix puts the strands' middles: one texel, two depths.
    const auto project = [&](float z) {
        const float* m = shadow->lightMatrix().data();
        const float p[4] = {0.0f, 0.8f, z, 1.0f};
        float q[4];
        for (int j = 0; j < 4; ++j) q[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        return glm::vec3(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
    };
    const glm::vec3 front = project(0.5f), back = project(-0.5f);
    ASSERT_NEAR(front.x, back.x, 1e-3f);
    EXPECT_LT(front.z, back.z);
    const std::size_t texel = std::size_t(int(front.y) * res + int(front.x)) * 4;
    EXPECT_NEAR(range[texel], front.z, 2e-3f);
    EXPECT_NEAR(range[texel + 3], back.z, 2e-3f);
    // The front strand in the first slice, the back one in the last: bit 31 of word 0 and bit 0 of word 3.
    EXPECT_EQ(occupancy[texel], 0x80000000u);
    EXPECT_EQ(occupancy[texel + 1], 0u);
    EXPECT_EQ(occupancy[texel + 2], 0u);
    EXPECT_EQ(occupancy[texel + 3], 1u);
    EXPECT_GT(slabs[texel], 0.3f);
    EXPECT_EQ(slabs[texel + 1], 0.0f);
    EXPECT_EQ(slabs[texel + 2], 0.0f);
    EXPECT_GT(slabs[texel + 3], 0.3f);
    // With the strands hidden the rebuilt maps keep their cleared values.
    drawer.strandsAreVisible(false);
    EXPECT_EQ(drawer.shadowEngine()->shadowData(light), nullptr);
    OneLightRig rig(&light);
    drawer.shadowEngine()->update(rig, 6);
    ASSERT_NE(drawer.shadowEngine()->shadowData(light), nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, osm.depthRangeMap()->id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, range.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, osm.occupancyMap()->id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, occupancy.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    EXPECT_EQ(range[texel], 1.0f);
    EXPECT_EQ(range[texel + 3], 0.0f);
    EXPECT_EQ(occupancy[texel] | occupancy[texel + 1] | occupancy[texel + 2] | occupancy[texel + 3], 0u);
}

TEST_F(ShadowedStrands, MapsGoToAFileAndComeBack) {
    YGLMavoFur drawer(fur);
    shade(drawer.glslStrandData());
    light.shadow = true;
    light.shadowMapResolution = 64;
    draw(drawer);
    YGLMavoShadowData* shadow = drawer.shadowEngine()->shadowData(light);
    ASSERT_NE(shadow, nullptr);
    const auto readRange = [&] {
        std::vector<float> range(64 * 64 * 4);
        glBindTexture(GL_TEXTURE_RECTANGLE, shadow->occupancySlabMap()->depthRangeMap()->id());
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, range.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return range;
    };
    const std::vector<float> built = readRange();
    mavotest::TempDir dir;
    const std::string path = dir.file("lights/key.osm");
    gltest::MessageCapture capture;
    ASSERT_TRUE(shadow->saveOSM(path));
    {
        // The file as its own reader sees it: the maps' depth ranges and the light matrix.
        YMavoOSMFileIn in(path.c_str());
        EXPECT_EQ(in.dimensions(), (std::pair<unsigned, unsigned>(64, 64)));
        std::vector<float> depth(64 * 64 * 2), slab(64 * 64 * 4);
        std::vector<unsigned> occupancy(64 * 64 * 4);
        in.read(depth.data(), slab.data(), occupancy.data(), true, true, true);
        for (std::size_t t = 0; t < 64 * 64; ++t) {
            EXPECT_EQ(depth[2 * t], built[4 * t]) << t;
            EXPECT_EQ(depth[2 * t + 1], built[4 * t + 3]) << t;
        }
        for (int i = 0; i < 16; ++i) EXPECT_EQ(in.matrix()[i], shadow->lightMatrix().m[i]);
    }
    // Rebuilt with the strands hidden, the maps are empty; loading puts the saved ones back.
    drawer.strandsAreVisible(false);
    OneLightRig rig(&light);
    drawer.shadowEngine()->update(rig, 6);
    EXPECT_NE(readRange(), built);
    ASSERT_TRUE(shadow->loadOSM(path));
    EXPECT_EQ(readRange(), built);
    EXPECT_FALSE(shadow->loadOSM(dir.file("missing.osm")));
    EXPECT_EQ(capture.errors(), "");
}

TEST_F(ShadowedStrands, DestroyingALightOrAnEngineUnlinksBoth) {
    auto lightInRig = std::make_unique<YGLMavoLight>();
    lightInRig->shadow = true;
    lightInRig->direction[2] = -1.0f;
    lightInRig->shadowMapResolution = 64;
    auto first = std::make_unique<YGLMavoFur>(fur);
    YGLMavoFur second(fur);
    OneLightRig rig(lightInRig.get());
    first->shadowEngine()->update(rig, 6);
    second.shadowEngine()->update(rig, 6);
    EXPECT_EQ(lightInRig->linkedEngines().size(), 2u);
    EXPECT_NE(second.shadowEngine()->shadowData(*lightInRig), nullptr);
    first.reset();
    EXPECT_EQ(lightInRig->linkedEngines().size(), 1u);
    lightInRig.reset();
    EXPECT_EQ(second.shadowEngine()->entryCount(), 0u);
}

}  // namespace

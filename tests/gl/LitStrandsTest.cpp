// Lit hair shading on the real context: a directional light along the line of sight lights straight strands
// with the R lobe alone, checked against the lobe and table values worked out here in double precision;
// with every lobe switched off the strands show the colour table's black.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>

#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoLight.h"
#include "YGLMavoStrandsVBO.h"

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

class LitStrands : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gltest::addStrands(fur, gltest::rowOfRoots(5, 1.0f), 1.6f, 0.0f);
    }
    // Draws with GL_LIGHT0 shining along the line of sight (towards the eye in eye space); the centre
    // strand's pixel in the middle of the image.
    std::array<int, 3> drawCentre(YGLMavoFur& drawer, float background) {
        bool changed = false;
        drawer.strandsVBO().syncVBOs(changed);
        glViewport(0, 0, 64, 64);
        glClearColor(background, background, background, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat towardsEye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, towardsEye);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        // Half a pixel to the side, so the centre strand runs through the middle of pixel column 32.
        const double side = -0.5 * std::tan(glm::radians(20.0)) * 4.0 / 32.0;
        const glm::dvec3 eye(side, 0.8, 4.0);
        const glm::dmat4 view = glm::lookAt(eye, eye - glm::dvec3(0, 0, 4), glm::dvec3(0, 1, 0));
        const glm::dmat4 projection = glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(glm::value_ptr(projection));
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(glm::value_ptr(view));
        YGLMavoLight light;
        OneLightRig rig(&light);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        drawer.drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, &rig, nullptr);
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

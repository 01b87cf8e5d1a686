// GL driver detection from version strings, and the shared multisample target on llvmpipe, which offers
// plain multisampling only.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <set>

#include "CameraSupport.h"
#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavoDriver.h"
#include "YGLMavoFur.h"
#include "YGLMavoMultiSampleRenderTarget.h"
#include "YGLMavoStrandsVBO.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/RequiredTools.h"

using gltest::GLTest;

namespace {

constexpr std::int32_t pack(int a, int b, int c) { return std::int32_t(a << 20 | b << 8 | c); }

TEST(GLDriver, VersionsFromTheVersionString) {
    const struct {
        const char* text;
        std::int32_t gl, driver;
    } table[] = {
        // NVIDIA
        {"4.6.0 NVIDIA 460.73.01", pack(4, 6, 0), pack(460, 73, 1)},
        {"4.6.0 NVIDIA 390.08", pack(4, 6, 0), pack(390, 0, 0)},
        {"3.3.0 NVIDIA 195.36.14", pack(3, 3, 0), pack(195, 36, 14)},
        {"OpenGL ES 3.2 NVIDIA 525.60.11", pack(3, 2, 0), pack(525, 60, 11)},
        // Mesa
        {"4.5 (Compatibility Profile) Mesa 22.3.6", pack(4, 5, 0), -1},
        {"4.6 (Core Profile) Mesa 23.2.1-1ubuntu3.1~22.04.2", pack(4, 6, 0), -1},
        {"3.1 Mesa 10.1.3", pack(3, 1, 0), -1},
        {"OpenGL ES 3.2 Mesa 22.3.6", pack(3, 2, 0), -1},
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", pack(1, 1, 0), -1},
        // AMD: a release number wider than its field keeps major and minor intact.
        {"4.6.14761 Compatibility Profile Context 21.30.23.01 30.0.13023.1012", pack(4, 6, 255), -1},
        {"4.5.13399 Compatibility Profile Context 15.200.1062.1004", pack(4, 5, 255), -1},
        // Apple
        {"2.1 APPLE-18.5.9", pack(2, 1, 0), -1},
        {"4.1 Metal - 83.1", pack(4, 1, 0), -1},
        {"4.1 INTEL-16.0.9", pack(4, 1, 0), -1},
        {"4.6", pack(4, 6, 0), -1},
        // Not a GL version string
        {"", -1, -1},
        {"Mesa 22.3.6", -1, -1},
        {"4", -1, -1},
        {"4. NVIDIA 460.73.01", -1, -1},
        {"4.5abc", -1, -1},
        {"4.5.1.2 NVIDIA 460.73.01", -1, -1},
    };
    for (const auto& row : table) {
        mavotest::MessageCapture capture;
        YGLMavoDriver driver;
        driver.parse(row.text);
        EXPECT_EQ(driver.glVersion(), row.gl) << row.text;
        EXPECT_EQ(driver.nvidiaDriverVersion(), row.driver) << row.text;
        EXPECT_EQ(capture.warnings().find("unrecognised OpenGL version string") != std::string::npos, row.gl == -1)
            << row.text;
        // The drawing pass takes the texture-coordinate varyings up to 195.36.14 only.
        EXPECT_EQ(std::uint32_t(driver.nvidiaDriverVersion()) <= 0xC30240Eu, row.driver == pack(195, 36, 14));
    }
}

TEST(GLDriver, SampleModeOrder) {
    std::vector<YGLMavoMultiSampleRenderTarget::SampleMode> modes = {{0, 0}, {8, 4}, {4, 4}, {16, 8}, {8, 8}};
    std::sort(modes.begin(), modes.end(), YGLMavoMultiSampleRenderTarget::SortByColourSamplesThenCoverage);
    const std::vector<YGLMavoMultiSampleRenderTarget::SampleMode> expected = {{0, 0}, {4, 4}, {8, 4}, {8, 8}, {16, 8}};
    EXPECT_EQ(modes, expected);
}

std::vector<YGLMavoMultiSampleRenderTarget::SampleMode> g_reported;
void reportModes(const std::vector<YGLMavoMultiSampleRenderTarget::SampleMode>& modes) { g_reported = modes; }

class MultiSampled : public GLTest {
protected:
    // One frame of slanted strands; the pixel colours seen.
    std::set<std::array<int, 3>> frame(YGLMavoFur& drawer, bool multisample) {
        drawer.shouldDrawStrandsMultiSampled(multisample);
        bool changed = false;
        drawer.strandsVBO().syncVBOs(changed);
        glViewport(0, 0, 64, 64);
        glClearColor(0.5f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const glm::dmat4 view = glm::lookAt(glm::dvec3(0, 0.7, 3), glm::dvec3(0, 0.7, 0), glm::dvec3(0, 1, 0));
        const glm::dmat4 projection = glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0);
        gltest::loadCamera(view, projection);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        drawer.drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, nullptr, nullptr);
        glPopAttrib();
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::set<std::array<int, 3>> colours;
        for (std::size_t i = 0; i < pixels.size(); i += 4) colours.insert({pixels[i], pixels[i + 1], pixels[i + 2]});
        return colours;
    }
};

TEST_F(MultiSampled, PlainModesResolveIntoTheHostFramebuffer) {
    YGLMavoMultiSampleRenderTarget::SetInitCallback(reportModes);
    gltest::ViewOwner owner;
    YMavoFur fur(&owner, 12);
    gltest::addStrands(fur, gltest::rowOfRoots(3, 0.8f), 1.4f, 0.6f);
    YGLMavoFur drawer(fur);

    // Single-sampled: strand colours on the background and nothing else.
    std::set<std::array<int, 3>> allowed = {{128, 0, 0}};
    for (std::size_t k = 0; k < 3; ++k) {
        unsigned char rgb[3];
        gltest::strandColour(k, rgb);
        allowed.insert({rgb[0], rgb[1], rgb[2]});
    }
    auto colours = frame(drawer, false);
    EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), colours.begin(), colours.end()));
    EXPECT_TRUE(drawer.multiSampleTarget() == nullptr);

    // The first multisampled draw lists the modes: llvmpipe has no coverage modes, so the plain ones
    // (as many coverage as colour samples) follow entry 0.
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    colours = frame(drawer, true);
    const auto& modes = YGLMavoMultiSampleRenderTarget::sampleModes();
    ASSERT_GE(modes.size(), 1u);
    EXPECT_EQ(modes[0], (YGLMavoMultiSampleRenderTarget::SampleMode{0, 0}));
    EXPECT_EQ(g_reported, modes);
    for (std::size_t i = 1; i < modes.size(); ++i) EXPECT_EQ(modes[i].first, modes[i].second);
    MAVO_REQUIRE_TOOL(most >= 2, "multisampling in the GL");
    ASSERT_GE(modes.size(), 2u);

    // Entry 0 still draws through the target, single-sampled.
    ASSERT_TRUE(drawer.multiSampleTarget() != nullptr);
    EXPECT_FALSE(drawer.multiSampleTarget()->active());
    YGLMavoMultiSampleRenderTarget::sampleMode(modes.size());  // past the list: ignored
    EXPECT_EQ(YGLMavoMultiSampleRenderTarget::sampleMode(), 0u);

    gltest::MessageCapture capture;
    YGLMavoMultiSampleRenderTarget::sampleMode(modes.size() - 1);
    colours = frame(drawer, true);
    EXPECT_TRUE(drawer.multiSampleTarget()->active());
    // The background came through the copy into the target and back; slanted edges now blend.
    EXPECT_TRUE(colours.count({128, 0, 0}));
    std::size_t blended = 0;
    for (const auto& c : colours) blended += allowed.count(c) == 0;
    EXPECT_GT(blended, 10u);
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(capture.errors(), "");
    YGLMavoMultiSampleRenderTarget::sampleMode(0);
    YGLMavoMultiSampleRenderTarget::SetInitCallback(nullptr);

    // A draw without multisampling lets go of the target.
    frame(drawer, false);
    EXPECT_TRUE(drawer.multiSampleTarget() == nullptr);
}

}  // namespace

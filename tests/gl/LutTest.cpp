// Look-up-table textures from CSP files and their shared cache, on the real context.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "GLTestSupport.h"
#include "YGLMavoLut.h"

using gltest::GLTest;
using gltest::MessageCapture;

namespace {

// Writes small CSP table files into a temporary directory, loads them through YGLMavoLut directly
// or through YGLMavoLutManager, and compares what the GL holds with the numbers in the file. ramp
// builds a table's text and hands it to write, whose returned path goes to the loader; texels then
// reads the 1-D texture back. SetUp has to create the directory before a test writes, and TearDown
// deletes it with its files.
class LutTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's files.
        m_dir = std::filesystem::temp_directory_path() / ("mavo_lut_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (m_dir / name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path) << text;
        return path;
    }

    // A 1-D table of n entries ramping 0..1 with the given pre-LUT line for all three channels.
    std::string ramp(const std::string& name, int n, const std::string& preLut) {
        // preLut is joined three times with no separator, so it must end in its own newline. "2\n0
        // 4\n0 4\n" gives every channel a count of 2, inputs 0 and 4 and outputs 0 and 4.
        std::string text = "CSPLUTV100\n1D\n" + preLut + preLut + preLut + std::to_string(n) + "\n";
        for (int k = 0; k < n; ++k) {
            // n must be at least 2, or this divides by zero. With n = 4 the values are 0, 1/3, 2/3
            // and 1; the channels get different ramps, so swapped channels would show.
            const float v = float(k) / float(n - 1);
            text +=
                std::to_string(v) + " " + std::to_string(v * 0.5f) + " " + std::to_string(1.0f - v) + "\n";
        }
        return write(name, text);
    }

    std::vector<float> texels(const YGLMavoLut& lut, int* width) {
        glBindTexture(GL_TEXTURE_1D, lut.texture().id());
        glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, width);
        // Sized from the queried width because glGetTexImage writes the whole level, three floats
        // a texel.
        std::vector<float> rgb(size_t(*width) * 3);
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGB, GL_FLOAT, rgb.data());
        glBindTexture(GL_TEXTURE_1D, 0);
        return rgb;
    }

    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(LutTest, IdentityHasTwoTexelsAndLeavesBindingsAlone) {
    // A foreign texture on unit 2 makes any change of unit or binding by the constructor visible.
    Yglo::TextureObject other(GL_TEXTURE_1D);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_1D, other.id());
    YGLMavoLut lut;
    EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_1D), other.id());
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_1D, 0);
    glActiveTexture(GL_TEXTURE0);

    EXPECT_EQ(lut.scale(), (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(lut.bias(), (std::array<float, 3>{0, 0, 0}));
    // For n texels the scale is (n - 1) / n and the bias 1 / (2n). With n = 2, input 0 maps to
    // 0.25 and input 1 to 0.75, the two texel centres.
    EXPECT_FLOAT_EQ(lut.texelScale(), 0.5f);
    EXPECT_FLOAT_EQ(lut.texelBias(), 0.25f);
    int width = 0;
    EXPECT_EQ(texels(lut, &width), (std::vector<float>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(width, 2);
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_1D, lut.texture().id());
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glBindTexture(GL_TEXTURE_1D, 0);
    EXPECT_EQ(internal, GL_RGB16F);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LutTest, FileTableLandsInTheTextureWithScaleAndBiasFromThePreLutEnds) {
    const std::string path = ramp("ramp.csp", 1024, "2\n0 4\n0 4\n");
    YGLMavoLut lut(path);
    EXPECT_EQ(lut.scale(), (std::array<float, 3>{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(lut.bias(), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(lut.texelScale(), 1023.0f / 1024.0f);
    EXPECT_FLOAT_EQ(lut.texelBias(), 1.0f / 2048.0f);
    int width = 0;
    const auto rgb = texels(lut, &width);
    ASSERT_EQ(width, 1024);
    // Steps of 97 check eleven texels, 0 to 970. The 1e-6 in the tolerance covers the six decimals
    // that std::to_string writes.
    for (int k = 0; k < 1024; k += 97) {
        const float v = float(k) / 1023.0f;
        // Half floats keep 11 significant bits.
        EXPECT_NEAR(rgb[size_t(3 * k)], v, v * 1e-3f + 1e-6f) << k;
        EXPECT_NEAR(rgb[size_t(3 * k + 1)], 0.5f * v, v * 1e-3f + 1e-6f) << k;
        EXPECT_NEAR(rgb[size_t(3 * k + 2)], 1.0f - v, 1e-3f) << k;
    }
}

TEST_F(LutTest, ShortPreLutKeepsUnitScaleAndOffsetPreLutSetsBias) {
    const std::string path =
        write("mixed.csp", "CSPLUTV100\n1D\n1\n0.5\n0.5\n3\n-1 0 3\n0 0 1\n0\n.\n.\n2\n0 0 0\n1 1 1\n");
    YGLMavoLut lut(path);
    // Green runs from -1 to 3: its bias is 1 and its scale 1 / (3 - -1) = 0.25, so adding the bias
    // before scaling takes -1 to 0 and 3 to 1. Red has one input and blue none, so neither has a
    // span to scale by.
    EXPECT_EQ(lut.scale(), (std::array<float, 3>{1.0f, 0.25f, 1.0f}));
    EXPECT_EQ(lut.bias(), (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
}

TEST_F(LutTest, ManagerSharesPerPathAndForgetsReleasedTables) {
    YGLMavoLutManager manager;
    const std::string path = ramp("shared.csp", 4, "2\n0 1\n0 1\n");
    auto a = manager.get(path);
    auto b = manager.get(path);
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager.cachedCount(), 1u);
    auto id1 = manager.get("");
    EXPECT_EQ(manager.get(""), id1);
    EXPECT_NE(id1, a);
    a.reset();
    b.reset();
    // The cache does not keep a table alive: the count falls once both handles are gone. id1 is
    // still held here and is not counted.
    EXPECT_EQ(manager.cachedCount(), 0u);
    // The file is read again: a changed file gives the new table.
    ramp("shared.csp", 8, "2\n0 1\n0 1\n");
    auto c = manager.get(path);
    int width = 0;
    texels(*c, &width);
    EXPECT_EQ(width, 8);
    id1.reset();
    auto id2 = manager.get("");
    ASSERT_NE(id2, nullptr);
    EXPECT_EQ(id2->texelBias(), 0.25f) << "a new identity table";
}

TEST_F(LutTest, UnusableFilesReportAndFallBackToIdentityEachTime) {
    YGLMavoLutManager manager;
    MessageCapture capture;
    // Held for the whole test, so that every failed load can be compared with this one table.
    const auto identity = manager.get("");
    const std::string threeD = write("cube.csp", "CSPLUTV100\n3D\n0\n.\n.\n0\n.\n.\n0\n.\n.\n1 1 1\n0 0 0\n");
    const std::string broken = write("broken.csp", "CSPLUTV100\n1D\n3\n0 1\n");
    // Red's two inputs are both 1, a span of zero from which no scale can be formed.
    const std::string flat = write("flat.csp", "CSPLUTV100\n1D\n2\n1 1\n0 1\n0\n.\n.\n0\n.\n.\n1\n0 0 0\n");
    const std::string missing = (m_dir / "nothere.csp").string();
    const struct {
        std::string path;
        std::string why;
    } table[] = {
        {threeD, "3D luts unsupported"},
        {broken, "line 4 of csp file has incorrect number of pre-lut input values"},
        {missing, "no lut data"},
        {flat, "lut pre-lut inputs do not ascend"},
    };
    // Grows with every attempt because the capture keeps earlier messages, so a missing or
    // repeated report fails at once.
    std::string expected;
    for (const auto& row : table) {
        // Nothing is cached for a failed path: every attempt reads the file again and reports again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(manager.get(row.path), identity) << row.path;
            expected += "Failed to read lut file \"" + row.path + "\" : " + row.why + "\n";
            EXPECT_EQ(capture.errors(), expected);
        }
    }
    EXPECT_EQ(manager.cachedCount(), 0u);
}

TEST_F(LutTest, TablesOutliveTheirManager) {
    std::shared_ptr<YGLMavoLut> kept;
    {
        YGLMavoLutManager manager;
        kept = manager.get(ramp("outlive.csp", 2, "0\n.\n.\n"));
    }
    kept.reset();  // must not touch the destroyed cache (the sanitizer build checks this)
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(&YGLMavoLutManager::instance(), &YGLMavoLutManager::instance());
}

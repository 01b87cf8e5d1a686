// Curves drawn as one-pixel lines with the shared GLSL program, on a real GL context.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Viewport.h>

#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "YmMavoCurveGL.h"
#include "mavotest/FdCapture.h"
#include "mavotest/Process.h"
#include "mavotest/RequiredTools.h"
#include "mavotest/TempDir.h"

namespace {

constexpr int kSize = 64;

class CurveGL : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(kSize, kSize, &error)) << error;
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // Draws the curves with the program in `colour` (null: the default) and reads the frame back.
    std::vector<unsigned char> render(const std::vector<const YmMavoCurveGL*>& curves, const glm::mat4& mvp,
                                      const float* colour) {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        YmMavoCurveGL::BindCurvesShader(glm::value_ptr(mvp), kSize, kSize, colour);
        for (const YmMavoCurveGL* c : curves)
            c->drawGL();
        YmMavoCurveGL::UnbindCurvesShader();
        glFinish();
        std::vector<unsigned char> px(std::size_t(kSize * kSize * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

int bufferSize(unsigned name) {
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

}  // namespace

TEST(CurveGLSL, StagesPassGlslangValidator) {
    const std::string tool = mavotest::findOnPath("glslangValidator");
    MAVO_REQUIRE_TOOL(!tool.empty(), "glslangValidator (Debian glslang-tools)");
    mavotest::TempDir dir;
    const struct {
        const char* ext;
        const char* source;
    } stages[] = {{"vert", CurvesShader::vertexSource()},
                  {"geom", CurvesShader::geometrySource()},
                  {"frag", CurvesShader::fragmentSource()}};
    std::vector<std::string> args = {tool, "-l"};
    for (const auto& s : stages) {
        const std::string path = dir.path() + "/curve." + s.ext;
        std::ofstream(path) << s.source;
        const auto one = mavotest::runProcess({tool, path});
        EXPECT_EQ(0, one.exitCode) << s.ext << ": " << one.out;
        args.push_back(path);
    }
    // Linked together as one program.
    const auto linked = mavotest::runProcess(args);
    EXPECT_EQ(0, linked.exitCode) << linked.out;
}

TEST_F(CurveGL, ProgramLinksAndIsReleasedInItsContext) {
    CurvesShader* s = GetCurvesShader();
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->linked());
    const unsigned name = s->program();
    EXPECT_TRUE(glIsProgram(name));
    EXPECT_EQ(s, GetCurvesShader());  // one program per context
    YmMavoCurveGL::releaseSharedGL();
    EXPECT_FALSE(glIsProgram(name));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // The next use builds it again.
    ASSERT_NE(nullptr, GetCurvesShader());
    EXPECT_TRUE(GetCurvesShader()->linked());
}

TEST_F(CurveGL, LinesAreOnePixelWideAtEveryDepth) {
    const glm::mat4 proj = glm::perspective(glm::radians(50.0f), 1.0f, 0.1f, 100.0f);
    for (float z : {-0.5f, -60.0f}) {
        // A nearly horizontal line across the view at depth z, and a vertical one.
        const float w = -z * std::tan(glm::radians(25.0f)) * 0.8f;
        const std::vector<Yvec3<double>> h = {{-w, 0.1 * w, z}, {w, 0.13 * w, z}};
        const std::vector<Yvec3<double>> v = {{0.3 * w, -w, z}, {0.32 * w, w, z}};
        YmMavoCurveGL horizontal, vertical;
        horizontal.updateGL(h.data(), 2);
        vertical.updateGL(v.data(), 2);
        const auto px = render({&horizontal}, proj, nullptr);
        // Every column the line crosses holds exactly one lit pixel, pure red (the default colour).
        int columns = 0;
        for (int x = 12; x < kSize - 12; ++x) {
            int lit = 0;
            for (int y = 0; y < kSize; ++y) {
                const unsigned char* p = &px[std::size_t((y * kSize + x) * 4)];
                if (p[0] || p[1] || p[2]) {
                    ++lit;
                    EXPECT_EQ(255, p[0]);
                    EXPECT_EQ(0, p[1]);
                    EXPECT_EQ(0, p[2]);
                }
            }
            EXPECT_EQ(1, lit) << "column " << x << " depth " << z;
            ++columns;
        }
        EXPECT_GT(columns, 30);
        const float green[3] = {0.0f, 1.0f, 0.0f};
        const auto pv = render({&vertical}, proj, green);
        for (int y = 12; y < kSize - 12; ++y) {
            int lit = 0;
            for (int x = 0; x < kSize; ++x) {
                const unsigned char* p = &pv[std::size_t((y * kSize + x) * 4)];
                if (p[1]) {
                    ++lit;
                    EXPECT_EQ(0, p[0]);
                }
            }
            EXPECT_EQ(1, lit) << "row " << y << " depth " << z;
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(CurveGL, BufferIsRemadeOnlyWhenThePointCountChanges) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    std::vector<Yvec3<double>> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    YmMavoCurveGL c;
    EXPECT_EQ(0u, c.buffer());
    // Storage is made (glBufferData) only when the count changes; every update uploads the points once.
    struct Step {
        std::size_t count;
        int allocations, uploads, size;
    };
    const Step steps[] = {{3, 1, 1, 36}, {3, 0, 1, 36}, {3, 0, 1, 36},
                          {4, 1, 1, 48}, {4, 0, 1, 48}, {2, 1, 1, 24}};
    unsigned previous = 0;
    for (const Step& step : steps) {
        while (pts.size() < step.count) pts.push_back({double(pts.size()), 2, 2});
        pts[1].y += 1.0;
        mayasim::GLCalls calls;
        {
            mayasim::GLCallRecording recording;
            c.updateGL(pts.data(), step.count);
            calls = recording.calls();
        }
        EXPECT_EQ(step.allocations, calls.byName["glBufferData"]) << step.count;
        EXPECT_EQ(step.uploads, calls.byName["glBufferSubData"]) << step.count;
        EXPECT_EQ(step.allocations + step.uploads, calls.uploads) << step.count;
        ASSERT_NE(0u, c.buffer());
        EXPECT_EQ(step.size, bufferSize(c.buffer()));
        if (step.allocations == 0) { EXPECT_EQ(previous, c.buffer()); }
        // A buffer given up is deleted.
        if (step.allocations == 1 && previous != 0) {
            EXPECT_FALSE(glIsBuffer(previous) && previous != c.buffer());
        }
        previous = c.buffer();
        // The buffer holds the points of this update.
        float back[3] = {};
        glBindBuffer(GL_ARRAY_BUFFER, c.buffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 12, 12, back);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(float(pts[1].y), back[1]);
    }
    // Drawing uploads nothing.
    const glm::mat4 identity(1.0f);
    YmMavoCurveGL::BindCurvesShader(glm::value_ptr(identity), kSize, kSize, nullptr);
    {
        mayasim::GLCallRecording recording;
        c.drawGL();
        EXPECT_EQ(0, recording.calls().uploads);
        EXPECT_EQ(1, recording.calls().draws);
    }
    YmMavoCurveGL::UnbindCurvesShader();
    // No points: no buffer, nothing uploaded and nothing drawn.
    const unsigned last = c.buffer();
    {
        mayasim::GLCallRecording recording;
        c.updateGL(pts.data(), 0);
        c.drawGL();
        EXPECT_EQ(0, recording.calls().uploads);
        EXPECT_EQ(0, recording.calls().draws);
    }
    EXPECT_EQ(0u, c.buffer());
    EXPECT_FALSE(glIsBuffer(last));
    // clearGL drops the buffer; the next update makes a new one.
    c.updateGL(pts.data(), 4);
    c.clearGL();
    EXPECT_EQ(0u, c.buffer());
    {
        mayasim::GLCallRecording recording;
        c.updateGL(pts.data(), 4);
        EXPECT_EQ(1, recording.calls().byName["glBufferData"]);
    }
    EXPECT_NE(0u, c.buffer());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(CurveGL, AContextMadeAnewBuildsItsOwnProgramAndBuffers) {
    const glm::mat4 proj = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    const std::vector<Yvec3<double>> h = {{-0.8, 0.05, 0}, {0.8, 0.05, 0}};
    YmMavoCurveGL c;
    c.updateGL(h.data(), 2);
    render({&c}, proj, nullptr);
    mayasim::destroyGLContext();
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(kSize, kSize, &error)) << error;
    while (glGetError() != GL_NO_ERROR) {
    }
    // The old buffer and program went with their context: both are made again, without GL errors.
    mavotest::FdCapture err(2);
    c.updateGL(h.data(), 2);
    const auto px = render({&c}, proj, nullptr);
    EXPECT_EQ("", err.finish());
    int lit = 0;
    for (std::size_t i = 0; i < px.size(); i += 4)
        lit += px[i] == 255;
    EXPECT_GT(lit, 40);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(CurveGL, ErrorsAreReportedWithTheirNames) {
    EXPECT_TRUE(CheckGLErrors("here.cpp", 1));
    mavotest::FdCapture err(2);
    glEnable(0x1234);
    const bool ok = CheckGLErrors("curve.cpp", 42);
    const std::string text = err.finish();
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos, text.find("[MAVO] GL error in curve.cpp[42]: invalid enumerant\n")) << text;
}

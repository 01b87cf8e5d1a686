// GL start-up, the error report and the wire box, on the real context.
#include <GL/glu.h>
#include <orvo/Ybbox3.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "GLTestSupport.h"
#include "YGLMavo.h"
#include "YgloObjects.h"

using gltest::GLTest;
using gltest::MessageCapture;

namespace {

// GL errors are provoked on purpose and followed to where they end up: a report written to a file,
// an installed handler, or the error stream. The recording handler is a plain function, so it
// leaves its calls in a global list that a test clears before use. Start-up keeps state for the
// whole process and is therefore tested in child processes that answer through their exit code.
// The box is checked last, by reading back the lines GL received.
struct HandlerCall {
    std::string file;
    long line;
    std::string text;
};
std::vector<HandlerCall> g_calls;
void recordingHandler(const char* file, long line, const char* text) {
    // File and text are copied into strings, so a record stays valid whatever the caller does with
    // its pointers afterwards.
    g_calls.push_back({file, line, text});
}

}  // namespace

// The report names each error as GLU does; any code outside the six is "unknown".
TEST(GLErrorNames, MatchGluForTheSixErrorsAndUnknownOtherwise) {
    for (GLenum code : {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION, GL_STACK_OVERFLOW,
                        GL_STACK_UNDERFLOW, GL_OUT_OF_MEMORY})
        EXPECT_STREQ(yMavoGLErrorName(code), reinterpret_cast<const char*>(gluErrorString(code))) << code;
    EXPECT_STREQ(yMavoGLErrorName(GL_INVALID_FRAMEBUFFER_OPERATION), "unknown");
    EXPECT_STREQ(yMavoGLErrorName(0x1234), "unknown");
}

TEST_F(GLTest, ErrorReportWritesOneLinePerQueuedErrorAndNothingWhenClean) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // An empty queue returns 0 and leaves the file untouched, so the text read later comes from
    // the second call alone.
    EXPECT_EQ(yMavoGLReportErrors("src/gl/Draw.cpp", 41, out), 0);
    EXPECT_EQ(gltest::readAll(out), "");

    // An unknown capability queues GL_INVALID_ENUM and changes no other state.
    glEnable(0x7FFF);  // not a capability
    const int taken = yMavoGLReportErrors("src/gl/Draw.cpp", 42, out);
    EXPECT_GE(taken, 1);
    const std::string text = gltest::readAll(out);
    EXPECT_EQ(text.substr(0, 52), "Mavo OpenGL error in file src/gl/Draw.cpp[42]: inval");
    EXPECT_EQ(text.find("Mavo OpenGL error in file src/gl/Draw.cpp[42]: invalid enumerant\n"), 0u) << text;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the queue is drained";
    std::fclose(out);
}

TEST_F(GLTest, CheckErrorHandsEveryErrorToTheInstalledHandler) {
    g_calls.clear();
    // Installing a handler returns the one it replaces. It is put back at the end, where the
    // returned pointer also proves that the recording handler was still in place.
    Yglo::ErrorHandler previous = Yglo::errorHandler(recordingHandler);
    EXPECT_FALSE(Yglo::checkError("a.cpp", 7));
    EXPECT_TRUE(g_calls.empty());

    // The negative width is what raises GL_INVALID_VALUE; the null data pointer is allowed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, -4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(Yglo::checkError("a.cpp", 8));
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0].file, "a.cpp");
    EXPECT_EQ(g_calls[0].line, 8);
    EXPECT_EQ(g_calls[0].text, "invalid value");
    // The call before emptied the queue, so the same error isn't reported twice.
    EXPECT_FALSE(Yglo::checkError("a.cpp", 9));
    EXPECT_EQ(Yglo::errorHandler(previous), &recordingHandler);
}

TEST(GLStartUp, ErrorHandlerWritesOneLineToTheErrorStream) {
    MessageCapture capture;
    // The handler is called directly with made-up arguments, so this needs no context.
    yMavoGLErrorHandler("src/gl/YGLMavoFur.cpp", 12, "invalid operation");
    EXPECT_EQ(capture.errors(), "OpenGL Error : invalid operation caught at src/gl/YGLMavoFur.cpp:12\n");
}

TEST(GLStartUp, ProgramManagerIsOneForTheProcess) {
    EXPECT_NE(yMavoGLShaderProgramManager(), nullptr);
    EXPECT_EQ(yMavoGLShaderProgramManager(), yMavoGLShaderProgramManager());
}

// The start-up runs once per process, so each case runs in a fresh copy of this program.
class GLStartUpProcess : public ::testing::Test {
protected:
    // The threadsafe style starts the program again for the child, where the default style may
    // only fork. A fork would inherit whatever start-up state earlier tests left behind.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GLStartUpProcess, FirstInitWritesOneVersionLineAndLaterCallsNothing) {
    // Failed expectations inside the child would not reach this process, so the outcome is packed
    // into the exit code: 0 for success, 1 for a failed check, 2 when no context could be made.
    EXPECT_EXIT(
        {
            std::string error;
            if (!mayasim::makeGLContextCurrent(16, 16, &error)) std::_Exit(2);
            MessageCapture capture;
            yMavoGLInit();
            const std::string first = capture.debug();
            const bool oneLine = first.rfind("GL version ", 0) == 0 && first.find('\n') == first.size() - 1;
            yMavoGLInit();
            const bool silent = capture.debug() == first && capture.errors().empty();
            // The installed handler now routes wrapper errors to the error stream.
            glEnable(0x7FFF);
            Yglo::checkError("x.cpp", 3);
            const bool routed =
                capture.errors().find("OpenGL Error : invalid enumerant caught at x.cpp:3") == 0;
            std::_Exit(oneLine && silent && routed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GLStartUpProcess, WithoutAContextTheFailureIsReportedOnceAndNeverRetried) {
    EXPECT_EXIT(
        {
            MessageCapture capture;
            bool threw = false;
            try {
                // The wrapper's own start-up runs first and throws. yMavoGLInit must still make
                // and report its own attempt afterwards, so the earlier failure doesn't count as
                // that attempt.
                Yglo::initialise();
            } catch (const std::runtime_error& e) {
                threw = std::string(e.what()) ==
                        "Yglo::initialise() : GL initialisation failed : no current OpenGL context";
            }
            yMavoGLInit();
            const std::string once = capture.errors();
            yMavoGLInit();
            const bool reported = once ==
                                      "Yglo::initialise() : GL initialisation failed : no current OpenGL "
                                      "context\n" &&
                                  capture.errors() == once && capture.debug().empty();
            // The wrappers themselves try again once a context is there.
            std::string error;
            if (!mayasim::makeGLContextCurrent(16, 16, &error)) std::_Exit(2);
            bool retried = true;
            try {
                // yMavoGLInit gave up after one failure, but this call must succeed now, so the
                // wrapper may not remember that it failed.
                Yglo::initialise();
            } catch (...) {
                retried = false;
            }
            std::_Exit(threw && reported && retried ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The vertices GL received, read back through its feedback mode with identity matrices on a 2 x 2 viewport.
std::vector<std::array<float, 3>> feedbackOfBox(const Ybbox3<float>& box, int* lineTokens) {
    // The box needs 12 lines of one token and two vertices of three floats, 84 values in all, so
    // the buffer has ample room.
    std::vector<GLfloat> buffer(1024);
    glViewport(0, 0, 2, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The buffer has to be set before feedback mode is entered; GL refuses the mode without one.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    yMavoGLDrawBBox(box);
    // Leaving feedback mode returns the number of values written. It is negative if the buffer
    // overflowed, and then the loop below doesn't run and no vertices come back.
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 3>> vertices;
    *lineTokens = 0;
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        // GL marks a line with the reset token when the stipple pattern restarts, so both kinds
        // count. Any other token ends the reading, because its length isn't handled here.
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) break;
        ++*lineTokens;
        // For example, x = 0.5 arrives as 1.5 on the viewport two pixels wide, and z = 0.25 as
        // 0.625 with the default depth range; the lines below undo both.
        for (int v = 0; v < 2; ++v, i += 3)
            // Window coordinates back to object space: x = wx - 1, y = wy - 1, z = 2 wz - 1.
            vertices.push_back({buffer[size_t(i)] - 1.0f, buffer[size_t(i + 1)] - 1.0f,
                                2.0f * buffer[size_t(i + 2)] - 1.0f});
    }
    return vertices;
}

}  // namespace

TEST_F(GLTest, WireBoxSendsTopThenBottomThenUprights) {
    // The corners lie inside the -1 to 1 volume, so clipping doesn't move or drop a vertex before
    // it is read back.
    const float x0 = -0.5f, y0 = -0.25f, z0 = -0.75f, x1 = 0.5f, y1 = 0.5f, z1 = 0.25f;
    int tokens = 0;
    const auto got = feedbackOfBox(Ybbox3<float>({x0, y0, z0}, {x1, y1, z1}), &tokens);
    // The fifth corner repeats the first, so ring[i + 1] closes the loop at i = 3.
    const float ring[5][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}, {x0, z0}};
    std::vector<std::array<float, 3>> want;
    for (float y : {y1, y0})
        for (int i = 0; i < 4; ++i) {
            want.push_back({ring[i][0], y, ring[i][1]});
            want.push_back({ring[i + 1][0], y, ring[i + 1][1]});
        }
    // The uprights run from top to bottom. With four edges in each ring they make 12 lines and 24
    // vertices.
    for (int i = 0; i < 4; ++i) {
        want.push_back({ring[i][0], y1, ring[i][1]});
        want.push_back({ring[i][0], y0, ring[i][1]});
    }
    EXPECT_EQ(tokens, 12);
    // This must stop the test on a mismatch, since the loop indexes both vectors by the size of
    // one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[i][size_t(c)], want[i][size_t(c)], 1e-5f) << i << "," << c;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, DegenerateWireBoxStillSendsAllTwentyFourVertices) {
    int tokens = 0;
    // Both corners are the same point, so each line has zero length. The box must still be sent in
    // full, without a shortcut for an empty extent.
    const auto got = feedbackOfBox(Ybbox3<float>({0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}), &tokens);
    EXPECT_EQ(tokens, 12);
    ASSERT_EQ(got.size(), 24u);
    for (const auto& v : got) {
        EXPECT_NEAR(v[0], 0.1f, 1e-5f);
        EXPECT_NEAR(v[1], 0.2f, 1e-5f);
        EXPECT_NEAR(v[2], 0.3f, 1e-5f);
    }
}

// Compute programs belong to the GL context that built them: after the context is destroyed and a new one
// made (at the same handle or not), the passes build their programs again instead of using names that now
// belong to other programs, and the GL reports nothing amiss. Each case runs in a fresh copy of this
// program, since destroying the shared context takes every other cached GL object of the process along.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "YGL4.h"
#include "YGLMavoStrandPasses.h"
#include "YGLMavoStrandsLayout.h"

namespace {

std::string& debugErrors() {
    static std::string text;
    return text;
}

void GLAPIENTRY watch(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length, const GLchar* message,
                      const void*) {
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
        debugErrors().append(message, std::size_t(length)).append("\n");
}

void watchDebugOutput() {
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(watch, nullptr);
}

// Strands of `perStrand` vertices, each a straight line along a direction of its own: every vertex's
// tangent is that direction.
std::vector<float> straightStrands(unsigned strands, unsigned perStrand) {
    std::vector<float> p;
    for (unsigned s = 0; s < strands; ++s) {
        const float a = 0.3f * float(s);
        for (unsigned j = 0; j < perStrand; ++j) {
            p.push_back(float(s) + 0.1f * float(j) * std::cos(a));
            p.push_back(0.1f * float(j) * std::sin(a));
            p.push_back(0.05f * float(j));
        }
    }
    return p;
}

std::uint32_t packed(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    return std::uint32_t((x / len + 1.0) * 511.5) | std::uint32_t((y / len + 1.0) * 511.5) << 10 |
           std::uint32_t((z / len + 1.0) * 511.5) << 20;
}

// Runs the tangent pass over a fresh buffer; the number of vertices whose tangent is off by more than one
// step in a component, or -1 when the pass refused.
int tangentPassMisses() {
    const unsigned strands = 20, perStrand = 16;
    const std::vector<float> p = straightStrands(strands, perStrand);
    const std::uint64_t n = p.size() / 3;
    GLuint buffer = gltest::makeBuffer(p, {});
    if (!yMavoGLUpdateVertexTangents(buffer, n, perStrand)) return -1;
    const std::vector<std::uint32_t> tangents =
        gltest::readBack<std::uint32_t>(buffer, YGLMavoStrandsLayout::forVertices(n).tangentOffset, n);
    glDeleteBuffers(1, &buffer);
    int misses = 0;
    for (unsigned s = 0; s < strands; ++s) {
        const double a = 0.3 * s;
        const std::uint32_t expected = packed(0.1 * std::cos(a), 0.1 * std::sin(a), 0.05);
        for (unsigned j = 0; j < perStrand; ++j) {
            const std::uint32_t got = tangents[s * perStrand + j];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int((got >> (10 * c)) & 1023u) - int((expected >> (10 * c)) & 1023u)) > 1) {
                    ++misses;
                    break;
                }
        }
    }
    return misses;
}

class ComputeProgramContextProcess : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ComputeProgramContextProcess, ANewContextBuildsItsOwnProgramsAndNeverUsesOldNames) {
    EXPECT_EXIT(
        {
            std::string error;
            if (!mayasim::makeGLContextCurrent(16, 16, &error)) std::_Exit(2);
            watchDebugOutput();
            const int firstMisses = tangentPassMisses();
            const void* firstContext = yMavoGLCurrentContext();
            YGLMavoContextBuffer results;
            const bool firstBuffer = glIsBuffer(results.get()) == GL_TRUE;

            mayasim::destroyGLContext();
            if (!mayasim::makeGLContextCurrent(16, 16, &error)) std::_Exit(3);
            watchDebugOutput();
            // The new context's own programs take the names the old one had given out.
            std::vector<GLuint> others;
            std::vector<GLuint> otherBuffers(8);
            for (int i = 0; i < 8; ++i) others.push_back(glCreateProgram());
            glGenBuffers(8, otherBuffers.data());
            for (GLuint id : otherBuffers) {
                glBindBuffer(GL_ARRAY_BUFFER, id);
                glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            const int secondMisses = tangentPassMisses();
            bool othersKept = true;
            for (GLuint id : others) othersKept = othersKept && glIsProgram(id) == GL_TRUE;
            // The buffer holder, too, makes a buffer of its own in the new context.
            const GLuint secondBuffer = results.get();
            bool bufferOwn = glIsBuffer(secondBuffer) == GL_TRUE && firstBuffer;
            for (GLuint id : otherBuffers) {
                GLint size = 0;
                glBindBuffer(GL_ARRAY_BUFFER, id);
                glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
                bufferOwn = bufferOwn && id != secondBuffer && size == 64;
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDeleteBuffers(8, otherBuffers.data());
            GLint current = -1;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            for (GLuint id : others) glDeleteProgram(id);
            const GLenum lastError = glGetError();

            std::fprintf(stderr,
                         "first misses %d, second misses %d, same handle %d, others kept %d, own buffer %d, "
                         "program left %d, GL error 0x%x, debug output: %s\n",
                         firstMisses, secondMisses, int(firstContext == yMavoGLCurrentContext()), int(othersKept),
                         int(bufferOwn), current, lastError, debugErrors().c_str());
            std::_Exit(firstMisses == 0 && secondMisses == 0 && othersKept && bufferOwn && current == 0 &&
                               lastError == GL_NO_ERROR && debugErrors().empty()
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// One build per context while its program lives; a program deleted behind the holder is built anew.
TEST(ComputePrograms, BuiltOncePerContextAndAgainWhenItsNameIsGone) {
    YGLMavoComputePrograms programs;
    const char* source = "#version 430 core\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(16, 16, &error)) << error;
    YGL4::ShadersBase* first = programs.get(source);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(programs.get(source), first) << "built once per context";
    EXPECT_EQ(programs.size(), 1u);
    const GLuint id = first->shaderProgramID();
    // A name that leaves the context (deleted behind the holder's back) is built again, not reused.
    glDeleteProgram(id);
    YGL4::ShadersBase* again = programs.get(source);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(glIsProgram(again->shaderProgramID()), GL_TRUE);
    EXPECT_EQ(programs.size(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ContextBuffers, OneBufferPerContextAndANewOneWhenItsNameIsGone) {
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(16, 16, &error)) << error;
    YGLMavoContextBuffer buffers;
    const unsigned first = buffers.get();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(buffers.get(), first);
    EXPECT_EQ(glIsBuffer(first), GL_TRUE);
    glDeleteBuffers(1, &first);
    const unsigned again = buffers.get();
    EXPECT_EQ(glIsBuffer(again), GL_TRUE);
    glDeleteBuffers(1, &again);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

#pragma once
// A current GL context with a 64 x 64 colour and depth target, and the helpers the braid drawing
// tests share: float streams at attribute locations, uniforms, primitive counts and read-back.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <mayasim/Viewport.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GLShaders.h"

namespace braidgltest {

using namespace orvo::trelix::gl;

constexpr int kSize = 64;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// The first `count` values of a GL buffer.
template <class T>
std::vector<T> ReadBack(GLenum target, GLuint buffer, std::size_t count) {
    std::vector<T> out(count);
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, 0, GLsizeiptr(count * sizeof(T)), out.data());
    glBindBuffer(target, 0);
    return out;
}

class BraidGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(kSize, kSize, &error)) << error;
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(2, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
    }
    void TearDown() override {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
        for (GLuint b : buffers) glDeleteBuffers(1, &b);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(2, rb);
        glDeleteFramebuffers(1, &fbo);
    }
    // A float stream at `location` with `components` per vertex.
    void stream(GLuint location, int components, const std::vector<float>& values, GLuint divisor = 0) {
        GLuint b = 0;
        glGenBuffers(1, &b);
        buffers.push_back(b);
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(values.size() * sizeof(float)), values.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribDivisor(location, divisor);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    void uniforms(GLShaderProgram* program, const float color[3]) {
        program->bind();
        GLShaderProgram::InitUniformMatrix(kUniformModelViewProj, kIdentity);
        GLShaderProgram::InitUniformMatrix(kUniformModelViewInv, kIdentity);
        GLShaderProgram::InitUniformVec3(kUniformBaseColor, color);
        program->enableVertexAttribs();
    }
    // Primitives the geometry stage emitted while `draw` ran.
    template <class F>
    GLuint primitives(F draw) {
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint n = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
        glDeleteQueries(1, &query);
        return n;
    }
    std::vector<std::uint8_t> pixels() {
        std::vector<std::uint8_t> p(kSize * kSize * 4);
        glFinish();
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    GLuint fbo = 0, rb[2] = {}, vao = 0;
    std::vector<GLuint> buffers;
};

}  // namespace braidgltest

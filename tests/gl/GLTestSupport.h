#pragma once
// A current GL context for each test and the capture of the system's levelled messages.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <mayasim/Viewport.h>

#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "YGLMavoStrandsLayout.h"

#include "YMavoMsg.h"

namespace gltest {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(64, 64, &error)) << error;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

/// Captures the error, warning and debug levels of the message stream while alive.
class MessageCapture {
public:
    MessageCapture()
        : m_oldError(yMavoError.streamBuffer),
          m_oldDebug(yMavoDebug.streamBuffer),
          m_oldLevel(yMavoMsg.level()) {
        yMavoError.streamBuffer = &m_error;
        yMavoDebug.streamBuffer = &m_debug;
        yMavoMsg.level(YMavoMsgDebug);
    }
    ~MessageCapture() {
        yMavoMsg.buffer(nullptr);
        yMavoError.streamBuffer = m_oldError;
        yMavoDebug.streamBuffer = m_oldDebug;
        yMavoMsg.level(m_oldLevel);
    }
    std::string errors() {
        yMavoMsg.flush();
        return m_error.str();
    }
    std::string debug() {
        yMavoMsg.flush();
        return m_debug.str();
    }

private:
    std::stringbuf m_error, m_debug;
    std::streambuf* m_oldError;
    std::streambuf* m_oldDebug;
    YMavoMsgLevel m_oldLevel;
};

/// A strand vertex buffer laid out for `positions` (x, y, z per vertex) with them and `colours` in it.
inline unsigned makeBuffer(const std::vector<float>& positions, const std::vector<std::uint32_t>& colours) {
    const std::uint64_t n = positions.size() / 3;
    const auto layout = YGLMavoStrandsLayout::forVertices(n);
    unsigned id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(layout.size), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(12 * n), positions.data());
    if (!colours.empty())
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(layout.colourOffset), GLsizeiptr(4 * n), colours.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return id;
}

/// `count` values of a buffer from byte `offset`.
template <class T>
std::vector<T> readBack(unsigned buffer, std::uint64_t offset, size_t count) {
    std::vector<T> out(count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(count * sizeof(T)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

/// Everything written to a temporary C stream.
inline std::string readAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

}  // namespace gltest

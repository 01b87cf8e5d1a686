// The counted OpenGL entry points. Each looks up the OpenGL library's function of its name once (the next
// definition after this executable's) and forwards to it.
#include <mayasim/GLCallRecorder.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex& guard() {
    static std::mutex m;
    return m;
}
std::atomic<bool> g_recording{false};
mayasim::GLCalls& counts() {
    static mayasim::GLCalls c;
    return c;
}

void count(const char* name, bool draw) {
    if (!g_recording.load()) return;
    std::lock_guard<std::mutex> lock(guard());
    mayasim::GLCalls& c = counts();
    (draw ? c.draws : c.uploads) += 1;
    ++c.byName[name];
}

// A call that is neither a draw nor an upload, counted by its name only.
void countByName(const char* name) {
    if (!g_recording.load()) return;
    std::lock_guard<std::mutex> lock(guard());
    ++counts().byName[name];
}

template <class F>
F next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "mayasim GL call recorder: no OpenGL function %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

#define MAYASIM_FORWARD(draw, ret, name, params, args)                 \
    extern "C" ret GLAPIENTRY name params {                            \
        using Fn = ret(GLAPIENTRY*) params;                            \
        static const Fn real = next<Fn>(#name);                        \
        count(#name, draw);                                            \
        return real args;                                              \
    }

MAYASIM_FORWARD(true, void, glDrawArrays, (GLenum mode, GLint first, GLsizei n), (mode, first, n))
MAYASIM_FORWARD(true, void, glDrawElements, (GLenum mode, GLsizei n, GLenum type, const void* indices),
                (mode, n, type, indices))
MAYASIM_FORWARD(true, void, glDrawRangeElements,
                (GLenum mode, GLuint start, GLuint end, GLsizei n, GLenum type, const void* indices),
                (mode, start, end, n, type, indices))
MAYASIM_FORWARD(true, void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei n, GLsizei instances),
                (mode, first, n, instances))
MAYASIM_FORWARD(true, void, glDrawElementsInstanced,
                (GLenum mode, GLsizei n, GLenum type, const void* indices, GLsizei instances),
                (mode, n, type, indices, instances))
MAYASIM_FORWARD(true, void, glMultiDrawArrays, (GLenum mode, const GLint* first, const GLsizei* n, GLsizei draws),
                (mode, first, n, draws))
MAYASIM_FORWARD(true, void, glMultiDrawElements,
                (GLenum mode, const GLsizei* n, GLenum type, const void* const* indices, GLsizei draws),
                (mode, n, type, indices, draws))
MAYASIM_FORWARD(false, void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                (target, size, data, usage))
MAYASIM_FORWARD(false, void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
                (target, offset, size, data))
MAYASIM_FORWARD(false, void*, glMapBuffer, (GLenum target, GLenum access), (target, access))
MAYASIM_FORWARD(false, void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
                (target, offset, length, access))
MAYASIM_FORWARD(false, void, glTexImage2D,
                (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                 GLenum format, GLenum type, const void* pixels),
                (target, level, internalformat, width, height, border, format, type, pixels))
MAYASIM_FORWARD(false, void, glTexSubImage2D,
                (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                 GLenum format, GLenum type, const void* pixels),
                (target, level, xoffset, yoffset, width, height, format, type, pixels))

// Display lists, so that tests can tell which context makes, calls and deletes them.
MAYASIM_FORWARD(false, GLuint, glGenLists, (GLsizei range), (range))
MAYASIM_FORWARD(false, void, glDeleteLists, (GLuint list, GLsizei range), (list, range))
MAYASIM_FORWARD(false, void, glCallList, (GLuint list), (list))

// Program binds, so that tests can tell how often a drawing switches programs.
extern "C" void GLAPIENTRY glUseProgram(GLuint program) {
    using Fn = void(GLAPIENTRY*)(GLuint);
    static const Fn real = next<Fn>("glUseProgram");
    countByName("glUseProgram");
    real(program);
}

namespace mayasim {

GLCallRecording::GLCallRecording() {
    {
        std::lock_guard<std::mutex> lock(guard());
        counts() = GLCalls();
    }
    g_recording.store(true);
}

GLCallRecording::~GLCallRecording() { g_recording.store(false); }

GLCalls GLCallRecording::calls() const {
    std::lock_guard<std::mutex> lock(guard());
    return counts();
}

bool glCallRecorderLinked() { return true; }

}  // namespace mayasim

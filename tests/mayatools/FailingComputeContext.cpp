/*
 * Wraps three OpenGL entry points and forwards each call to the next definition in library order.
 * One process-wide atomic, set and cleared by the control object's lifetime, decides whether a
 * limit is shrunk or a dispatch enlarged on the way. The wrappers read it at call time, so a
 * failure starts and stops without relinking or a new GL context.
 */
#include "FailingComputeContext.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// -1 while no control lives, else the ComputeFailure in force.
std::atomic<int> g_failure{-1};
std::atomic<int> g_refusals{0};

template <class F>
F next(const char* name) {
    // RTLD_NEXT skips this executable's own definition; finding that one again would make the
    // wrapper call itself without end.
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "failing compute context: no OpenGL function %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

using GetIntegeri = void(GLAPIENTRY*)(GLenum, GLuint, GLint*);
using GetInteger64 = void(GLAPIENTRY*)(GLenum, GLint64*);
using Dispatch = void(GLAPIENTRY*)(GLuint, GLuint, GLuint);

GetIntegeri realGetIntegeri() {
    static const GetIntegeri real = next<GetIntegeri>("glGetIntegeri_v");
    return real;
}

bool failing(tooltest::ComputeFailure failure) {
    return g_failure.load() == int(failure);
}

}  // namespace

extern "C" void GLAPIENTRY glGetIntegeri_v(GLenum target, GLuint index, GLint* data) {
    realGetIntegeri()(target, index, data);
    if (target == GL_MAX_COMPUTE_WORK_GROUP_COUNT && failing(tooltest::ComputeFailure::TinyLimits)) {
        *data = 1;
        ++g_refusals;
    }
}

extern "C" void GLAPIENTRY glGetInteger64v(GLenum target, GLint64* data) {
    static const GetInteger64 real = next<GetInteger64>("glGetInteger64v");
    real(target, data);
    if (target == GL_MAX_SHADER_STORAGE_BLOCK_SIZE && failing(tooltest::ComputeFailure::TinyLimits))
        *data = 64;
}

extern "C" void GLAPIENTRY glDispatchCompute(GLuint x, GLuint y, GLuint z) {
    static const Dispatch real = next<Dispatch>("glDispatchCompute");
    if (failing(tooltest::ComputeFailure::RefusedDispatch)) {
        GLint most = 0;
        realGetIntegeri()(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &most);
        // One past the limit along x: 65535 gives 65536. Adding as unsigned stays defined even if
        // the limit is the largest GLint.
        x = GLuint(most) + 1u;
        ++g_refusals;
    }
    real(x, y, z);
}

namespace tooltest {

const char* nameOf(ComputeFailure failure) {
    return failure == ComputeFailure::RefusedDispatch ? "a refused dispatch" : "tiny compute limits";
}

FailingComputeContext::FailingComputeContext(ComputeFailure failure) {
    // Zeroed before the failure is armed, so no refusal counted under it is wiped.
    g_refusals.store(0);
    g_failure.store(int(failure));
}

FailingComputeContext::~FailingComputeContext() {
    // -1 equals no ComputeFailure, so calls pass through unchanged again.
    g_failure.store(-1);
}

int FailingComputeContext::refusals() const {
    return g_refusals.load();
}

}  // namespace tooltest

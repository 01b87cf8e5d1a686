#include "mayasim/Viewport.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <OpenImageIO/imageio.h>

#include <cstring>
#include <memory>

#include "ViewRegistry.h"
#include "VirtualDisplayGL.h"
#include "mayasim/VirtualDisplay.h"
#include "vp2/Viewport2.h"

namespace mayasim {

namespace {

// One EGL display and compatibility-profile context for the process; the pbuffer follows the frame size.
struct GLState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0, height = 0;
    std::string error;

    bool init() {
        if (context != EGL_NO_CONTEXT) return true;
        if (!error.empty()) return false;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Mesa's surfaceless platform needs neither X nor a GPU; llvmpipe renders on the CPU.
        if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return fail("eglInitialize failed");
        if (!eglBindAPI(EGL_OPENGL_API)) return fail("eglBindAPI(EGL_OPENGL_API) failed");
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                EGL_DEPTH_SIZE, 24, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(display, attrs, &config, 1, &n) || n < 1)
            return fail("no EGL configuration with an RGBA8 pbuffer and a depth buffer");
        // A compatibility profile, as Maya's OpenGL viewport gives plug-in draw code.
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, ctxAttrs);
        if (context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");
        return true;
    }
    bool fail(const char* what) {
        error = std::string("OpenGL context: ") + what + " (EGL error 0x" + hex(eglGetError()) + ")";
        return false;
    }
    static std::string hex(EGLint v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
        return buf;
    }
    bool current(int w, int h) {
        if (!init()) return false;
        if (surface == EGL_NO_SURFACE || w > width || h > height) {
            if (surface != EGL_NO_SURFACE) {
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                eglDestroySurface(display, surface);
            }
            width = std::max(w, width);
            height = std::max(h, height);
            const EGLint attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, attrs);
            if (surface == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface failed");
        }
        if (!eglMakeCurrent(display, surface, surface, context)) return fail("eglMakeCurrent failed");
        return true;
    }
    void destroy() {
        if (context == EGL_NO_CONTEXT) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        surface = EGL_NO_SURFACE;
        context = EGL_NO_CONTEXT;
        width = height = 0;
    }
    // A thread has one current context across EGL and GLX: this one gives way before GLX takes over.
    void release() {
        if (context != EGL_NO_CONTEXT && eglGetCurrentContext() == context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
};

GLState& gl() {
    // Never destroyed: Mesa's own teardown at exit outlives static destructors badly.
    static GLState* state = new GLState;
    return *state;
}

std::string glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

}  // namespace

std::array<std::uint8_t, 4> Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const size_t at = (size_t(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

MStatus makeGLContextCurrent(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) return MStatus::kInvalidParameter;
    if (virtualDisplayRunning()) {
        gl().release();
        return glxCurrent(width, height, error) ? MStatus::kSuccess : MStatus::kFailure;
    }
    releaseGLX();
    if (!gl().current(width, height)) {
        if (error) *error = gl().error;
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

void destroyGLContext() { gl().destroy(); }

std::string glRendererName() {
    return gl().context != EGL_NO_CONTEXT || virtualDisplayRunning() ? glString(GL_RENDERER) : std::string();
}

std::string glVersionString() {
    return gl().context != EGL_NO_CONTEXT || virtualDisplayRunning() ? glString(GL_VERSION) : std::string();
}

MStatus renderFrame(const MDagPath& camera, const FrameOptions& options, Image& image, FrameStats* stats) {
    MStatus s = makeGLContextCurrent(options.width, options.height);
    if (!s) return s;
    MayaInternal::FrameRequest request;
    request.camera = camera;
    request.width = options.width;
    request.height = options.height;
    request.displayStyle = options.displayStyle;
    request.background = options.background;
    request.samples = options.samples;
    request.selectionPass = options.selectionPass;
    MayaInternal::FrameReport report;
    s = MayaInternal::Viewport2::instance().render(request, &report);
    if (!s) return s;
    image.width = options.width;
    image.height = options.height;
    image.rgba.assign(size_t(options.width) * options.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(image.rgba.size());
    glReadPixels(0, 0, options.width, options.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's first row is the bottom one.
    const size_t stride = size_t(options.width) * 4;
    for (int y = 0; y < options.height; ++y)
        std::memcpy(&image.rgba[size_t(y) * stride], &rows[size_t(options.height - 1 - y) * stride], stride);
    if (stats) {
        stats->overridesCreated = report.overridesCreated;
        stats->prepared = report.prepared;
        stats->drawn = report.drawn;
        stats->uiPrimitives = report.uiPrimitives;
        stats->manipulatorsDrawn = report.manipulatorsDrawn;
        stats->uiCalls = report.uiCalls;
        stats->view = report.frame.view;
        stats->projection = report.frame.projection;
    }
    return MStatus::kSuccess;
}

MStatus writePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        return MStatus::kInvalidParameter;
    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
    if (!out) return MStatus::kFailure;
    OIIO::ImageSpec spec(image.width, image.height, 4, OIIO::TypeDesc::UINT8);
    if (!out->open(path, spec)) return MStatus::kFailure;
    const bool ok = out->write_image(OIIO::TypeDesc::UINT8, image.rgba.data());
    return out->close() && ok ? MStatus::kSuccess : MStatus::kFailure;
}

size_t drawOverrideCount() {
    return MayaInternal::Viewport2::instance().overrideCount();
}

unsigned int addView(const MDagPath& camera, int width, int height) {
    auto& views = MayaInternal::ViewRegistry::instance().views();
    views.emplace_back();
    const auto index = static_cast<unsigned int>(views.size() - 1);
    setView(index, camera, width, height);
    return index;
}

MStatus setView(unsigned int index, const MDagPath& camera, int width, int height) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    if (!v || width <= 0 || height <= 0) return MStatus::kInvalidParameter;
    v->camera = camera.isValid() ? camera : MDagPath();
    v->width = width;
    v->height = height;
    return MStatus::kSuccess;
}

MStatus setActiveView(unsigned int index) {
    if (!MayaInternal::ViewRegistry::instance().view(index)) return MStatus::kInvalidParameter;
    MayaInternal::ViewRegistry::instance().active = index;
    return MStatus::kSuccess;
}

MStatus setSelectMode(unsigned int index, bool selecting) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    if (!v) return MStatus::kInvalidParameter;
    v->selecting = selecting;
    return MStatus::kSuccess;
}

MStatus setLegacyViewport(unsigned int index, bool legacy) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    if (!v) return MStatus::kInvalidParameter;
    v->legacy = legacy;
    return MStatus::kSuccess;
}

MStatus setTwoSidedLighting(unsigned int index, bool twoSided) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    if (!v) return MStatus::kInvalidParameter;
    v->twoSidedLighting = twoSided;
    return MStatus::kSuccess;
}

unsigned int refreshCount(unsigned int index) {
    const MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    return v ? v->refreshes : 0;
}

unsigned int cameraMatricesMade(unsigned int index) {
    const MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    return v ? v->cameraMatricesMade : 0;
}

unsigned int scheduledRefreshCount(unsigned int index) {
    const MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    return v ? v->scheduled : 0;
}

void redrawOnForcedRefresh(bool on) {
    MayaInternal::ViewRegistry& registry = MayaInternal::ViewRegistry::instance();
    if (!on) {
        registry.forcedRedraw = nullptr;
        return;
    }
    registry.forcedRedraw = [](unsigned int index) {
        Image image;
        renderView(index, image);
    };
}

MStatus renderView(unsigned int index, Image& image, FrameStats* stats) {
    const MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(index);
    if (!v) return MStatus::kInvalidParameter;
    FrameOptions options;
    options.width = v->width;
    options.height = v->height;
    return renderFrame(MayaInternal::ViewRegistry::cameraOf(*v), options, image, stats);
}

}  // namespace mayasim

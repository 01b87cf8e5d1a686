#pragma once
// The Viewport 2.0 renderer: the draw APIs it runs on and the dirty marks that make overrides prepare again.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

// The draw API identifiers live outside the versioned namespace, as in the SDK.
namespace MHWRender {

enum DrawAPI {
    kNone = 0,
    kOpenGL = 1 << 0,
    kDirectX11 = 1 << 1,
    kOpenGLCoreProfile = 1 << 2,
    kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

}  // namespace MHWRender

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MRenderer {
public:
    // The renderer, or null where no viewport renderer runs (batch sessions without a GL context).
    static MRenderer* theRenderer(bool initializeRenderer = true);
    // The next frame asks the object's draw override to prepare again.
    static void setGeometryDrawDirty(MObject obj, bool topologyChanged = true);
    ::MHWRender::DrawAPI drawAPI() const;

private:
    MRenderer() = default;
    MRenderer(const MRenderer&) = delete;
    MRenderer& operator=(const MRenderer&) = delete;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

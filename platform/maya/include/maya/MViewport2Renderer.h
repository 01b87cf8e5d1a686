#pragma once
// The Viewport 2.0 renderer: the draw APIs it runs on and the dirty marks that make overrides prepare again.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

enum DrawAPI {
    kNone = 0,
    kOpenGL = 1 << 0,
    kDirectX11 = 1 << 1,
    kOpenGLCoreProfile = 1 << 2,
    kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

class MRenderer {
public:
    // The renderer, or null where no viewport renderer runs (batch sessions without a GL context).
    static MRenderer* theRenderer(bool initializeRenderer = true);
    // The next frame asks the object's draw override to prepare again.
    static void setGeometryDrawDirty(const MObject& obj, bool topologyChanged = true);
    DrawAPI drawAPI() const;
    static const char* className();

private:
    MRenderer() = default;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

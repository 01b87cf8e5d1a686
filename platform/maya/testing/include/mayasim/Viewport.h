#pragma once
// Test control of Viewport 2.0: a real offscreen OpenGL context (Mesa through EGL, no display needed), frames
// drawn through a camera into it, and the pixels read back.
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MStatus.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mayasim {

// An RGBA8 image, top row first (as image files store it).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
};

struct FrameOptions {
    int width = 320;
    int height = 240;
    unsigned int displayStyle = MHWRender::MFrameContext::kGouraudShaded;
    MColor background{0.0f, 0.0f, 0.0f, 1.0f};
    // Samples per pixel: above 1 the frame draws into a multisampled target (resolved for the image) and its
    // draw contexts' rasterizer state has multisampling on.
    int samples = 0;
    // Draws the frame as a selection pass (its draw contexts' pass carries the selection semantic) instead of
    // the colour pass; the image shows what the pass drew.
    bool selectionPass = false;
};

// What one frame did.
struct FrameStats {
    int overridesCreated = 0;
    int prepared = 0;
    int drawn = 0;
    int uiPrimitives = 0;
    std::vector<std::string> uiCalls;
    // Manipulators of the current tool drawn over the frame.
    int manipulatorsDrawn = 0;
    // The frame's view and projection matrices (row-vector convention).
    MMatrix view;
    MMatrix projection;
};

// Makes the shared offscreen context current on this thread, with a drawable of at least the given size.
// Fails with a message when no OpenGL implementation can be reached.
MStatus makeGLContextCurrent(int width, int height, std::string* error = nullptr);
// Destroys the shared offscreen context with every GL object in it, as a host does when it closes a view;
// the next makeGLContextCurrent makes a new context (which may get the same handle).
void destroyGLContext();
// GL_RENDERER and GL_VERSION of the context, once made.
std::string glRendererName();
std::string glVersionString();

// Renders one frame through `camera`: each visible plug-in DAG object with a draw override prepares (when
// dirty or always-dirty) and draws, then the UI draw managers' drawables; the image is read back.
MStatus renderFrame(const MDagPath& camera, const FrameOptions& options, Image& image,
                    FrameStats* stats = nullptr);
// Writes an image as PNG (through OpenImageIO).
MStatus writePng(const Image& image, const std::string& path);
// The number of draw override instances the viewport holds.
size_t drawOverrideCount();

// The interface's 3D views (M3dView): a session starts with one active view, 640 x 480, looking through
// "persp". A camera path that is not valid leaves the view on "persp".
unsigned int addView(const MDagPath& camera, int width, int height);
MStatus setView(unsigned int index, const MDagPath& camera, int width, int height);
MStatus setActiveView(unsigned int index);
// Puts a view in or out of select mode (M3dView::selectMode), as a legacy selection draw would.
MStatus setSelectMode(unsigned int index, bool selecting);
// Puts a view in the legacy default viewport (M3dView::getRendererName answers kDefaultQualityRenderer, and
// tool events reach the contexts' legacy forms with the session's GL context current) or back into
// Viewport 2.0, where a new view starts.
MStatus setLegacyViewport(unsigned int index, bool legacy);
// Turns a view's two-sided lighting (M3dView::twoSidedLighting) on or off; on in a new view.
MStatus setTwoSidedLighting(unsigned int index, bool twoSided);
// How often M3dView::refresh redrew the view, and how often a refresh was scheduled.
unsigned int refreshCount(unsigned int index);
unsigned int scheduledRefreshCount(unsigned int index);
// How often the view made the camera matrices that M3dView::worldToView and viewToWorld use: once,
// and again after the scene, the port size or the view's camera changed.
unsigned int cameraMatricesMade(unsigned int index);
// While on, a forced M3dView::refresh renders the refreshed views at once into the session's GL context (as
// the interface redraws), so what a tool reads from the last draw follows every step. Off by default.
void redrawOnForcedRefresh(bool on);
// Renders what a view shows, at its port size.
MStatus renderView(unsigned int index, Image& image, FrameStats* stats = nullptr);

}  // namespace mayasim

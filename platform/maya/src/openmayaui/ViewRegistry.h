#pragma once
// The interface's 3D views as the host keeps them: one model panel looking through "persp" until test
// control adds or changes views.
#include <maya/M3dView.h>
#include <maya/MDagPath.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/CameraMatrices.h"

namespace MayaInternal {

struct ViewState {
    // Empty until set: the view then looks through the scene's "persp" camera.
    MDagPath camera;
    int width = 640;
    int height = 480;
    unsigned int refreshes = 0;
    unsigned int scheduled = 0;
    M3dView::DisplayStyle style = M3dView::kGouraudShaded;
    bool activeOnly = false;
    M3dView::LightingMode lighting = M3dView::kLightDefault;
    // Two-sided lighting, on in a new view as in the interface's default panels.
    bool twoSidedLighting = true;
    // The legacy default viewport instead of Viewport 2.0: getRendererName answers it and tool events
    // reach the contexts' legacy forms.
    bool legacy = false;
    int glDepth = 0;
    bool selecting = false;
    // Open exclusive-or drawing (0 or 1) and whether it set up port-pixel matrices.
    int xorDepth = 0;
    bool xorOrthographic = false;
    // The texts drawText was given, in order.
    std::vector<std::string> texts;
    // The view's X window once made on the interface's X display (0: none yet).
    unsigned long nativeWindow = 0;
    // The camera matrices worldToView and viewToWorld use, with what they were made from: the
    // scene as it stood (its generation), the port's size and the view's camera. They are made
    // again when any of these changes; the count says how often they were made.
    struct CameraCache {
        uint64_t generation = 0;
        int width = 0;
        int height = 0;
        MDagPath camera;
        CameraView matrices;
    };
    std::shared_ptr<const CameraCache> cameraCache;
    unsigned int cameraMatricesMade = 0;
};

// The interface's X display and GLX context, when it has them, and the way to make a view's X window there.
struct NativeDisplay {
    Display* display = nullptr;
    GLXContext context = nullptr;
    std::function<unsigned long(ViewState& view)> makeWindow;
};

class ViewRegistry {
public:
    static ViewRegistry& instance();
    std::vector<ViewState>& views() { return fViews; }
    ViewState* view(unsigned int index) { return index < fViews.size() ? &fViews[index] : nullptr; }
    unsigned int active = 0;
    NativeDisplay native;
    // Draws a view at once, as the interface does for a forced refresh; unset while the session has no GL
    // context to draw with.
    std::function<void(unsigned int index)> forcedRedraw;
    // Back to the one default view.
    void reset();
    // The camera a view looks through, or an invalid path when it has none.
    static MDagPath cameraOf(const ViewState& view);

private:
    ViewRegistry() { reset(); }
    std::vector<ViewState> fViews;
};

}  // namespace MayaInternal

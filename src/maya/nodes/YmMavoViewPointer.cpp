// Kept in its own unit: Xlib's macros (None, Status, Bool...) stay out of the Maya headers of the node.
#include "YmMavoViewPointer.h"

#include <maya/M3dView.h>
#include <maya/MStatus.h>

#include <X11/Xlib.h>

namespace {
constexpr const char* kThisFile = "src/maya/nodes/YmMavoViewPointer";
}  // namespace

YGLMavoInteractionState ymMavoInteractionStateFromPointerMask(unsigned int mask) {
    if (!(mask & Mod1Mask)) return YGLMavoInteractionIdle;
    if (mask & Button1Mask) return YGLMavoInteractionLeft;
    if (mask & Button2Mask) return YGLMavoInteractionMiddle;
    if (mask & Button3Mask) return YGLMavoInteractionRight;
    return YGLMavoInteractionIdle;
}

YGLMavoInteractionState ymMavoViewInteractionState(M3dView& view) {
    MStatus status;
    Display* display = view.display(&status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const MNativeWindowHdl window = view.window(&status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // Without both there is nothing to ask; querying a null display would crash.
    if (!display || !window) return YGLMavoInteractionIdle;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // The key and button mask is valid even when the pointer is on another screen (the call answers False).
    XQueryPointer(display, ::Window(window), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return ymMavoInteractionStateFromPointerMask(mask);
}

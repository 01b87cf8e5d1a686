// A view's native handles: the interface's X display and GLX context, and an X window of the view's own made
// on that display the first time it is asked for.
#include <maya/M3dView.h>

#include "ViewRegistry.h"

using MayaInternal::ViewRegistry;

namespace {

MStatus report(MStatus* status, bool ok) {
    const MStatus s = ok ? MStatus::kSuccess : MStatus::kFailure;
    if (status) *status = s;
    return s;
}

}  // namespace

Display* M3dView::display(MStatus* ReturnStatus) {
    Display* d = ViewRegistry::instance().native.display;
    report(ReturnStatus, d != nullptr && ViewRegistry::instance().view(fIndex) != nullptr);
    return ViewRegistry::instance().view(fIndex) ? d : nullptr;
}

GLXContext M3dView::glxContext(MStatus* ReturnStatus) {
    GLXContext c = ViewRegistry::instance().native.context;
    report(ReturnStatus, c != nullptr && ViewRegistry::instance().view(fIndex) != nullptr);
    return ViewRegistry::instance().view(fIndex) ? c : nullptr;
}

MNativeWindowHdl M3dView::window(MStatus* ReturnStatus) {
    ViewRegistry& views = ViewRegistry::instance();
    MayaInternal::ViewState* view = views.view(fIndex);
    if (!view || !views.native.display) {
        report(ReturnStatus, false);
        return 0;
    }
    if (!view->nativeWindow && views.native.makeWindow) view->nativeWindow = views.native.makeWindow(*view);
    report(ReturnStatus, view->nativeWindow != 0);
    return view->nativeWindow;
}

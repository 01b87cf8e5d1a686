#include "ToolEvents.h"

#include <maya/MPxContext.h>

#include <memory>

#include "ContextRegistry.h"
#include "ManipGesture.h"
#include "MelInterpreter.h"
#include "ViewRegistry.h"
#include "detail/CameraMatrices.h"
#include "vp2/RenderState.h"

namespace MayaInternal {

ToolEvents& ToolEvents::instance() {
    static ToolEvents* events = new ToolEvents;
    return *events;
}

ToolEvents::ToolEvents() = default;
ToolEvents::~ToolEvents() = default;

void ToolEvents::reset() {
    fActiveName.clear();
    fGesture.reset();
}

MPxContext* ToolEvents::current() {
    const std::string name = mel::Interpreter::instance().currentContext;
    MPxContext* context = ContextRegistry::instance().find(name);
    if (name != fActiveName) {
        // The tool that was current cleans up, if it still exists, before the new one sets up.
        if (MPxContext* old = ContextRegistry::instance().find(fActiveName)) old->toolOffCleanup();
        // A gesture on the old tool's manipulator ends with it.
        fGesture.reset();
        fActiveName = name;
        if (context) {
            MEvent event;
            context->toolOnSetup(event);
        }
    }
    return context;
}

bool ToolEvents::manipulatorEvent(PointerAction action, short x, short y, int button, unsigned int view,
                                  MPxContext& context, const FrameState& frame, MStatus& status) {
    if (fGesture) {
        switch (action) {
        case PointerAction::Drag: status = fGesture->drag(x, y); return true;
        case PointerAction::Release: {
            const std::unique_ptr<ManipGesture> gesture = std::move(fGesture);
            status = gesture->release(x, y);
            return true;
        }
        case PointerAction::Press: {
            // A press before the last one's release: that gesture ends where this press is.
            const std::unique_ptr<ManipGesture> gesture = std::move(fGesture);
            gesture->release(x, y);
            break;
        }
        // While a handle is held the tool itself hears nothing.
        case PointerAction::Hold:
        case PointerAction::Move: status = MStatus::kSuccess; return true;
        case PointerAction::EnterRegion: break;
        }
    }
    if (action != PointerAction::Press || button != MEvent::kLeftMouse) return false;
    std::unique_ptr<ManipGesture> gesture = ManipGesture::pick(context, view, frame, x, y);
    if (!gesture) return false;
    status = gesture->press(x, y);
    if (gesture->open()) fGesture = std::move(gesture);
    return true;
}

MStatus ToolEvents::deliver(PointerAction action, short x, short y, int button, int modifiers, unsigned int view,
                            ToolEventReport* report) {
    ViewState* v = ViewRegistry::instance().view(view);
    if (!v) return MStatus::kInvalidParameter;
    if (button != MEvent::kLeftMouse && button != MEvent::kMiddleMouse) return MStatus::kInvalidParameter;
    MPxContext* context = current();
    // Built-in tools (the select tool) take the event without a plug-in to call.
    if (!context) return MStatus::kSuccess;

    FrameState frame;
    frame.camera = ViewRegistry::cameraOf(*v);
    frame.width = v->width;
    frame.height = v->height;
    CameraView camera;
    if (frame.camera.isValid() && cameraView(frame.camera, v->width, v->height, camera)) {
        frame.view = camera.view;
        frame.projection = camera.projection;
        frame.nearClip = camera.nearClip;
        frame.farClip = camera.farClip;
        frame.orthographic = camera.orthographic;
    }
    if (MStatus s; manipulatorEvent(action, x, y, button, view, *context, frame, s)) return s;
    UIRecording recording;
    std::unique_ptr<MHWRender::MFrameContext, void (*)(MHWRender::MFrameContext*)> frameContext(
        RenderAccess::frameContext(&frame), &RenderAccess::destroy);
    std::unique_ptr<MHWRender::MUIDrawManager, void (*)(MHWRender::MUIDrawManager*)> manager(
        RenderAccess::drawManager(&recording), &RenderAccess::destroy);
    MEvent event;
    ToolAccess::set(event, x, y, button, modifiers);
    MStatus s;
    if (v->legacy) {
        // The legacy viewport calls the event forms without a draw manager; the tool draws through GL in
        // the context that is current for the view.
        switch (action) {
        case PointerAction::Press: s = context->doPress(event); break;
        case PointerAction::Drag: s = context->doDrag(event); break;
        case PointerAction::Release: s = context->doRelease(event); break;
        case PointerAction::Hold: s = context->doHold(event); break;
        case PointerAction::Move: s = context->doPtrMoved(event); break;
        case PointerAction::EnterRegion: s = context->doEnterRegion(event); break;
        }
        return s;
    }
    switch (action) {
    case PointerAction::Press: s = context->doPress(event, *manager, *frameContext); break;
    case PointerAction::Drag: s = context->doDrag(event, *manager, *frameContext); break;
    case PointerAction::Release: s = context->doRelease(event, *manager, *frameContext); break;
    case PointerAction::Hold: s = context->doHold(event, *manager, *frameContext); break;
    case PointerAction::Move: s = context->doPtrMoved(event, *manager, *frameContext); break;
    case PointerAction::EnterRegion: s = context->doEnterRegion(event, *manager, *frameContext); break;
    }
    if (report) {
        report->uiCalls = recording.calls;
        report->uiPrimitives = static_cast<int>(recording.primitives.size());
    }
    return s;
}

MStatus ToolEvents::complete() {
    MPxContext* context = current();
    if (context) context->completeAction();
    return MStatus::kSuccess;
}

MStatus ToolEvents::abort() {
    MPxContext* context = current();
    if (context) context->abortAction();
    return MStatus::kSuccess;
}

MStatus ToolEvents::deleteAction() {
    MPxContext* context = current();
    if (context) context->deleteAction();
    return MStatus::kSuccess;
}

}  // namespace MayaInternal

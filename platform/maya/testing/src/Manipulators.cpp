#include "mayasim/Manipulators.h"

#include <maya/M3dView.h>
#include <maya/MPxManipContainer.h>

#include "ManipConverter.h"
#include "ManipNodeState.h"
#include "detail/NodeImpl.h"

namespace mayasim {

MStatus dragManipulator(const MObject& container, const MString& handleName,
                        const std::vector<PointerEvent>& points, unsigned int view) {
    if (points.size() < 2) return MStatus::kInvalidParameter;
    const MayaInternal::NodePtr node = MayaInternal::nodeOf(container);
    auto* manip = node ? dynamic_cast<MPxManipContainer*>(node->user) : nullptr;
    if (!manip) return MStatus::kInvalidParameter;
    MayaInternal::ManipConverter& converter = MayaInternal::ManipAccess::converter(*manip);
    const auto handle = converter.find(handleName.asChar());
    if (!handle) return MStatus::kInvalidParameter;
    M3dView v;
    MStatus s = M3dView::get3dView(view, v);
    if (!s) return s;
    auto ray = [&](const PointerEvent& e, MPoint& p, MVector& d) { return v.viewToWorld(e.x, e.y, p, d); };
    MPoint p;
    MVector d;
    if (!(s = ray(points.front(), p, d))) return s;
    if (!(s = converter.press(*handle, p, d))) return s;
    for (size_t i = 1; i + 1 < points.size() && s; ++i) {
        s = ray(points[i], p, d);
        if (s) s = converter.drag(p, d);
    }
    // The button comes up whatever the drags answered.
    // The button comes up whatever the drags answered; an unusable last point releases where the last
    // usable one was.
    MPoint lp;
    MVector ld;
    const MStatus r = ray(points.back(), lp, ld) ? converter.release(lp, ld) : converter.release(p, d);
    return s ? r : s;
}

namespace {

MPxManipulatorNode* manipulatorOf(const MObject& object) {
    const MayaInternal::NodePtr node = MayaInternal::nodeOf(object);
    return node ? dynamic_cast<MPxManipulatorNode*>(node->user) : nullptr;
}

constexpr MGLuint kNamesPerManipulator = 256;

}  // namespace

MStatus dragManipulatorHandle(const MObject& manipulator, MGLuint handle, const std::vector<PointerEvent>& points,
                              unsigned int view) {
    if (points.size() < 2) return MStatus::kInvalidParameter;
    MPxManipulatorNode* manip = manipulatorOf(manipulator);
    if (!manip) return MStatus::kInvalidParameter;
    MayaInternal::ManipNodeState& state = MayaInternal::ManipNodeAccess::state(*manip);
    if (!state.finished || handle < state.firstHandle || handle >= state.firstHandle + kNamesPerManipulator)
        return MStatus::kInvalidParameter;
    M3dView v;
    MStatus s = M3dView::get3dView(view, v);
    if (!s) return s;
    s = state.pull();
    if (!s) return s;
    state.view = view;
    state.active = handle;
    state.hasActive = true;
    for (auto& value : state.values)
        for (int i = 0; i < 3; ++i) value.previous[i] = value.current[i];
    auto at = [&](const PointerEvent& e) {
        state.x = e.x;
        state.y = e.y;
    };
    at(points.front());
    state.downX = points.front().x;
    state.downY = points.front().y;
    s = manip->doPress(v);
    if (s) s = state.push();
    for (size_t i = 1; i + 1 < points.size() && s; ++i) {
        at(points[i]);
        s = manip->doDrag(v);
        if (s) s = state.push();
    }
    at(points.back());
    state.upX = points.back().x;
    state.upY = points.back().y;
    MStatus r = manip->doRelease(v);
    if (r) r = state.push();
    state.hasActive = false;
    return s ? r : s;
}

MStatus movePointerOverManipulator(const MObject& manipulator, const PointerEvent& event, unsigned int view,
                                   bool* refresh) {
    MPxManipulatorNode* manip = manipulatorOf(manipulator);
    if (!manip) return MStatus::kInvalidParameter;
    MayaInternal::ManipNodeState& state = MayaInternal::ManipNodeAccess::state(*manip);
    if (!state.moveRegistered) return MStatus::kFailure;
    M3dView v;
    const MStatus s = M3dView::get3dView(view, v);
    if (!s) return s;
    state.view = view;
    state.x = event.x;
    state.y = event.y;
    bool again = false;
    const MStatus r = manip->doMove(v, again);
    if (refresh) *refresh = again;
    return r;
}

}  // namespace mayasim

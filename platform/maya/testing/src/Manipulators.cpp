#include "mayasim/Manipulators.h"

#include <maya/M3dView.h>
#include <maya/MPxManipContainer.h>

#include "ManipGesture.h"
#include "ManipNodeState.h"
#include "detail/NodeImpl.h"

namespace mayasim {

namespace {

// Press at the first point, drag through the middle ones, release at the last; the first failed drag
// ends the drags and the button still comes up.
MStatus run(MayaInternal::ManipGesture& gesture, const std::vector<PointerEvent>& points) {
    MStatus s = gesture.press(points.front().x, points.front().y);
    if (!s) return s;
    for (size_t i = 1; i + 1 < points.size() && s; ++i) s = gesture.drag(points[i].x, points[i].y);
    const MStatus r = gesture.release(points.back().x, points.back().y);
    return s ? r : s;
}

}  // namespace

MStatus dragManipulator(const MObject& container, const MString& handleName,
                        const std::vector<PointerEvent>& points, unsigned int view) {
    if (points.size() < 2) return MStatus::kInvalidParameter;
    MStatus s;
    auto gesture = MayaInternal::ManipGesture::onBaseManip(container, handleName.asChar(), view, s);
    return gesture ? run(*gesture, points) : s;
}

MStatus dragManipulatorHandle(const MObject& manipulator, MGLuint handle, const std::vector<PointerEvent>& points,
                              unsigned int view) {
    if (points.size() < 2) return MStatus::kInvalidParameter;
    MStatus s;
    auto gesture = MayaInternal::ManipGesture::onHandle(manipulator, handle, view, s);
    return gesture ? run(*gesture, points) : s;
}

namespace {

MPxManipulatorNode* manipulatorOf(const MObject& object) {
    const MayaInternal::NodePtr node = MayaInternal::nodeOf(object);
    return node ? dynamic_cast<MPxManipulatorNode*>(node->user) : nullptr;
}

}  // namespace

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

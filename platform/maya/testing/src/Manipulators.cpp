#include "mayasim/Manipulators.h"

#include <maya/M3dView.h>
#include <maya/MPxManipContainer.h>

#include "ManipConverter.h"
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

}  // namespace mayasim

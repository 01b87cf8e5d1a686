// The base manipulators of a container, drawn in world space from their values, as the drags read them: a
// distance manipulator as its line from the start point and a handle at start + unit direction x distance x
// scaling; a toggle as its line and a handle at its start (smaller while off); a circle sweep as its circle
// about the axis and a handle where the angle turns the start point's direction; a point on surface as a
// handle at its (u, v) on the surface it slides on, which lies in the manipulator's own space. The dragged handle takes the selected colour.
#include "BaseManipDrawing.h"

#include <maya/MColor.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cmath>

#include "ManipColors.h"
#include "ManipConverter.h"

namespace MayaInternal {

namespace {

constexpr float kHandleSize = 8.0f;
constexpr float kLineWidth = 2.0f;

MPoint pointOf(const ManipValue* v) {
    return v ? MPoint(v->v[0], v->v[1], v->v[2]) : MPoint();
}

MVector vectorOf(const ManipValue* v) {
    return v ? MVector(v->v[0], v->v[1], v->v[2]) : MVector();
}

double numberOf(const ManipValue* v) {
    return v ? v->v[0] : 0.0;
}

void drawDistance(ManipConverter& c, const BaseManip& m, MHWRender::MUIDrawManager& dm) {
    const MPoint start = pointOf(c.value(m.values[0]));
    const MVector dir = vectorOf(c.value(m.values[1]));
    const double scaling = m.scaling != 0.0 ? m.scaling : 1.0;
    const MPoint handle =
        dir.length() > 0.0 ? start + dir.normal() * (numberOf(c.value(m.values[2])) * scaling) : start;
    if (m.drawLine) dm.line(start, handle);
    if (m.drawStart) dm.point(start);
    dm.point(handle);
}

void drawToggle(ManipConverter& c, const BaseManip& m, MHWRender::MUIDrawManager& dm) {
    const MPoint start = pointOf(c.value(m.values[0]));
    const MVector dir = vectorOf(c.value(m.values[1]));
    const double length = numberOf(c.value(m.values[2]));
    if (length > 0.0 && dir.length() > 0.0) dm.line(start, start + dir.normal() * length);
    if (numberOf(c.value(m.values[3])) == 0.0) dm.setPointSize(kHandleSize / 2.0f);
    dm.point(start);
}

void drawCircleSweep(ManipConverter& c, const BaseManip& m, MHWRender::MUIDrawManager& dm) {
    const MPoint centre = pointOf(c.value(m.values[0]));
    const MVector axis = vectorOf(c.value(m.values[1]));
    if (!(axis.length() > 0.0) || !(m.radius > 0.0)) return;
    const MVector n = axis.normal();
    dm.circle(centre, n, m.radius);
    // The start point's direction in the circle's plane, turned by the angle about the axis.
    const MVector from = pointOf(c.value(m.values[3])) - centre;
    const MVector in = from - n * (from * n);
    if (!(in.length() > 0.0)) return;
    const MVector r = in.normal();
    const double angle = numberOf(c.value(m.values[2]));
    dm.point(centre + (r * std::cos(angle) + (n ^ r) * std::sin(angle)) * m.radius);
}

void drawPointOnSurface(ManipConverter& c, const BaseManip& m, MHWRender::MUIDrawManager& dm) {
    if (m.surface.isNull()) return;
    MStatus s;
    const MObject surface = m.surface.asMObject(&s);
    if (!s) return;
    MFnNurbsSurface fn(surface, &s);
    if (!s) return;
    const ManipValue* uv = c.value(m.values[0]);
    MPoint p;
    if (uv && fn.getPointAtParam(uv->v[0], uv->v[1], p)) dm.point(p * c.worldMatrix(m));
}

}  // namespace

bool drawBaseManipulators(MPxManipContainer& container, MHWRender::MUIDrawManager& drawManager) {
    ManipConverter& c = ManipAccess::converter(container);
    if (!c.finished() || !c.pullFromPlugs()) return false;
    const auto& manips = c.manips();
    for (size_t i = 0; i < manips.size(); ++i) {
        const auto& m = manips[i];
        if (!m->visible) continue;
        MColor color;
        manipColor(c.active() == m.get() ? kManipSelectedColor : kManipMainColor, color);
        drawManager.beginDrawable(MHWRender::MUIDrawManager::kSelectable, baseManipName(i));
        drawManager.setColor(color);
        drawManager.setLineWidth(kLineWidth);
        drawManager.setPointSize(kHandleSize);
        switch (m->kind()) {
        case BaseManipKind::Distance: drawDistance(c, *m, drawManager); break;
        case BaseManipKind::Toggle: drawToggle(c, *m, drawManager); break;
        case BaseManipKind::CircleSweep: drawCircleSweep(c, *m, drawManager); break;
        case BaseManipKind::PointOnSurface: drawPointOnSurface(c, *m, drawManager); break;
        }
        drawManager.endDrawable();
    }
    return true;
}

}  // namespace MayaInternal

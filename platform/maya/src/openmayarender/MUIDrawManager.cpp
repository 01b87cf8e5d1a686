/*
 * Turns the UI calls of draw overrides into a recording that the viewport replays later, so
 * nothing here touches OpenGL. Setters change the current state held in the UIRecording, and
 * drawing calls expand their shape into points and hand them to queue, which copies that state
 * into each primitive. A drawable must be open for a primitive to be kept: beginDrawable opens it
 * and resets the state, endDrawable closes it. Setters and drawing calls are logged by name before
 * their arguments are checked, so rejected calls appear in the log too.
 */
#include <maya/MUIDrawManager.h>

#include <cmath>
#include <string>

#include "vp2/RenderState.h"

namespace MayaInternal {

// The recording stays the caller's: it must outlive the manager, and the manager goes back through
// the matching destroy.
MHWRender::MUIDrawManager* RenderAccess::drawManager(UIRecording* recording) {
    return new MHWRender::MUIDrawManager(recording);
}

void RenderAccess::destroy(MHWRender::MUIDrawManager* manager) {
    delete manager;
}

namespace {

using Kind = UIPrimitive::Kind;

// Queues a primitive under the recording's current state; outside a drawable it is counted and dropped,
// as the viewport draws nothing queued there.
void queue(UIRecording& r, Kind kind, bool twoD, std::vector<MPoint> points, std::vector<MColor> colors = {}) {
    if (!r.open) {
        ++r.outsideDrawable;
        return;
    }
    // The state is copied by value, so a later setter changes only later primitives:
    // setLineWidth(2), line, setLineWidth(5), line leaves widths 2 and 5.
    UIPrimitive p;
    p.kind = kind;
    p.twoD = twoD;
    p.points = std::move(points);
    p.colors = std::move(colors);
    p.color = r.color;
    p.lineWidth = r.lineWidth;
    p.pointSize = r.pointSize;
    p.depthPriority = r.depthPriority;
    p.name = r.name;
    p.selectable = r.selectable;
    r.primitives.push_back(std::move(p));
}

std::vector<MPoint> toVector(const MPointArray& a) {
    std::vector<MPoint> out;
    out.reserve(a.length());
    for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
    return out;
}

// Points on a circle of `radius` about `center` in the plane normal to `normal`.
std::vector<MPoint> circlePoints(const MPoint& center, MVector normal, double radius, int n) {
    // A zero normal has no direction to normalize, so the circle falls back to the XY plane.
    if (normal.length() == 0.0) normal = MVector(0, 0, 1);
    normal.normalize();
    // The helper axis must not run nearly parallel to the normal, or removing the normal's part
    // from it would leave almost nothing to normalize: normal (1, 0, 0) takes the Y axis, (0, 0,
    // 1) the X axis.
    MVector u = std::fabs(normal.x) < 0.9 ? MVector(1, 0, 0) : MVector(0, 1, 0);
    u = (u - normal * (u * normal)).normal();
    // u and v are perpendicular unit vectors in the plane, so center (0, 0, 0), normal (0, 0, 1),
    // radius 2 and n 4 give (2, 0, 0), (0, 2, 0), (-2, 0, 0) and (0, -2, 0), up to rounding.
    const MVector v = normal ^ u;
    std::vector<MPoint> out;
    // The first point is not repeated at the end; ClosedLine closes the outline and fan wraps its
    // index.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.push_back(center + u * (radius * std::cos(a)) + v * (radius * std::sin(a)));
    }
    return out;
}

// A filled circle as a triangle list around its center.
std::vector<MPoint> fan(const MPoint& center, const std::vector<MPoint>& rim) {
    std::vector<MPoint> out;
    // Each rim point yields one triangle, and the modulo joins the last point to the first: 40 rim
    // points become 40 triangles, or 120 points.
    for (size_t i = 0; i < rim.size(); ++i) {
        out.push_back(center);
        out.push_back(rim[i]);
        out.push_back(rim[(i + 1) % rim.size()]);
    }
    return out;
}

Kind kindOf(MHWRender::MUIDrawManager::Primitive mode) {
    switch (mode) {
    case MHWRender::MUIDrawManager::kPoints: return Kind::Points;
    case MHWRender::MUIDrawManager::kLines: return Kind::Lines;
    case MHWRender::MUIDrawManager::kLineStrip: return Kind::LineStrip;
    case MHWRender::MUIDrawManager::kClosedLine: return Kind::ClosedLine;
    case MHWRender::MUIDrawManager::kTriangles: return Kind::Triangles;
    // Any mode not listed above is drawn as a triangle strip.
    default: return Kind::TriStrip;
    }
}

// Expands indexed positions (and colours) into the order they are drawn; an index past the positions
// makes the whole mesh invalid.
bool expand(const MPointArray& position, const MColorArray* color, const MUintArray* index,
            std::vector<MPoint>& points, std::vector<MColor>& colors) {
    // Colours count only when there is one for each position; any other count leaves `colors`
    // empty, and replay then uses the primitive's single colour.
    const bool perVertex = color && color->length() == position.length();
    auto add = [&](unsigned int i) {
        points.push_back(position[i]);
        if (perVertex) colors.push_back((*color)[i]);
    };
    if (index) {
        // With 3 positions, indices 0, 2, 2 give points 0, 2, 2 with their colours, while an index
        // of 3 stops here; the output is then partly filled and must not be used.
        for (unsigned int k = 0; k < index->length(); ++k) {
            if ((*index)[k] >= position.length()) return false;
            add((*index)[k]);
        }
    } else {
        for (unsigned int i = 0; i < position.length(); ++i) add(i);
    }
    return true;
}

// Used when the caller gives no subdivision count; 40 segments make steps of 9 degrees.
constexpr int kCircleSegments = 40;

}  // namespace

}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN
namespace MHWRender {

using MayaInternal::UIPrimitive;

MUIDrawManager::MUIDrawManager(MayaInternal::UIRecording* recording) : fRecording(recording) {}

MUIDrawManager::~MUIDrawManager() = default;

void MUIDrawManager::beginDrawable(Selectability selectability, unsigned int selectionName) {
    fRecording->calls.push_back("beginDrawable");
    // Only an explicitly selectable drawable carries a name a manipulator pick can choose.
    fRecording->selectable = selectability == kSelectable;
    fRecording->name = selectionName;
    // A drawable begins with the default state.
    fRecording->open = true;
    fRecording->color = MColor(1.0f, 1.0f, 1.0f, 1.0f);
    fRecording->lineWidth = 1.0f;
    fRecording->pointSize = 1.0f;
    fRecording->depthPriority = 0;
    ++fRecording->drawables;
}

void MUIDrawManager::beginDrawable(unsigned int name, bool nameIsPickable) {
    beginDrawable(nameIsPickable ? kSelectable : kNonSelectable, name);
}

// Colour, sizes and priority keep their last values, but primitives are dropped until
// beginDrawable opens the recording again.
void MUIDrawManager::endDrawable() {
    fRecording->calls.push_back("endDrawable");
    fRecording->open = false;
}

void MUIDrawManager::setColor(const MColor& color) {
    fRecording->calls.push_back("setColor");
    fRecording->color = color;
}

void MUIDrawManager::setPointSize(float value) {
    fRecording->calls.push_back("setPointSize");
    // Zero and negative sizes leave the previous size in force, as glPointSize accepts only
    // positive values.
    if (value > 0.0f) fRecording->pointSize = value;
}

void MUIDrawManager::setLineWidth(float value) {
    fRecording->calls.push_back("setLineWidth");
    if (value > 0.0f) fRecording->lineWidth = value;
}

// Text is recorded by name and content ("text2d:" and the string), so a frame's calls show what was written.
void MUIDrawManager::text(const MPoint&, const MString& text, TextAlignment, const int*, const MColor*, bool) {
    fRecording->calls.push_back(std::string("text:") + text.asChar());
}

void MUIDrawManager::text2d(const MPoint&, const MString& text, TextAlignment, const int*, const MColor*, bool) {
    fRecording->calls.push_back(std::string("text2d:") + text.asChar());
}

void MUIDrawManager::setLineStyle(unsigned int, unsigned short) {
    fRecording->calls.push_back("setLineStyle");
}

void MUIDrawManager::setLineStyle(LineStyle) {
    fRecording->calls.push_back("setLineStyle");
}

void MUIDrawManager::setPaintStyle(PaintStyle) {
    fRecording->calls.push_back("setPaintStyle");
}

unsigned int MUIDrawManager::depthPriority() const {
    return fRecording->depthPriority;
}

void MUIDrawManager::setDepthPriority(unsigned int priority) {
    fRecording->calls.push_back("setDepthPriority");
    fRecording->depthPriority = priority;
}

void MUIDrawManager::line(const MPoint& startPoint, const MPoint& endPoint) {
    fRecording->calls.push_back("line");
    MayaInternal::queue(*fRecording, UIPrimitive::Lines, false, {startPoint, endPoint});
}

void MUIDrawManager::line2d(const MPoint& startPoint, const MPoint& endPoint) {
    fRecording->calls.push_back("line2d");
    MayaInternal::queue(*fRecording, UIPrimitive::Lines, true, {startPoint, endPoint});
}

MStatus MUIDrawManager::lineList(const MPointArray& points, bool draw2D) {
    fRecording->calls.push_back("lineList");
    // Each segment takes two points: 5 points are refused, while an empty list passes and, in an
    // open drawable, queues a primitive without vertices.
    if (points.length() % 2 != 0) return MStatus::kInvalidParameter;
    MayaInternal::queue(*fRecording, UIPrimitive::Lines, draw2D, MayaInternal::toVector(points));
    return MStatus::kSuccess;
}

MStatus MUIDrawManager::lineStrip(const MPointArray& points, bool draw2D) {
    fRecording->calls.push_back("lineStrip");
    if (points.length() < 2) return MStatus::kInvalidParameter;
    MayaInternal::queue(*fRecording, UIPrimitive::LineStrip, draw2D, MayaInternal::toVector(points));
    return MStatus::kSuccess;
}

void MUIDrawManager::point(const MPoint& p) {
    fRecording->calls.push_back("point");
    MayaInternal::queue(*fRecording, UIPrimitive::Points, false, {p});
}

void MUIDrawManager::point2d(const MPoint& p) {
    fRecording->calls.push_back("point2d");
    MayaInternal::queue(*fRecording, UIPrimitive::Points, true, {p});
}

MStatus MUIDrawManager::points(const MPointArray& pts, bool draw2D) {
    fRecording->calls.push_back("points");
    MayaInternal::queue(*fRecording, UIPrimitive::Points, draw2D, MayaInternal::toVector(pts));
    return MStatus::kSuccess;
}

void MUIDrawManager::circle(const MPoint& center, const MVector& normal, double radius, bool filled) {
    circle(center, normal, radius, MayaInternal::kCircleSegments, filled);
}

void MUIDrawManager::circle2d(const MPoint& center, double radius, bool filled) {
    circle2d(center, radius, MayaInternal::kCircleSegments, filled);
}

void MUIDrawManager::circle(const MPoint& center, const MVector& normal, double radius, int numSubdivision,
                            bool filled) {
    fRecording->calls.push_back("circle");
    // Fewer than 3 subdivisions enclose no area, so 3 is the least: a request for 1 draws a
    // triangle.
    const auto rim = MayaInternal::circlePoints(center, normal, radius, numSubdivision < 3 ? 3 : numSubdivision);
    if (filled)
        MayaInternal::queue(*fRecording, UIPrimitive::Triangles, false, MayaInternal::fan(center, rim));
    else
        MayaInternal::queue(*fRecording, UIPrimitive::ClosedLine, false, rim);
}

void MUIDrawManager::circle2d(const MPoint& center, double radius, int numSubdivision, bool filled) {
    fRecording->calls.push_back("circle2d");
    // Depth has no meaning in pixel space, so z is dropped and the circle lies flat in the
    // window's plane.
    const MPoint c(center.x, center.y, 0.0);
    const auto rim = MayaInternal::circlePoints(c, MVector(0, 0, 1), radius, numSubdivision < 3 ? 3 : numSubdivision);
    if (filled)
        MayaInternal::queue(*fRecording, UIPrimitive::Triangles, true, MayaInternal::fan(c, rim));
    else
        MayaInternal::queue(*fRecording, UIPrimitive::ClosedLine, true, rim);
}

void MUIDrawManager::mesh(Primitive mode, const MPointArray& position, const MVectorArray*,
                          const MColorArray* color, const MUintArray* index, const MPointArray*) {
    fRecording->calls.push_back("mesh");
    std::vector<MPoint> pts;
    std::vector<MColor> colors;
    // A bad index drops the whole mesh without a status; only the logged call shows that it was
    // made.
    if (!MayaInternal::expand(position, color, index, pts, colors)) return;
    MayaInternal::queue(*fRecording, MayaInternal::kindOf(mode), false, std::move(pts), std::move(colors));
}

void MUIDrawManager::mesh2d(Primitive mode, const MPointArray& position, const MColorArray* color,
                            const MUintArray* index, const MPointArray*) {
    fRecording->calls.push_back("mesh2d");
    std::vector<MPoint> pts;
    std::vector<MColor> colors;
    if (!MayaInternal::expand(position, color, index, pts, colors)) return;
    MayaInternal::queue(*fRecording, MayaInternal::kindOf(mode), true, std::move(pts), std::move(colors));
}

}  // namespace MHWRender
OPENMAYA_NAMESPACE_CLOSE

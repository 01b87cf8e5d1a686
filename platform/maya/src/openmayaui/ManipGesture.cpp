#include "ManipGesture.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxContext.h>
#include <maya/MPxManipContainer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "BaseManipDrawing.h"
#include "ContextRegistry.h"
#include "ManipConverter.h"
#include "ManipNodeState.h"
#include "ViewRegistry.h"
#include "detail/DataAccess.h"
#include "detail/Graph.h"
#include "detail/NodeImpl.h"
#include "detail/UndoQueue.h"
#include "vp2/RenderState.h"

namespace MayaInternal {

// The plugs a gesture's manipulator writes, with their values at the press.
struct GesturePlugs {
    struct Kept {
        MPlug plug;
        PlugData data;
        bool valid = false;
    };
    std::vector<Kept> kept;
};

namespace {

// Each manipulator node owns a block of this many GL names from its first handle on.
constexpr MGLuint kNamesPerManipulator = 256;
// A press picks what is drawn within this many pixels of the pointer: the 8 by 8 pixel pick region.
constexpr double kPickRadius = 4.0;
// Normalised depths closer than this count as one: handles drawn on each other at one place.
constexpr double kSameDepth = 1e-6;

bool readData(const MPlug& plug, PlugData& out) {
    const PlugRef* r = plugRef(plug);
    if (!r || !r->node) return false;
    const PlugData* current = r->node->locate(r->path, true);
    if (!current) return false;
    out = deepCopy(*current);
    return true;
}

// Whether two value levels hold the same values. Data objects are compared by identity only, so a plug
// whose data was set again counts as changed.
bool sameLeaf(const LeafValue& a, const LeafValue& b) {
    return std::equal(a.d, a.d + 4, b.d) && std::equal(a.f, a.f + 4, b.f) && std::equal(a.i, a.i + 4, b.i) &&
           std::equal(a.s, a.s + 4, b.s) && a.l == b.l && a.genericStore == b.genericStore && !a.data &&
           !b.data;
}

bool sameData(const PlugData& a, const PlugData& b) {
    if (!sameLeaf(a.value, b.value) || a.children.size() != b.children.size() ||
        a.elements.size() != b.elements.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameData(a.children[i], b.children[i])) return false;
    for (auto i = a.elements.begin(), j = b.elements.begin(); i != a.elements.end(); ++i, ++j)
        if (i->first != j->first || !sameData(i->second, j->second)) return false;
    return true;
}

std::unique_ptr<GesturePlugs> keep(const std::vector<MPlug>& plugs) {
    auto out = std::make_unique<GesturePlugs>();
    for (const MPlug& plug : plugs) {
        GesturePlugs::Kept k;
        k.plug = plug;
        k.valid = readData(plug, k.data);
        out->kept.push_back(std::move(k));
    }
    return out;
}

std::vector<MPlug> connectedPlugs(MPxManipulatorNode& node) {
    std::vector<MPlug> out;
    for (const auto& c : ManipNodeAccess::state(node).connections) out.push_back(c.plug);
    return out;
}

MStatus setData(MPlug plug, const PlugData& data) {
    const PlugRef* r = plugRef(plug);
    return r ? Graph::instance().setData(*r, data) : MStatus(MStatus::kInvalidParameter);
}

// One undo step back to the press's values, when any plug changed.
void recordChanges(const GesturePlugs& atPress) {
    std::vector<std::pair<MPlug, std::pair<PlugData, PlugData>>> changes;
    for (const auto& k : atPress.kept) {
        PlugData now;
        if (!k.valid || !readData(k.plug, now) || sameData(k.data, now)) continue;
        changes.push_back({k.plug, {deepCopy(k.data), std::move(now)}});
    }
    if (changes.empty()) return;
    auto shared = std::make_shared<decltype(changes)>(std::move(changes));
    auto apply = [shared](bool back) {
        MStatus s;
        for (auto& c : *shared) {
            const MStatus one = setData(c.first, back ? c.second.first : c.second.second);
            if (!one) s = one;
        }
        return s;
    };
    UndoQueue::instance().recordStep(std::make_unique<FunctionEntry>([apply]() { return apply(true); },
                                                                     [apply]() { return apply(false); }));
}

// ---- Picking ----

// How near a drawing comes to the pointer: the pixel distance from the pointer to it (0 over it, lines
// and points counted with their width), and its depth where it comes nearest the pointer.
struct Reach {
    double distance = std::numeric_limits<double>::infinity();
    // What was met: 0 a point, 1 a triangle, 2 a line; at one distance a point handle on a line or a
    // face takes the press from it.
    int kind = 3;
    double depth = std::numeric_limits<double>::infinity();
    bool hit() const { return distance <= kPickRadius; }
    // Nearer the pointer, then a point before a triangle before a line, then nearer the camera (depths
    // closer than kSameDepth are one).
    bool before(const Reach& o) const {
        if (distance != o.distance) return distance < o.distance;
        if (kind != o.kind) return kind < o.kind;
        return depth < o.depth - kSameDepth;
    }
};

struct Hit {
    bool found = false;
    Reach reach;
    MObject object;
    MGLuint name = 0;
};

bool insideTriangle(double px, double py, const double* a, const double* b, const double* c) {
    auto side = [&](const double* p, const double* q) {
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0]);
    };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// How near the primitive comes to the pointer at (x, y): lines and points count their width.
Reach primitiveReach(const UIPrimitive& p, const FrameState& frame, double x, double y) {
    const MMatrix toClip = frame.view * frame.projection;
    std::vector<double> xy;  // port pixels, then depth: x, y, z per point
    for (const MPoint& point : p.points) {
        if (p.twoD) {
            xy.insert(xy.end(), {point.x, point.y, -1.0});
            continue;
        }
        const MPoint c = MPoint(point.x, point.y, point.z, 1.0) * toClip;
        // Parts reaching behind the camera are not picked.
        if (!(c.w > 0)) return Reach();
        xy.insert(xy.end(),
                  {(c.x / c.w + 1) * 0.5 * frame.width, (c.y / c.w + 1) * 0.5 * frame.height, c.z / c.w});
    }
    const size_t n = xy.size() / 3;
    auto at = [&](size_t i) { return &xy[3 * i]; };
    Reach best;
    // A part whose outline is `distance` from the pointer, drawn at `depth` where it comes nearest.
    auto meets = [&](double distance, int kind, double depth) {
        const Reach reach{std::max(0.0, distance), kind, depth};
        if (reach.hit() && reach.before(best)) best = reach;
    };
    // The pixel distance from the pointer to the segment from point i to point j, and the depth there.
    auto edge = [&](size_t i, size_t j, double& depth) {
        const double *a = at(i), *b = at(j);
        const double ux = b[0] - a[0], uy = b[1] - a[1], l2 = ux * ux + uy * uy;
        const double t =
            l2 > 0 ? std::min(1.0, std::max(0.0, ((x - a[0]) * ux + (y - a[1]) * uy) / l2)) : 0.0;
        depth = a[2] + t * (b[2] - a[2]);
        return std::hypot(x - (a[0] + t * ux), y - (a[1] + t * uy));
    };
    auto segment = [&](size_t i, size_t j) {
        double depth = 0;
        const double d = edge(i, j, depth);
        meets(d - p.lineWidth / 2, 2, depth);
    };
    auto triangle = [&](size_t i, size_t j, size_t k) {
        double depth = 0, other = 0;
        double d = edge(i, j, depth);
        for (const auto& e : {std::make_pair(j, k), std::make_pair(k, i)}) {
            const double de = edge(e.first, e.second, other);
            if (de < d) {
                d = de;
                depth = other;
            }
        }
        const double *a = at(i), *b = at(j), *c = at(k);
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area != 0 && insideTriangle(x, y, a, b, c)) {
            // Over it: the depth interpolated over the triangle.
            const double wb = ((x - a[0]) * (c[1] - a[1]) - (y - a[1]) * (c[0] - a[0])) / area;
            const double wc = ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area;
            depth = a[2] + wb * (b[2] - a[2]) + wc * (c[2] - a[2]);
            d = 0;
        }
        meets(d, 1, depth);
    };
    switch (p.kind) {
        case UIPrimitive::Points:
            for (size_t i = 0; i < n; ++i)
                meets(std::hypot(x - at(i)[0], y - at(i)[1]) - p.pointSize / 2, 0, at(i)[2]);
            break;
        case UIPrimitive::Lines:
            for (size_t i = 0; i + 1 < n; i += 2) segment(i, i + 1);
            break;
        case UIPrimitive::LineStrip:
        case UIPrimitive::ClosedLine:
            for (size_t i = 0; i + 1 < n; ++i) segment(i, i + 1);
            if (p.kind == UIPrimitive::ClosedLine && n > 2) segment(n - 1, 0);
            break;
        case UIPrimitive::Triangles:
            for (size_t i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2);
            break;
        case UIPrimitive::TriStrip:
            for (size_t i = 0; i + 2 < n; ++i) triangle(i, i + 1, i + 2);
            break;
    }
    return best;
}

void consider(Hit& hit, const MObject& object, MGLuint name, const Reach& reach) {
    // Of equal reaches the first drawn keeps the press.
    if (!reach.hit() || (hit.found && !reach.before(hit.reach))) return;
    hit.found = true;
    hit.reach = reach;
    hit.object = object;
    hit.name = name;
}

void pickDrawables(const UIRecording& recording, const FrameState& frame, double x, double y,
                   const MObject& object, Hit& hit) {
    for (const UIPrimitive& p : recording.primitives)
        if (p.selectable && p.name != 0) consider(hit, object, p.name, primitiveReach(p, frame, x, y));
}

// OpenGL's selection of the legacy draw: hit records of (count, min depth, max depth, names...), the top
// name of each record being the handle drawn.
void pickLegacy(MPxManipulatorNode& node, const MObject& object, unsigned int viewIndex,
                const FrameState& frame, double x, double y, Hit& hit) {
    if (!glGetString(GL_VERSION)) return;  // no GL context to select in
    ViewState* state = ViewRegistry::instance().view(viewIndex);
    M3dView view;
    if (!state || !M3dView::get3dView(viewIndex, view)) return;
    std::vector<GLuint> buffer(4096);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(~0u);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double region = 2 * kPickRadius;
    glTranslated((frame.width - 2 * x) / region, (frame.height - 2 * y) / region, 0);
    glScaled(frame.width / region, frame.height / region, 1.0);
    glMultMatrixd(&frame.projection.matrix[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(&frame.view.matrix[0][0]);
    const bool wasSelecting = state->selecting;
    state->selecting = true;
    node.draw(view, MDagPath(), M3dView::kFlatShaded, M3dView::kActive);
    state->selecting = wasSelecting;
    const GLint records = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    for (GLint r = 0, i = 0; r < records && i + 2 < GLint(buffer.size()); ++r) {
        const GLuint count = buffer[size_t(i)];
        if (count == 0 || i + 3 + GLint(count) > GLint(buffer.size())) break;
        const GLuint name = buffer[size_t(i + 2 + GLint(count))];
        const double depth = double(buffer[size_t(i + 1)]) / double(~0u);
        // Every record lies in the pick region; only its depth tells them apart.
        if (name != ~0u && name != 0) consider(hit, object, name, Reach{0.0, 1, depth});
        i += 3 + GLint(count);
    }
}

}  // namespace

ManipGesture::~ManipGesture() = default;

std::unique_ptr<ManipGesture> ManipGesture::pick(MPxContext& context, unsigned int view,
                                                 const FrameState& frame, short x, short y) {
    const ViewState* state = ViewRegistry::instance().view(view);
    M3dView v;
    if (!state || !M3dView::get3dView(view, v)) return nullptr;
    // A copy: a manipulator's drawing must not pull the list from under the loop.
    const std::vector<MObject> held = ContextAccess::manipulators(context);
    Hit hit;
    std::unique_ptr<MHWRender::MFrameContext, void (*)(MHWRender::MFrameContext*)> frameContext(
        RenderAccess::frameContext(const_cast<FrameState*>(&frame)), &RenderAccess::destroy);
    for (const MObject& object : held) {
        MPxNode* node = MFnDependencyNode(object).userNode();
        UIRecording recording;
        std::unique_ptr<MHWRender::MUIDrawManager, void (*)(MHWRender::MUIDrawManager*)> manager(
            RenderAccess::drawManager(&recording), &RenderAccess::destroy);
        if (auto* container = dynamic_cast<MPxManipContainer*>(node)) {
            if (state->legacy) continue;
            drawBaseManipulators(*container, *manager);
            pickDrawables(recording, frame, x, y, object, hit);
        } else if (auto* manip = dynamic_cast<MPxManipulatorNode*>(node)) {
            if (state->legacy) {
                pickLegacy(*manip, object, view, frame, x, y, hit);
                continue;
            }
            manip->preDrawUI(v);
            manip->drawUI(*manager, *frameContext);
            pickDrawables(recording, frame, x, y, object, hit);
        }
    }
    if (!hit.found) return nullptr;
    MStatus status;
    MPxNode* node = MFnDependencyNode(hit.object).userNode();
    if (auto* container = dynamic_cast<MPxManipContainer*>(node)) {
        const auto& manips = ManipAccess::converter(*container).manips();
        for (size_t i = 0; i < manips.size(); ++i)
            if (baseManipName(i) == hit.name)
                return onBaseManip(hit.object, manips[i]->manipName(), view, status);
        return nullptr;
    }
    return onHandle(hit.object, hit.name, view, status);
}

std::unique_ptr<ManipGesture> ManipGesture::onHandle(const MObject& manipulator, MGLuint handle,
                                                     unsigned int view, MStatus& status) {
    const NodePtr n = nodeOf(manipulator);
    auto* node = n ? dynamic_cast<MPxManipulatorNode*>(n->user) : nullptr;
    M3dView v;
    status = MStatus::kInvalidParameter;
    if (!node || !M3dView::get3dView(view, v)) return nullptr;
    const ManipNodeState& state = ManipNodeAccess::state(*node);
    if (!state.finished || handle < state.firstHandle || handle >= state.firstHandle + kNamesPerManipulator)
        return nullptr;
    std::unique_ptr<ManipGesture> g(new ManipGesture);
    g->fObject = manipulator;
    g->fNode = node;
    g->fName = handle;
    g->fView = view;
    status = MStatus::kSuccess;
    return g;
}

std::unique_ptr<ManipGesture> ManipGesture::onBaseManip(const MObject& container, const std::string& name,
                                                        unsigned int view, MStatus& status) {
    const NodePtr n = nodeOf(container);
    auto* manip = n ? dynamic_cast<MPxManipContainer*>(n->user) : nullptr;
    M3dView v;
    status = MStatus::kInvalidParameter;
    if (!manip || !M3dView::get3dView(view, v)) return nullptr;
    std::shared_ptr<BaseManip> handle = ManipAccess::converter(*manip).find(name);
    if (!handle) return nullptr;
    std::unique_ptr<ManipGesture> g(new ManipGesture);
    g->fObject = container;
    g->fContainer = manip;
    g->fHandle = std::move(handle);
    g->fView = view;
    status = MStatus::kSuccess;
    return g;
}

MStatus ManipGesture::ray(short x, short y, MPoint& point, MVector& direction) const {
    M3dView v;
    const MStatus s = M3dView::get3dView(fView, v);
    return s ? v.viewToWorld(x, y, point, direction) : s;
}

MStatus ManipGesture::press(short x, short y) {
    if (fOpen) return MStatus::kFailure;
    M3dView v;
    MStatus s = M3dView::get3dView(fView, v);
    if (!s) return s;
    if (fContainer) {
        ManipConverter& converter = ManipAccess::converter(*fContainer);
        fPlugs = keep(converter.plugs());
        MPoint p;
        MVector d;
        if (!(s = ray(x, y, p, d))) return s;
        if (!(s = converter.press(*fHandle, p, d))) return s;
        fLastPoint = p;
        fLastDirection = d;
        fOpen = true;
        return s;
    }
    ManipNodeState& state = ManipNodeAccess::state(*fNode);
    if (!(s = state.pull())) return s;
    fPlugs = keep(connectedPlugs(*fNode));
    state.view = fView;
    state.active = fName;
    state.hasActive = true;
    for (auto& value : state.values)
        for (int i = 0; i < 3; ++i) value.previous[i] = value.current[i];
    state.x = state.downX = x;
    state.y = state.downY = y;
    s = fNode->doPress(v);
    if (s) s = state.push();
    if (!s) {
        state.hasActive = false;
        return s;
    }
    fOpen = true;
    return s;
}

MStatus ManipGesture::drag(short x, short y) {
    if (!fOpen) return MStatus::kFailure;
    if (fContainer) {
        MPoint p;
        MVector d;
        const MStatus s = ray(x, y, p, d);
        if (!s) return s;
        fLastPoint = p;
        fLastDirection = d;
        return ManipAccess::converter(*fContainer).drag(p, d);
    }
    M3dView v;
    MStatus s = M3dView::get3dView(fView, v);
    if (!s) return s;
    ManipNodeState& state = ManipNodeAccess::state(*fNode);
    state.x = x;
    state.y = y;
    s = fNode->doDrag(v);
    return s ? state.push() : s;
}

MStatus ManipGesture::release(short x, short y) {
    if (!fOpen) return MStatus::kFailure;
    fOpen = false;
    MStatus s;
    if (fContainer) {
        ManipConverter& converter = ManipAccess::converter(*fContainer);
        MPoint p;
        MVector d;
        s = ray(x, y, p, d) ? converter.release(p, d) : converter.release(fLastPoint, fLastDirection);
    } else {
        M3dView v;
        s = M3dView::get3dView(fView, v);
        ManipNodeState& state = ManipNodeAccess::state(*fNode);
        state.x = state.upX = x;
        state.y = state.upY = y;
        if (s) s = fNode->doRelease(v);
        if (s) s = state.push();
        state.hasActive = false;
    }
    if (fPlugs) recordChanges(*fPlugs);
    return s;
}

}  // namespace MayaInternal

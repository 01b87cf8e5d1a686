/*
 * Renders a frame of draw overrides into the current OpenGL context and keeps those overrides
 * between frames. render drops entries of deleted nodes, walks the DAG to find or create an entry
 * for each visible node with a registered draw classification, and lets dirty overrides prepare
 * their data. Only then does it run the draw callbacks, replay the recorded UI and draw
 * manipulators. fEntries owns the overrides and their user data; markDirty requests new
 * preparation, and drop clears a plug-in's entries when it unloads.
 */
#include "vp2/Viewport2.h"

#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <sstream>

#include "detail/Access.h"
#include "detail/CameraMatrices.h"
#include "detail/DrawOverrides.h"
#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"
#include "detail/ObjectImpl.h"
#include "detail/PluginRegistry.h"

namespace MayaInternal {

namespace {

// The constructor runs during static initialization, so the hook is in place without a setup call;
// the lambda reaches the viewport only when a plug-in unloads.
struct Install {
    Install() {
        PluginRegistry::instance().addUnloadHook([](const std::string& plugin) { Viewport2::instance().drop(plugin); });
    }
} install;

// The draw classification of a node type: the colon-separated part of its classification under "drawdb/".
std::vector<std::string> drawClassifications(const MObject& node) {
    std::vector<std::string> out;
    const std::shared_ptr<ObjectImpl>& impl = ApiAccess::impl(node);
    if (!impl) return out;
    MFnDependencyNode fn(node);
    const NodeTypePtr type = NodeRegistry::instance().findType(std::string(fn.typeName().asChar()));
    if (!type) return out;
    // "drawdb/geometry/a:utility/b:drawdb/shader/c" yields "drawdb/geometry/a" and
    // "drawdb/shader/c", in the order render then tries them.
    std::stringstream in(type->classification);
    std::string part;
    while (std::getline(in, part, ':'))
        if (part.rfind("drawdb/", 0) == 0) out.push_back(part);
    return out;
}

// A DAG path is drawn when no node on it is hidden and its last node is not an intermediate object.
bool visible(MDagPath path) {
    MFnDagNode shape(path);
    if (shape.isIntermediateObject()) return false;
    // `path` is a copy, so popping it leaves the caller's path alone. For |a|b|shape the loop
    // tests shape, b, then a, as one hidden ancestor hides all below it; a node whose visibility
    // plug isn't found counts as visible.
    while (path.length() > 0) {
        MFnDependencyNode fn(path.node());
        MStatus s;
        const MPlug vis = fn.findPlug("visibility", true, &s);
        if (s && !vis.asBool()) return false;
        path.pop();
    }
    return true;
}

// A node deleted from the scene (or waiting in the undo queue) loses its override, even while handles to it
// remain.
bool gone(const std::weak_ptr<ObjectImpl>& node) {
    const std::shared_ptr<ObjectImpl> o = node.lock();
    // An expired handle locks to null and the cast of null is null, so destroyed objects, and
    // objects that are not nodes, count as gone too.
    const auto* n = dynamic_cast<const NodeImpl*>(o.get());
    return !n || n->state != NodeImpl::State::Alive;
}

void loadMatrices(const MMatrix& projection, const MMatrix& modelView) {
    // MMatrix's row-vector layout is OpenGL's column-major layout of the same transform.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(&projection.matrix[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(&modelView.matrix[0][0]);
}

// A multisampled colour and depth target the frame draws into, resolved into the context's own
// framebuffer when the frame ends (and released on every way out).
class MultisampleTarget {
public:
    ~MultisampleTarget() { release(); }
    MStatus make(int samples, int width, int height, int& actualSamples) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // Refused before any object is generated, so release finds a zero framebuffer and has
        // nothing to undo.
        if (samples > most) return MStatus::kInvalidParameter;
        glGenFramebuffers(1, &fFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
        glGenRenderbuffers(2, fBuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, fBuffers[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fBuffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, fBuffers[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fBuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return MStatus::kFailure;
        GLint got = 0;
        // OpenGL may allocate more samples than asked for, so the count is read back from the
        // framebuffer: a request for 3 may report 4.
        glGetIntegerv(GL_SAMPLES, &got);
        actualSamples = got;
        fWidth = width;
        fHeight = height;
        return MStatus::kSuccess;
    }
    void resolve() {
        if (!fFramebuffer) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The blit combines the samples of each pixel. Both rectangles have the same size, as a
        // multisample resolve cannot scale, and only colour is carried over.
        glBlitFramebuffer(0, 0, fWidth, fHeight, 0, 0, fWidth, fHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        release();
    }

private:
    void release() {
        // The zero check lets the destructor run after resolve without deleting twice.
        if (!fFramebuffer) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(2, fBuffers);
        glDeleteFramebuffers(1, &fFramebuffer);
        fFramebuffer = 0;
    }
    GLuint fFramebuffer = 0;
    GLuint fBuffers[2] = {0, 0};
    int fWidth = 0, fHeight = 0;
};

GLenum glMode(UIPrimitive::Kind kind) {
    switch (kind) {
    case UIPrimitive::Points: return GL_POINTS;
    case UIPrimitive::Lines: return GL_LINES;
    case UIPrimitive::LineStrip: return GL_LINE_STRIP;
    case UIPrimitive::ClosedLine: return GL_LINE_LOOP;
    case UIPrimitive::Triangles: return GL_TRIANGLES;
    default: return GL_TRIANGLE_STRIP;
    }
}

}  // namespace

void replayUI(const UIRecording& recording, const FrameState& frame) {
    // Maps the frame's pixel rectangle onto the viewport: in a 640 by 480 frame the 2D point (320,
    // 240) falls in the middle.
    const MMatrix pixels = orthoMatrix(0, frame.width, 0, frame.height, -1, 1);
    // The matching pop restores enables, line width and depth settings, but matrix contents are
    // not part of the attribute stack: the last ones loaded stay.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    for (const UIPrimitive& p : recording.primitives) {
        if (p.twoD) {
            loadMatrices(pixels, MMatrix());
            glDisable(GL_DEPTH_TEST);
        } else {
            loadMatrices(frame.projection, frame.view);
            glEnable(GL_DEPTH_TEST);
            // Less-or-equal lets UI lying exactly on a drawn surface show, where the scene's
            // GL_LESS would reject it.
            glDepthFunc(GL_LEQUAL);
        }
        glLineWidth(p.lineWidth);
        glPointSize(p.pointSize);
        glBegin(glMode(p.kind));
        for (size_t i = 0; i < p.points.size(); ++i) {
            const MColor& c = i < p.colors.size() ? p.colors[i] : p.color;
            glColor4f(c.r, c.g, c.b, c.a);
            const MPoint& q = p.points[i];
            glVertex4d(q.x, q.y, p.twoD ? 0.0 : q.z, p.twoD ? 1.0 : q.w);
        }
        glEnd();
    }
    glPopAttrib();
}

Viewport2& Viewport2::instance() {
    // Never destroyed: plug-in unloads at exit still reach it.
    static Viewport2* viewport = new Viewport2;
    return *viewport;
}

void Viewport2::markDirty(const MObject& node) {
    const ObjectImpl* key = ApiAccess::impl(node).get();
    for (Entry& e : fEntries)
        if (e.key == key) e.dirty = true;
}

// Deletes what the entry owns, the data before the override that made it, and nulls both pointers
// so a second call does nothing.
void Viewport2::release(Entry& e) {
    delete e.data;
    e.data = nullptr;
    delete e.override;
    e.override = nullptr;
}

void Viewport2::drop(const std::string& plugin) {
    for (auto it = fEntries.begin(); it != fEntries.end();) {
        // An empty name matches every entry and clears them all; erase returns the next position,
        // so only the other branch advances.
        if (plugin.empty() || it->plugin == plugin) {
            release(*it);
            it = fEntries.erase(it);
        } else {
            ++it;
        }
    }
}

Viewport2::Entry* Viewport2::entryFor(const MObject& node, const std::string& classification,
                                      FrameReport* report) {
    const std::shared_ptr<ObjectImpl>& impl = ApiAccess::impl(node);
    // The raw pointer is only compared. A new node could reuse the address of a destroyed one, so
    // the weak handle must also still refer to a living node for the entry to match.
    for (Entry& e : fEntries)
        if (e.key == impl.get() && !gone(e.node)) return &e;
    const DrawOverrideRecord* record = DrawOverrides::instance().find(classification);
    if (!record) return nullptr;
    using Creator = MHWRender::MPxDrawOverride* (*)(const MObject&);
    // The cast checks nothing, so the registered creator must really have this signature.
    MHWRender::MPxDrawOverride* o = reinterpret_cast<Creator>(record->creator)(node);
    if (!o) return nullptr;
    if (!(o->supportedDrawAPIs() & MHWRender::kOpenGL)) {
        MGlobal::displayError(MString(("Failed to create evaluator for \"" + classification +
                                       "\" classification because the current drawing API isn't supported.")
                                          .c_str()));
        delete o;
        return nullptr;
    }
    if (report) ++report->overridesCreated;
    Entry e;
    e.node = impl;
    e.key = impl.get();
    e.override = o;
    e.plugin = record->plugin;
    fEntries.push_back(e);
    return &fEntries.back();
}

MStatus Viewport2::render(const FrameRequest& request, FrameReport* report) {
    if (request.width <= 0 || request.height <= 0) return MStatus::kInvalidParameter;
    CameraView camera;
    MStatus s = cameraView(request.camera, request.width, request.height, camera);
    if (!s) return s;

    // Overrides of deleted nodes go first.
    for (auto it = fEntries.begin(); it != fEntries.end();) {
        if (gone(it->node)) {
            release(*it);
            it = fEntries.erase(it);
        } else {
            ++it;
        }
    }

    FrameState frame;
    frame.width = request.width;
    frame.height = request.height;
    frame.camera = request.camera;
    frame.displayStyle = request.displayStyle;
    frame.frameStamp = ++fFrameStamp;
    frame.orthographic = camera.orthographic;
    frame.nearClip = camera.nearClip;
    frame.farClip = camera.farClip;
    frame.projection = camera.projection;
    frame.view = camera.view;
    frame.passIdentifier = request.selectionPass ? "selectionPass" : "colorPass";
    if (request.selectionPass) {
        frame.passSemantics.append(MHWRender::MPassContext::kSelectionPassSemantic);
    } else {
        frame.passSemantics.append(MHWRender::MPassContext::kColorPassSemantic);
        frame.passSemantics.append(MHWRender::MPassContext::kOpaqueGeometrySemantic);
    }

    MultisampleTarget multisample;
    if (request.samples > 1) {
        // make writes the real sample count into the frame, and it must run before the state
        // manager is built, whose first state turns multisampling on when that count exceeds 1.
        s = multisample.make(request.samples, request.width, request.height, frame.samples);
        if (!s) return s;
    }
    std::unique_ptr<MHWRender::MStateManager, void (*)(MHWRender::MStateManager*)> states(
        RenderAccess::stateManager(&frame), &RenderAccess::destroy);
    frame.stateManager = states.get();

    glViewport(0, 0, request.width, request.height);
    glClearColor(request.background.r, request.background.g, request.background.b, request.background.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // Preparation for every drawn object first, then the draws, then the UI, as the viewport orders them.
    struct Drawn {
        Entry* entry;
        MDagPath path;
        std::unique_ptr<UIRecording> ui;
    };
    std::vector<Drawn> drawn;
    std::unique_ptr<MHWRender::MFrameContext, void (*)(MHWRender::MFrameContext*)> frameContext(
        RenderAccess::frameContext(&frame), &RenderAccess::destroy);
    for (MItDag it; !it.isDone(); it.next()) {
        MDagPath path;
        it.getPath(path);
        const MObject node = path.node();
        const auto classes = drawClassifications(node);
        if (classes.empty() || !visible(path)) continue;
        Entry* e = nullptr;
        // The first classification that gives an override wins; a node that already has an entry
        // gets it whatever the classification.
        for (const std::string& c : classes)
            if ((e = entryFor(node, c, report))) break;
        if (!e) continue;
        Drawn d{e, path, nullptr};
        if (e->dirty || RenderAccess::alwaysDirty(*e->override)) {
            MUserData* old = e->data;
            // The override receives its previous data and may return the same pointer, updated in
            // place; nothing is deleted then.
            e->data = e->override->prepareForDraw(path, request.camera, *frameContext, old);
            // Data the override replaced is the renderer's to delete.
            if (old && old != e->data) delete old;
            e->dirty = false;
            if (report) ++report->prepared;
        }
        // Each object records into its own UIRecording now, and the recordings are replayed only
        // after all draw callbacks, so UI is tested against the finished scene's depth.
        if (e->override->hasUIDrawables()) {
            d.ui = std::make_unique<UIRecording>();
            MHWRender::MUIDrawManager* manager = RenderAccess::drawManager(d.ui.get());
            e->override->addUIDrawables(path, *manager, *frameContext, e->data);
            RenderAccess::destroy(manager);
        }
        drawn.push_back(std::move(d));
    }
    for (Drawn& d : drawn) {
        // A copy for each object keeps its world matrix out of the shared frame; camera matrices
        // and state manager stay the same.
        FrameState objectFrame = frame;
        objectFrame.world = d.entry->override->transform(d.path, request.camera);
        // Points are row vectors, so world comes before view: a point goes to world space first,
        // then to the camera's.
        loadMatrices(objectFrame.projection, objectFrame.world * objectFrame.view);
        std::unique_ptr<MHWRender::MFrameContext, void (*)(MHWRender::MFrameContext*)> drawContext(
            RenderAccess::drawContext(&objectFrame), &RenderAccess::destroy);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        RenderAccess::invoke(*d.entry->override, static_cast<MHWRender::MDrawContext&>(*drawContext),
                             d.entry->data);
        glPopAttrib();
        // The attribute pop restores OpenGL only; this also resets the state manager's remembered
        // state, which would otherwise still be the one the last callback set.
        RenderAccess::reset(*states);
        if (report) ++report->drawn;
        if (d.entry->data && d.entry->data->deleteAfterUse()) {
            delete d.entry->data;
            d.entry->data = nullptr;
        }
    }
    for (Drawn& d : drawn) {
        if (!d.ui) continue;
        replayUI(*d.ui, frame);
        if (report) {
            report->uiCalls.insert(report->uiCalls.end(), d.ui->calls.begin(), d.ui->calls.end());
            report->uiPrimitives += static_cast<int>(d.ui->primitives.size());
        }
    }
    // Manipulators come last, over the scene and its UI.
    if (fManipulatorDrawer) {
        UIRecording manipulators;
        MHWRender::MUIDrawManager* manager = RenderAccess::drawManager(&manipulators);
        const int count = fManipulatorDrawer(*manager, *frameContext);
        RenderAccess::destroy(manager);
        replayUI(manipulators, frame);
        if (report) {
            report->manipulatorsDrawn += count;
            report->uiCalls.insert(report->uiCalls.end(), manipulators.calls.begin(), manipulators.calls.end());
            report->uiPrimitives += static_cast<int>(manipulators.primitives.size());
        }
    }
    // Has to follow the last draw, as it copies the finished picture out and releases the target.
    multisample.resolve();
    glFinish();
    // The report's copy outlives the state manager, so the pointer is cleared before the frame is
    // copied.
    frame.stateManager = nullptr;
    if (report) report->frame = frame;
    return MStatus::kSuccess;
}

}  // namespace MayaInternal

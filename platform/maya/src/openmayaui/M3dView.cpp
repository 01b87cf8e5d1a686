/*
 * Answers view queries and commands from state records kept in one registry. An M3dView carries an
 * index into that registry, so two objects with the same index act on the same view. Methods that
 * need a view look its record up first and turn a missing one into a failure status or a fallback
 * value. Projection in both directions goes through matricesOf, which caches the camera matrices
 * per view. Refresh and beginGL calls raise counters in the record, and a forced refresh also runs
 * the registry's redraw hook.
 */
#include <maya/M3dView.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>

#include <cmath>
#include <mutex>

#include "ViewRegistry.h"
#include "detail/CameraMatrices.h"
#include "detail/Graph.h"

namespace MayaInternal {

// The registry is allocated on first use and not deleted, so it stays usable while other static
// objects are destroyed at exit.
ViewRegistry& ViewRegistry::instance() {
    static ViewRegistry* registry = new ViewRegistry;
    return *registry;
}

// One default view remains and active points at it; the state of the former views is dropped with
// them.
void ViewRegistry::reset() {
    fViews.assign(1, ViewState());
    active = 0;
    forcedRedraw = nullptr;
}

// The view's own camera wins; otherwise the first camera shape named perspShape in depth-first
// order stands in. With neither, the result is an invalid path, which getCamera reports as a
// failure.
MDagPath ViewRegistry::cameraOf(const ViewState& view) {
    if (view.camera.isValid()) return view.camera;
    for (MItDag it(MItDag::kDepthFirst, MFn::kCamera); !it.isDone(); it.next()) {
        MDagPath p;
        it.getPath(p);
        if (MFnDependencyNode(p.node()).name() == "perspShape") return p;
    }
    return MDagPath();
}

namespace {

ViewState* stateOf(unsigned int index, MStatus* status) {
    ViewState* v = ViewRegistry::instance().view(index);
    if (status) *status = v ? MStatus::kSuccess : MStatus::kFailure;
    return v;
}

// Tools project every vertex they touch, so the matrices are made once and kept until the scene,
// the port or the view's camera changes; readers on several threads share them.
bool matricesOf(unsigned int index, CameraView& out) {
    ViewState* v = ViewRegistry::instance().view(index);
    if (!v) return false;
    // Read before the matrices are made: if the scene changes meanwhile, the cache carries the
    // older number and the next call makes it again.
    const uint64_t generation = Graph::instance().generation();
    // The camera compared is the view's own setting, not the fallback from cameraOf. Matrices made
    // for a 640 by 480 port are stale once the width becomes 800, even in an unchanged scene.
    const auto fresh = [&](const std::shared_ptr<const ViewState::CameraCache>& c) {
        return c && c->generation == generation && c->width == v->width && c->height == v->height &&
               c->camera == v->camera;
    };
    std::shared_ptr<const ViewState::CameraCache> cache = std::atomic_load(&v->cameraCache);
    if (!fresh(cache)) {
        static std::mutex making;
        // One lock serves all views; a caller that finds a fresh cache does not take it.
        std::lock_guard<std::mutex> lock(making);
        // Another thread may have made the matrices while this one waited, so the cache is loaded
        // and tested again before computing.
        cache = std::atomic_load(&v->cameraCache);
        if (!fresh(cache)) {
            auto made = std::make_shared<ViewState::CameraCache>();
            made->generation = generation;
            made->width = v->width;
            made->height = v->height;
            made->camera = v->camera;
            ++v->cameraMatricesMade;
            if (!cameraView(ViewRegistry::cameraOf(*v), v->width, v->height, made->matrices)) {
                // A failure leaves no cache behind, so the next query tries again; out is not
                // written.
                std::atomic_store(&v->cameraCache, std::shared_ptr<const ViewState::CameraCache>());
                return false;
            }
            cache = std::move(made);
            // Published once completely filled, because readers load the pointer without the lock.
            // Shared ownership keeps a replaced cache alive until its readers have copied from it.
            std::atomic_store(&v->cameraCache, cache);
        }
    }
    out = cache->matrices;
    return true;
}

}  // namespace

}  // namespace MayaInternal

using MayaInternal::CameraView;
using MayaInternal::ViewRegistry;
using MayaInternal::ViewState;

M3dView::M3dView() = default;

M3dView::~M3dView() = default;

int M3dView::portWidth(MStatus* ReturnStatus) {
    ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v ? v->width : 0;
}

int M3dView::portHeight(MStatus* ReturnStatus) {
    ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v ? v->height : 0;
}

// The origin is fixed at (0, 0), so coordinates are relative to the view's own port. On failure
// the outputs are not written.
MStatus M3dView::viewport(unsigned int& x, unsigned int& y, unsigned int& width, unsigned int& height) const {
    MStatus status;
    const ViewState* v = MayaInternal::stateOf(fIndex, &status);
    if (!v) return status;
    x = 0;
    y = 0;
    width = static_cast<unsigned int>(v->width);
    height = static_cast<unsigned int>(v->height);
    return MStatus::kSuccess;
}

bool M3dView::isVisible(MStatus* ReturnStatus) {
    return MayaInternal::stateOf(fIndex, ReturnStatus) != nullptr;
}

// Counts nested begin and end pairs in the view's record; no OpenGL call is made here.
MStatus M3dView::beginGL() {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v) return MStatus::kFailure;
    ++v->glDepth;
    return MStatus::kSuccess;
}

MStatus M3dView::endGL() {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    // An endGL without its beginGL is refused rather than unbalancing the view.
    if (!v || v->glDepth == 0) return MStatus::kFailure;
    --v->glDepth;
    return MStatus::kSuccess;
}

MStatus M3dView::getCamera(MDagPath& camera) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v) return MStatus::kFailure;
    // Written even when no camera is found, so the caller's path is then invalid.
    camera = ViewRegistry::cameraOf(*v);
    return camera.isValid() ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus M3dView::setCamera(MDagPath& camera) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v || !camera.isValid() || !camera.hasFn(MFn::kCamera)) return MStatus::kInvalidParameter;
    // This field is part of the matrix cache key, so the next projection query makes new matrices
    // without further notice.
    v->camera = camera;
    return MStatus::kSuccess;
}

MStatus M3dView::scheduleRefresh() {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v) return MStatus::kFailure;
    ++v->scheduled;
    return MStatus::kSuccess;
}

MStatus M3dView::refresh(bool all, bool force) {
    return refresh(all, force, false);
}

MStatus M3dView::refresh(bool all, bool force, bool) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    // The object's own view must exist even when all views are to be refreshed.
    if (!v) return MStatus::kFailure;
    ViewRegistry& registry = ViewRegistry::instance();
    // Indices are collected, not pointers, because the redraw hook takes an index.
    std::vector<unsigned int> refreshed;
    if (all) {
        for (unsigned int i = 0; i < registry.views().size(); ++i) {
            ++registry.views()[i].refreshes;
            refreshed.push_back(i);
        }
    } else {
        ++v->refreshes;
        refreshed.push_back(fIndex);
    }
    // A forced refresh redraws at once; a draw that refreshes again only counts.
    static bool drawing = false;
    // The flag is shared by all views, so a refresh made from inside a redraw raises its counters
    // but starts no second round of drawing.
    if (force && registry.forcedRedraw && !drawing) {
        drawing = true;
        // The loop runs on a copy, so a hook replaced during drawing does not change the round in
        // progress.
        const auto redraw = registry.forcedRedraw;
        for (unsigned int i : refreshed) redraw(i);
        drawing = false;
    }
    return MStatus::kSuccess;
}

MStatus M3dView::getLightCount(unsigned int& count, bool) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v) return MStatus::kFailure;
    count = 0;
    for (MItDag it(MItDag::kDepthFirst, MFn::kLight); !it.isDone(); it.next()) ++count;
    return MStatus::kSuccess;
}

MStatus M3dView::getLightingMode(LightingMode& mode) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    if (!v) return MStatus::kFailure;
    mode = v->lighting;
    return MStatus::kSuccess;
}

// Walks the lights in the same order as getLightCount, so valid numbers run from 0 to count - 1.
// Beyond that, light is left untouched.
MStatus M3dView::getLightPath(unsigned int lightNumber, MDagPath& light) {
    unsigned int n = 0;
    for (MItDag it(MItDag::kDepthFirst, MFn::kLight); !it.isDone(); it.next(), ++n)
        if (n == lightNumber) return it.getPath(light);
    return MStatus::kInvalidParameter;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const {
    CameraView m;
    ViewState* v = ViewRegistry::instance().view(fIndex);
    if (!v || !MayaInternal::matricesOf(fIndex, m)) return MStatus::kFailure;
    // Through the pixel's centre, as the viewport samples it.
    const double nx = 2.0 * (x_pos + 0.5) / v->width - 1.0;
    // With a height of 100, row 0 gives 2 * 0.5 / 100 - 1 = -0.99 and row 99 gives 0.99.
    const double ny = 2.0 * (y_pos + 0.5) / v->height - 1.0;
    // Points are row vectors multiplied from the left, so the view matrix comes first in the
    // product.
    const MMatrix inv = (m.view * m.projection).inverse();
    // Maps a point of the normalised cube back to world space; the division by w undoes
    // perspective. Depth -1 is the near plane and 1 the far plane.
    auto unproject = [&](double z) {
        const MPoint p = MPoint(nx, ny, z, 1.0) * inv;
        return MPoint(p.x / p.w, p.y / p.w, p.z / p.w);
    };
    nearClipPt = unproject(-1.0);
    farClipPt = unproject(1.0);
    return MStatus::kSuccess;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const {
    MPoint farPt;
    MStatus s = viewToWorld(x_pos, y_pos, worldPt, farPt);
    if (!s) return s;
    // A unit direction from the near point towards the far one; the distance between the planes is
    // lost.
    worldVector = (farPt - worldPt).normal();
    return MStatus::kSuccess;
}

// The status tells whether matrices were available; the return value tells whether the point lies
// inside the port and between the clip planes.
bool M3dView::worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* ReturnStatus) const {
    CameraView m;
    ViewState* v = ViewRegistry::instance().view(fIndex);
    if (!v || !MayaInternal::matricesOf(fIndex, m)) {
        if (ReturnStatus) *ReturnStatus = MStatus::kFailure;
        return false;
    }
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    const MPoint clip = MPoint(worldPt.x, worldPt.y, worldPt.z, 1.0) * (m.view * m.projection);
    // In a perspective view such a point is not in front of the camera, so dividing by w would
    // mirror it. The outputs stay unwritten; the negated test also catches NaN.
    if (!(clip.w > 0.0) && !m.orthographic) return false;
    const double w = m.orthographic ? 1.0 : clip.w;
    const double x = (clip.x / w + 1.0) * 0.5 * v->width;
    const double y = (clip.y / w + 1.0) * 0.5 * v->height;
    // Port coordinates are shorts; points far outside clamp to its range.
    x_pos = static_cast<short>(std::fmax(-32768.0, std::fmin(32767.0, std::floor(x))));
    // Flooring sends -0.5 to -1, where a plain cast would give 0 and place the point inside the
    // port.
    y_pos = static_cast<short>(std::fmax(-32768.0, std::fmin(32767.0, std::floor(y))));
    // Tested on the unclamped values. In a port 100 wide, x = 99.9 is inside and x = 100 is
    // outside.
    return x >= 0 && y >= 0 && x < v->width && y < v->height && std::fabs(clip.z / w) <= 1.0;
}

MStatus M3dView::projectionMatrix(MMatrix& projectionMatrix) const {
    CameraView m;
    if (!MayaInternal::matricesOf(fIndex, m)) return MStatus::kFailure;
    projectionMatrix = m.projection;
    return MStatus::kSuccess;
}

MStatus M3dView::modelViewMatrix(MMatrix& modelViewMatrix) const {
    CameraView m;
    if (!MayaInternal::matricesOf(fIndex, m)) return MStatus::kFailure;
    modelViewMatrix = m.view;
    return MStatus::kSuccess;
}

// A missing view also yields kGouraudShaded, so the status is needed to tell the cases apart.
M3dView::DisplayStyle M3dView::displayStyle(MStatus* ReturnStatus) const {
    ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v ? v->style : kGouraudShaded;
}

bool M3dView::isShadeActiveOnly(MStatus* ReturnStatus) const {
    ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v && v->activeOnly;
}

MStatus M3dView::setDisplayStyle(DisplayStyle style, bool activeOnly) {
    ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    // The range test relies on kBoundingBox and kPoints being the first and last accepted styles
    // in enum order.
    if (!v || style < kBoundingBox || style > kPoints) return MStatus::kInvalidParameter;
    v->style = style;
    v->activeOnly = activeOnly;
    return MStatus::kSuccess;
}

M3dView::RendererName M3dView::getRendererName(MStatus* ReturnStatus) const {
    ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v && v->legacy ? kDefaultQualityRenderer : kViewport2Renderer;
}

M3dView M3dView::active3dView(MStatus* ReturnStatus) {
    M3dView view;
    view.fIndex = ViewRegistry::instance().active;
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return view;
}

unsigned int M3dView::numberOf3dViews() {
    return static_cast<unsigned int>(ViewRegistry::instance().views().size());
}

// On a bad index the caller's view keeps its former index.
MStatus M3dView::get3dView(const unsigned int index, M3dView& view) {
    if (index >= numberOf3dViews()) return MStatus::kInvalidParameter;
    view.fIndex = index;
    return MStatus::kSuccess;
}

MStatus M3dView::scheduleRefreshAllViews() {
    for (ViewState& v : ViewRegistry::instance().views()) ++v.scheduled;
    return MStatus::kSuccess;
}

const char* M3dView::className() {
    return "M3dView";
}

bool M3dView::twoSidedLighting(MStatus* ReturnStatus) const {
    const ViewState* v = MayaInternal::stateOf(fIndex, ReturnStatus);
    return v && v->twoSidedLighting;
}

bool M3dView::selectMode() const {
    const ViewState* v = MayaInternal::stateOf(fIndex, nullptr);
    return v && v->selecting;
}

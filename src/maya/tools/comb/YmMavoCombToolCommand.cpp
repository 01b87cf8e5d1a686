/*
 * Carries out one comb stroke step by step and keeps what is needed to undo it. The context binds
 * a view and targets, then feeds cursor samples; each sample after the first makes a step that
 * weighs elements under the brush, finds a target point for each and blends towards it. Curves are
 * edited through Maya's CV iterator, while fur strands are edited in parallel between
 * startUpdatingStrands and stopUpdatingStrands. Positions from before the stroke are kept per
 * target, and undo and redo both swap them with the current ones. The targets must be bound before
 * the first step, because binding resets the undo data.
 */
#include "YmMavoCombToolCommand.h"

#include "YGLMavoFur.h"
#include "YmMavoScreenSearch.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandCombing.h"
#include "YMavoSubdPartition.h"
#include "YmMavoFurNode.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoViewProjection.h"

#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MIntArray.h>
#include <maya/MItCurveCV.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// Everything that stays constant during one step. It is filled before the elements are visited and
// then only read, which lets the worker threads share a single instance without locks.
struct YmMavoCombToolCommand::StepFrame {
    YmMavoViewProjection projection;
    YMavoStrandCombing::Brush brush;
    int action = 0;
    float strength = 1.0f;
    float along = 0.05f;
    double cx = 0.0, cy = 0.0;
    Yvec2<float> delta;
    MPoint planePoint;
    MVector planeNormal;
    bool planeValid = false;
    // Brush radius plus fall-off in pixels, the distance the strand search and the Mess offset
    // work with.
    float outer = 0.0f;
    std::uint64_t step = 0;
};

namespace {

const char* const kThisFile = "src/maya/tools/comb/YmMavoCombToolCommand";
const char* const kCommandName = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Comb].toolCommand;

using namespace YMavoStrandCombing;

// The point is taken by reference and copied here: GCC 12 at -O2 took a caller that handed a point it had
// just written to a function calling cartesianize() on its by-value copy as never reading that point, and
// dropped the writes (the ray's points of a step), so the nearest point was taken from stack garbage.
MPoint cartesian(const MPoint& in) {
    // Divides by w where it is neither 1 nor 0, so (2, 4, 6, 2) becomes (1, 2, 3, 1). With w equal
    // to 0 the coordinates are kept and only w is set to 1, which avoids a division by zero.
    MPoint p = in;
    if (p.w != 1.0 && p.w != 0.0) p.cartesianize();
    p.w = 1.0;
    return p;
}

// The nearest point of the infinite line a-b to p.
MPoint closestPointOnLine(const MPoint& pIn, const MPoint& aIn, const MPoint& bIn) {
    const MPoint p = cartesian(pIn), a = cartesian(aIn), b = cartesian(bIn);
    const MVector ab = b - a;
    const double len2 = ab * ab;
    // The parameter is not clamped, so the result may lie beyond a or b. With a = (0,0,0), b =
    // (0,0,10) and p = (3,0,4), t is 40 / 100 = 0.4 and the result (0,0,4). When a and b coincide,
    // t is 0 and a is returned.
    const double t = len2 > 0.0 ? ((p - a) * ab) / len2 : 0.0;
    return a + ab * t;
}

// The normal must have unit length, or the shift is scaled by its squared length. A zero normal
// returns the point unmoved, which a Pinch or Spread step without cursor movement relies on.
MPoint closestPointOnPlane(const MPoint& pIn, const MVector& normal, const MPoint& planePoint) {
    const MPoint p = cartesian(pIn);
    return p - normal * ((p - planePoint) * normal);
}

// Points are row vectors multiplied from the left, so this takes the inverse of the surface matrix
// and toWorld takes the matrix itself.
Yvec3<double> toFur(const MPoint& p, const Yhmat3<double>& inverse) { return Yvec3<double>(p.x, p.y, p.z) * inverse; }

MPoint toWorld(const Yvec3<float>& v, const Yhmat3<double>& m) {
    const Yvec3<double> w = Yvec3<double>(v.x, v.y, v.z) * m;
    return MPoint(w.x, w.y, w.z);
}

using StepFrame = YmMavoCombToolCommand::StepFrame;


}  // namespace

YmMavoCombToolCommand::YmMavoCombToolCommand() { setCommandString(kCommandName); }

YmMavoCombToolCommand::~YmMavoCombToolCommand() = default;

void* YmMavoCombToolCommand::creator() { return new YmMavoCombToolCommand; }

MString YmMavoCombToolCommand::commandString() const { return kCommandName; }

// Without this call doIt falls back to the active view. Steps project through m_view, so it has to
// be set before the first one.
void YmMavoCombToolCommand::setView(M3dView view) {
    m_view = view;
    m_viewIsSet = true;
}

// Records, per curve, the world CV positions for undo and the distance of each CV from its
// predecessor. CVs at (0,0,0), (0,3,0) and (0,3,4) give the lengths 0, 3 and 4. Only CVs in the
// component are measured; the others keep filler values, which are not read because the later
// loops iterate the same component.
void YmMavoCombToolCommand::setTargetCurves(MDagPathArray& curves, MObjectArray& components) {
    m_targetCurves = curves;
    m_targetCurveComponents = components;
    while (m_targetCurveComponents.length() < m_targetCurves.length()) m_targetCurveComponents.append(MObject::kNullObj);
    m_curveRestLengths.clear();
    m_curveUndoPositions.clear();
    for (unsigned int c = 0; c < curves.length(); ++c) {
        MStatus status;
        MFnNurbsCurve fn(curves[c], &status);
        // The entries are added before the status check so that both lists keep the same indices
        // as the curves even when one fails.
        m_curveRestLengths.emplace_back();
        m_curveUndoPositions.emplace_back();
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        const int count = fn.numCVs();
        m_curveRestLengths.back().assign(std::size_t(count), 0.0);
        m_curveUndoPositions.back().assign(std::size_t(count), MPoint(0.0, 0.0, 0.0, 1.0));
        for (MItCurveCV it(curves[c], m_targetCurveComponents[c]); !it.isDone(); it.next()) {
            const int k = it.index();
            const MPoint p = it.position(MSpace::kWorld);
            m_curveUndoPositions.back()[std::size_t(k)] = p;
            if (k > 0) {
                MPoint previous;
                fn.getCV(unsigned(k - 1), previous, MSpace::kWorld);
                m_curveRestLengths.back()[std::size_t(k)] = p.distanceTo(previous);
            }
        }
    }
}

// Keeps m_targetFurNodes and m_strandUndoPositions the same length, since a step uses one index
// for both. Nodes that are deleted, of another type or without a fur node object are left out of
// both lists.
void YmMavoCombToolCommand::setTargetFurNodes(MObjectArray& nodes) {
    m_targetFurNodes.clear();
    m_strandUndoPositions.clear();
    for (unsigned int i = 0; i < nodes.length(); ++i) {
        if (!MObjectHandle(nodes[i]).isValid()) {
            yMavoMsg << yMavoError << "YmMavoCombToolCommand::setTargetFurNodes() - a fur node no longer exists"
                     << std::endl;
            continue;
        }
        MStatus status;
        MFnDependencyNode fn(nodes[i], &status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        if (fn.typeId() != YmMavoFurNode::id) continue;
        FurTarget target;
        target.object = nodes[i];
        target.handle = MObjectHandle(nodes[i]);
        target.node = YmMavoFurNode::furNode(nodes[i]);
        if (!target.node) continue;
        // Evaluated as it is bound: an edit left pending just before (a script's edit of a clump set)
        // lands before the stroke, not over the strands it combs.
        target.node->fur(true);
        m_targetFurNodes.push_back(target);
        m_strandUndoPositions.emplace_back();
    }
}

// The command stays on Maya's undo stack and can outlive a node, so the raw pointer may be used
// only after the handle has been checked. The caller's name goes into the error message, and null
// tells the caller to skip this target.
YmMavoFurNode* YmMavoCombToolCommand::liveNode(const FurTarget& target, const char* who) const {
    if (!target.handle.isValid()) {
        yMavoMsg << yMavoError << "YmMavoCombToolCommand::" << who << "() - a fur node of this stroke no longer exists"
                 << std::endl;
        return nullptr;
    }
    return target.node;
}

void YmMavoCombToolCommand::addPointToPath(short x, short y) {
    SmoothSample delta;
    // The first sample has no predecessor and keeps a zero delta; the second takes the raw cursor
    // move, as there is nothing to smooth with.
    if (m_path.size() == 1) {
        delta.dx = float(x - m_path.back().x);
        delta.dy = float(y - m_path.back().y);
    } else if (m_path.size() > 1) {
        const SmoothSample& last = m_smoothedDeltas.back();
        // Exponential smoothing: with a reactivity of 0.05, a previous delta of 10 and a new move
        // of 30 pixels, the result is 0.05 * 30 + 0.95 * 10 = 11. A low reactivity makes the
        // stroke follow turns slowly, and 1 gives the raw move.
        delta.dx = m_reactivity * float(x - m_path.back().x) + (1.0f - m_reactivity) * last.dx;
        delta.dy = m_reactivity * float(y - m_path.back().y) + (1.0f - m_reactivity) * last.dy;
    }
    // Both lists grow together, so the last delta always belongs to the last sample. The delta has
    // to be computed first, while back() is still the previous sample.
    m_path.push_back(Sample{x, y});
    m_smoothedDeltas.push_back(delta);
}

void YmMavoCombToolCommand::addPointToPathAndExecute(short x, short y) {
    addPointToPath(x, y);
    // A step needs two samples, so a press without movement records a point and combs nothing.
    if (m_path.size() < 2) return;
    Sample previous = m_path[m_path.size() - 2];
    Sample current = m_path.back();
    execute(previous, current);
}

// Combs strands the caller has already found, without a screen search. The list can only belong to
// one fur, so the step runs only with exactly one fur target and no curves; otherwise the sample
// is recorded and nothing moves.
void YmMavoCombToolCommand::addPointToPathAndExecuteOn(short x, short y, const std::vector<YMavoStrand*>& found) {
    addPointToPath(x, y);
    if (m_path.size() < 2 || m_targetCurves.length() > 0 || m_targetFurNodes.size() != 1) return;
    ++m_steps;
    combFurNode(0, m_path[m_path.size() - 2], m_smoothedDeltas.back(), &found);
}

// The brush sits at the previous sample, with the smoothed delta as its movement; the current
// sample acts only through that delta. The step counter rises first because the Mess offsets
// depend on it. Curves take precedence over fur nodes.
void YmMavoCombToolCommand::execute(Sample& previous, Sample&) {
    const SmoothSample delta = m_smoothedDeltas.back();
    ++m_steps;
    if (m_targetCurves.length() > 0) {
        combCurves(previous, delta);
        return;
    }
    for (std::size_t t = 0; t < m_targetFurNodes.size(); ++t) combFurNode(t, previous, delta);
}

// Finds the nearest surface point over all live fur targets. When none is found, out is p itself,
// which lets Crush treat the element as already at its target. The partitions are searched as they
// stand, so updateSurfaces has to run before the step's elements are visited.
bool YmMavoCombToolCommand::closestPointOnAFurNode(const MPoint& p, MPoint& out) const {
    out = p;
    if (m_targetFurNodes.empty()) return false;
    bool found = false;
    double best = DBL_MAX;
    for (const FurTarget& target : m_targetFurNodes) {
        YmMavoFurNode* node = target.handle.isValid() ? target.node : nullptr;
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        Yhmat3<double> inverse;
        inverse.assign_inverse(fur->surfaceMatrix());
        const Yvec3<double> local = toFur(p, inverse);
        Yvec3<float> point;
        std::uint32_t face = 0, subFace = 0;
        Yvec2<float> uv;
        if (!fur->subdPartition().nearestPoint(point, face, subFace, uv,
                                               Yvec3<float>(float(local.x), float(local.y), float(local.z))))
            continue;
        const MPoint world = toWorld(point, fur->surfaceMatrix());
        // Distances are compared in world space because each fur has its own surface matrix, and
        // lengths in different local spaces cannot be compared.
        const double d = world.distanceTo(p);
        if (!found || d < best) {
            best = d;
            out = world;
            found = true;
        }
    }
    return found;
}

bool YmMavoCombToolCommand::segmentIntersectsAFurNode(const MPoint& p0, const MPoint& p1, double* t) const {
    if (t) *t = 0.0;
    if (m_targetFurNodes.empty()) return false;
    const MVector d = p1 - p0;
    const double length = d.length();
    // DBL_MIN is lost in the sum for ordinary lengths, but keeps a zero-length segment from
    // dividing by zero; its direction is then zero.
    const MVector direction = d / (length + DBL_MIN);
    for (const FurTarget& target : m_targetFurNodes) {
        YmMavoFurNode* node = target.handle.isValid() ? target.node : nullptr;
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        std::uint32_t face = 0, subFace = 0;
        Yvec2<float> uv;
        Yvec2<float> range(0.0f, float(length));
        if (fur->subdPartition().intersectRay(face, subFace, uv, range,
                                              Yvec3<float>(float(p0.x), float(p0.y), float(p0.z)),
                                              Yvec3<float>(float(direction.x), float(direction.y), float(direction.z)))) {
            // The hit is a distance along the segment, between 0 and its length, and not a
            // fraction of it.
            if (t) *t = range.y;
            return true;
        }
    }
    return false;
}

namespace {

// The new world position of one element, or false when it stays where it is for this step.
template <class Surface>
bool combElement(const StepFrame& f, const MPoint& p, std::size_t index, std::size_t count, bool curve,
                 std::uint64_t strandKey, const Surface& nearestSurface, MPoint& result) {
    short sx = 0, sy = 0;
    // An element that cannot be projected into the view has no pixel position to weigh and stays
    // put.
    if (!f.projection.worldToView(p, sx, sy)) return false;
    const Yvec2<double> diff(double(sx) - f.cx, double(sy) - f.cy);
    const ElementWeight w = elementWeight(f.brush, diff, f.delta);
    if (!w.use) return false;
    MPoint q = p;
    switch (f.action) {
    case Comb: {
        short tx, ty;
        // The two kinds round differently. At sx = 10 and a delta of -0.5, a curve CV truncates
        // the delta to 0 and stays at 10, while a strand vertex truncates 9.5 to 9. Merging the
        // branches would change how slow strokes move one of them.
        if (curve) {
            tx = short(sx + std::trunc(f.delta.x));
            ty = short(sy + std::trunc(f.delta.y));
        } else {
            tx = short(std::trunc(float(sx) + f.delta.x));
            ty = short(std::trunc(float(sy) + f.delta.y));
        }
        MPoint nearPoint, farPoint;
        if (!f.projection.viewToWorld(tx, ty, nearPoint, farPoint)) return false;
        // The target is the nearest point on the view ray through the shifted pixel, so the
        // element follows the cursor on screen with the smallest move in space.
        q = closestPointOnLine(p, nearPoint, farPoint);
        break;
    }
    case Gel:
    case Blow: {
        MPoint nearPoint, farPoint;
        // Both actions aim at the view ray through the cursor; any difference between them comes
        // from actionWeight, which receives the action.
        if (!f.projection.viewToWorld(short(f.cx), short(f.cy), nearPoint, farPoint)) return false;
        q = closestPointOnLine(p, nearPoint, farPoint);
        break;
    }
    case Mess: {
        // The offset is computed from the strand key, the element index and the step number, so no
        // state is shared between threads.
        const Yvec2<double> offset = messOffset(strandKey, index, f.step, f.outer);
        MPoint nearPoint, farPoint;
        if (!f.projection.viewToWorld(short(std::trunc(sx + offset.x)), short(std::trunc(sy + offset.y)), nearPoint,
                                      farPoint))
            return false;
        q = closestPointOnLine(p, nearPoint, farPoint);
        break;
    }
    // The return value can be ignored, because a failed search leaves q equal to p and the check
    // after the switch drops the element.
    case Crush: nearestSurface(p, q); break;
    case Puff: {
        MPoint surface;
        // Mirrors the nearest surface point through the element, doubling its distance: a point 3
        // units above the surface gets a target 6 units above it. A point on the surface is its
        // own target and does not move.
        if (nearestSurface(p, surface)) q = MPoint(2.0 * p.x - surface.x, 2.0 * p.y - surface.y, 2.0 * p.z - surface.z);
        break;
    }
    case Pinch:
    case Spread:
        // Pinch and Spread share this target on the stroke's plane; they can differ only through
        // the weight.
        if (f.planeValid) q = closestPointOnPlane(p, f.planeNormal, f.planePoint);
        break;
    default: return false;
    }
    // A target on the element itself moves nothing: the blend's rounding must not nudge it.
    if (q.x == p.x && q.y == p.y && q.z == p.z) return false;
    float g = actionWeight(f.action, f.strength, w.g, w.a);
    // The weight is scaled again by the element's place along its strand or curve, which is why
    // the index and count are passed in.
    g *= alongCurveFactor(index, count, f.along);
    const Yvec3<float> blended = blend(Yvec3<float>(float(q.x), float(q.y), float(q.z)),
                                       Yvec3<float>(float(p.x), float(p.y), float(p.z)), g);
    result = MPoint(blended.x, blended.y, blended.z);
    return true;
}

// Returns false when the view cannot be used, and the caller then skips the step. The plane is
// built only for the two actions that need it.
bool prepareFrame(StepFrame& f, M3dView& view, int action, const YmMavoCombToolCommand::Sample& c,
                  const YmMavoCombToolCommand::SmoothSample& d) {
    if (!f.projection.set(view)) return false;
    f.action = action;
    f.cx = c.x;
    f.cy = c.y;
    f.delta = Yvec2<float>(d.dx, d.dy);
    if (action == Pinch || action == Spread) {
        MPoint n1, f1, n2, f2;
        // One ray passes through the pixel a delta ahead of the cursor and one through the pixel a
        // delta behind it; the cross product of their directions is the plane's normal.
        f.projection.viewToWorld(short(std::trunc(c.x + d.dx)), short(std::trunc(c.y + d.dy)), n1, f1);
        f.projection.viewToWorld(short(std::trunc(c.x - d.dx)), short(std::trunc(c.y - d.dy)), n2, f2);
        const MVector a = f1 - n1, b = f2 - n2;
        MVector n = a ^ b;
        // Without cursor movement the two rays coincide and their cross product is zero. It is
        // left unnormalized, so closestPointOnPlane returns the element's own position and nothing
        // moves.
        if (n * n > 1e-20) n.normalize();
        f.planeNormal = n;
        f.planePoint = n1;
        f.planeValid = true;
    }
    return true;
}

}  // namespace

// The brush of a step: flooding gives every displayed element full weight. Curves skip smaller factors
// and take any element mode but 0 as "every element".
void YmMavoCombToolCommand::setBrush(StepFrame& f, bool curves) const {
    f.brush.radius = m_flooding ? 100000.0f : m_radius;
    f.brush.fallOff = m_flooding ? 0.0f : m_fallOff;
    f.brush.pullMode = m_pullMode;
    f.brush.elementMode = m_elementMode;
    f.brush.minimumFactor = curves ? 1e-5f : 1e-7f;
    f.brush.anyElementModeIsFull = curves;
    f.strength = m_strength;
    f.along = m_alongCurveStrength;
    // Has to follow the radius and fall-off above. A radius of 5 with a fall-off of 50 gives 55;
    // while flooding it is 100000.
    f.outer = f.brush.radius + f.brush.fallOff;
    f.step = m_steps;
}

void YmMavoCombToolCommand::combFurNode(std::size_t t, const Sample& cursor, const SmoothSample& delta,
                                        const std::vector<YMavoStrand*>* found) {
    // Set when a screen search fails, so the steps after it return here without searching again.
    if (m_searchFailed) return;
    YmMavoFurNode* node = liveNode(m_targetFurNodes[t], "execute");
    YMavoFur* fur = node ? node->fur(false) : nullptr;
    YGLMavoFur* drawer = node ? node->furGpi() : nullptr;
    if (!fur || !drawer) return;
    fur->subdPartition().update();
    // Crush, Puff and the collision test search all the targets and not just this one. Their
    // partitions are brought up to date here, before the worker threads begin to read them.
    updateSurfaces();

    StepFrame f;
    if (!prepareFrame(f, m_view, m_actionMode, cursor, delta)) return;
    setBrush(f, false);
    const bool collide = m_collideWithGeo && m_actionMode != Puff;

    const Yhmat3<double>& M = fur->surfaceMatrix();
    Yhmat3<double> Minv;
    Minv.assign_inverse(M);
    // The eye is brought into the fur's local space because the back-face test compares it with
    // local root positions and axes.
    Yvec3<float> eye(0.0f, 0.0f, 0.0f);
    {
        MDagPath camera;
        MStatus status = m_view.getCamera(camera);
        MFnCamera fnCamera(camera, &status);
        if (status) {
            const MPoint e = fnCamera.eyePoint(MSpace::kWorld, &status);
            const Yvec3<double> local = toFur(e, Minv);
            eye = Yvec3<float>(float(local.x), float(local.y), float(local.z));
        }
        if (!status) status.pAPIerror(kThisFile, __LINE__);
    }

    std::vector<YMavoStrand*> candidates;
    // The full width of the search rectangle: an outer radius of 55 pixels gives a side of 110.
    const float side = 2.0f * f.outer;
    if (found) {
        candidates = *found;
    } else if (!ymMavoStrandsInScreenRectangle(*drawer, float(cursor.x), float(cursor.y), side, side,
                                               candidates, YMavoSelectMode(2), "Comb Tool")) {
        m_searchFailed = true;
        return;
    }
    const std::size_t n = fur->numVerticesPerStrand();
    // Parallel to the candidates, and null until a strand moves, so each worker writes only its
    // own entry. A strand must appear only once among the candidates, because its vertices are
    // written without a lock.
    std::vector<YMavoStrand*> touched(candidates.size(), nullptr);
    // A candidate the stroke has not moved yet gets a place for its positions from before the step, in
    // candidate order after those already held; the workers copy into it when they move the strand, and the
    // places of candidates left unmoved are closed up afterwards.
    StrandUndo& undo = m_strandUndoPositions[t];
    constexpr std::size_t kNoPlace = ~std::size_t(0);
    std::vector<std::size_t> places(candidates.size(), kNoPlace);
    const std::size_t held = undo.positions.size();
    std::size_t end = held;
    for (std::size_t s = 0; s < candidates.size(); ++s) {
        if (!candidates[s]) continue;
        // A slot of 0 means the strand has no undo record yet; any other value is its record
        // number plus one. Strands already recorded get no new place, so their positions from
        // before the stroke are not replaced by those of a later step.
        const std::size_t index = candidates[s]->index();
        if (index >= undo.slots.size()) undo.slots.resize(std::max(index + 1, fur->numStrands()), 0u);
        if (undo.slots[index] != 0) continue;
        places[s] = end;
        end += n;
    }
    // All the space is reserved before the threads start. Growing the vector inside the loop would
    // move its storage while other workers write into it.
    undo.positions.resize(end);
    // The earlier returns all come before this call. From here on the function has to reach
    // stopUpdatingStrands, which reports the changed strands.
    fur->startUpdatingStrands();

    const auto nearestSurface = [this](const MPoint& p, MPoint& out) { return closestPointOnAFurNode(p, out); };
    const long count = long(candidates.size());
#pragma omp parallel
    {
        std::vector<std::pair<std::size_t, Yvec3<float>>> moved;
        moved.reserve(n);
        // Private to each thread: it takes the positions from before the step for strands whose
        // undo record already exists.
        std::vector<Yvec3<float>> before(n);
        // Strands differ in cost (those off the brush stop early) and threads of a busy machine in speed.
#pragma omp for schedule(dynamic, 256)
        for (long s = 0; s < count; ++s) {
            YMavoStrand* strand = candidates[std::size_t(s)];
            if (!strand || n == 0) continue;
            Yvec3<float>* v = strand->vertices();
            if (m_backFaceCull) {
                const Yvec3<float> y = strand->rootSubdMatrix().yAxis;
                // A negative product means the root's surface faces away from the eye, and the
                // whole strand is skipped on the strength of its root alone.
                if (y_dot(eye - v[0], y) < 0.0f) continue;
            }
            // New positions are gathered first and written after the loop, so the strand can still
            // be copied in its old shape, and one that does not move is neither copied nor
            // reported.
            moved.clear();
            for (std::size_t i = m_rootLocked ? 1 : 0; i < n; ++i) {
                const MPoint p = toWorld(v[i], M);
                MPoint result;
                if (!combElement(f, p, i, n, false, strand->index(), nearestSurface, result)) continue;
                const Yvec3<double> local = toFur(result, Minv);
                Yvec3<float> next(float(local.x), float(local.y), float(local.z));
                if (collide) {
                    Yvec3<float> move = next - v[i];
                    const float len2 = y_dot(move, move);
                    if (len2 > 1e-20f) move /= std::sqrt(len2);
                    // A vertex an earlier step stopped on the surface (or a rounding below it) starts its next move
                    // there, where the segment's own test finds no crossing and the vertex would pass through: a
                    // move towards the side the strand grows from is tested from a little behind its start.
                    const float back = y_dot(move, strand->rootSubdMatrix().yAxis) < 0.0f ? 0.001f : 0.0f;
                    const Yvec3<float> from = v[i] - move * back;
                    double hit = 0.0;
                    if (segmentIntersectsAFurNode(MPoint(from.x, from.y, from.z), MPoint(next.x, next.y, next.z),
                                                  &hit)) {
                        // The ray began a little behind the vertex, so that distance is taken off
                        // again: a hit at 0.5 with a back of 0.001 leaves 0.499 to travel. With
                        // less than 0.001 left, the vertex stays where it is.
                        hit -= double(back);
                        if (hit < 0.001) continue;
                        next = v[i] + move * float(hit);
                    }
                }
                moved.emplace_back(i, next);
            }
            if (moved.empty()) continue;
            Yvec3<float>* scratch =
                places[std::size_t(s)] != kNoPlace ? undo.positions.data() + places[std::size_t(s)] : before.data();
            // Must come before the write below. The copy serves both as the undo data of a newly
            // moved strand and as the reference shape for preserveLength, so strand lengths are
            // kept from step to step.
            std::copy_n(v, n, scratch);
            for (const auto& [i, position] : moved) v[i] = position;
            touched[std::size_t(s)] = strand;
            if (m_preserveLength && n > 1) preserveLength(v, scratch, n);
        }
    }

    // The records of the strands moved for the first time, in candidate order; unmoved candidates' places
    // are closed up (their successors move down, in order, so nothing is overwritten before it is moved).
    end = held;
    for (std::size_t s = 0; s < candidates.size(); ++s) {
        if (places[s] == kNoPlace || !touched[s]) continue;
        const std::size_t index = touched[s]->index();
        // Taken before the record is appended, so the first record gets slot 1 and 0 keeps its
        // meaning of not recorded.
        undo.slots[index] = std::uint32_t(undo.records.size() + 1);
        undo.records.push_back(StrandUndo::Record{index, end, n});
        if (places[s] != end)
            std::copy(undo.positions.data() + places[s], undo.positions.data() + places[s] + n,
                      undo.positions.data() + end);
        end += n;
    }
    undo.positions.resize(end);
    // The places loop above uses candidate indices, so the null entries can be removed only after
    // it.
    touched.erase(std::remove(touched.begin(), touched.end(), nullptr), touched.end());
    fur->stopUpdatingStrands(touched, YMavoFur::PositionsChanged);
}

void YmMavoCombToolCommand::updateSurfaces() {
    for (const FurTarget& other : m_targetFurNodes)
        if (other.handle.isValid() && other.node && other.node->fur(false)) other.node->fur(false)->subdPartition().update();
}

void YmMavoCombToolCommand::combCurves(const Sample& cursor, const SmoothSample& delta) {
    // Puff and Crush measure from the fur nodes' surfaces, which a curve stroke searches too.
    updateSurfaces();
    StepFrame f;
    if (!prepareFrame(f, m_view, m_actionMode, cursor, delta)) return;
    setBrush(f, true);
    const auto nearestSurface = [this](const MPoint& p, MPoint& out) { return closestPointOnAFurNode(p, out); };
    for (unsigned int c = 0; c < m_targetCurves.length(); ++c) {
        MStatus status;
        MFnNurbsCurve fn(m_targetCurves[c], &status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        const std::size_t count = std::size_t(fn.numCVs());
        MItCurveCV it(m_targetCurves[c], m_targetCurveComponents[c]);
        for (; !it.isDone(); it.next()) {
            const int k = it.index();
            // With the root locked, CV 0 keeps its position in every action.
            if (k == 0 && m_rootLocked) continue;
            MPoint result;
            if (!combElement(f, it.position(MSpace::kWorld), std::size_t(k), count, true, c, nearestSurface, result))
                continue;
            status = it.setPosition(result, MSpace::kWorld);
            if (!status) status.pAPIerror(kThisFile, __LINE__);
        }
        // Writes the new CV positions through to the curve, so that the length pass below starts
        // from the combed shape.
        it.updateCurve();
        if (!m_preserveLength) continue;
        // Works outwards from the root: each CV is set at its rest distance from a predecessor
        // that has already been corrected. The lengths are those measured when the curves were
        // bound, so they do not drift over a long stroke.
        for (it.reset(); !it.isDone(); it.next()) {
            const int k = it.index();
            if (k == 0) continue;
            MPoint a;
            fn.getCV(unsigned(k - 1), a, MSpace::kWorld);
            const MPoint b = it.position(MSpace::kWorld);
            const double d = a.distanceTo(b);
            const double rest = m_curveRestLengths[c][std::size_t(k)];
            // With a rest length of 2 and a current distance of 5, the ratio is 0.4 and the CV is
            // drawn in along its own direction. Coinciding CVs keep a ratio of 1, as they give no
            // direction; the lower bound keeps a zero rest length from collapsing the segment
            // entirely.
            const double ratio = d > 0.0 ? std::max(rest / d, 1e-7) : 1.0;
            it.setPosition(a + (b - a) * ratio, MSpace::kWorld);
        }
        it.updateCurve();
    }
}

// Swaps the stored and current positions, so the same call undoes a stroke and, called again,
// redoes it. Curves are handled alone when present, matching the choice execute makes.
void YmMavoCombToolCommand::exchange() {
    if (m_targetCurves.length() > 0) {
        for (unsigned int c = 0; c < m_targetCurves.length(); ++c) {
            MStatus status;
            MItCurveCV it(m_targetCurves[c], m_targetCurveComponents[c], &status);
            if (!status) continue;
            for (; !it.isDone(); it.next()) {
                const std::size_t k = std::size_t(it.index());
                // A curve that could not be read when it was bound has an empty list, so its CVs
                // are skipped here.
                if (k >= m_curveUndoPositions[c].size()) continue;
                const MPoint current = it.position(MSpace::kWorld);
                it.setPosition(m_curveUndoPositions[c][k], MSpace::kWorld);
                m_curveUndoPositions[c][k] = current;
            }
            it.updateCurve();
        }
        return;
    }
    for (std::size_t t = 0; t < m_targetFurNodes.size(); ++t) {
        YmMavoFurNode* node = liveNode(m_targetFurNodes[t], "undoIt");
        // What a step undone or redone before left pending on the node lands first, not over the strands
        // put back.
        YMavoFur* fur = node ? node->fur(true) : nullptr;
        if (!fur) continue;
        fur->startUpdatingStrands();
        std::vector<YMavoStrand*> list;
        const std::size_t n = fur->numVerticesPerStrand();
        StrandUndo& undo = m_strandUndoPositions[t];
        for (const StrandUndo::Record& record : undo.records) {
            // The fur may have fewer strands now than when it was combed; records beyond its end
            // are passed over.
            if (record.index >= fur->numStrands()) continue;
            YMavoStrand* strand = fur->strand(std::size_t(record.index));
            if (!strand) continue;
            // Only the vertices both the record and the strand hold now.
            const auto from = undo.positions.begin() + std::ptrdiff_t(record.offset);
            std::swap_ranges(from, from + std::ptrdiff_t(std::min(n, record.count)), strand->vertices());
            list.push_back(strand);
        }
        fur->stopUpdatingStrands(list, YMavoFur::PositionsChanged);
    }
}

// Moves nothing, as the stroke has already been applied by the steps. It only makes sure that a
// view is set.
MStatus YmMavoCombToolCommand::doIt(const MArgList&) {
    if (!m_viewIsSet) {
        m_view = M3dView::active3dView();
        m_viewIsSet = true;
    }
    return MS::kSuccess;
}

// The views redraw at once, as after every undo step, so that what the next stroke searches is current.
MStatus YmMavoCombToolCommand::undoIt() {
    exchange();
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoCombToolCommand::redoIt() {
    // The swap in undoIt left the combed positions in the undo buffers, so a second swap brings
    // them back.
    exchange();
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

// The command string holds the name without any flags or stroke data, while the undo data stays in
// this object. doFinalize hands the command to Maya's undo queue and journal.
MStatus YmMavoCombToolCommand::finalize() {
    MArgList command;
    command.addArg(commandString());
    return MPxToolCommand::doFinalize(command);
}

// Adds up the stored strand and CV positions, plus the index of each strand record. The slot
// tables and spare vector capacity are not counted, so the real memory use is higher.
std::size_t YmMavoCombToolCommand::undoBytes() const {
    std::size_t bytes = 0;
    for (const StrandUndo& undo : m_strandUndoPositions)
        for (const StrandUndo::Record& record : undo.records)
            bytes += record.count * sizeof(Yvec3<float>) + sizeof(record.index);
    for (const auto& curve : m_curveUndoPositions) bytes += curve.size() * sizeof(MPoint);
    return bytes;
}

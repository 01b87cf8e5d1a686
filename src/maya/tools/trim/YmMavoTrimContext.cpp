/*
 * Shortens strands where a mouse stroke crosses them on screen. A freehand stroke trims once per
 * drag move, from the last position to the current one; a straight line trims once, at the
 * release. Each trim searches the rectangle around the line, intersects the found strands with the
 * plane the line sweeps through the view, and fits them to the length left. The shapes from before
 * the first cut gather over the whole stroke, and the release hands them to one tool command for
 * undo. While the tool is active, a selection callback keeps the target node current.
 */
#include "YmMavoTrimContext.h"

#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MModelMessage.h>
#include <maya/MPoint.h>

#include <ygmath/Ymath.h>

#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoScreenSearch.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoTrimManip.h"
#include "YmMavoTrimToolCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kThisFile = "src/maya/tools/trim/YmMavoTrimContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Trim];

// The selection callback of the trim context set up last.
MCallbackId YmMavoTrimCb = 0;
// Shared by all trim contexts, like the id above, which may be removed only while this is true.
bool s_hasCallback = false;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Runs on each selection change, and toolOnSetup calls it directly because the callback does not
// report a selection that already exists.
void activeListChanged(void* context) {
    YmMavoTrimContext* self = static_cast<YmMavoTrimContext*>(context);
    if (!self) return;
    MObjectArray furNodes;
    findSelectedNodesByType(furNodes, YmMavoFurNode::id);
    self->setObjects(furNodes);
}

YmMavoTrimManip::StrokeMode modeOf(MEvent& event) {
    // Any button other than the middle one draws freehand.
    return event.mouseButton() == MEvent::kMiddleMouse ? YmMavoTrimManip::kStraightLine : YmMavoTrimManip::kFreehand;
}

// p in the fur's own space: times the inverse world matrix, divided by w.
Yvec3<double> toLocal(const MPoint& p, const Yhmat3<double>& inverse) {
    // Points are row vectors, multiplied from the left; toLocal needs a w that does not come out
    // as zero.
    const Yhvec3<double> h = Yhvec3<double>(p.x, p.y, p.z, p.w) * inverse;
    return Yvec3<double>(h.x / h.w, h.y / h.w, h.z / h.w);
}

// Below this many strands the loops stay on the calling thread.
constexpr long kParallelStrands = 256;
// Marks a strand whose shape an earlier move of the stroke already saved; no real offset into the
// saved positions reaches this value.
constexpr std::size_t kNotSaved = ~std::size_t(0);

// The first segment i >= from (of v[i - 1] to v[i]) that crosses the plane through a with the unit normal, and
// its crossing point; 0 when none does.
std::size_t nextCrossing(const Yvec3<float>* v, std::size_t n, std::size_t from, const Yvec3<double>& normal,
                         const Yvec3<double>& a, Yvec3<double>& crossing) {
    // from must be at least 1, since v[i - 1] is read. Segment numbers therefore start at 1, which
    // leaves 0 free to mean no crossing.
    for (std::size_t i = from; i < n; ++i) {
        const Yvec3<double> q(v[i - 1]), p(v[i]);
        const double den = y_dot(normal, p - q);
        // The segment runs almost parallel to the plane, or the normal is zero; either would make
        // the division below meaningless.
        if (std::fabs(den) < 1.1920929e-7) continue;
        // The fraction of the segment before the plane: with q at signed distance -1 and p at 3,
        // den is 4 and t is 0.25. Both ends count, so a crossing exactly at a vertex is not lost
        // between two segments.
        const double t = -y_dot(q - a, normal) / den;
        if (t < 0.0 || t > 1.0) continue;
        crossing = q + (p - q) * t;
        return i;
    }
    return 0;
}

}  // namespace

namespace YmMavoTrimContext_NS {
void resetAction(MPxContext* context) { YmMavoTrimContext::resetAction(context); }
}  // namespace YmMavoTrimContext_NS

YmMavoTrimContext::YmMavoTrimContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoTrimContext::~YmMavoTrimContext() = default;

void YmMavoTrimContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

MStatus YmMavoTrimContext::_appendSyntax(MSyntax& syntax) {
    // A temporary set of options is enough to add the flags, so no context needs to exist.
    YmMavoTrimContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoTrimContext::resetAction(MPxContext* context) {
    YmMavoTrimContext* self = static_cast<YmMavoTrimContext*>(context);
    if (!self) return;
    // The defaults are restored before saving, so the stored preferences are overwritten too; the
    // script call then runs the Values procedure for the current context.
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

void YmMavoTrimContext::setObjects(const MObjectArray& objects) {
    // Cleared first, so that an empty selection or a node of another type leaves no target, and
    // press, drag and release then go to the base class. Only the first object is used.
    m_target = MObject::kNullObj;
    m_fur = nullptr;
    if (m_trimManip) m_trimManip->setVisible(false);
    if (objects.length() == 0) return;
    MFnDependencyNode fn(objects[0]);
    if (fn.typeId() != YmMavoFurNode::id) return;
    YmMavoFurNode* node = static_cast<YmMavoFurNode*>(fn.userNode());
    if (!node) return;
    m_furNode = node;
    m_fur = node->fur(false);
    m_target = objects[0];
}

void YmMavoTrimContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    activeListChanged(this);
    if (m_target.isNull()) setTitleString("Make sure to select an object with a YmMavoFurNode");
    MStatus status;
    // May come back null. Each use is guarded, so strokes still cut without the drawn line.
    m_trimManip = static_cast<YmMavoTrimManip*>(
        MPxManipContainer::newManipulator(YmMavoTrimManip::typeName, m_manipObject, &status));
    report(status, __LINE__);
    if (m_trimManip) addManipulator(m_manipObject);
    m_options.resetOptions();
    // Loaded after the reset, which would otherwise overwrite the loaded values.
    m_options.loadFromPreferences();
    if (m_trimManip) m_trimManip->setVisible(false);
    // Set up again without a clean-up in between (or by another trim context): the callback made before is
    // removed first, so that no callback outlives the context it calls.
    if (s_hasCallback) {
        report(MMessage::removeCallback(YmMavoTrimCb), __LINE__);
        s_hasCallback = false;
    }
    YmMavoTrimCb = MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this, &status);
    // The id is valid only if registration succeeded, so the flag follows the status and a failed
    // one is never removed.
    s_hasCallback = bool(status);
    report(status, __LINE__);
}

void YmMavoTrimContext::toolOffCleanup() {
    deleteManipulators();
    // The manipulator is gone after the call above, and setObjects would otherwise still use the
    // pointer.
    m_trimManip = nullptr;
    if (s_hasCallback) {
        report(MMessage::removeCallback(YmMavoTrimCb), __LINE__);
        s_hasCallback = false;
    }
    MPxContext::toolOffCleanup();
}

MStatus YmMavoTrimContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

MStatus YmMavoTrimContext::pressImpl(MEvent& event) {
    // Kept for the whole stroke, so the drag, the release and the pixel tests in trim all use the
    // view that was pressed in.
    m_view = M3dView::active3dView();
    event.getPosition(startX, startY);
    lastX = startX;
    lastY = startY;
    if (m_target.isNull()) return MPxContext::doPress(event);
    if (m_trimManip) {
        m_trimManip->setVisible(false);
        m_trimManip->clearStroke();
        m_trimManip->setStartPosition(startX, startY);
        // The button at the press fixes the mode; drag and release read it back from the
        // manipulator and ask the event only when there is none.
        m_trimManip->setStrokeMode(modeOf(event));
    }
    std::vector<YmMavoFurNode*> nodes;
    // The target was set by the last selection change; the fur node to cut is looked up again from
    // the selection as it is now.
    if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
        yMavoMsg << yMavoWarn << "Trim Tool: You need to select the Fur node whose strands you would like to trim."
                 << std::endl;
        return MS::kFailure;
    }
    m_furNode = nodes.front();
    // Evaluated at the press: an edit left pending just before (a script's edit of a clump set) lands
    // before the stroke, not over the strands it cuts.
    m_fur = m_furNode->fur(true);
    m_searchFailed = false;
    return MS::kSuccess;
}

MStatus YmMavoTrimContext::dragImpl(MEvent& event) {
    if (m_target.isNull()) return MPxContext::doDrag(event);
    short x = 0, y = 0;
    event.getPosition(x, y);
    const bool freehand = m_trimManip ? m_trimManip->strokeMode() == YmMavoTrimManip::kFreehand
                                      : modeOf(event) == YmMavoTrimManip::kFreehand;
    if (m_trimManip) {
        m_trimManip->setEndPosition(x, y);
        if (freehand) {
            m_trimManip->setStartPosition(lastX, lastY);
            m_trimManip->addStrokePosition(x, y);
        }
        // A straight line is shown whatever the option says, since nothing is cut until the
        // release and the line is the user's only guide.
        if (!freehand || m_options.getshowTrim()) m_trimManip->setVisible(true);
    }
    // A move of no length is skipped because it spans no plane, and after a failed search the rest
    // of the stroke cuts nothing.
    if (freehand && !m_searchFailed && std::abs(x - lastX) + std::abs(y - lastY) > 0) {
        // trim() reads its line from these members. Each move starts where the last one ended, so
        // the cuts join without gaps.
        startX = lastX;
        startY = lastY;
        endX = x;
        endY = y;
        trim();
        lastX = x;
        lastY = y;
    }
    m_view.refresh(true, false);
    return MS::kSuccess;
}

MStatus YmMavoTrimContext::releaseImpl(MEvent& event) {
    if (m_target.isNull()) return MPxContext::doRelease(event);
    // For a straight line the start is still the press position, because only freehand drags move
    // it.
    event.getPosition(endX, endY);
    const YmMavoTrimManip::StrokeMode mode = modeOf(event);
    const bool straight = m_trimManip ? m_trimManip->strokeMode() == YmMavoTrimManip::kStraightLine
                                      : mode == YmMavoTrimManip::kStraightLine;
    if (m_trimManip) {
        m_trimManip->setVisible(false);
        m_trimManip->clearStroke();
        // The stroke's own mode was read above, before this overwrites it.
        m_trimManip->setStrokeMode(mode);
    }
    if (straight && !m_searchFailed) trim();
    if (YmMavoTrimToolCommand* command = static_cast<YmMavoTrimToolCommand*>(newToolCommand())) {
        // Both calls must come before the command is undone or finalized below, as it works from
        // this data.
        command->setUndoData(m_savedStrands, m_savedPositions);
        command->setFur(m_fur);
        // A stroke whose search failed gives back what its earlier moves cut, and is no step.
        if (m_searchFailed)
            command->undoIt();
        else
            command->finalize();
    }
    const bool failed = m_searchFailed;
    m_searchFailed = false;
    // Emptied only once the command is done, so the next stroke saves its strands afresh.
    m_savedStrands.clear();
    m_savedPositions.clear();
    m_view.refresh(true, false);
    return failed ? MS::kFailure : MS::kSuccess;
}

bool YmMavoTrimContext::trim() {
    // Having nothing to trim is a success; false is kept for a failed search.
    if (!m_fur || !m_furNode) return true;
    std::vector<YMavoStrand*> candidates;
    if (YGLMavoFur* drawer = m_furNode->furGpi()) {
        // The search takes a centre and a size, each side at least 1 pixel: a level move from
        // (100, 200) to (140, 200) searches 40 by 1 around (120, 200).
        const float width = std::max(1.0f, float(std::abs(endX - startX)));
        const float height = std::max(1.0f, float(std::abs(endY - startY)));
        if (!ymMavoStrandsInScreenRectangle(*drawer, (float(startX) + float(endX)) * 0.5f,
                                            (float(startY) + float(endY)) * 0.5f, width, height, candidates,
                                            YMavoSelectMode(2), "Trim Tool")) {
            m_searchFailed = true;
            return false;
        }
    }
    trim(candidates);
    return true;
}

void YmMavoTrimContext::trim(const std::vector<YMavoStrand*>& candidates) {
    if (!m_fur || !m_furNode || candidates.empty()) return;
    MStatus status;
    MDagPath cameraPath;
    report(m_view.getCamera(cameraPath), __LINE__);
    MFnCamera camera(cameraPath, &status);
    report(status, __LINE__);
    const MPoint eye = camera.eyePoint(MSpace::kWorld, &status);
    report(status, __LINE__);

    const Yhmat3<double>& world = m_fur->surfaceMatrix();
    // The strand vertices are in the fur's space, so the eye and the line are brought there once
    // instead of taking each vertex to world space.
    Yhmat3<double> inverse;
    inverse.assign_inverse(world);
    const Yvec3<double> localEye = toLocal(eye, inverse);
    MPoint nearE, farE, nearS, farS;
    report(m_view.viewToWorld(endX, endY, nearE, farE), __LINE__);
    report(m_view.viewToWorld(startX, startY, nearS, farS), __LINE__);
    // Near and far point under the line's end and near point under its start: these three fix the
    // plane that the line sweeps into the view, so the far point of the start is not needed.
    const Yvec3<double> A = toLocal(nearE, inverse), C = toLocal(farE, inverse), B = toLocal(nearS, inverse);
    const Yvec3<double> cross = y_cross(C - A, B - A);
    // A line of no length has no plane: its normal stays 0 and no segment crosses it.
    const Yvec3<double> normal = cross / (cross.length() + double(Ymath<float>::Min));

    // Has to be matched by stopUpdatingStrands on each way out, including the early return below.
    m_fur->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    const std::size_t n = m_fur->numVerticesPerStrand();
    // One vertex makes no segment, and the length computation further down divides by n - 1.
    if (n < 2) {
        m_fur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
        return;
    }
    const bool cull = m_options.getbackFaceCull();
    const long count = long(candidates.size());
    // Each candidate's first crossing of the swept plane (its segment, 0 for none, and the point), found on
    // the workers; a culled strand has none.
    std::vector<std::uint32_t> segments(candidates.size());
    std::vector<Yvec3<double>> crossings(candidates.size());
    // One mark per strand index, all zero between calls; it grows with the fur and is never shrunk
    // here.
    if (m_listed.size() < m_fur->numStrands()) m_listed.resize(m_fur->numStrands(), 0);
#pragma omp parallel for schedule(static) if (count >= kParallelStrands)
    // Each pass writes only its own places in segments and crossings, so the workers need no lock.
    for (long k = 0; k < count; ++k) {
        YMavoStrand* s = candidates[std::size_t(k)];
        std::uint32_t& segment = segments[std::size_t(k)];
        segment = 0;
        if (!s) continue;
        const Yvec3<float>* v = s->vertices();
        // Culling looks at the root alone: with the root at the origin, its y axis (0, 1, 0) and
        // the eye at (0, -5, 0), the product is -5 and the strand is left uncut.
        if (cull && y_dot(localEye - Yvec3<double>(v[0]), Yvec3<double>(s->rootSubdMatrix().yAxis)) < 0.0) continue;
        // The plane has no ends, so this crossing may lie beyond the drawn line; the pass below
        // sorts that out.
        segment = std::uint32_t(nextCrossing(v, n, 1, normal, A, crossings[std::size_t(k)]));
    }
    // In candidate order on this thread: the host's pixel of each crossing, checked against the line (the next
    // crossing along the strand asked when it falls outside), and the cut strands' undo places.
    const auto inside = [&](const Yvec3<double>& X) {
        const Yhvec3<double> w = Yhvec3<double>(X, 1.0) * world;
        short px = 0, py = 0;
        if (!m_view.worldToView(MPoint(w.x / w.w, w.y / w.w, w.z / w.w), px, py)) return false;
        // The crossing is already on the plane, so one axis is enough: a line from x 100 to 140
        // takes pixels 100 to 140. A vertical line has no width in x and is tested in y.
        return endX != startX ? (px >= std::min(startX, endX) && px <= std::max(startX, endX))
                              : (py >= std::min(startY, endY) && py <= std::max(startY, endY));
    };
    // The two run in parallel: cuts holds a candidate's place, saved the offset for its old shape
    // or kNotSaved.
    std::vector<std::size_t> cuts, saved;
    const std::size_t firstSaved = m_savedPositions.size();
    std::size_t fresh = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        YMavoStrand* s = candidates[k];
        std::size_t segment = segments[k];
        if (!segment) continue;
        const std::uint64_t index = s->index();
        if (index < m_listed.size()) {
            // A strand listed twice is handled once; otherwise two workers could fit the same
            // strand at the same time.
            if (m_listed[std::size_t(index)]) continue;
            m_listed[std::size_t(index)] = 1;
        }
        // Goes on along the strand from the segment after the rejected one, and ends when a
        // crossing fits or none is left.
        while (segment && !inside(crossings[k]))
            segment = nextCrossing(s->vertices(), n, segment + 1, normal, A, crossings[k]);
        if (!segment) continue;
        segments[k] = std::uint32_t(segment);
        // A strand cut by an earlier move keeps its first entry, so undo returns to the shape
        // before the stroke. With 8 vertices per strand and 16 positions saved, new strands get
        // offsets 16, 24 and so on.
        const auto [entry, made] = m_savedStrands.emplace(index, firstSaved + fresh * n);
        saved.push_back(made ? firstSaved + fresh * n : kNotSaved);
        fresh += made;
        cuts.push_back(k);
        changed.push_back(s);
    }
    // Resets through the candidates rather than the whole table, so the cost follows the search
    // result and not the size of the fur.
    for (const YMavoStrand* s : candidates)
        if (s && s->index() < m_listed.size()) m_listed[std::size_t(s->index())] = 0;
    // Sized before the loop, so that the workers copy into separate ranges of storage that no
    // longer moves.
    m_savedPositions.resize(firstSaved + fresh * n);
    // Each cut strand's shape before its first cut in the stroke kept and its new length fitted, on the workers.
    YGLMavoFur* drawer = m_furNode->furGpi();
    const bool hidden = drawer && drawer->numHiddenEdgesPerStrand() != 0;
    const float visible = hidden ? float(drawer->numVisibleEdgesPerStrand()) : 1.0f;
    const long cutCount = long(cuts.size());
#pragma omp parallel for schedule(dynamic, 64) if (cutCount >= kParallelStrands)
    for (long c = 0; c < cutCount; ++c) {
        const std::size_t k = cuts[std::size_t(c)];
        YMavoStrand* s = candidates[k];
        const Yvec3<float>* v = s->vertices();
        // The copy has to come before fitToLength, which changes the vertices.
        if (saved[std::size_t(c)] != kNotSaved)
            std::copy(v, v + n, m_savedPositions.begin() + std::ptrdiff_t(saved[std::size_t(c)]));
        const std::size_t cut = segments[k];
        const float L = s->length();
        // Takes the segments as equally long. With 9 vertices, length 8 and a cut in segment 3,
        // half a unit past v[2], this gives 2 * 1 + 0.5 = 2.5.
        float length = float(cut - 1) * (L / float(n - 1)) + (Yvec3<float>(crossings[k]) - v[cut - 1]).length();
        // With hidden edges the whole strand must be longer than its visible part: for 4 visible
        // edges of 8, 2.5 becomes 5, whose first 4 edges again measure 2.5.
        if (hidden) length = length / visible * float(n - 1);
        s->fitToLength(double(length), double(0.35f));
    }
    // Closes the update and passes on just the strands that were cut; the list may be empty.
    m_fur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
}

// The overloads with and without a draw manager share one implementation, so a stroke behaves
// alike in both; the draw manager goes unused because the manipulator shows the line.
MStatus YmMavoTrimContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoTrimContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoTrimContext::doRelease(MEvent& event) { return releaseImpl(event); }
MStatus YmMavoTrimContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return pressImpl(event);
}
MStatus YmMavoTrimContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return dragImpl(event);
}
MStatus YmMavoTrimContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return releaseImpl(event);
}

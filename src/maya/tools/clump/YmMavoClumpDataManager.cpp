/*
 * Assigns the strands of a groom to clump curves, keeps a record of each strand's unclumped shape,
 * and writes clumped shapes back into the groom. Two maps carry the state: strandMap holds a
 * record per strand index, and clumpMap holds a clump per id, whose member list points at entries
 * of strandMap. Membership edits change both sides and then lay out the affected clumps with
 * calculateUnweightedShapes, and applyClumping turns those layouts into vertices on worker
 * threads. Indices of written strands pile up until takeWrittenStrands hands them over, and
 * followEarlierShapes accepts such a list from a node earlier in the stack.
 */
#include "YmMavoClumpDataManager.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MQuaternion.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include "YMavoClumpApply.h"
#include "YMavoClumpCurveSampling.h"
#include "YMavoClumpedStrand.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoEccentricityGlobal.h"

namespace {

constexpr std::uint64_t kNone = YMavoClumpedStrand::kNone;
// Added to a length before dividing by it, so that a zero vector gives zero instead of a division
// by zero; for any ordinary length the sum is unchanged.
constexpr double kMinDouble = 2.2250738585072014e-308;
const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpDataManager";

// Divides by w where w is neither 0 nor 1, so (2, 4, 6, 2) becomes (1, 2, 3). A w of 0 is treated
// as 1 and leaves the coordinates as they are.
Yvec3<float> toFloat(const MPoint& p) {
    const double w = p.w != 0 && p.w != 1 ? p.w : 1.0;
    return Yvec3<float>(float(p.x / w), float(p.y / w), float(p.z / w));
}

// Multiplies the point as a row vector, so the matrix keeps its translation in row 3. The
// resulting w is returned undivided; a caller that needs plain coordinates has to divide by it.
MPoint rowTimes(const MPoint& p, const Yhmat3<double>& m) {
    double out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + p.w * m(3, c);
    return MPoint(out[0], out[1], out[2], out[3]);
}

float shapeLength(const std::vector<Yvec3<float>>& shape) { return yClumpPolylineLength(shape); }

// Compares addresses of strandMap entries, not strand indices, and keeps the order of the members
// that remain.
void eraseAll(std::vector<YmMavoClumpDataManager::Position>& list, YmMavoClumpDataManager::Position position) {
    list.erase(std::remove(list.begin(), list.end(), position), list.end());
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A record's strand's root as the groom has it now: a re-root moves it away from the shapes the record
// was made with. False for a record whose strand the groom no longer has.
bool currentRootOf(const YMavoFur& fur, YmMavoClumpDataManager::Position p, Yvec3<float>& root) {
    if (p->first >= fur.numStrands()) return false;
    const YMavoStrand* strand = fur.strand(p->first);
    if (!strand || strand->numVertices() == 0) return false;
    root = strand->vertices()[0];
    return true;
}

}  // namespace

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The negated comparisons decide what
// happens to a NaN: it fails the first test and becomes 255, so the cast never sees a value
// outside the byte range.
unsigned char yClumpColourByte(float c) {
    if (!(c < 1.0f)) return 255;
    if (!(c > 0.0f)) return 0;
    return static_cast<unsigned char>(c * 255.0f + 0.5f);
}

// Blends linearly by vertex number, not by length along the strand: of five vertices, the second
// has t = 0.25 and takes three quarters of the root colour. A strand of one vertex gets the root
// colour, which also avoids dividing by n - 1 = 0.
void yClumpColourStrand(YMavoStrand& strand, const YMavoColour3<float>& root, const YMavoColour3<float>& tip) {
    const std::size_t n = strand.numVertices();
    if (n == 0) return;
    auto* colours = strand.colours();
    for (std::size_t i = 0; i < n; ++i) {
        const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
        colours[i].r = yClumpColourByte(root.r * (1.0f - t) + tip.r * t);
        colours[i].g = yClumpColourByte(root.g * (1.0f - t) + tip.g * t);
        colours[i].b = yClumpColourByte(root.b * (1.0f - t) + tip.b * t);
    }
}

// ---- Construction ----

YmMavoClumpDataManager::YmMavoClumpDataManager(YMavoFur* groom)
    : fur(groom), currentError(std::make_shared<YmMavoClumpException>()) {
    initializeStrandMap();
}

YmMavoClumpDataManager::~YmMavoClumpDataManager() = default;

// ---- Queries ----

std::uint64_t YmMavoClumpDataManager::clumpIdByLogicicalIndex(const MDagPath& curve) {
    // A clump's id is the logical index of the plug that the curve's worldSpace[0] feeds, so it
    // belongs to the connection and not to the curve's name or its place in a selection. An
    // unconnected curve has no id and yields kNone.
    MStatus status;
    MFnDagNode node(curve, &status);
    if (!status) return kNone;
    const MPlug worldSpace = node.findPlug("worldSpace", true, &status);
    CHECK_MSTATUS(status);
    if (!status) return kNone;
    const MPlug element = worldSpace.elementByLogicalIndex(0, &status);
    CHECK_MSTATUS(status);
    MPlugArray fed;
    element.connectedTo(fed, false, true, &status);
    CHECK_MSTATUS(status);
    if (fed.length() == 0) return kNone;
    // Where the curve feeds several plugs, the first one listed decides the id.
    return fed[0].logicalIndex();
}

bool YmMavoClumpDataManager::isPositionValidForClumping(const Yvec3<float>& position) const {
    return clumpRootTree.isPositionValidForClumping(position);
}

bool YmMavoClumpDataManager::curveInActiveSet(const MDagPath& curve) {
    return YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(curve.node());
}

// Returns the groom's ClumpID column, one int per strand, making or resizing it when needed. The
// pointer is good only until the column is next resized, so it is fetched anew for each use. Null
// means there is no groom, no strand, or no way to make the column.
int* YmMavoClumpDataManager::getClumpIdAttrValues() {
    if (!fur) return nullptr;
    YMavoStrandAttributes& table = fur->attributes();
    auto* attr = table.findAttributeAs<int>("ClumpID");
    if (!attr) {
        // The typed lookup also fails when the name is taken by an attribute of another type. That
        // one has to go before an int attribute can be made; if it is still there after the
        // deletion, the method gives up.
        table.deleteAttribute("ClumpID");
        if (table.findAttribute("ClumpID")) return nullptr;
        attr = table.createAttribute<int>("ClumpID", 1, -1);
        if (!attr) return nullptr;
        attr->setFlags(YMavoStrandAttributes::GroomFile | YMavoStrandAttributes::Displayable);
    }
    // A changed strand count means old values may sit at the wrong strands, so the whole column is
    // filled again from the member lists instead of only being extended.
    if (attr->numStrands() != fur->numStrands()) {
        attr->updateNumStrands(static_cast<unsigned long>(fur->numStrands()));
        updateAllClumpIdValues(attr->values().data());
    }
    return attr->values().empty() ? nullptr : attr->values().data();
}

// The array must have room for one value per groom strand. Everything starts at -1, so a strand in
// no member list reads as unclumped; members with an index beyond the groom's strands are passed
// over.
void YmMavoClumpDataManager::updateAllClumpIdValues(int* values) const {
    if (!fur || !values) return;
    const std::size_t n = fur->numStrands();
    std::fill(values, values + n, -1);
    for (const auto& entry : clumpMap)
        for (const Position member : entry.second->members)
            if (member && member->first < n) values[member->first] = static_cast<int>(entry.first);
}

void YmMavoClumpDataManager::setClumpIdValue(std::uint64_t strandIndex, std::uint64_t clumpId) {
    int* values = getClumpIdAttrValues();
    if (values && fur && strandIndex < fur->numStrands()) values[strandIndex] = static_cast<int>(clumpId);
}

// Returns the product without dividing by w. Code that goes on to compare or store the point
// passes it through toFloat or divides itself.
MPoint YmMavoClumpDataManager::toLocal(const MPoint& world) const {
    Yhmat3<double> inverse;
    inverse.assign_inverse(fur->surfaceMatrix());
    return rowTimes(world, inverse);
}

MPoint YmMavoClumpDataManager::toWorld(const MPoint& local) const {
    const MPoint p = rowTimes(local, fur->surfaceMatrix());
    return p.w != 0 && p.w != 1 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : MPoint(p.x, p.y, p.z);
}

MVector YmMavoClumpDataManager::normalToWorld(const MVector& n) const {
    // A normal goes by the inverse transposed: the normal times the inverse as a column vector.
    Yhmat3<double> m;
    m.assign_inverse(fur->surfaceMatrix());
    const MVector out(m(0, 0) * n.x + m(0, 1) * n.y + m(0, 2) * n.z,
                      m(1, 0) * n.x + m(1, 1) * n.y + m(1, 2) * n.z,
                      m(2, 0) * n.x + m(2, 1) * n.y + m(2, 2) * n.z);
    return out / (out.length() + kMinDouble);
}

// Asks for the parameter at arc length zero because a curve's parameter range need not start at 0.
// The point is read in world space and returned in the groom's space when there is a groom. If the
// curve cannot be read, the point is derived from the origin, so callers that must tell the
// difference pass `result`.
MPoint YmMavoClumpDataManager::curveRoot(const MDagPath& curvePath, MStatus* result) const {
    MStatus status;
    MPoint root;
    MFnNurbsCurve curve(curvePath, &status);
    CHECK_MSTATUS(status);
    if (status) {
        const double t = curve.findParamFromLength(0.0, &status);
        CHECK_MSTATUS(status);
        status = curve.getPointAtParam(t, root, MSpace::kWorld);
        CHECK_MSTATUS(status);
    }
    if (result) *result = status;
    return fur ? toLocal(root) : root;
}

// ---- Strand map ----

YmMavoClumpDataManager::Position YmMavoClumpDataManager::positionOf(std::uint64_t strandIndex) {
    // The returned address of the map entry is what member lists store. It holds until that entry
    // is erased, so an entry must be taken out of its clump's members before it leaves strandMap.
    const auto it = strandMap.find(strandIndex);
    return it == strandMap.end() ? nullptr : &*it;
}

std::shared_ptr<YMavoSingleClump> YmMavoClumpDataManager::clumpOf(std::uint64_t id) const {
    if (id == kNone) return nullptr;
    const auto it = clumpMap.find(id);
    return it == clumpMap.end() ? nullptr : it->second;
}

// Whatever shape the strand has at this moment becomes its unclumped shape, so a record should be
// made before this node has bent the strand. A strand without vertices gets an empty shape.
std::shared_ptr<YMavoClumpedStrand> YmMavoClumpDataManager::createNewClumpedStrand(YMavoStrand* strand) const {
    auto record = std::make_shared<YMavoClumpedStrand>(strand->index());
    const std::size_t n = strand->numVertices();
    const Yvec3<float>* v = n ? strand->vertices() : nullptr;
    record->originalShape.assign(v, v + n);
    record->currentShape = record->originalShape;
    record->originalLength = shapeLength(record->originalShape);
    const Yvec3<float>& y = strand->rootSubdMatrix().yAxis;
    record->rootNormal = Yvec3<double>(double(y.x), double(y.y), double(y.z));
    return record;
}

// Clearing the map invalidates the addresses held in member lists, so this may run only while
// there are no clumps, as in the constructor and in buildClumpMembership. Disabled strands get no
// record, which later lookups rely on to leave them out.
void YmMavoClumpDataManager::initializeStrandMap() {
    if (!fur) return;
    strandMap.clear();
    for (YMavoStrand* s : fur->strands())
        if (s->isEnabled()) strandMap.emplace(s->index(), createNewClumpedStrand(s));
}

// Brings strandMap in line with a groom whose strand count has changed. With strandsRemoved set,
// records past the end are dropped and the rest are checked against the strands now at their
// indices; otherwise records are added for strands that have none.
void YmMavoClumpDataManager::updateStrandsMap(bool strandsRemoved) {
    if (!fur) return;
    const std::size_t count = fur->numStrands();
    if (strandsRemoved) {
        // A clump that lost members is laid out again over those it keeps (its root layout, packing and
        // offsets), as the same clump read back from a file with those members is.
        std::vector<std::shared_ptr<YMavoSingleClump>> order;
        const auto relayOut = [&order](const std::shared_ptr<YMavoSingleClump>& clump) {
            if (std::find(order.begin(), order.end(), clump) == order.end()) order.push_back(clump);
        };
        // The map is ordered by strand index, so everything from `count` on is gone from the
        // groom: with 100 strands left, records 100 and up are erased. The member pointer is
        // removed first, since erasing the entry would leave it dangling.
        for (auto it = strandMap.lower_bound(count); it != strandMap.end();) {
            if (auto clump = clumpOf(it->second->clumpId)) {
                eraseAll(clump->members, &*it);
                relayOut(clump);
            }
            it = strandMap.erase(it);
        }
        // A strand that now holds a kept record's index may be another strand than the one recorded
        // (its root moved): its record is made again and it follows the nearest strand whose record
        // still fits, as new strands do when the density goes up.
        std::vector<Position> changed;
        YMavoClumpKeyedPoints kept;
        for (auto& entry : strandMap) {
            YMavoStrand* s = fur->strand(entry.first);
            const auto& shape = entry.second->originalShape;
            if (s->numVertices() == 0) continue;
            // The vertex count and the root position, compared exactly, tell whether the record
            // still describes this strand. Records that fit are used as neighbours for the others,
            // but only where the strand is enabled.
            if (!shape.empty() && shape.size() == s->numVertices() && shape[0] == s->vertices()[0]) {
                if (s->isEnabled()) kept.add(s->vertices()[0], entry.first);
            } else {
                changed.push_back(&entry);
            }
        }
        kept.build();
        for (Position p : changed) {
            // The old clump is looked up through the old record, so this must come before the
            // record is replaced below.
            if (auto clump = clumpOf(p->second->clumpId)) {
                eraseAll(clump->members, p);
                relayOut(clump);
            }
            YMavoStrand* s = fur->strand(p->first);
            p->second = createNewClumpedStrand(s);
            // Cleared here because the strand may find no neighbour, or one without a clump, and
            // would otherwise still show its former clump's id.
            setClumpIdValue(p->first, kNone);
            std::uint64_t key;
            float d;
            if (!kept.nearest(s->vertices()[0], key, d)) continue;
            if (auto clump = clumpOf(strandMap[key]->clumpId)) {
                addSingleStrandToClump(clump, p);
                relayOut(clump);
            }
        }
        // Laying out waits until every member has settled, and `order` holds each clump once, so a
        // clump that both loses and gains strands is computed a single time.
        for (auto& c : order) calculateUnweightedShapes(*c);
        return;
    }
    // The tree is built before any new record is added. New strands therefore follow strands that
    // were already recorded and never one another, and the result does not depend on the order in
    // which they are visited.
    YMavoClumpKeyedPoints local;
    for (const auto& entry : strandMap) {
        if (entry.first >= count) continue;
        YMavoStrand* s = fur->strand(entry.first);
        if (s->isEnabled() && s->numVertices()) local.add(s->vertices()[0], entry.first);
    }
    local.build();
    std::vector<std::shared_ptr<YMavoSingleClump>> order;
    for (YMavoStrand* s : fur->strands()) {
        if (strandMap.count(s->index())) continue;
        auto inserted = strandMap.emplace(s->index(), createNewClumpedStrand(s)).first;
        inserted->second->clumpId = kNone;
        if (s->numVertices() == 0) continue;
        std::uint64_t key;
        float d;
        // The new strand copies the membership of its nearest recorded neighbour. If that
        // neighbour is unclumped, the new strand stays unclumped as well, however close a clump
        // root may be.
        if (!local.nearest(s->vertices()[0], key, d)) continue;
        const auto followed = strandMap.find(key);
        if (followed == strandMap.end()) continue;
        if (auto clump = clumpOf(followed->second->clumpId)) {
            addSingleStrandToClump(clump, &*inserted);
            if (std::find(order.begin(), order.end(), clump) == order.end()) order.push_back(clump);
        }
    }
    for (auto& c : order) calculateUnweightedShapes(*c);
}

// ---- Membership primitives ----

void YmMavoClumpDataManager::addSingleStrandToClump(const std::shared_ptr<YMavoSingleClump>& clump,
                                                    Position position) {
    if (!clump || !position) return;
    YMavoClumpedStrand& record = *position->second;
    // Leaving the previous clump first keeps a strand in one member list at most. It also covers
    // the case where the previous clump is the same one: the strand is taken out and appended
    // again, not listed twice.
    if (auto previous = clumpOf(record.clumpId)) eraseAll(previous->members, position);
    record.clumpId = clump->clumpId;
    record.keepsShape = false;
    clump->members.push_back(position);
    // Mode 1 shows the clump's own colour, and only for curves of the active set; mode 2 paints
    // the custom colours whatever the set. In other modes the strand's colours are left alone.
    if (colourMode == 1) {
        if (curveInActiveSet(clump->curvePath)) clump->colorStrand(position);
    } else if (colourMode == 2) {
        clump->colorStrand(position, customRootColour, customTipColour);
    }
    setClumpIdValue(position->first, clump->clumpId);
}

// Takes the strand out of its clump, either back at its recorded unclumped shape or keeping the
// shape it shows. The clump id in the record is cleared last because the clump is looked up
// through it; a record naming a clump that no longer exists still ends up unclumped.
void YmMavoClumpDataManager::moveStrandToUnClumpedSet(Position position, bool returnToOriginal) {
    if (!position) return;
    YMavoClumpedStrand& record = *position->second;
    if (record.clumpId == kNone) return;
    letGo(position, returnToOriginal);
    if (auto clump = clumpOf(record.clumpId)) {
        clump->colorStrand(position, fur->displayRootColour(), fur->displayTipColour());
        eraseAll(clump->members, position);
    }
    record.clumpId = kNone;
}

void YmMavoClumpDataManager::writeOriginalShape(Position position) {
    position->second->keepsShape = false;
    writeShape(position, position->second->originalShape);
}

void YmMavoClumpDataManager::letGo(Position position, bool returnToOriginal) {
    if (returnToOriginal) {
        writeOriginalShape(position);
        return;
    }
    // The strand keeps the shape it shows; where a later node shows its own shape of it, this node's goes
    // back into the groom and the later nodes clump from it.
    YMavoClumpedStrand& record = *position->second;
    record.keepsShape = true;
    if (clumpedByLaterNodes.count(position->first)) {
        writeShape(position, record.currentShape);
    } else if (fur && position->first < fur->numStrands()) {
        // With no later node over the strand, the groom's own vertices are the shape on show, so
        // the record takes them over. The root is left out, and the shorter of the two vertex
        // counts limits the copy.
        const YMavoStrand* s = fur->strand(position->first);
        const std::size_t n = std::min<std::size_t>(s->numVertices(), record.currentShape.size());
        for (std::size_t i = 1; i < n; ++i) record.currentShape[i] = s->vertices()[i];
    }
}

// Vertex 0 is never written: the root belongs to the groom, and a clump may only bend what grows
// from it. Extra vertices on either side are ignored when the counts differ.
void YmMavoClumpDataManager::writeShape(Position position, const std::vector<Yvec3<float>>& shape) {
    if (!fur || position->first >= fur->numStrands()) return;
    YMavoStrand* s = fur->strand(position->first);
    const std::size_t n = std::min<std::size_t>(s->numVertices(), shape.size());
    Yvec3<float>* v = s->vertices();
    for (std::size_t i = 1; i < n; ++i) v[i] = shape[i];
    // The clump nodes stacked after this one clump from what it gives: they must hear of it.
    if (n > 1) writtenStrands.push_back(position->first);
}

// ---- Clump roots ----

bool YmMavoClumpDataManager::rebuildClumpKdTree() {
    // Reads every clump's root again from its curve, so curves that moved since the last call are
    // found where they now start. The two vectors run in parallel: the position reported as
    // overlapping picks the clump whose curve is named in the error.
    std::vector<YMavoClumpRoots::Root> roots;
    std::vector<YMavoSingleClump*> clumps;
    for (auto& entry : clumpMap) {
        MStatus status;
        entry.second->rootPoint = curveRoot(entry.second->curvePath, &status);
        const Yvec3<float> p = toFloat(entry.second->rootPoint);
        roots.push_back({entry.first, Yvec3<double>(p.x, p.y, p.z)});
        clumps.push_back(entry.second.get());
    }
    const std::size_t overlap = clumpRootTree.rebuild(roots);
    if (overlap != YMavoClumpRoots::kNoOverlap) {
        currentError = std::make_shared<YMavoClumpHasOverlaping>(clumps[overlap]->curvePath);
        currentError->print_error();
        return false;
    }
    // Two roots in one place leave currentError pending, which stops applyClumping. Only a rebuild
    // without an overlap replaces it with an empty one, so moving the curves apart is enough to
    // recover.
    if (yClumpErrorPending(*currentError)) currentError = std::make_shared<YmMavoClumpException>();
    return true;
}

// ---- Building membership ----

void YmMavoClumpDataManager::buildClumpsForInputCurves(const MDagPathArray& curves, const MDoubleArray* lengths) {
    // Only the clumps are cleared. The ids in the strand records stay, and
    // buildClumpStrandDataInLoading depends on them to find each strand's clump again.
    clumpMap.clear();
    for (unsigned i = 0; i < curves.length(); ++i) {
        MStatus status;
        MFnNurbsCurve curve(curves[i], &status);
        if (!status) continue;
        if (MFnDependencyNode(curves[i].node()).typeName() != "nurbsCurve") continue;
        const double length = curve.length(0.001);
        // Written as a negation so that a NaN length is turned away together with zero and
        // negative ones.
        if (!(length > 0)) {
            yMavoMsg << yMavoWarn << "YmMavoClumpDataManager curve : " << curve.name().asChar()
                     << " has length: " << length << " and will be skipped " << std::endl;
            continue;
        }
        auto clump = std::make_shared<YMavoSingleClump>(fur);
        clump->clumpId = clumpIdByLogicicalIndex(curves[i]);
        clump->curvePath = curves[i];
        clump->rootPoint = curveRoot(curves[i]);
        yClumpColour(colourRandomizer, clump->colour);
        // The stored lengths are matched by the curve's position in the input, so curves skipped
        // above do not shift them. Without a stored length the present length counts as the
        // original.
        clump->originalCurveLength = lengths && i < lengths->length() ? (*lengths)[i] : length;
        if (clump->clumpId == kNone) continue;
        // The first curve with a given id wins; emplace ignores a later one with the same id.
        clumpMap.emplace(clump->clumpId, clump);
    }
    rebuildClumpKdTree();
}

void YmMavoClumpDataManager::buildClumpStrandDataInLoading(const MDagPathArray& curves,
                                                           const MDoubleArray* originalLengths) {
    // The strand records must carry their clump ids before this is called. The loop then enters
    // each strand in the member list of the clump it names; a record whose clump has no usable
    // curve is left out.
    buildClumpsForInputCurves(curves, originalLengths);
    for (auto& entry : strandMap)
        if (auto clump = clumpOf(entry.second->clumpId)) addSingleStrandToClump(clump, &entry);
    for (auto& entry : clumpMap) calculateUnweightedShapes(*entry.second);
}

// Assigns each strand to the clump with the nearest root, within `radius` when one is given. It
// works only from an empty clumpMap, so calling it again does not disturb an existing membership.
void YmMavoClumpDataManager::buildClumpMembership(const MDagPathArray& curves, const float* radius) {
    if (!clumpMap.empty() || !fur) return;
    // Disabled strands have no record, so the sizes also differ when some strands are disabled,
    // and the map is then simply built again. That is allowed because there are no clumps yet
    // whose members could point into it.
    if (strandMap.size() != fur->numStrands()) initializeStrandMap();
    buildClumpsForInputCurves(curves, nullptr);
    for (YMavoStrand* s : fur->strands()) {
        if (s->numVertices() == 0) continue;
        std::uint64_t id;
        float d;
        if (!clumpRootTree.nearest(s->vertices()[0], id, d)) continue;
        // The tree reports a squared distance, so the radius is squared too: a radius of 2 accepts
        // d up to 4. A null radius means no limit.
        if (radius && !(d <= *radius * *radius)) continue;
        if (Position p = positionOf(s->index())) addSingleStrandToClump(clumpOf(id), p);
    }
    for (auto& entry : clumpMap) calculateUnweightedShapes(*entry.second);
}

// Replaces the whole membership with the given strand lists. List k goes to the k-th clump in
// clumpMap's iteration order and is not matched by id, so the caller must build its lists in that
// same order. Clumps beyond the last list end up empty.
void YmMavoClumpDataManager::setClumpMemberShip(const std::vector<MIntArray>& lists) {
    if (!fur) return;
    for (auto& entry : clumpMap) entry.second->members.clear();
    const std::size_t count = fur->numStrands();
    for (auto& entry : strandMap)
        if (entry.first < count && fur->strand(entry.first)->isEnabled()) entry.second->clumpId = kNone;
    auto clump = clumpMap.begin();
    for (std::size_t k = 0; k < lists.size() && clump != clumpMap.end(); ++k, ++clump) {
        const MIntArray& list = lists[k];
        for (unsigned i = 0; i < list.length(); ++i) {
            const int index = list[i];
            if (index < 0 || std::size_t(index) >= count || !fur->strand(std::size_t(index))->isEnabled()) continue;
            // A strand named in two lists ends in the later one, because adding it takes it out of
            // the clump it joined before. Negative, too large and disabled indices were skipped
            // above.
            if (Position p = positionOf(std::uint64_t(index))) addSingleStrandToClump(clump->second, p);
        }
        calculateUnweightedShapes(*clump->second);
    }
    // Strands that no list claimed go back to their recorded shape and the groom's display
    // colours. Only these are collected and reported to the groom.
    fur->startUpdatingStrands();
    std::vector<YMavoStrand*> collected;
    for (auto& entry : strandMap) {
        if (entry.first >= count || entry.second->clumpId != kNone) continue;
        YMavoStrand* s = fur->strand(entry.first);
        if (!s->isEnabled()) continue;
        writeOriginalShape(&entry);
        yClumpColourStrand(*s, fur->displayRootColour(), fur->displayTipColour());
        collected.push_back(s);
    }
    fur->stopUpdatingStrands(collected, 6);
}

void YmMavoClumpDataManager::rebuildMembershipForClumps(const std::vector<std::uint64_t>& ids) {
    // Redistributes the members of the listed clumps among those clumps alone; strands and roots
    // of other clumps take no part. Every member list is emptied before any is refilled, so the
    // outcome does not depend on the order of the ids.
    std::vector<Position> pool;
    YMavoClumpKeyedPoints local;
    for (std::uint64_t id : ids) {
        auto clump = clumpOf(id);
        if (!clump) continue;
        pool.insert(pool.end(), clump->members.begin(), clump->members.end());
        clump->members.clear();
        local.add(toFloat(clump->rootPoint), id);
    }
    local.build();
    for (Position p : pool) {
        Yvec3<float> root;
        if (!fur || !currentRootOf(*fur, p, root)) continue;
        std::uint64_t id;
        float d;
        if (!local.nearest(root, id, d)) continue;
        if (auto clump = clumpOf(id)) {
            // Appended directly because the lists were emptied above, so there is no previous
            // membership to remove. Strand colours and the ClumpID column are not touched here.
            clump->members.push_back(p);
            p->second->clumpId = id;
        }
    }
    for (std::uint64_t id : ids)
        if (auto clump = clumpOf(id)) calculateUnweightedShapes(*clump);
}

// Adds clumps for those curves that have none yet and lets them take strands from the clumps
// already on the other curves. The members of known clumps form the pool; strands outside it are
// not considered.
MStatus YmMavoClumpDataManager::updateClumpSet(const MDagPathArray& curves) {
    MStatus result = MS::kSuccess;
    if (!fur) return MS::kFailure;
    YMavoClumpKeyedPoints local;
    std::vector<Position> pool;
    std::vector<std::uint64_t> newIds;
    std::vector<Yvec3<float>> gathered;
    for (unsigned i = 0; i < curves.length(); ++i) {
        const std::uint64_t id = clumpIdByLogicicalIndex(curves[i]);
        MPoint root;
        if (auto clump = clumpOf(id)) {
            pool.insert(pool.end(), clump->members.begin(), clump->members.end());
            root = clump->rootPoint;
        } else if (id == kNone) {
            std::cerr << "  YmMavoClumpDataManager::addClump fails : no valid clump id found" << std::endl;
            continue;
        } else {
            newIds.push_back(id);
            MStatus status;
            MFnNurbsCurve curve(curves[i], &status);
            CHECK_MSTATUS(status);
            root = curveRoot(curves[i], &status);
            result = status;
            auto made = std::make_shared<YMavoSingleClump>(fur);
            made->clumpId = id;
            made->curvePath = curves[i];
            made->rootPoint = root;
            yClumpColour(colourRandomizer, made->colour);
            clumpMap.emplace(id, made);
        }
        const Yvec3<float> p = toFloat(root);
        // The limit is on the squared distance, so roots closer than 0.001 count as overlapping:
        // 0.0005 apart gives 2.5e-7, which is below 1e-6. The error is thrown, unlike in
        // rebuildClumpKdTree, which stores it, so callers have to catch it.
        for (const Yvec3<float>& q : gathered)
            if (double((p - q).length2()) < 1e-6) throw YMavoClumpHasOverlaping(curves[i]);
        gathered.push_back(p);
        local.add(p, id);
    }
    local.build();
    // Each new clump takes the members nearer its root than any other root of the curves; a clump that
    // gives members to one is recomputed as the new ones are (`joinClump`). The curves are all listed as
    // edited already.
    std::map<std::uint64_t, std::vector<Position>> joining;
    for (Position p : pool) {
        Yvec3<float> root;
        if (!currentRootOf(*fur, p, root)) continue;
        std::uint64_t id;
        float d;
        // Only a member nearest to a new root moves. One whose nearest root is that of an existing
        // clump stays where it is, even if it belongs to a different clump, so earlier hand-made
        // assignments survive.
        if (local.nearest(root, id, d) && contains(newIds, id)) joining[id].push_back(p);
    }
    MDagPathArray listed;
    for (const auto& [id, joiners] : joining) joinClump(clumpOf(id), joiners, listed);
    for (std::uint64_t id : newIds)
        if (auto clump = clumpOf(id)) calculateUnweightedShapes(*clump);
    // Comes last so that the search tree includes the new roots. It also compares them with every
    // other clump, while the loop above checked only the curves passed in.
    rebuildClumpKdTree();
    return result;
}

// ---- Map values ----

void YmMavoClumpDataManager::setUpMeshVertexKdtree(const MPointArray& positions) {
    // Each point is paired with its mesh vertex number. An empty input or a failed build leaves a
    // tree without nodes, which updateClumpMapValue takes as having no map to read. The positions
    // have to be in the groom's space, since strand roots are looked up among them.
    meshVertexTree = YMavoBVH::PointsPartition();
    for (unsigned i = 0; i < positions.length(); ++i) meshVertexTree.points.emplace_back(toFloat(positions[i]), i);
    if (!meshVertexTree.points.empty() && !meshVertexTree.build(16)) meshVertexTree = YMavoBVH::PointsPartition();
}

// Gives each member of the listed clumps the value of the mesh vertex nearest to its recorded
// root. `values` is indexed by mesh vertex; a vertex beyond its end leaves the strand's earlier
// value in place.
void YmMavoClumpDataManager::updateClumpMapValue(const MDagPathArray& curves, const MDoubleArray& values) {
    if (meshVertexTree.bvh.nodes.empty()) return;
    for (auto& entry : clumpMap) {
        bool listed = false;
        for (unsigned i = 0; i < curves.length() && !listed; ++i) listed = curves[i] == entry.second->curvePath;
        if (!listed) continue;
        for (Position p : entry.second->members) {
            const auto& shape = p->second->originalShape;
            if (shape.empty()) continue;
            YMavoBVH::SearchRecord found;
            if (!YMavoBVH::FindNearest(found, meshVertexTree, meshVertexTree.bvh, &shape[0].x)) continue;
            // The search returns a place in the tree's point list, not a vertex number; the number
            // stored beside the point gives the vertex.
            const std::uint32_t vertex = meshVertexTree.points[static_cast<std::size_t>(found.index)].second;
            if (vertex < values.length()) p->second->mapValue = float(values[vertex]);
        }
    }
}

// ---- Shape refresh ----

void YmMavoClumpDataManager::calculateUnweightedShapes(YMavoSingleClump& clump) {
    if (!fur || clump.members.empty()) return;
    // A moved curve moves the clump's root with it: the offsets are taken from the root where the curve
    // now starts, as they are when the node is read from a scene, whichever edit clumps the clump first
    // after the move; the roots' search tree follows.
    MStatus status;
    const MPoint root = curveRoot(clump.curvePath, &status);
    // The rebuild refreshes the root point of every clump, this one included, so it must come
    // before the offsets are computed from that point below.
    if (status && !(root == clump.rootPoint)) rebuildClumpKdTree();
    const YMavoClumpCurveSamples samples = yClumpGatherCurve(clump.curvePath, clump.sampleCountWanted(), true);
    clump.calculateUnweightedShapes(samples, fur->surfaceMatrix());
}

// Lays the clump out again and reports whether its curve really changed, by comparing the root and
// the samples exactly with copies taken beforehand. A clump without members is not laid out, so it
// reports false even if its curve has moved.
bool YmMavoClumpDataManager::updateClumpCentralCurve(std::uint64_t id) {
    auto clump = clumpOf(id);
    if (!clump) return false;
    const MPoint root = clump->rootPoint;
    const std::vector<Yvec3<float>> samples = clump->samplePositions;
    calculateUnweightedShapes(*clump);
    return !(root == clump->rootPoint) || samples.size() != clump->samplePositions.size() ||
           !std::equal(samples.begin(), samples.end(), clump->samplePositions.begin(),
                       [](const Yvec3<float>& a, const Yvec3<float>& b) {
                           return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
                       });
}

void YmMavoClumpDataManager::updateUnWeightedClumpShapes() {
    for (auto& entry : clumpMap) calculateUnweightedShapes(*entry.second);
}

void YmMavoClumpDataManager::updateClumpedStrandsCV(std::uint64_t vertexCount) {
    if (!fur) return;
    // All records change to the new vertex count before any clump is laid out, since a layout
    // reads the records of its members.
    for (auto& entry : strandMap) entry.second->numCVsChanged(vertexCount);
    for (auto& entry : clumpMap) calculateUnweightedShapes(*entry.second);
}

void YmMavoClumpDataManager::updateUnClumpedStrandOriginalShapes() {
    if (!fur) return;
    // Takes the groom's present shape as the unclumped shape of strands outside any clump, so that
    // edits made to them are kept. Clumped strands are skipped: the groom shows their clumped
    // shape, and recording it would clump them a second time from there.
    for (auto& entry : strandMap) {
        if (entry.second->clumpId != kNone || entry.first >= fur->numStrands()) continue;
        YMavoStrand* s = fur->strand(entry.first);
        if (!s->isRootEnabled()) continue;
        takeShapeFromGroom(&entry);
    }
}

void YmMavoClumpDataManager::takeShapeFromGroom(Position p) {
    // Where a later node also clumps the strand, the groom's vertices are that node's result and
    // not this one's input, so the record is left as it is.
    if (!fur || p->first >= fur->numStrands() || clumpedByLaterNodes.count(p->first)) return;
    const YMavoStrand* s = fur->strand(p->first);
    auto& shape = p->second->originalShape;
    const std::size_t n = std::min<std::size_t>(shape.size(), s->numVertices());
    for (std::size_t i = 1; i < n; ++i) shape[i] = s->vertices()[i];
    p->second->originalLength = shapeLength(shape);
    // The shape just read already has its final length. Any earlier scaling or reset length
    // belonged to the former shape and would distort the new one if it were kept.
    p->second->lengthScale = 1.0;
    p->second->resetLength = 0.0;
    p->second->unscaledShape.clear();
}

// ---- Application ----

void YmMavoClumpDataManager::applyClumping(const std::vector<std::uint64_t>& clumpIds,
                                           const std::shared_ptr<YMavoClumpAttrData>& attrData, unsigned threads) {
    if (!fur || clumpMap.empty() || strandMap.empty() || !attrData) return;
    // While an overlap is pending nothing is applied. The roots are checked again instead, so once
    // the curves have been moved apart this call clears the error and the next one does the
    // clumping.
    if (yClumpErrorPending(*currentError)) {
        rebuildClumpKdTree();
        return;
    }
    const std::size_t first = strandMap.begin()->first;
    // The weight tables are made once, for one vertex count, and shared by all jobs. The count
    // comes from the first recorded strand, or from the groom's general count when that index is
    // no longer in the groom.
    const std::size_t n = first < fur->numStrands() ? fur->strand(first)->numVertices() : fur->numVerticesPerStrand();
    const YMavoClumpApply::Tables tables = YMavoClumpApply::makeTables(*attrData, n);
    // Everything the workers need of the scene is read here, on the thread that owns it.
    std::vector<std::unique_ptr<YMavoClumpCurveSamples>> samples;
    std::vector<YMavoClumpApply::Job> jobs;
    for (std::uint64_t id : clumpIds) {
        auto clump = clumpOf(id);
        if (!clump) continue;
        // Each job keeps a plain pointer to its samples. Holding them through unique_ptr keeps
        // those addresses fixed while the vector grows.
        samples.push_back(std::make_unique<YMavoClumpCurveSamples>(yClumpGatherCurve(clump->curvePath, n, true)));
        YMavoClumpApply::Job job;
        job.clump = clump.get();
        job.curve = samples.back().get();
        jobs.push_back(std::move(job));
    }
    // Which members are enabled is the groom's own state (no host calls), so each worker reads it for
    // its clumps and lists the strands it touches, rather than the calling thread visiting every member
    // before the first worker starts; the lists are joined in clump order afterwards.
    YMavoFur* groom = fur;
    // Sized in full before the lambdas below take the addresses of its elements, and not resized
    // afterwards. With a list per job, workers never append to the same vector, so no lock is
    // needed.
    std::vector<std::vector<YMavoStrand*>> touchedByJob(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j)
        jobs[j].enabledIf = [groom, list = &touchedByJob[j]](std::uint64_t index) {
            if (index >= groom->numStrands()) return false;
            YMavoStrand* s = groom->strand(index);
            if (!s->isEnabled()) return false;
            list->push_back(s);
            return true;
        };
    fur->startUpdatingStrands();
    const YMavoClumpApply::StrandWriter write = yClumpGroomWriter(fur);
    const YMavoClumpApply::StrandWaver wave = yClumpGroomWaver(fur, attrData->effect, attrData->adjustStrandLength);
    // A thread count of 0 asks for as many as the hardware reports.
    const unsigned hardware = threads ? threads : std::thread::hardware_concurrency();
    try {
        YMavoClumpApply::applyClumps(*attrData, tables, jobs, fur->surfaceMatrix(), fixLengthEnabled, write,
                                     hardware, wave);
    } catch (const std::system_error& e) {
        // Only a worker thread that could not be started throws here, and its clumps were applied on
        // this thread instead: the application is whole and its update is finished as usual.
        yMavoMsg << yMavoWarn << "YmMavoClumpDataManager -- applyClumping() -- not every worker thread could be "
                 << "started (" << e.what() << "); their clumps were applied on the calling thread" << std::endl;
    }
    std::size_t total = 0;
    for (const auto& list : touchedByJob) total += list.size();
    std::vector<YMavoStrand*> touched;
    touched.reserve(total);
    for (const auto& list : touchedByJob) touched.insert(touched.end(), list.begin(), list.end());
    // Recorded here, after the workers are done, because writtenStrands is a single list and the
    // writer they use does not touch it.
    for (const YMavoStrand* s : touched) writtenStrands.push_back(s->index());
    fur->stopUpdatingStrands(touched, 2);
}

// Hands over the indices written since the last call and leaves the list empty, so each write is
// reported once. An index can occur several times when a strand was written repeatedly.
std::vector<std::uint64_t> YmMavoClumpDataManager::takeWrittenStrands() {
    std::vector<std::uint64_t> taken;
    taken.swap(writtenStrands);
    return taken;
}

std::vector<std::uint64_t> YmMavoClumpDataManager::followEarlierShapes(
    const std::vector<std::uint64_t>& strands) {
    // Gathers the clumps whose strands were changed. Being a set, it names each clump once however
    // many of its strands changed, and the ids come back in ascending order.
    std::set<std::uint64_t> ids;
    if (!fur) return {};
    // Each strand once, however many earlier nodes wrote it: once followed, a strand this node keeps a
    // shape of its own for shows that shape, which read again as the earlier one would be scaled twice.
    std::vector<std::uint64_t> once(strands);
    std::sort(once.begin(), once.end());
    once.erase(std::unique(once.begin(), once.end()), once.end());
    for (std::uint64_t index : once) {
        const auto record = strandMap.find(index);
        if (record == strandMap.end() || !record->second || index >= fur->numStrands()) continue;
        const YMavoStrand* s = fur->strand(index);
        // The earlier node may have changed the strand's length (a trim, a jitter): clumping brings the
        // strand back to the length it is given, not the one it had when this node was made.
        if (s->numVertices())
            record->second->followEarlierShape(s->vertices(), s->numVertices(), s->vertices()[0]);
        // An unclumped strand that this node gave a shape of its own goes on showing it, adjusted
        // to the new input. writeShape also notes the strand as written, which passes the change
        // on to the nodes after this one.
        if (const std::vector<Yvec3<float>>* own = unclumpedOwnShape(*record->second))
            writeShape(&*record, *own);
        if (record->second->clumpId != kNone && clumpOf(record->second->clumpId))
            ids.insert(record->second->clumpId);
    }
    // Runs after all strands have followed their new input, since a layout uses every member's
    // record. The caller gets the ids back so that it can apply those clumps.
    for (std::uint64_t id : ids) calculateUnweightedShapes(*clumpOf(id));
    return std::vector<std::uint64_t>(ids.begin(), ids.end());
}

// Builds the pair of functions the workers use: one stores a finished strand, the other fetches
// memory ahead of it. Both keep the plain groom pointer, so the groom must outlive them, and
// neither changes anything besides the strand's vertices.
YMavoClumpApply::StrandWriter yClumpGroomWriter(YMavoFur* groom) {
    // Three strands ahead the strand's entry in the groom's list is asked for, two ahead the strand
    // itself (read from that entry), one ahead its vertices after the root (found through the strand),
    // so that the write finds all of them in the cache.
    auto ahead = [groom](std::uint64_t index, unsigned distance) {
        if (index >= groom->numStrands()) return;
        if (distance >= 3) {
            YMavoClumpApply::prefetchLine(&groom->strands()[index]);
            return;
        }
        const YMavoStrand* s = groom->strand(index);
        if (!s) return;
        if (distance == 2) {
            YMavoClumpApply::prefetchLine(s);
            return;
        }
        const std::size_t count = s->numVertices();
        if (count < 2) return;
        YMavoClumpApply::prefetchSpan(s->vertices() + 1, (count - 1) * sizeof(*s->vertices()));
    };
    auto write = [groom](std::uint64_t index, const std::vector<Yvec3<float>>& shape) {
        if (index >= groom->numStrands()) return;
        YMavoStrand* s = groom->strand(index);
        const std::size_t count = std::min<std::size_t>(s->numVertices(), shape.size());
        if (count < 2) return;
        Yvec3<float>* v = s->vertices();
        const Yvec3<float>* p = shape.data();
        // A shape finite throughout (the usual case) is copied whole; otherwise vertex by vertex, the
        // vertices that are not finite left as they were. The root is never written.
        if (yClumpAllFinite(p + 1, count - 1)) {
            std::memcpy(v + 1, p + 1, (count - 1) * sizeof(Yvec3<float>));
            return;
        }
        for (std::size_t i = 1; i < count; ++i)
            if (std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z)) v[i] = p[i];
    };
    return YMavoClumpApply::StrandWriter(std::move(write), std::move(ahead));
}

// The returned function gives one strand its wave. The settings are copied into it, while the
// groom is held by pointer and must outlive it.
YMavoClumpApply::StrandWaver yClumpGroomWaver(YMavoFur* groom, double effect, bool fixLength) {
    return [groom, effect, fixLength](std::uint64_t index, double frequency, double amplitude,
                                      const YsplineAttr& opacity, std::vector<Yvec3<float>>& shape) {
        if (index >= groom->numStrands()) return;
        YMavoStrand* s = groom->strand(index);
        // The wave reaches the strands of the lower indices only: the strand's density scale times the
        // groom's strand count, times the set's effect in percent.
        const double share = double(s->densityScale()) * double(groom->numStrands()) * effect / 100.0;
        // With a density scale of 0.5, 1000 strands and an effect of 50, the share is 250: index
        // 249 passes because 250 >= 250, and index 250 does not. A NaN share reaches no strand.
        if (!(share >= double(index) + 1.0)) return;  // index below the share truncated to a whole count
        // The wave works on the vertices of the groom's strand, not on `shape`, so the result is
        // copied back afterwards to keep the two the same. The root is left out of the copy.
        YmMavoEccentricityGlobal::wavyStrand(s, frequency, amplitude, 0.0, false, opacity, fixLength);
        const std::size_t count = std::min<std::size_t>(s->numVertices(), shape.size());
        const Yvec3<float>* v = s->vertices();
        for (std::size_t i = 1; i < count; ++i) shape[i] = v[i];
    };
}

// Clumps a single strand straight from its curve, without the tables and workers of applyClumping.
// The root's offset from the clump root is carried along the curve and scaled by the clump weight,
// then the result is blended with the recorded shape by the spline weight. A strand without a
// record or a clump is left as it is and counts as success.
MStatus YmMavoClumpDataManager::clumpStrandByCentralCurve(YMavoStrand* strand,
                                                          const std::shared_ptr<YMavoClumpAttrData>& attrData) {
    MStatus result = MS::kSuccess;
    if (!fur || !strand || !attrData) return result;
    Yhmat3<double> inverse;
    inverse.assign_inverse(fur->surfaceMatrix());
    auto record = strandMap.find(strand->index());
    if (record == strandMap.end() || !record->second) return result;
    YMavoClumpedStrand& r = *record->second;
    auto found = clumpMap.find(r.clumpId);
    if (found == clumpMap.end() || !found->second) return result;
    const YMavoSingleClump& k = *found->second;
    const std::size_t n = strand->numVertices();
    // One-vertex strands have nothing to pull; records whose shapes do not match the strand are left too.
    if (n < 2 || r.originalShape.size() < n) return result;
    YsplineAttr weights, spline;
    weights.set(attrData->clumpWeights1);
    spline.set(attrData->splineWeights);

    MStatus status;
    MFnNurbsCurve curve(k.curvePath, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        result = status;
    }
    const Yvec3<float> root0 = strand->vertices()[0];
    const double w = k.rootPoint.w != 1 && k.rootPoint.w != 0 ? k.rootPoint.w : 1.0;
    MVector o(double(root0.x) - k.rootPoint.x / w, double(root0.y) - k.rootPoint.y / w,
              double(root0.z) - k.rootPoint.z / w);
    // A negative dot product means the strand's root lies behind the plane through the clump root
    // across the curve's first tangent. The offset is then turned by half the rotation from the
    // strand's root normal to that tangent.
    if (k.firstTangent * o < 0 && attrData->compensateVolume) {
        const Yvec3<float>& y = strand->rootSubdMatrix().yAxis;
        o = o.rotateBy(MQuaternion(MVector(y.x, y.y, y.z), k.firstTangent, 0.5));
    }
    const double length = status ? curve.length(0.001) : 0.0;
    MVector previousDirection = k.firstTangent;
    MPoint previous;
    r.currentShape.resize(n);
    r.currentShape[0] = root0;
    for (std::size_t i = 1; i < n; ++i) {
        MPoint world;
        if (status) {
            MStatus query;
            // Vertices are spread evenly by arc length: with five vertices, vertex 1 sits a
            // quarter of the way along the curve and vertex 4 at its end.
            const double param = curve.findParamFromLength(length * double(i) / double(n - 1), &query);
            if (query) query = curve.getPointAtParam(param, world, MSpace::kWorld);
            if (!query) {
                query.pAPIerror(kThisFile, __LINE__);
                result = query;
            }
        }
        MPoint p = rowTimes(world, inverse);
        if (p.w != 0 && p.w != 1) p = MPoint(p.x / p.w, p.y / p.w, p.z / p.w);
        // Starts at 2 because `previous` is first set at the end of the pass for vertex 1. Turning
        // the offset by the rotation between successive directions keeps it on the same side of a
        // bending curve; segments of zero length have no direction and are skipped.
        if (i >= 2) {
            const MVector d = p - previous;
            if (d.length() > 0 && previousDirection.length() > 0) o = o.rotateBy(previousDirection.rotateTo(d));
            if (d.length() > 0) previousDirection = d;
        }
        const float u = float(double(i) / double(n - 1));
        const double cw = double(weights.getValue(u));
        const double sw = double(spline.getValue(u));
        const Yvec3<float>& original = r.originalShape[i];
        // Worked in one coordinate: p 2, offset 1, clump weight 0.5, original 4 and spline weight
        // 0.8 give (2 + 0.5) * 0.8 + 4 * 0.2 = 2.8. A clump weight of 0 puts the vertex on the
        // curve, and a spline weight of 0 returns the original.
        r.currentShape[i] = Yvec3<float>(float((p.x + o.x * cw) * sw + double(original.x) * (1.0 - sw)),
                                         float((p.y + o.y * cw) * sw + double(original.y) * (1.0 - sw)),
                                         float((p.z + o.z * cw) * sw + double(original.z) * (1.0 - sw)));
        previous = p;
    }
    r.fixLength(1.0f);
    Yvec3<float>* v = strand->vertices();
    // A vertex that came out as NaN or infinite keeps its former place in the groom, so one bad
    // value does not spoil the strand. The root is not written.
    for (std::size_t i = 1; i < n && i < r.currentShape.size(); ++i) {
        const Yvec3<float>& q = r.currentShape[i];
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) v[i] = q;
    }
    return result;
}

// Copies the records and clumps themselves, so later edits do not reach the saved state. Colour
// mode, the mesh vertex tree and the list of written strands are not part of it.
YmMavoClumpDataManager::State YmMavoClumpDataManager::captureState() const {
    State state;
    for (const auto& entry : strandMap)
        if (entry.second) state.strands.emplace_back(entry.first, *entry.second);
    for (const auto& entry : clumpMap) {
        if (!entry.second) continue;
        YMavoSingleClump copy = *entry.second;
        // Member pointers refer to entries of the present strandMap, which restoreState throws
        // away. The copy drops them and the members are saved as strand indices instead.
        copy.members.clear();
        std::vector<std::uint64_t> members;
        for (const Position m : entry.second->members)
            if (m) members.push_back(m->first);
        state.clumps.emplace_back(std::move(copy), std::move(members));
    }
    state.colourRandomizer = colourRandomizer;
    state.jitterRandomizer = jitterRandomizer;
    state.clumpRootTree = clumpRootTree;
    state.currentError = currentError;
    state.fixLengthEnabled = fixLengthEnabled;
    return state;
}

// Clumps are cleared before strands because their members point into strandMap, and the strands
// are restored first because the clumps look them up. New records are made from the state, so the
// same state can be restored more than once. The groom's vertices are not written here.
void YmMavoClumpDataManager::restoreState(const State& state) {
    clumpMap.clear();
    strandMap.clear();
    for (const auto& entry : state.strands)
        strandMap.emplace(entry.first, std::make_shared<YMavoClumpedStrand>(entry.second));
    for (const auto& entry : state.clumps) {
        auto clump = std::make_shared<YMavoSingleClump>(entry.first);
        clump->fur = fur;
        for (std::uint64_t s : entry.second) {
            // The saved index is turned back into the address of the new map entry, in the saved
            // order; an index without a record is dropped.
            auto it = strandMap.find(s);
            if (it != strandMap.end()) clump->members.push_back(&*it);
        }
        clumpMap.emplace(clump->clumpId, clump);
    }
    colourRandomizer = state.colourRandomizer;
    jitterRandomizer = state.jitterRandomizer;
    clumpRootTree = state.clumpRootTree;
    currentError = state.currentError;
    fixLengthEnabled = state.fixLengthEnabled;
    // The column still shows the membership from before the restore, so it is filled again from
    // the restored lists. A null column is accepted and nothing is written.
    updateAllClumpIdValues(getClumpIdAttrValues());
}

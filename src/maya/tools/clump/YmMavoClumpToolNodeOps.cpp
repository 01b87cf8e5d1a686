// The clump tool node's operations for the clump tool command and the clump command: they turn
// curves into clump ids and hand them to the data manager; the next evaluation re-clumps what they
// recorded in `editedCurves`.
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoFurNode.h"

namespace {
const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpToolNode";
constexpr std::uint64_t kNone = YMavoClumpedStrand::kNone;
// Hands only a failed status on for reporting, and changes nothing in the control flow: each
// caller goes on after it and has to test the status itself where the next step depends on it. The
// line is passed in so that it names the call site and not this helper.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}
}  // namespace

// Besides returning the ids, this resets `editedCurves` to exactly the curves that had one, so
// entry i of the result belongs to entry i of `editedCurves`. With three curves of which the
// second has no clump id, both end up with two entries. Duplicates are kept. The member is cleared
// before `curves` is read, so `editedCurves` itself must not be passed in.
std::vector<std::uint64_t> YmMavoClumpToolNode::curveListPattern(const MDagPathArray& curves) {
    editedCurves.clear();
    std::vector<std::uint64_t> ids;
    for (unsigned i = 0; i < curves.length(); ++i) {
        const std::uint64_t id = YmMavoClumpDataManager::clumpIdByLogicicalIndex(curves[i]);
        if (id == kNone) continue;
        ids.push_back(id);
        editedCurves.append(curves[i]);
    }
    return ids;
}

// Appends to `ids` and leaves what the caller already had there, whereas `editedCurves` is
// replaced by each call and holds the curves of the latest one only.
void YmMavoClumpToolNode::collectClumpIDs(const MDagPathArray& curves, std::vector<std::uint64_t>& ids) {
    const auto found = curveListPattern(curves);
    ids.insert(ids.end(), found.begin(), found.end());
}

MStatus YmMavoClumpToolNode::addClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                                      const double& minorRadius, const double& radiusDirection) {
    if (!dataManager || !fur) return MS::kFailure;
    return dataManager->addClump(curve, direction, majorRadius, minorRadius, radiusDirection, editedCurves);
}

MStatus YmMavoClumpToolNode::editClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                                       const double& minorRadius, const double& radiusDirection,
                                       double clumpEffectRadius, bool returnToOriginal) {
    if (!dataManager || !fur) return MS::kFailure;
    editedCurves.clear();
    // Has to come before the manager's edit, as this is the last point where the membership is
    // still the one from before it.
    noteLaterMembers();
    const MStatus edited = dataManager->editClump(curve, direction, majorRadius, minorRadius, radiusDirection,
                                                  editedCurves, clumpEffectRadius, returnToOriginal);
    // Runs whether or not the edit succeeded; the manager's status is held back in `edited` and
    // returned afterwards.
    restackLaterClumpNodes();
    return edited;
}

MStatus YmMavoClumpToolNode::deleteClump(const MDagPathArray& curves, double clumpEffectRadius, bool returnToOriginal) {
    if (!dataManager || !fur) return MS::kFailure;
    noteLaterMembers();
    const MStatus deleted = dataManager->deleteClump(curves, editedCurves, clumpEffectRadius, returnToOriginal);
    restackLaterClumpNodes();
    return deleted;
}

bool YmMavoClumpToolNode::isClumpCurveValid(const MDagPath& curve) const {
    return dataManager && fur && YmMavoClumpDataManager::clumpIdByLogicicalIndex(curve) != kNone;
}

// The clump parameters are read from the node's attributes on each call, so a change of an
// attribute counts from the next strand on. Without a manager or without readable data the strand
// is left alone and the call fails.
MStatus YmMavoClumpToolNode::clumpStrandByCentralCurve(YMavoStrand* strand) {
    std::shared_ptr<YMavoClumpAttrData> data;
    MObject self = thisMObject();
    if (!dataManager || !YmMavoClumpHelpers::getClumpNodeAttributeData(self, data) || !data) return MS::kFailure;
    return dataManager->clumpStrandByCentralCurve(strand, data);
}

// A position that is already taken is not reported by `false` but by a throw carrying the point,
// so callers need a handler; `false` means only that there is no data manager.
bool YmMavoClumpToolNode::newClumpAllowed(const Yvec3<float>& position) const {
    if (!dataManager) return false;
    if (dataManager->isPositionValidForClumping(position)) return true;
    throw YMavoClumpCurveExisted(MPoint(position.x, position.y, position.z, 1.0));
}

void YmMavoClumpToolNode::addStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                                     const double& minorRadius, const double& radiusDirection, int addMode) {
    if (!dataManager || !fur) return;
    editedCurves.clear();
    noteLaterMembers();
    dataManager->addStrands(point, direction, majorRadius, minorRadius, radiusDirection, editedCurves, addMode);
    updateActiveClumpColors();
}

void YmMavoClumpToolNode::removeStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                                        const double& minorRadius, const double& radiusDirection,
                                        bool returnToOriginal) {
    if (!dataManager || !fur) return;
    editedCurves.clear();
    noteLaterMembers();
    dataManager->removeStrands(point, direction, majorRadius, minorRadius, radiusDirection, returnToOriginal,
                               &editedCurves);
    restackLaterClumpNodes();
    updateActiveClumpColors();
}

// Returns true when there is no manager, so a caller cannot mistake a node that is not set up for
// one without errors. The tree is rebuilt first, so that the error looked at afterwards includes
// one the rebuild itself left pending.
bool YmMavoClumpToolNode::clumpHasException() {
    if (!dataManager) return true;
    dataManager->rebuildClumpKdTree();
    if (yClumpErrorPending(*dataManager->currentError)) {
        dataManager->currentError->print_error();
        return true;
    }
    return false;
}

// Edits the given curves one by one, finding for each the direction the single-curve edit is
// handed by its caller: the surface normal at the strand nearest the clump's root. Curves without
// a clump, or with no strand found near them, are skipped. The result is the status of the last
// curve edited, success if none was; an earlier failure shows only in the reported messages.
MStatus YmMavoClumpToolNode::editClumps(const MDagPathArray& curves, double majorRadius, double minorRadius,
                                        double radiusDirection, double clumpEffectRadius) {
    // The value is thrown away on purpose: reading the output plug makes Maya evaluate the node if
    // it is dirty, so the manager and the clump map below are up to date before they are looked
    // at.
    MPlug(thisMObject(), oa_clumpChanged).asBool();
    if (!dataManager || !fur) return MS::kFailure;
    ++memberEdits;
    editedCurves.clear();
    MStatus last = MS::kSuccess;
    for (unsigned i = 0; i < curves.length(); ++i) {
        const std::uint64_t id = YmMavoClumpDataManager::clumpIdByLogicicalIndex(curves[i]);
        auto it = dataManager->clumpMap.find(id);
        if (id == kNone || it == dataManager->clumpMap.end()) continue;
        const MPoint& root = it->second->rootPoint;
        // Turns the homogeneous root into plain coordinates: a root of (4, 2, 6) with w = 2 is
        // looked up at (2, 1, 3). A w of 0 counts as 1, which keeps the division defined.
        const double w = root.w != 0 && root.w != 1 ? root.w : 1.0;
        YMavoStrand* nearest = nullptr;
        fur->nearestStrandLocal(Yvec3<float>(float(root.x / w), float(root.y / w), float(root.z / w)), nearest,
                                YMavoSelectEnabledStrands);
        if (!nearest) continue;
        // The y axis of the strand's root matrix serves as the normal. It is in the fur's local
        // space like the lookup before it, hence the conversion to world space on the way into the
        // edit.
        const Yvec3<float>& n = nearest->rootSubdMatrix().yAxis;
        last =
            dataManager->editClump(curves[i], dataManager->normalToWorld(MVector(n.x, n.y, n.z)), majorRadius,
                                   minorRadius, radiusDirection, editedCurves, clumpEffectRadius, true);
        report(last, __LINE__);
    }
    restackLaterClumpNodes();
    updateActiveClumpColors();
    return last;
}

// The ids come from `curveListPattern`, so the call also records the jittered curves in
// `editedCurves` for the next evaluation.
void YmMavoClumpToolNode::jitterClumpStrands(const MDagPathArray& curves, double low, double high, double effect) {
    if (!dataManager) return;
    dataManager->jitterClumpStrands(curveListPattern(curves), low, high, effect);
}

void YmMavoClumpToolNode::resetClumpStrands(const MDagPathArray& curves) {
    if (!dataManager) return;
    for (std::uint64_t id : curveListPattern(curves)) {
        // An id read from a curve need not have a clump in this node's map, so each one is looked
        // up with `find`; indexing the map would insert an empty entry.
        auto it = dataManager->clumpMap.find(id);
        if (it != dataManager->clumpMap.end()) it->second->resetClumpStrandLength();
    }
}

// Makes the present state of the clumps their new starting point: the scale goes back to 1 and the
// curve's length as it is now becomes the original length. A curve now 5 units long is from here
// on recorded with length 5 at scale 1.
void YmMavoClumpToolNode::updateOriginalStrandShapes(const MDagPathArray& curves) {
    if (!dataManager) return;
    for (std::uint64_t id : curveListPattern(curves)) {
        auto it = dataManager->clumpMap.find(id);
        if (it == dataManager->clumpMap.end()) continue;
        YMavoSingleClump& clump = *it->second;
        // Set before the strands are updated, so that the update already finds the neutral scale
        // and not the one left by earlier edits.
        clump.curveScale = 1.0;
        clump.updateOriginalClumpedStrands(0.0f);
        MStatus status;
        MFnNurbsCurve curve(clump.curvePath, &status);
        report(status, __LINE__);
        // If the curve cannot be opened the former length stays, and the loop goes on with the
        // other clumps.
        if (status) clump.originalCurveLength = curve.length(0.001);
    }
}

// With no clumps at all it returns before anything is touched, so neither the `memberEdits` count
// nor `editedCurves` changes.
void YmMavoClumpToolNode::rebuildMemberShipForSelectedClumpCurves(const MDagPathArray& curves) {
    if (!dataManager || dataManager->clumpMap.empty()) return;
    ++memberEdits;
    dataManager->rebuildMembershipForClumps(curveListPattern(curves));
}

void YmMavoClumpToolNode::maskSelectedClumps(const MDagPathArray& curves) {
    if (!dataManager) return;
    // Collected before the check for a bound fur node, so `editedCurves` is updated even when
    // there is no node to write the mask to.
    const std::set<std::uint64_t> strands = dataManager->getMaskStrands(curveListPattern(curves));
    if (!boundFurNode) return;
    MFnDependencyNode furNode(boundFurNode->thisMObject());
    MStatus status = furNode.findPlug("useMaskStrands", true).setBool(true);
    report(status, __LINE__);
    MIntArray list;
    // The set hands the strands over in ascending order and without repeats, also where several
    // curves share some. The list replaces the plug's former value; it is not merged with it.
    for (std::uint64_t s : strands) list.append(int(s));
    MFnIntArrayData data;
    status = furNode.findPlug("maskStrands", true).setMObject(data.create(list));
    report(status, __LINE__);
}

// Strands not named in the map keep their clump, and a strand mapped to an id no clump has is let
// go of. With clumps 7 and 8, the map {3: 7, 5: 99} puts strand 3 into clump 7, frees strand 5 and
// leaves strand 4 where it is.
MStatus YmMavoClumpToolNode::assignClumpIDs(const std::map<std::uint64_t, std::uint64_t>& strandToClump) {
    if (!dataManager) return MS::kFailure;
    noteLaterMembers();
    for (auto& entry : dataManager->strandMap) {
        const auto mapped = strandToClump.find(entry.first);
        if (mapped == strandToClump.end()) continue;
        auto clump = dataManager->clumpMap.find(mapped->second);
        if (clump != dataManager->clumpMap.end())
            dataManager->addSingleStrandToClump(clump->second, &entry);
        else
            dataManager->moveStrandToUnClumpedSet(&entry, false);
    }
    // Done for all clumps and only after the last strand has moved, because a move affects the
    // clump a strand leaves as well as the one it joins.
    for (auto& entry : dataManager->clumpMap) dataManager->calculateUnweightedShapes(*entry.second);
    updateActiveClumpColors();
    // The clumps take their members as given at the next evaluation, as after any edit of membership: left
    // with the shapes the membership before gave them, the groom would change with whichever edit came next.
    editedCurves.clear();
    getConnectedClumpCurves(editedCurves);
    MPlug edited(thisMObject(), ia_clumpEdited);
    // The plug's value carries no meaning of its own here; flipping it guarantees a real change
    // each time, where setting true twice would not be one.
    return edited.setBool(!edited.asBool());
}

// Finds the curves of the given sets by following the connections from the set node's `setIDs`
// elements to nurbsCurve nodes, and hands them all to the manager in one call. An id given twice
// would list its curves twice, so callers pass each id once. Negative ids mean "no set" and are
// skipped. Exceptions from the manager are not caught here.
MStatus YmMavoClumpToolNode::updateClumpSet(const std::vector<int>& setIds) {
    if (!dataManager || !fur) return MS::kFailure;
    editedCurves.clear();
    MObject setNode;
    if (!YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(thisMObject(), setNode)) return MS::kFailure;
    const MPlug ids = MFnDependencyNode(setNode).findPlug("setIDs", true);
    if (ids.isNull()) return MS::kFailure;
    for (int setId : setIds) {
        if (setId < 0) continue;
        MPlugArray dst;
        ids.elementByLogicalIndex(unsigned(setId)).connectedTo(dst, false, true);
        for (unsigned i = 0; i < dst.length(); ++i) {
            if (MFnDependencyNode(dst[i].node()).typeName() != "nurbsCurve") continue;
            MDagPath path;
            // An instanced curve has several paths; one of them stands for it, so it is listed
            // once per connection.
            if (MDagPath::getAPathTo(dst[i].node(), path)) editedCurves.append(path);
        }
    }
    return dataManager->updateClumpSet(editedCurves);
}

// Looks for connected input curves this node has no clump for, and updates the whole sets they
// belong to. True means that an update was attempted, not that it succeeded: a failed status or a
// clump exception is reported and still gives true. An empty clump map gives false.
bool YmMavoClumpToolNode::adoptCurvesWithoutClumps() {
    if (!dataManager || !fur || dataManager->clumpMap.empty()) return false;
    std::vector<int> setIds;
    const MPlug inputs(thisMObject(), ia_inputClumpCurve);
    // Walks the existing elements by physical index, since the logical indices of a Maya array
    // plug may have gaps.
    for (unsigned i = 0; i < inputs.numElements(); ++i) {
        MPlugArray src;
        inputs.elementByPhysicalIndex(i).connectedTo(src, true, false);
        MDagPath curve;
        if (src.length() == 0 || !MDagPath::getAPathTo(src[0].node(), curve)) continue;
        // A curve without any clump id also passes this test, as its id is not a key of the map,
        // and so counts as one to adopt.
        if (dataManager->clumpMap.count(YmMavoClumpDataManager::clumpIdByLogicicalIndex(curve))) continue;
        const MPlug set =
            MFnDependencyNode(src[0].node()).findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true);
        const int setId = set.isNull() ? -1 : set.asInt();
        // Three curves with set ids 2, 2 and -1 give the single entry 2: a curve in no set cannot
        // be adopted through one, and a repeat would make `updateClumpSet` list the same curves
        // again.
        if (setId >= 0 && std::find(setIds.begin(), setIds.end(), setId) == setIds.end())
            setIds.push_back(setId);
    }
    if (setIds.empty()) return false;
    try {
        report(updateClumpSet(setIds), __LINE__);
    } catch (const YmMavoClumpException& e) {
        e.print_error();
    }
    return true;
}

void YmMavoClumpToolNode::updateClumpCurveOriginalLength(const MDagPath& curve, double length) {
    if (!dataManager) return;
    auto it = dataManager->clumpMap.find(YmMavoClumpDataManager::clumpIdByLogicicalIndex(curve));
    if (it != dataManager->clumpMap.end()) it->second->originalCurveLength = length;
}

// Gives -1 where there is no answer (no manager, no fur, or no clump for the curve), and 0 for a
// clump that exists but has no enabled strand, so callers must tell the two apart.
int YmMavoClumpToolNode::numberOfBoundStrandsForCurve(const MDagPath& curve) const {
    if (!dataManager || !fur) return -1;
    auto it = dataManager->clumpMap.find(YmMavoClumpDataManager::clumpIdByLogicicalIndex(curve));
    if (it == dataManager->clumpMap.end()) return -1;
    int count = 0;
    // The index is compared with the strand count before the strand is fetched, since a record may
    // outlast a strand of the fur. The other loops over members and records keep the same order of
    // tests.
    for (auto* m : it->second->members)
        if (m->first < fur->numStrands() && fur->strand(m->first)->isEnabled()) ++count;
    return count;
}

// Unlike the count of bound strands, this gives 0 both for a curve without a clump and for a clump
// whose strands are all disabled.
double YmMavoClumpToolNode::longestStrandLength(const MObject& curveObject) const {
    if (!dataManager || !fur) return 0;
    MDagPath path;
    if (!MDagPath::getAPathTo(curveObject, path)) return 0;
    auto it = dataManager->clumpMap.find(YmMavoClumpDataManager::clumpIdByLogicicalIndex(path));
    if (it == dataManager->clumpMap.end()) return 0;
    double longest = 0;
    for (auto* m : it->second->members)
        if (m->first < fur->numStrands() && fur->strand(m->first)->isEnabled())
            longest = std::max(longest, double(fur->strand(m->first)->length()));
    return longest;
}

// Applies both flags on each call, the one for all sets first, so that the choice for the active
// set is made last and on top of it. It does not bring the later clump nodes up to date;
// `updateFreezing` adds that step.
void YmMavoClumpToolNode::applyFreezing() {
    if (!dataManager) return;
    if (freezeAllSetsValue)
        dataManager->lazyClumpingEnabledStrands();
    else
        dataManager->freezeStrands();
    if (freezeActiveSetValue)
        dataManager->lazyClumpingEnabledStrandsInActiveSet();
    else
        dataManager->freezeActiveSet();
}

void YmMavoClumpToolNode::updateFreezing() {
    if (!dataManager) return;
    applyFreezing();
    restackLaterClumpNodes();
}

void YmMavoClumpToolNode::updateClumpCurves(const MDagPathArray& curves) {
    if (!dataManager) return;
    for (std::uint64_t id : curveListPattern(curves)) dataManager->updateClumpCentralCurve(id);
}

void YmMavoClumpToolNode::updateClumpMapForCurves(const MDagPathArray& curves, const MDoubleArray& values) {
    if (dataManager) dataManager->updateClumpMapValue(curves, values);
}

void YmMavoClumpToolNode::setClumpStrandMemberShip(const std::vector<MIntArray>& lists) {
    if (!dataManager) return;
    dataManager->setClumpMemberShip(lists);
    restackLaterClumpNodes();
}

void YmMavoClumpToolNode::updateUnClumpStrands() {
    if (!dataManager) return;
    noteLaterMembers();
    dataManager->updateUnClumpedStrandOriginalShapes();
}

void YmMavoClumpToolNode::clearClumpsInManager() {
    if (dataManager) dataManager->clumpMap.clear();
}

// Appends to `curves` without clearing it. A clump counts as empty when none of its members is
// enabled, so one whose strands are all switched off is listed although it still has members.
void YmMavoClumpToolNode::getEmptyClumps(MDagPathArray& curves) const {
    if (!dataManager || !fur) return;
    for (auto& entry : dataManager->clumpMap) {
        bool enabled = false;
        for (auto* m : entry.second->members)
            enabled = enabled || (m->first < fur->numStrands() && fur->strand(m->first)->isEnabled());
        if (!enabled) curves.append(entry.second->curvePath);
    }
}

unsigned YmMavoClumpToolNode::getNumberOfUnClumpedStrands() const {
    // The largest unsigned value stands for "cannot tell", as 0 is a proper answer: every strand
    // is clumped.
    if (!dataManager || !fur) return std::numeric_limits<unsigned>::max();
    unsigned count = 0;
    for (auto& entry : dataManager->strandMap)
        if (entry.second->clumpId == kNone && entry.first < fur->numStrands() &&
            fur->strand(entry.first)->isRootEnabled())
            ++count;
    return count;
}

// Gives one list per clump, in the map's order: first the enabled strand whose root is nearest the
// clump's root, then the other enabled ones ascending. Enabled members 9, 4 and 6 with 6 nearest
// give 6, 4, 9. Without a manager or fur, `lists` is left as it came in.
void YmMavoClumpToolNode::getClumpMembership(std::vector<MIntArray>& lists) const {
    if (!dataManager || !fur) return;
    lists.clear();
    for (auto& entry : dataManager->clumpMap) {
        const YMavoSingleClump& clump = *entry.second;
        const double w = clump.rootPoint.w != 1 && clump.rootPoint.w != 0 ? clump.rootPoint.w : 1.0;
        const Yvec3<double> root(clump.rootPoint.x / w, clump.rootPoint.y / w, clump.rootPoint.z / w);
        std::vector<std::uint64_t> enabled;
        std::uint64_t best = kNone;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (auto* m : clump.members) {
            if (m->first >= fur->numStrands() || !fur->strand(m->first)->isEnabled()) continue;
            enabled.push_back(m->first);
            const auto& shape = m->second->originalShape;
            // A strand without a recorded shape has no root to measure, so it can be listed but
            // never come first.
            if (shape.empty()) continue;
            const double d = (Yvec3<double>(shape[0]) - root).length();
            // The strict comparison means that of two equally near strands the first one met is
            // kept.
            if (d < bestDistance) bestDistance = d, best = m->first;
        }
        MIntArray list;
        if (best != kNone) {
            list.append(int(best));
            std::sort(enabled.begin(), enabled.end());
            for (std::uint64_t s : enabled)
                if (s != best) list.append(int(s));
        }
        // Pushed even when empty, so that the position in `lists` still tells which clump a list
        // belongs to.
        lists.push_back(list);
    }
}

void YmMavoClumpToolNode::retrieveOriginalStrand(YMavoStrand* strand) const {
    if (!dataManager || !fur || !strand) return;
    auto it = dataManager->strandMap.find(strand->index());
    if (it == dataManager->strandMap.end()) return;
    const auto& shape = it->second->originalShape;
    const std::size_t n = std::min<std::size_t>(shape.size(), strand->numVertices());
    // Starts at 1 because the root vertex stays where the groom has it. Only vertices both sides
    // have are written: a record of 10 points on a strand of 12 vertices sets 1 to 9 and leaves 10
    // and 11 as they are.
    for (std::size_t i = 1; i < n; ++i) strand->vertices()[i] = shape[i];
}

bool YmMavoClumpToolNode::isCurveExistedInArray(const MDagPath& curve, const MDagPathArray& curves) {
    for (unsigned i = 0; i < curves.length(); ++i)
        if (curves[i] == curve) return true;
    return false;
}

// The two results run in parallel, one entry per clump. A curve that cannot be read still gets its
// entry, with no points, and one without a set attribute gets -1; skipping either would shift the
// entries after it.
void YmMavoClumpToolNode::getClumpCurves(std::vector<MVectorArray>& cvLists, MIntArray& setIds) const {
    cvLists.clear();
    setIds.clear();
    if (!dataManager) return;
    for (const auto& entry : dataManager->clumpMap) {
        const MDagPath& curve = entry.second->curvePath;
        MStatus status;
        const MFnDependencyNode shape(curve.node(), &status);
        const MPlug setId =
            status ? shape.findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true) : MPlug();
        setIds.append(setId.isNull() ? -1 : setId.asInt());
        MVectorArray points;
        MPointArray cvs;
        MFnNurbsCurve fn(curve, &status);
        if (status) status = fn.getCVs(cvs, MSpace::kWorld);
        report(status, __LINE__);
        for (unsigned i = 0; i < cvs.length(); ++i) points.append(MVector(cvs[i]));
        cvLists.push_back(points);
    }
}

// Re-clumps with the parameters stored for the set, not with those the node's attributes hold at
// the moment. It leaves `editedCurves` alone, as the clumps are found by comparing curve paths and
// not through `curveListPattern`. Curves that match no clump are ignored.
void YmMavoClumpToolNode::updateClumpsForCurves(const MDagPathArray& curves, int setId) {
    if (!dataManager) return;
    const std::shared_ptr<YMavoClumpAttrData> data = setData(setId);
    if (!data) {
        yMavoMsg << yMavoWarn << "YmMavoClumpToolNode -- updateClumpsForCurves() -- clump set " << setId
                 << " has no stored clump parameters; its clumps were not re-clumped" << std::endl;
        return;
    }
    std::vector<std::uint64_t> ids;
    for (unsigned i = 0; i < curves.length(); ++i)
        for (const auto& entry : dataManager->clumpMap)
            if (entry.second->curvePath == curves[i]) {
                ids.push_back(entry.first);
                break;
            }
    dataManager->applyClumping(ids, data, applicationThreads);
    restackLaterClumpNodes();
}

void YmMavoClumpToolNode::followRestoredGroom() {
    if (!dataManager || !fur) return;
    // Every strand may differ from what these nodes last clumped from, and each node must follow all of
    // them: a node whose members the one before it does not hold lost its shapes to the restore too.
    std::vector<std::uint64_t> every(fur->numStrands());
    std::iota(every.begin(), every.end(), std::uint64_t(0));
    std::vector<YmMavoClumpToolNode*> nodes = laterClumpNodes();
    // This node goes in front of the later ones because each node follows what the one before it
    // leaves; in another order a node would take up shapes that are about to change.
    nodes.insert(nodes.begin(), this);
    for (YmMavoClumpToolNode* node : nodes) {
        node->followEarlierClumpNode(every);
        // The result is not used: the loop already passes every strand to every node, so what each
        // one wrote need not be handed on.
        node->dataManager->takeWrittenStrands();
    }
}

// The strands outside the clumps are written first, then all clumps are applied again, and only
// then do the later nodes follow, as they build on both.
void YmMavoClumpToolNode::putRecordsOnAgain() {
    if (!dataManager || !fur) return;
    dataManager->putUnclumpedShapesOn();
    std::vector<std::uint64_t> ids;
    for (const auto& entry : dataManager->clumpMap) ids.push_back(entry.first);
    clumpAgain(ids);
    restackLaterClumpNodes();
}

// The rod is found through what drives the curve's first control point; a curve with nothing
// connected there has no rod. Selecting the rod's transform counts as well, since each selected
// path is extended to its shape before the nodes are compared.
bool YmMavoClumpToolNode::isAttachedRodSelected(const MDagPath& curvePath) {
    MDagPath shape = curvePath;
    if (!shape.extendToShape()) return false;
    const MPlug points = MFnDependencyNode(shape.node()).findPlug("controlPoints", true);
    if (points.isNull()) return false;
    MPlugArray sources;
    points.elementByLogicalIndex(0).connectedTo(sources, true, false);
    if (sources.length() == 0) return false;
    const MObject rod = sources[0].node();
    if (MFnDependencyNode(rod).typeName() != "ymQuimboRodShape") return false;
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath item;
        if (!selection.getDagPath(i, item) || !item.extendToShape()) continue;
        if (item.node() == rod) return true;
    }
    return false;
}

// Takes a copy of the scale of each strand's record, so that a caller can take one before and one
// after an operation and give both to `keepLengthChanges`. Without a manager it is empty, which
// there means no changes.
YmMavoClumpToolNode::LengthScales YmMavoClumpToolNode::lengthScales() const {
    LengthScales scales;
    if (!dataManager) return scales;
    for (const auto& entry : dataManager->strandMap)
        if (entry.second) scales.emplace(entry.first, entry.second->lengthScale);
    return scales;
}

// Carries the length changes between two snapshots over to the clumps and the later nodes. With
// `putBack` the records no longer hold the changed scales, so these are worked into them first;
// without it the records are taken as they are and only the shapes are renewed. Strands missing
// from `was`, or with an equal scale in both, are passed over.
void YmMavoClumpToolNode::keepLengthChanges(const LengthScales& was, const LengthScales& now, bool putBack) {
    if (!dataManager || !fur) return;
    std::set<std::uint64_t> clumps;
    std::vector<std::uint64_t> unclumped;
    for (const auto& [index, scale] : now) {
        const auto before = was.find(index);
        if (before == was.end() || before->second == scale) continue;
        const auto record = dataManager->strandMap.find(index);
        if (record == dataManager->strandMap.end() || !record->second || index >= fur->numStrands()) continue;
        YMavoClumpedStrand& c = *record->second;
        const YMavoStrand* s = fur->strand(index);
        // The root vertex is read below, so a strand without vertices has to be left out.
        if (s->numVertices() == 0) continue;
        if (putBack) {
            // A jitter or a rescale of the lengths multiplies the scale it finds; one that left 1 (the
            // shape taken afresh from the groom) leaves 1 whatever was there.
            const double kept =
                scale == 1.0 || before->second == 0.0 ? scale : c.lengthScale * (scale / before->second);
            const std::vector<Yvec3<float>> unscaled =
                c.lengthScale == 1.0 ? c.originalShape : c.unscaledShape;
            c.lengthScale = kept;
            c.followEarlierShape(unscaled.data(), unscaled.size(), s->vertices()[0]);
        }
        // The record's clump may not be in the map, and the lookup by index further down would
        // then insert an empty pointer and dereference it. The set makes sure a clump is renewed
        // once, however many of its strands changed.
        if (c.clumpId != YMavoClumpedStrand::kNone && dataManager->clumpMap.count(c.clumpId))
            clumps.insert(c.clumpId);
        else if (putBack)
            unclumped.push_back(index);
    }
    // A strand in none of the node's clumps where its records were put back shows the shape of its own
    // the kept scale gives it (a jittered strand let go of), as the node's next re-applying would write.
    dataManager->putOwnShapesOn(unclumped);
    if (clumps.empty() && unclumped.empty()) return;
    // The shapes of all affected clumps are recalculated from the new lengths before any of them
    // is applied again.
    for (std::uint64_t id : clumps) dataManager->calculateUnweightedShapes(*dataManager->clumpMap[id]);
    if (!clumps.empty()) clumpAgain(std::vector<std::uint64_t>(clumps.begin(), clumps.end()));
    restackLaterClumpNodes();
}

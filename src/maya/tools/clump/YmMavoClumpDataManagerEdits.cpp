// The clump data manager's edits: the ellipse brush, making, editing and deleting clumps, handing
// released strands on, freezing, jitter, colouring and the strand mask.
#include <maya/MFnNurbsCurve.h>
#include <maya/MQuaternion.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"

namespace {

constexpr std::uint64_t kNone = YMavoClumpedStrand::kNone;

Yvec3<float> toFloat(const MPoint& p) {
    const double w = p.w != 0 && p.w != 1 ? p.w : 1.0;
    return Yvec3<float>(float(p.x / w), float(p.y / w), float(p.z / w));
}

void appendUnique(MDagPathArray& paths, const MDagPath& path) {
    for (unsigned i = 0; i < paths.length(); ++i)
        if (paths[i] == path) return;
    paths.append(path);
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void eraseAll(std::vector<YmMavoClumpDataManager::Position>& list, YmMavoClumpDataManager::Position position) {
    list.erase(std::remove(list.begin(), list.end(), position), list.end());
}

}  // namespace

// ---- Ellipse brush ----

void YmMavoClumpDataManager::findStrandsInEllipse(const MPoint& centre, const MVector& normal, double majorRadius,
                                                  double minorRadius, double radiusDirection,
                                                  std::vector<YMavoStrand*>& strands) {
    if (!fur) return;
    std::vector<YMavoStrand*> candidates;
    const float radius = float(std::max(majorRadius, minorRadius));
    // A radius of 0 or less would mean "no limit" to the groom's search; the ellipse selects nothing.
    if (!(radius > 0)) return;
    // In world space, as the tool draws the ellipse: on a groom whose surface transformation scales, the
    // groom's own units would catch other strands than those inside the drawn ellipse.
    fur->nearestStrandsWorld(toFloat(centre), radius, 0, candidates, YMavoSelectEnabledStrands, true);
    if (candidates.empty() || !(majorRadius > 0) || !(minorRadius > 0)) return;
    const MQuaternion a = normal.rotateTo(MVector(0, 1, 0));
    const MQuaternion b(-radiusDirection, MVector(0, 1, 0));
    auto mapped = [&](const Yvec3<float>& p) {
        return MVector(toWorld(MPoint(p.x, p.y, p.z))).rotateBy(a).rotateBy(b);
    };
    const MVector c = mapped(candidates.front()->vertices()[0]);
    for (YMavoStrand* s : candidates) {
        const MVector p = mapped(s->vertices()[0]);
        const double dx = p.x - c.x, dz = p.z - c.z;
        if (dx * dx / (majorRadius * majorRadius) + dz * dz / (minorRadius * minorRadius) <= 1.0)
            strands.push_back(s);
    }
}

void YmMavoClumpDataManager::addStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                                        const double& minorRadius, const double& radiusDirection,
                                        MDagPathArray& editedCurves, int addMode) {
    if (!fur) return;
    std::vector<YMavoStrand*> found;
    findStrandsInEllipse(point, direction, majorRadius, minorRadius, radiusDirection, found);
    if (found.empty()) return;
    YMavoClumpKeyedPoints eligible;
    bool restricted = false;
    if (addMode == YmMavoClumpGlobals::AddToActiveSet || addMode == YmMavoClumpGlobals::AddToSelected) {
        for (auto& entry : clumpMap) {
            const bool ok = addMode == YmMavoClumpGlobals::AddToActiveSet
                                ? curveInActiveSet(entry.second->curvePath)
                                : YmMavoClumpHelpers::isCurveSelected(entry.second->curvePath);
            if (!ok) continue;
            eligible.add(toFloat(entry.second->rootPoint), entry.first);
            restricted = true;
        }
        eligible.build();
    }
    std::vector<std::shared_ptr<YMavoSingleClump>> remembered;
    for (YMavoStrand* s : found) {
        Position p = positionOf(s->index());
        if (!p || p->second->clumpId != kNone) continue;
        std::uint64_t id;
        float d;
        const bool hit = restricted ? eligible.nearest(s->vertices()[0], id, d)
                                    : clumpRootTree.nearest(s->vertices()[0], id, d);
        auto clump = hit ? clumpOf(id) : nullptr;
        if (!clump) continue;
        // A strand this node let go keeping its clumped shape still holds, as its original, the shape the
        // earlier nodes give it, and every re-applying of the stack clumps it from that: taken from the
        // groom, the kept shape would be clumped once more, and the groom would depend on whether the
        // stack re-applied after the add.
        if (!p->second->keepsShape) takeShapeFromGroom(p);
        addSingleStrandToClump(clump, p);
        if (std::find(remembered.begin(), remembered.end(), clump) == remembered.end()) remembered.push_back(clump);
        appendUnique(editedCurves, clump->curvePath);
    }
    for (auto& c : remembered) calculateUnweightedShapes(*c);
}

void YmMavoClumpDataManager::removeStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                                           const double& minorRadius, const double& radiusDirection,
                                           bool returnToOriginal, MDagPathArray* editedCurves) {
    if (!fur) return;
    std::vector<YMavoStrand*> found;
    findStrandsInEllipse(point, direction, majorRadius, minorRadius, radiusDirection, found);
    std::vector<std::shared_ptr<YMavoSingleClump>> left;
    fur->startUpdatingStrands();
    for (YMavoStrand* s : found) {
        Position p = positionOf(s->index());
        if (!p) continue;
        auto clump = clumpOf(p->second->clumpId);
        if (clump && std::find(left.begin(), left.end(), clump) == left.end()) left.push_back(clump);
        moveStrandToUnClumpedSet(p, returnToOriginal);
    }
    fur->stopUpdatingStrands(found, 6);
    // The clumps the strands left are made again from the members they keep, which clump again with them.
    for (auto& c : left) {
        calculateUnweightedShapes(*c);
        if (editedCurves) appendUnique(*editedCurves, c->curvePath);
    }
}

// ---- Clumps ----

MStatus YmMavoClumpDataManager::addClump(const MDagPath& curvePath, const MVector& direction,
                                         const double& majorRadius, const double& minorRadius,
                                         const double& radiusDirection, MDagPathArray& editedCurves) {
    if (!fur) return MS::kFailure;
    MStatus status;
    MFnNurbsCurve curve(curvePath, &status);
    CHECK_MSTATUS(status);
    editedCurves.clear();
    editedCurves.append(curvePath);
    MStatus rootStatus;
    const MPoint root = curveRoot(curvePath, &rootStatus);
    const std::uint64_t id = clumpIdByLogicicalIndex(curvePath);
    if (id == kNone) {
        std::cerr << "  YmMavoClumpDataManager::addClump fails : no valid clump id found";
        return MS::kFailure;
    }
    auto clump = std::make_shared<YMavoSingleClump>(fur);
    clump->clumpId = id;
    clump->curvePath = curvePath;
    clump->rootPoint = root;
    yClumpColour(colourRandomizer, clump->colour);
    const double L = status ? curve.length(0.001) : 0.0;
    std::vector<YMavoStrand*> found;
    findStrandsInEllipse(toWorld(root), direction, majorRadius, minorRadius, radiusDirection, found);
    double longest = L;
    std::vector<YMavoStrand*> joined;
    std::vector<Position> joiners;
    for (YMavoStrand* s : found) {
        Position p = positionOf(s->index());
        if (!p) continue;
        joiners.push_back(p);
        joined.push_back(s);
        longest = std::max(longest, double(p->second->originalLength));
    }
    joinClump(clump, joiners, editedCurves);
    if (!found.empty() && longest > L && L > 0) YmMavoClumpHelpers::scaleNurbsCurve(curvePath, longest);
    calculateUnweightedShapes(*clump);
    if (colourMode == 1) {
        std::vector<YMavoStrand*> touched;
        clump->colorStrands(touched);
    } else if (colourMode == 2) {
        customColorClumpedStrands(joined);
    }
    clumpMap.emplace(id, clump);
    rebuildClumpKdTree();
    return rootStatus;
}

void YmMavoClumpDataManager::joinClump(const std::shared_ptr<YMavoSingleClump>& clump,
                                       const std::vector<Position>& joiners, MDagPathArray& editedCurves) {
    std::vector<std::shared_ptr<YMavoSingleClump>> left;
    for (Position p : joiners) {
        const auto previous = clumpOf(p->second->clumpId);
        if (previous && previous != clump && std::find(left.begin(), left.end(), previous) == left.end())
            left.push_back(previous);
        addSingleStrandToClump(clump, p);
    }
    for (const auto& c : left) {
        calculateUnweightedShapes(*c);
        appendUnique(editedCurves, c->curvePath);
    }
}

MStatus YmMavoClumpDataManager::editClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                                          const double& minorRadius, const double& radiusDirection,
                                          MDagPathArray& editedCurves, double clumpEffectRadius,
                                          bool returnToOriginal) {
    const std::uint64_t id = clumpIdByLogicicalIndex(curve);
    editedCurves.append(curve);
    auto clump = clumpOf(id);
    if (!clump || !fur) return MS::kFailure;
    std::vector<YMavoStrand*> found;
    findStrandsInEllipse(toWorld(clump->rootPoint), direction, majorRadius, minorRadius, radiusDirection,
                         found);
    return reassignStrandMemberShip(id, found, editedCurves, clumpEffectRadius, returnToOriginal) ? MS::kSuccess
                                                                                                 : MS::kFailure;
}

bool YmMavoClumpDataManager::reassignStrandMemberShip(std::uint64_t clumpId, std::vector<YMavoStrand*> strands,
                                                      MDagPathArray& editedCurves, double clumpEffectRadius,
                                                      bool returnToOriginal) {
    auto clump = clumpOf(clumpId);
    if (!clump) return true;
    std::vector<Position> joiners;
    for (YMavoStrand* s : strands) {
        Position p = positionOf(s->index());
        if (p && std::find(clump->members.begin(), clump->members.end(), p) == clump->members.end() &&
            std::find(joiners.begin(), joiners.end(), p) == joiners.end())
            joiners.push_back(p);
    }
    std::vector<Position> leavers;
    for (Position m : clump->members)
        if (std::none_of(strands.begin(), strands.end(), [&](YMavoStrand* s) { return s->index() == m->first; }))
            leavers.push_back(m);
    for (Position m : leavers) eraseAll(clump->members, m);
    joinClump(clump, joiners, editedCurves);
    calculateUnweightedShapes(*clump);
    return removeStrandsFromClump({clumpId}, leavers, editedCurves, clumpEffectRadius, returnToOriginal);
}

bool YmMavoClumpDataManager::removeStrandsFromClump(const std::vector<std::uint64_t>& excludedIds,
                                                    const std::vector<Position>& positions,
                                                    MDagPathArray& editedCurves, double clumpEffectRadius,
                                                    bool returnToOriginal) {
    if (positions.empty() || !fur) return true;
    if (!rebuildClumpKdTree()) {
        // The strands cannot be handed on; they must not stay out of every member list while their
        // records still name a clump, so they go to the unclumped set as they are.
        int* values = getClumpIdAttrValues();
        for (Position p : positions) {
            if (auto clump = clumpOf(p->second->clumpId)) eraseAll(clump->members, p);
            p->second->clumpId = kNone;
            if (values && p->first < fur->numStrands()) values[p->first] = -1;
        }
        return false;
    }
    YMavoClumpKeyedPoints local;
    for (auto& entry : clumpMap)
        if (!contains(excludedIds, entry.first)) local.add(toFloat(entry.second->rootPoint), entry.first);
    local.build();
    int* values = getClumpIdAttrValues();
    fur->startUpdatingStrands();
    std::vector<std::shared_ptr<YMavoSingleClump>> remembered;
    std::vector<YMavoStrand*> collected;
    const float limit = float(clumpEffectRadius);
    for (Position p : positions) {
        if (p->first >= fur->numStrands()) continue;
        YMavoStrand* s = fur->strand(p->first);
        std::uint64_t id;
        float d;
        if (!local.empty() && s->numVertices() && local.nearest(s->vertices()[0], id, d) &&
            std::sqrt(d) <= limit) {
            if (auto target = clumpOf(id)) {
                addSingleStrandToClump(target, p);
                if (std::find(remembered.begin(), remembered.end(), target) == remembered.end())
                    remembered.push_back(target);
                appendUnique(editedCurves, target->curvePath);
                continue;
            }
        }
        if (p->second->clumpId != kNone) {
            // A leaver has already left its list; its record still names the clump it left.
            if (!clumpOf(p->second->clumpId)) {
                letGo(p, returnToOriginal);
                yClumpColourStrand(*s, fur->displayRootColour(), fur->displayTipColour());
                p->second->clumpId = kNone;
            } else {
                moveStrandToUnClumpedSet(p, returnToOriginal);
            }
        }
        collected.push_back(s);
        if (values) values[p->first] = -1;
    }
    for (auto& c : remembered) calculateUnweightedShapes(*c);
    fur->stopUpdatingStrands(collected, 6);
    return true;
}

MStatus YmMavoClumpDataManager::deleteClump(const MDagPathArray& curves, MDagPathArray& editedCurves,
                                            double clumpEffectRadius, bool returnToOriginal) {
    std::vector<std::uint64_t> ids;
    std::vector<Position> pool;
    bool anyClump = false;
    for (unsigned i = 0; i < curves.length(); ++i) {
        const std::uint64_t id = clumpIdByLogicicalIndex(curves[i]);
        if (id == kNone) continue;
        ids.push_back(id);
        if (auto clump = clumpOf(id)) {
            anyClump = true;
            pool.insert(pool.end(), clump->members.begin(), clump->members.end());
        }
    }
    bool handedOn = true;
    if (fur && fur->numStrands() == strandMap.size()) {
        editedCurves.clear();
        handedOn = removeStrandsFromClump(ids, pool, editedCurves, clumpEffectRadius, returnToOriginal);
    } else {
        // The records and the groom disagree: the strands are not moved, but no record may keep the
        // id of a clump that is gone.
        int* values = getClumpIdAttrValues();
        for (Position p : pool) {
            p->second->clumpId = kNone;
            if (values && fur && p->first < fur->numStrands()) values[p->first] = -1;
        }
    }
    for (std::uint64_t id : ids) clumpMap.erase(id);
    const bool rebuilt = rebuildClumpKdTree();
    return anyClump && handedOn && rebuilt ? MS::kSuccess : MS::kFailure;
}

// ---- Freezing ----

static void copyShapes(YMavoFur* fur, const std::vector<YmMavoClumpDataManager::Position>& positions, bool original,
                       bool requireEnabledClumped, std::vector<std::uint64_t>& written) {
    fur->startUpdatingStrands();
    std::vector<YMavoStrand*> visited;
    for (auto* p : positions) {
        if (p->first >= fur->numStrands()) continue;
        YMavoStrand* s = fur->strand(p->first);
        visited.push_back(s);
        if (requireEnabledClumped && (!s->isEnabled() || p->second->clumpId == kNone)) continue;
        const auto& shape = original ? p->second->originalShape : p->second->currentShape;
        if (s->numVertices() < 2) continue;
        const std::size_t n = std::min<std::size_t>(shape.size(), s->numVertices());
        for (std::size_t i = 1; i < n; ++i) s->vertices()[i] = shape[i];
        written.push_back(p->first);
    }
    fur->stopUpdatingStrands(visited, 2);
}

void YmMavoClumpDataManager::freezeStrands() {
    if (!fur || strandMap.empty()) return;
    std::vector<Position> all;
    for (auto& entry : strandMap) all.push_back(&entry);
    copyShapes(fur, all, true, true, writtenStrands);
}

void YmMavoClumpDataManager::lazyClumpingEnabledStrands() {
    if (!fur || strandMap.empty()) return;
    std::vector<Position> all;
    for (auto& entry : strandMap) all.push_back(&entry);
    copyShapes(fur, all, false, true, writtenStrands);
}

const std::vector<Yvec3<float>>* YmMavoClumpDataManager::unclumpedOwnShape(const YMavoClumpedStrand& record) {
    if (record.clumpId != kNone) return nullptr;
    // A strand a jittered clump let go of went back to its shape to clump from, the scaled one.
    if (record.keepsShape) return &record.currentShape;
    return record.lengthScale != 1.0 ? &record.originalShape : nullptr;
}

void YmMavoClumpDataManager::writeEnabledShapes(const ShapeOf& shapeOf,
                                                const std::vector<std::uint64_t>* only) {
    if (!fur || strandMap.empty()) return;
    fur->startUpdatingStrands();
    std::vector<YMavoStrand*> visited;
    auto write = [&](Position entry) {
        if (entry->first >= fur->numStrands() || !entry->second) return;
        YMavoStrand* s = fur->strand(entry->first);
        const std::vector<Yvec3<float>>* shape = s->isEnabled() ? shapeOf(*entry->second) : nullptr;
        if (!shape) return;
        visited.push_back(s);
        writeShape(entry, *shape);
    };
    if (only) {
        for (const std::uint64_t index : *only) {
            const auto entry = strandMap.find(index);
            if (entry != strandMap.end()) write(&*entry);
        }
    } else {
        for (auto& entry : strandMap) write(&entry);
    }
    fur->stopUpdatingStrands(visited, 2);
}

void YmMavoClumpDataManager::takeOwnShapesOff() {
    writeEnabledShapes([](const YMavoClumpedStrand& r) -> const std::vector<Yvec3<float>>* {
        if (r.clumpId == kNone && !unclumpedOwnShape(r)) return nullptr;
        return r.lengthScale != 1.0 && !r.unscaledShape.empty() ? &r.unscaledShape : &r.originalShape;
    });
}

void YmMavoClumpDataManager::putOwnShapesOn() {
    writeEnabledShapes(unclumpedOwnShape);
}

void YmMavoClumpDataManager::putOwnShapesOn(const std::vector<std::uint64_t>& strands) {
    if (!strands.empty()) writeEnabledShapes(unclumpedOwnShape, &strands);
}

void YmMavoClumpDataManager::putUnclumpedShapesOn() {
    writeEnabledShapes([](const YMavoClumpedStrand& r) -> const std::vector<Yvec3<float>>* {
        if (r.clumpId != kNone) return nullptr;
        const std::vector<Yvec3<float>>* own = unclumpedOwnShape(r);
        return own ? own : &r.originalShape;
    });
}

void YmMavoClumpDataManager::freezeActiveSet() {
    if (!fur || strandMap.empty()) return;
    std::vector<Position> members;
    for (auto& entry : clumpMap)
        if (curveInActiveSet(entry.second->curvePath))
            members.insert(members.end(), entry.second->members.begin(), entry.second->members.end());
    copyShapes(fur, members, true, false, writtenStrands);
}

void YmMavoClumpDataManager::lazyClumpingEnabledStrandsInActiveSet() {
    if (!fur || strandMap.empty()) return;
    std::vector<Position> members;
    for (auto& entry : clumpMap)
        if (curveInActiveSet(entry.second->curvePath))
            members.insert(members.end(), entry.second->members.begin(), entry.second->members.end());
    copyShapes(fur, members, false, false, writtenStrands);
}

// ---- Jitter ----

void YmMavoClumpDataManager::jitterClumpStrands(const std::vector<std::uint64_t>& ids, double low, double high,
                                                double effect) {
    if (ids.empty() || !fur) return;
    for (std::uint64_t id : ids) {
        auto clump = clumpOf(id);
        if (!clump) continue;
        const float r0 = jitterRandomizer.value(YRandomizer::Uniform);
        float start = 0;
        if (effect < 1) start = double(r0) + effect > 1 ? 1.0f - r0 : r0;
        const float end = float(double(start) + effect);
        const float N = float(fur->numStrands());
        for (Position p : clump->members) {
            const float r = jitterRandomizer.value(YRandomizer::Uniform);
            const double factor = (1.0 - r) * low + double(r) * high;
            if (p->first >= fur->numStrands()) continue;
            YMavoStrand* s = fur->strand(p->first);
            YMavoClumpedStrand& c = *p->second;
            if (s->isEnabled() && (factor == 1.0 || c.originalLength < 1e-6f)) continue;
            const float d = float(std::lround(s->densityScale() * 255.0f)) * 0.003921569f;
            const float i = float(p->first);
            if (!(N * d * start <= i && i < end * d * N)) continue;
            if (s->numVertices() == 0) continue;
            c.scaleLength(factor, s->vertices()[0]);
        }
    }
}

// ---- Colouring ----

void YmMavoClumpDataManager::resetStrandsColor(const std::vector<YMavoStrand*>& strands) {
    if (strands.empty() || !fur) return;
    fur->startUpdatingStrands();
    for (YMavoStrand* s : strands)
        if (s->isEnabled()) yClumpColourStrand(*s, fur->displayRootColour(), fur->displayTipColour());
    fur->stopUpdatingStrands(strands, 4);
}

void YmMavoClumpDataManager::customColorClumpedStrands(const std::vector<YMavoStrand*>& strands) {
    if (!fur || strands.empty()) return;
    for (YMavoStrand* s : strands)
        if (s->isEnabled()) yClumpColourStrand(*s, customRootColour, customTipColour);
}

void YmMavoClumpDataManager::resetInactiveClumpStrandsColor(const std::vector<std::uint64_t>& ids) {
    if (!fur) return;
    std::vector<YMavoStrand*> collected;
    for (auto& entry : clumpMap) {
        if (contains(ids, entry.first)) continue;
        for (Position p : entry.second->members)
            if (p->first < fur->numStrands() && fur->strand(p->first)->isEnabled())
                collected.push_back(fur->strand(p->first));
    }
    if (!collected.empty()) resetStrandsColor(collected);
}

void YmMavoClumpDataManager::coloringClumps(const std::vector<std::uint64_t>& ids) {
    if (!fur) return;
    for (std::uint64_t id : ids) {
        auto clump = clumpOf(id);
        if (!clump) continue;
        fur->startUpdatingStrands();
        std::vector<YMavoStrand*> touched;
        clump->colorStrands(touched);
        fur->stopUpdatingStrands(touched, 4);
    }
    resetInactiveClumpStrandsColor(ids);
}

void YmMavoClumpDataManager::customColoringClumps(const std::vector<std::uint64_t>& ids,
                                                  YMavoColour3<float> rootColour, YMavoColour3<float> tipColour) {
    if (!fur) return;
    fur->startUpdatingStrands();
    for (std::uint64_t id : ids)
        if (auto clump = clumpOf(id))
            for (Position p : clump->members)
                if (p->first < fur->numStrands() && fur->strand(p->first)->isEnabled())
                    yClumpColourStrand(*fur->strand(p->first), rootColour, tipColour);
    fur->stopUpdatingStrands(4);
    resetInactiveClumpStrandsColor(ids);
}

void YmMavoClumpDataManager::highLightUnBoundStrands(bool highlight) {
    if (!fur) return;
    fur->startUpdatingStrands();
    const YMavoColour3<float> yellow(0.9f, 0.9f, 0.0f);
    for (auto& entry : strandMap) {
        if (entry.second->clumpId != kNone || entry.first >= fur->numStrands()) continue;
        YMavoStrand* s = fur->strand(entry.first);
        if (highlight)
            yClumpColourStrand(*s, yellow, yellow);
        else
            yClumpColourStrand(*s, fur->displayRootColour(), fur->displayTipColour());
    }
    fur->stopUpdatingStrands(4);
}

std::set<std::uint64_t> YmMavoClumpDataManager::getMaskStrands(const std::vector<std::uint64_t>& ids) const {
    std::set<std::uint64_t> indices;
    for (auto& entry : clumpMap)
        if (contains(ids, entry.first)) entry.second->getStrandIndices(indices);
    if (fur)
        for (auto& entry : strandMap)
            if (entry.second->clumpId == kNone && entry.first < fur->numStrands() &&
                fur->strand(entry.first)->isRootEnabled())
                indices.insert(entry.first);
    return indices;
}

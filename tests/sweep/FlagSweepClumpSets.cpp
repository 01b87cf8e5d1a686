/*
 * Checks what a clump command that takes a set ID did to a Maya scene by comparing two snapshots,
 * one from before the command and one from after. clumpSetState reads the scene into a snapshot,
 * and setIdVerdict turns the pair into a verdict: empty text for a pass, otherwise a sentence
 * naming the first thing found wrong. For IDs that name a set, some checks run further selection
 * and mask commands and read the fur again, so both snapshots must be taken before the verdict is
 * asked for. Those checks leave the selection and the fur's mask changed.
 */
#include "FlagSweepClumpSets.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <climits>
#include <set>

#include "StudioSupport.h"

namespace sweep {

namespace {

std::string nameOf(const MObject& node) {
    return MFnDependencyNode(node).name().asChar();
}

// The parent of a curve shape's transform, "" for the world.
std::string groupOf(const MObject& shape) {
    MFnDagNode fn(shape);
    if (fn.parentCount() == 0) return "";
    MFnDagNode transform(fn.parent(0));
    if (transform.parentCount() == 0) return "";
    const MObject parent = transform.parent(0);
    // The world is a DAG node with a name of its own, so it is mapped to "" here to read the same
    // as having no parent.
    return parent.hasFn(MFn::kWorld) ? "" : nameOf(parent);
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes in only once there is text, so a and b give "[a b]" and no names give
    // "[]".
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return "[" + text + "]";
}

// Compares by name and keeps the order of the later list: before {a, b} and after {b, c, a, d}
// give {c, d}. A curve renamed between the snapshots would count as new.
std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
    std::vector<std::string> made;
    for (const std::string& n : after)
        if (std::find(before.begin(), before.end(), n) == before.end()) made.push_back(n);
    return made;
}

// What changed between two states, or empty: the text names the first difference.
std::string difference(const ClumpSetState& before, const ClumpSetState& after) {
    if (after.sceneCurves != before.sceneCurves)
        return "the scene's curves went from " + std::to_string(before.sceneCurves) + " to " +
               std::to_string(after.sceneCurves);
    if (after.groups != before.groups) return "the set groups changed";
    // A set missing from the earlier snapshot counts as having no curves, so a new entry with an
    // empty list is no difference.
    for (const auto& [id, curves] : after.curves)
        if (before.curves.count(id) ? before.curves.at(id) != curves : !curves.empty())
            return "set " + std::to_string(id) + "'s curves went from " +
                   listed(before.curves.count(id) ? before.curves.at(id) : std::vector<std::string>()) +
                   " to " + listed(curves);
    if (after.toolInputs != before.toolInputs)
        return "the tool node's connected inputs went from " + std::to_string(before.toolInputs) + " to " +
               std::to_string(after.toolInputs);
    // The mask is compared last, so a text about it also tells the caller that every comparison
    // above found nothing. setIdVerdict recognises this text by its opening words, so the two must
    // change together.
    if (after.useMask != before.useMask || after.mask != before.mask)
        return "the fur's mask changed (" + std::string(before.useMask ? "on" : "off") + ", " +
               std::to_string(before.mask.size()) + " strands shown before; " +
               (after.useMask ? "on" : "off") + ", " + std::to_string(after.mask.size()) + " after)";
    return "";
}

// The strands the fur shows once the clumps of these curves are shown (with the strands of no clump), as
// the user shows them by selecting the curves.
std::vector<int> shownByCurves(const std::vector<std::string>& curves) {
    std::string names;
    for (const std::string& c : curves) names += " " + c;
    // This replaces both the selection and the fur's mask. A snapshot taken earlier is a copy and
    // keeps its old values.
    if (!studio::mel("select -r" + names + "; ymMavoClump -setEnabledByClumpCurves 1", false))
        return {-1};  // no strand's index: matches no list the command shows
    return clumpSetState().mask;
}

// The strands the fur shows once a set's clumps are shown.
std::vector<int> shownBySet(const std::string& setNode, int set) {
    if (!studio::mel("select -r " + setNode + "; ymMavoClump -setEnabledClumps " + std::to_string(set),
                     false))
        return {-1};
    return clumpSetState().mask;
}

}  // namespace

ClumpSetState clumpSetState() {
    ClumpSetState s;
    s.sceneCurves = studio::nodesOfType("nurbsCurve").size();
    const std::vector<std::string> tools = studio::nodesOfType("ymMavoClumpToolNode");
    if (!tools.empty())
        s.toolInputs = MFnDependencyNode(studio::nodeNamed(tools.front()))
                           .findPlug("inputClumpCurve", true)
                           .numConnectedElements();
    const MObject fur = studio::nodeNamed("furShape");
    if (!fur.isNull()) {
        MFnDependencyNode fn(fur);
        fn.findPlug("useMaskStrands", true).getValue(s.useMask);
        const MObject data = fn.findPlug("maskStrands", true).asMObject();
        if (!data.isNull()) {
            const MIntArray list = MFnIntArrayData(data).array();
            for (unsigned i = 0; i < list.length(); ++i) s.mask.push_back(list[i]);
        }
    }
    const std::vector<std::string> sets = studio::nodesOfType("ymMavoClumpCurveSet");
    // The curve count, tool inputs and mask are read above this return, so they are filled in even
    // when the scene has no set node.
    if (sets.empty()) return s;
    s.setNode = sets.front();
    const MObject setNode = studio::nodeNamed(s.setNode);
    MFnDagNode shape(setNode);
    if (shape.parentCount() > 0) {
        MFnDagNode transform(shape.parent(0));
        for (unsigned i = 0; i < transform.childCount(); ++i) {
            MFnDependencyNode group(transform.child(i));
            if (!group.hasAttribute("setID")) continue;
            int id = -1;
            group.findPlug("setID", true).getValue(id);
            s.groups[id] = group.name().asChar();
        }
    }
    const MPlug ids = MFnDependencyNode(setNode).findPlug("setIDs", true);
    // The array can be sparse, so it is walked by physical position but keyed by logical index:
    // elements 0 and 5 sit at positions 0 and 1 and give the keys 0 and 5.
    for (unsigned e = 0; e < ids.numElements(); ++e) {
        const MPlug element = ids.elementByPhysicalIndex(e);
        MPlugArray destinations;
        element.connectedTo(destinations, false, true);
        // Indexing the map creates the entry, so an element with no connected curve is still
        // recorded, with an empty list.
        std::vector<std::string>& curves = s.curves[int(element.logicalIndex())];
        for (unsigned d = 0; d < destinations.length(); ++d) {
            const MObject target = destinations[d].node();
            if (MFnDependencyNode(target).typeName() != "nurbsCurve") continue;
            curves.push_back(nameOf(target));
            // Filled together with the list, so every listed curve has an entry here; setIdVerdict
            // looks parents up with at, which throws on a missing name.
            s.parentOf[curves.back()] = groupOf(target);
        }
    }
    return s;
}

std::string setIdVerdict(const std::string& flag, long long id, bool ran, const ClumpSetState& before,
                         const ClumpSetState& after) {
    // The range is tested before the cast, because a wide ID could otherwise narrow to a real set:
    // 4294967296 would typically become 0.
    const bool names = id >= 0 && id <= INT_MAX && before.groups.count(int(id));
    // -setEnabledClumps -1 asks for no set's clumps: the fur is masked to the strands of no clump.
    if (flag == "-setEnabledClumps" && id == -1) {
        // The expected state is the earlier one with the mask switched on and the resulting
        // strands accepted as they are. Any other change, or a mask left off, then shows up as a
        // difference.
        ClumpSetState masked = before;
        masked.useMask = true;
        masked.mask = after.mask;
        const std::string changed = difference(masked, after);
        if (!ran) return "-1, no set's clumps, was refused";
        return changed.empty() ? "" : "showing no set's clumps, " + changed;
    }
    if (!names) {
        // -addCurvesToClump -1 adds nothing and succeeds; every other id that names no set is refused.
        if (ran && !(flag == "-addCurvesToClump" && id == -1)) return "an id that names no set succeeded";
        // Applies whether the command was refused or was the permitted -1: the scene must be as it
        // was.
        const std::string changed = difference(before, after);
        return changed.empty() ? ""
                               : "an id that names no set " + std::string(ran ? "succeeded" : "was refused") +
                                     ", and " + changed;
    }
    if (!ran) return "an id that names a set was not taken";
    const int set = int(id);
    // The lookup cannot throw, since names has established that the group exists.
    const std::string group = before.groups.at(set);
    const auto curvesOf = [](const ClumpSetState& s, int k) {
        return s.curves.count(k) ? s.curves.at(k) : std::vector<std::string>();
    };
    // Every other set keeps its curves.
    for (const auto& [k, curves] : after.curves)
        if (k != set && curves != curvesOf(before, k))
            return "set " + std::to_string(k) + "'s curves went from " + listed(curvesOf(before, k)) +
                   " to " + listed(curves) + ", where the id named set " + std::to_string(set);
    if (flag == "-addPeltToClump" || flag == "-addCurvesToClump") {
        const std::vector<std::string> joined = added(curvesOf(before, set), curvesOf(after, set));
        if (joined.empty()) return "set " + std::to_string(set) + " holds no new curve";
        for (const std::string& c : joined)
            if (after.parentOf.at(c) != group)
                return "curve " + c + " joined set " + std::to_string(set) + " but lies under \"" +
                       after.parentOf.at(c) + "\", not its group " + group;
        // Each joined curve must add exactly one connection: with 3 inputs before and 2 curves
        // joined, only 5 passes.
        if (after.toolInputs != before.toolInputs + joined.size())
            return std::to_string(joined.size()) + " curves joined set " + std::to_string(set) +
                   " but the tool node's connected inputs went from " + std::to_string(before.toolInputs) +
                   " to " + std::to_string(after.toolInputs);
        // The clumps of the joined curves take their strands from the set's own: the set shows no
        // strand it did not show with them, as the user sees by showing the new curves' clumps and then
        // the set's.
        const std::vector<int> joinedShows = shownByCurves(joined),
                               setShows = shownBySet(before.setNode, set);
        // std::includes expects both lists in ascending order. Strands {2, 5} lie within {1, 2, 5,
        // 9}, while {2, 6} do not.
        if (!std::includes(setShows.begin(), setShows.end(), joinedShows.begin(), joinedShows.end()))
            return "the clumps of the curves that joined set " + std::to_string(set) + " show " +
                   std::to_string(joinedShows.size()) + " strands, not all among the set's " +
                   std::to_string(setShows.size());
        return "";
    }
    if (flag == "-setEnabledClumps") {
        if (!after.useMask) return "the fur shows every strand";
        // An empty mask is accepted for a set that had no curves.
        if (!curvesOf(before, set).empty() && after.mask.empty())
            return "set " + std::to_string(set) + " has " + std::to_string(curvesOf(before, set).size()) +
                   " curves but the fur shows no strand";
        // is_sorted lets equal neighbours through, so {1, 2, 2} is caught only by adjacent_find.
        if (!std::is_sorted(after.mask.begin(), after.mask.end()) ||
            std::adjacent_find(after.mask.begin(), after.mask.end()) != after.mask.end())
            return "the mask is not a sorted list of distinct strands";
        const std::string changed = difference(before, after);
        // A mask change is expected here. Since difference reports the mask last, a text that
        // starts with it means nothing else it compares has changed.
        if (!changed.empty() && changed.rfind("the fur's mask", 0) != 0) return "beside the mask, " + changed;
        // The clumps of the set's curves, as the user shows them by selecting those curves.
        const std::vector<int> byCurves = shownByCurves(curvesOf(before, set));
        // The lists are compared strand by strand but the message gives only their lengths, so it
        // can show the same number twice.
        if (byCurves != after.mask)
            return "the fur shows " + std::to_string(after.mask.size()) + " strands, where set " +
                   std::to_string(set) + "'s curves' clumps show " + std::to_string(byCurves.size());
        return "";
    }
    // A flag with no branch above yields a text, so it cannot count as a pass.
    return "no check for " + flag;
}

}  // namespace sweep

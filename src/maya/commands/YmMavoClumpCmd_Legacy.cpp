// ymMavoClump's operations on the legacy per-node clump arrays: conversion to and from the clump-id
// attribute, and clump curves (and clump networks) recovered from them.
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

#include <map>
#include <vector>

#include "YMavoClump.h"
#include "YMavoClumpVolumes.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandCurves.h"
#include "YmMavoClumpCmd.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "YmMavoFurNode.h"
#include "YmMavoText.h"

namespace {

// The plug of a legacy clump array of a region: the node's own attribute for the empty region, else
// the dynamic one, added (hidden, storable) when `add` is set and the node lacks it.
MPlug legacyPlug(MObject& node, const char* base, const MString& region, MFnData::Type type, bool add) {
    // For an empty region the node's own attribute is looked up and `add` plays no part. Otherwise
    // base and region are joined with an underscore, so clumpIndex and region "left" give
    // clumpIndex_left. A null plug means the named array is absent or could not be made, and
    // callers test for it before use.
    MFnDependencyNode fn(node);
    if (region.length() == 0) return fn.findPlug(base, true);
    const MString name = MString(base) + "_" + region;
    if (fn.hasAttribute(name)) return fn.findPlug(name, true);
    if (!add) return MPlug();
    MFnTypedAttribute typed;
    MStatus s;
    // The short name follows the fur node's own region attributes ("cind_" + region and so on), so
    // that the host's name lookups find one attribute by either name.
    const MString shortBase = MString(base) == "clumpIndex" ? "cind_"
                              : MString(base) == "clumpCVs" ? "ccvs_"
                                                            : "cncv_";
    MObject attr = typed.create(name, shortBase + region, type, MObject::kNullObj, &s);
    if (!s) return MPlug();
    // Storable makes Maya save the array with the scene, while hidden keeps it out of the usual
    // attribute lists.
    typed.setHidden(true);
    typed.setStorable(true);
    typed.setReadable(true);
    typed.setWritable(true);
    if (!fn.addAttribute(attr)) return MPlug();
    return fn.findPlug(name, true);
}

// `ok` separates two cases that both return an empty array: a missing plug or one without data
// clears it, whereas an array that exists but has no entries leaves it true. The null test comes
// first so that getValue is never called on a null plug.
MIntArray intsOf(const MPlug& plug, bool& ok) {
    MObject data;
    ok = !plug.isNull() && plug.getValue(data) && !data.isNull();
    return ok ? MFnIntArrayData(data).array() : MIntArray();
}

// The core functions take a plain pointer and a length, so the Maya array is copied into
// contiguous storage they can read without Maya types.
std::vector<int> toVector(const MIntArray& a) {
    std::vector<int> out(a.length());
    for (unsigned i = 0; i < a.length(); ++i) out[i] = a[i];
    return out;
}

}  // namespace

// Unpacks the region's membership list of each fur node into one clump id per strand. A node that
// has no fur, no list or no id attribute is skipped and the loop goes on, so one unusable node
// does not stop the others.
MStatus YmMavoClumpCmd::convertFromLegacyAttr() {
    const MString region(m_parameters.legacyRegion.c_str());
    for (unsigned f = 0; f < m_furNodes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[f]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        MObject object = m_furNodes[f];
        // Passing false for `add` keeps this a pure read: a node without the region gets a
        // warning, not a new empty attribute.
        const MPlug plug = legacyPlug(object, "clumpIndex", region, MFnData::kIntArray, false);
        if (plug.isNull()) {
            yMavoMsg << yMavoWarn << "Could not find clump attribute: clumpIndex_" << region.asChar()
                     << " on fur node." << std::endl;
            continue;
        }
        bool ok = false;
        const std::vector<int> list = toVector(intsOf(plug, ok));
        YMavoStrandAttributes::Attribute<int>* ids =
            YMavoClump::GetAttrClumpId(*fur, m_parameters.attrName.c_str());
        if (!ids) continue;
        // Decoding is sized by the strand count of the fur, not by the list, so the result has one
        // entry for each strand and -1 for those the list does not name.
        const std::vector<int> decoded =
            YmMavoClumpCore::DecodeLegacyMembership(list.data(), list.size(), fur->numStrands());
        // The assignment replaces the earlier ids completely; nothing from a previous detection is
        // merged in.
        ids->values().assign(decoded.begin(), decoded.end());
    }
    return MStatus::kSuccess;
}

// Works in the other direction: it packs the clump ids into the membership list and, when legacy
// curves are asked for, also writes one representative curve per group as a CV count and a run of
// CVs. The three arrays are tied together by group position alone, so they must be produced from
// the same grouping.
MStatus YmMavoClumpCmd::convertToLegacyAttr() {
    const MString region(m_parameters.legacyRegion.c_str());
    const bool preserve = m_parameters.preserveClumpNumbering;
    for (unsigned f = 0; f < m_furNodes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furNodes[f]);
        YMavoFur* fur = node ? node->fur(false) : nullptr;
        if (!fur) continue;
        std::vector<const YMavoStrand*> sorted;
        const int* ids =
            YMavoClumpVolumes::SortStrandsByClumpId(sorted, *fur, m_parameters.attrName.c_str(), true, -1.0f);
        if (!ids) continue;
        MObject object = m_furNodes[f];
        // Here `add` is true, so a region that the node has not seen before gets its dynamic
        // attribute on the first conversion.
        MPlug membership = legacyPlug(object, "clumpIndex", region, MFnData::kIntArray, true);
        if (membership.isNull()) continue;
        std::vector<std::pair<int, int>> idAndStrand;
        idAndStrand.reserve(sorted.size());
        // The ids are indexed by the strand's own index, not by its place in the sorted list, and
        // that same index is what gets stored as the member.
        for (const YMavoStrand* s : sorted) idAndStrand.emplace_back(ids[s->index()], int(s->index()));
        std::size_t clumps = 0;
        // `clumps` comes back as the number of groups written, empty ones included, and it later
        // fixes the length of the count array.
        const std::vector<int> list = YmMavoClumpCore::EncodeLegacyMembership(idAndStrand, preserve, clumps);
        MIntArray values;
        for (int v : list) values.append(v);
        MFnIntArrayData intData;
        YMAVO_REPORT_STATUS(membership.setValue(intData.create(values)));
        // Without legacy curves only the membership list is rewritten; clumpCVs and clumpNumCVs
        // are left untouched.
        if (!m_parameters.buildLegacyCurves) continue;

        MPlug cvPlug = legacyPlug(object, "clumpCVs", region, MFnData::kVectorArray, true);
        if (cvPlug.isNull()) continue;
        MPlug countPlug = legacyPlug(object, "clumpNumCVs", region, MFnData::kIntArray, true);
        if (countPlug.isNull()) continue;
        const std::vector<const YMavoStrand*> reps =
            YMavoClump::ExtractRepresentativeStrands(*fur, 0.0f, !preserve, m_parameters.attrName.c_str());
        const std::size_t n = fur->numVerticesPerStrand();
        MIntArray counts;
        MVectorArray cvs;
        // One count per group of the membership list, never more, whatever the representatives say.
        for (std::size_t k = 0; k < clumps; ++k) {
            const YMavoStrand* r = k < reps.size() ? reps[k] : nullptr;
            // A group without a representative still gets a count of 0, which keeps the positions
            // aligned. With n = 5 and the second of three representatives missing, the counts are
            // 5, 0, 5 and the ten CVs of the other two follow each other without a gap.
            counts.append(r ? int(n) : 0);
            if (!r) continue;
            for (std::size_t j = 0; j < n; ++j) {
                // CVs pass through FurToWorld before they are stored, and recoverClumpCurves uses
                // the stored values as curve points unchanged. Both ends have to agree on this
                // space.
                const Yvec3<double> w = YmMavoDetectClumps::FurToWorld(*fur, r->vertices()[j]);
                cvs.append(MVector(w.x, w.y, w.z));
            }
        }
        MFnIntArrayData countData;
        YMAVO_REPORT_STATUS(countPlug.setValue(countData.create(counts)));
        MFnVectorArrayData cvData;
        YMAVO_REPORT_STATUS(cvPlug.setValue(cvData.create(cvs)));
    }
    return MStatus::kSuccess;
}

// Rebuilds one NURBS curve per usable clump of the first fur node; further nodes are not looked
// at. All three arrays are read and checked before any curve is created. Then each curve shape is
// tagged with its members and clump number, and the curves are grouped. The returned status is
// that of the group command.
MStatus YmMavoClumpCmd::recoverClumpCurves(const MString& region, MDagPathArray* paths, bool setResultNames) {
    if (m_furNodes.length() == 0) {
        yMavoMsg << yMavoError << "Please select a Fur node." << std::endl;
        return MStatus::kFailure;
    }
    MObject object = m_furNodes[0];
    bool ok = false;
    const std::vector<int> index =
        toVector(intsOf(legacyPlug(object, "clumpIndex", region, MFnData::kIntArray, false), ok));
    if (!ok) {
        yMavoMsg << yMavoError << "Recover clump curves - could not find clump indices on Fur node."
                 << std::endl;
        return MStatus::kFailure;
    }
    MObject cvData;
    const MPlug cvPlug = legacyPlug(object, "clumpCVs", region, MFnData::kVectorArray, false);
    if (cvPlug.isNull() || !cvPlug.getValue(cvData) || cvData.isNull()) {
        yMavoMsg << yMavoError << "Recover clump curves: could not find clump curve CVs on Fur node"
                 << std::endl;
        return MStatus::kFailure;
    }
    const MVectorArray cvs = MFnVectorArrayData(cvData).array();
    const std::vector<int> counts =
        toVector(intsOf(legacyPlug(object, "clumpNumCVs", region, MFnData::kIntArray, false), ok));
    if (!ok) {
        yMavoMsg << yMavoError << "Recover clump curves: could not find clump curve CV counts on Fur node"
                 << std::endl;
        return MStatus::kFailure;
    }
    // An empty count array would pass ReadLegacyClumps as a valid set of zero clumps, so it is
    // refused here with its own message.
    if (counts.empty()) {
        yMavoMsg << yMavoError
                 << " clump information was not saved on fur object correctly, please re-run -scl command "
                 << std::endl;
        return MStatus::kFailure;
    }
    // The arrays come from the scene: a count that runs past its array refuses the whole set before
    // anything is made.
    std::vector<YmMavoClumpCore::LegacyClump> clumps;
    std::string damage;
    const std::string suffix = region.length() ? std::string("_") + region.asChar() : std::string();
    if (!YmMavoClumpCore::ReadLegacyClumps(index.data(), index.size(), counts.data(), counts.size(),
                                           cvs.length(), suffix, clumps, damage)) {
        yMavoMsg << yMavoError << "Recover clump curves - " << damage << std::endl;
        return MStatus::kFailure;
    }
    YmMavoFurNode* node = YmMavoFurNode::furNode(object);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) return MStatus::kFailure;

    std::string select = "select -r ";
    MStringArray names;
    // The curves' transforms, as nodes: the group below moves them, and paths taken before would no longer
    // lead to them.
    std::vector<MObject> made;
    unsigned noStrands = 0, noEnabled = 0, noCvs = 0;
    MStatus last;
    for (std::size_t c = 0; c < clumps.size(); ++c) {
        const YmMavoClumpCore::LegacyClump& clump = clumps[c];
        // The warnings for empty clumps only count and report; the skip happens further down. A
        // clump with neither strands nor CVs therefore raises both noStrands and noCvs.
        if (clump.members.empty()) {
            yMavoMsg << yMavoWarn << "Clump " << c << " contains no strands" << std::endl;
            ++noStrands;
        }
        std::size_t enabled = 0;
        // ReadLegacyClumps checks the counts but not the member values, so each index is tested
        // against the strand array before it is used.
        for (int m : clump.members)
            if (m >= 0 && std::size_t(m) < fur->numStrands() && fur->strands()[std::size_t(m)]->isEnabled())
                ++enabled;
        if (!clump.members.empty() && enabled == 0) {
            yMavoMsg << yMavoWarn << "Clump " << c << " contains strands, but none of them are enabled"
                     << std::endl;
            ++noEnabled;
        }
        if (clump.cvCount == 0) {
            yMavoMsg << yMavoWarn << "Clump " << c << " contains no CVs" << std::endl;
            ++noCvs;
        }
        // One enabled member is enough for a clump to get its curve. Clumps without any are passed
        // over, but `c` still advances, so the numbers of later clumps do not shift.
        if (enabled == 0) continue;
        MPointArray points;
        for (std::size_t j = 0; j < clump.cvCount; ++j) {
            // The index stays inside the array because ReadLegacyClumps has already checked each
            // clump's range against cvs.length().
            const MVector& v = cvs[unsigned(clump.firstCv + j)];
            points.append(MPoint(v.x, v.y, v.z));
        }
        MDoubleArray knots;
        // Maya counts knots as CVs plus degree minus one, so a cubic with 8 CVs goes with 10
        // knots.
        for (double k : yMavoClampedCubicKnots(points.length())) knots.append(k);
        MFnNurbsCurve curve;
        // With a null parent, create returns the new transform and not the curve shape, which is
        // why the shape is looked up separately below.
        MObject transform =
            curve.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &last);
        YMAVO_REPORT_STATUS(last);
        // A curve that Maya refuses, for instance one with fewer than the four CVs a cubic needs,
        // is reported and left out, and the loop continues with the next clump.
        if (!last || transform.isNull()) continue;
        MDagPath path;
        YMAVO_REPORT_STATUS(MDagPath::getAPathTo(transform, path));
        made.push_back(transform);
        const MString name = MFnDependencyNode(transform).name();
        select += yMavoMelQuoted(name.asChar()) + " ";
        names.append(name);
        MDagPath shapePath = path;
        shapePath.extendToShape();
        MObject shape = shapePath.node();
        MIntArray members;
        // The whole member list is stored, disabled strands included; being enabled decides only
        // whether the curve is made.
        for (int m : clump.members) members.append(m);
        MFnIntArrayData memberData;
        MFnTypedAttribute typed;
        MObject strandIds =
            typed.create("strandIds", "strandIds", MFnData::kIntArray, memberData.create(members));
        typed.setHidden(true);
        typed.setChannelBox(false);
        typed.setStorable(true);
        MFnNumericAttribute numeric;
        // The clump number is carried as the attribute's default value, as is the member list
        // above, so no plug has to be set afterwards. It is the position in the legacy arrays: if
        // clump 1 was skipped, the curves carry 0 and 2.
        MObject clumpId = numeric.create("clumpId", "clumpId", MFnNumericData::kInt, double(c));
        // This modifier is local and is run at once, so the added attributes are not part of what
        // the command can undo.
        MDagModifier modifier;
        YMAVO_REPORT_STATUS(modifier.addAttribute(shape, strandIds));
        YMAVO_REPORT_STATUS(modifier.addAttribute(shape, clumpId));
        YMAVO_REPORT_STATUS(modifier.doIt());
    }
    if (noStrands || noEnabled || noCvs)
        yMavoMsg << yMavoWarn << "There were empty clumps:"
                 << " numZeroStrands:" << noStrands << " numZeroEnabledStrands:" << noEnabled
                 << " numZeroCVs:" << noCvs << std::endl;
    select += "; group ";
    last = MGlobal::executeCommand(select.c_str(), false, false);
    YMAVO_REPORT_STATUS(last);
    // Paths are looked up only now, after the group command has given the transforms their final
    // parent. Callers that need no paths pass null.
    for (const MObject& transform : made) {
        MDagPath path;
        if (paths && MDagPath::getAPathTo(transform, path)) paths->append(path);
    }
    if (setResultNames) setResult(names);
    return last;
}

// Builds a clump network from stored membership in a fixed order: read the strand-to-clump map,
// recover the curves, create the network from them, then hand the map to the tool node. Only the
// first fur node is used.
MStatus YmMavoClumpCmd::clumpFromDetection(const MString& region) {
    if (m_furNodes.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoClump: clumpFromDetection no Fur nodes selected." << std::endl;
        return MStatus::kFailure;
    }
    MObject object = m_furNodes[0];
    bool ok = false;
    std::vector<int> index;
    // A named region whose attribute does not exist passes both branches with an empty index. The
    // map is then empty too, and recoverClumpCurves is the step that reports the missing array and
    // stops.
    if (region.length() == 0) {
        index = toVector(intsOf(MFnDependencyNode(object).findPlug("clumpIndex", true), ok));
        if (!ok) {
            yMavoMsg
                << yMavoError
                << "YmMavoClump: Must run clump detection first. Clump index array not found on Fur node."
                << std::endl;
            return MStatus::kFailure;
        }
    } else if (MFnDependencyNode(object).hasAttribute("clumpIndex_" + region)) {
        index = toVector(intsOf(MFnDependencyNode(object).findPlug("clumpIndex_" + region, true), ok));
        if (!ok) {
            yMavoMsg << yMavoError
                     << "ymMavoDetectClumps -- Must run clump detection first. Clump index array (for named "
                        "region) not found on Fur node."
                     << std::endl;
            return MStatus::kFailure;
        }
    }
    // The map is read before anything is made, so that a damaged list builds nothing.
    std::map<std::uint64_t, std::uint64_t> map;
    if (!YmMavoClumpCore::ClumpMapFromMembership(index.data(), index.size(), map)) {
        yMavoMsg << yMavoError << "YmMavoClump: the clump index array clumpIndex"
                 << (region.length() ? "_" : "") << region.asChar() << " is damaged." << std::endl;
        return MStatus::kFailure;
    }
    MDagPathArray paths;
    // The result names are suppressed because the curves are only an intermediate step here; the
    // paths are what the next step needs.
    if (!recoverClumpCurves(region, &paths, false)) {
        yMavoMsg << yMavoError << "Clump from detection - Could not recover clump curves." << std::endl;
        return MStatus::kFailure;
    }
    // createClumpFromCurves has no parameter for curves, so the recovered ones are put into
    // m_selection before it is called.
    for (unsigned i = 0; i < paths.length(); ++i) YMAVO_REPORT_STATUS(m_selection.add(paths[i]));
    MDagPath toolPath, setPath;
    const MStatus built = createClumpFromCurves(false, false, 0.0f, false, &toolPath, &setPath);
    if (!built) return built;
    // Both paths are extended to their shapes, because the plug and the user node below are looked
    // up on the shape, not on its transform.
    toolPath.extendToShape();
    setPath.extendToShape();
    MFnDependencyNode toolFn(toolPath.node());
    bool changed = false;
    // Getting the value makes Maya evaluate the plug if it is dirty, so the tool node is brought
    // up to date before the ids are assigned. The value itself is not used.
    YMAVO_REPORT_STATUS(toolFn.findPlug("clumpChanged", true).getValue(changed));
    // The cast yields null for a node of another type, and the map is then not assigned.
    if (YmMavoClumpToolNode* tool = dynamic_cast<YmMavoClumpToolNode*>(toolFn.userNode()))
        YMAVO_REPORT_STATUS(tool->assignClumpIDs(map));
    return MStatus::kSuccess;
}

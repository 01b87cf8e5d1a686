// Building clump curve sets in the clump network: set ids, the set-id attribute on curves and groups,
// the set groups, the per-set paint maps and the parameters copied onto the set node. Scene changes
// are made at once (modifiers executed as soon as they are filled, MEL run without undo recording).
#include <maya/MDGModifier.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MRampAttribute.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoHelpers.h"

namespace {

const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpHelpers";
// Writes a failed status out with this file's name and the line, then lets the caller go on: a
// step whose failure must end the work needs its own test.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

MStatus mel(const MString& command) { return MGlobal::executeCommand(command, false, false); }

MPlug plugOf(const MObject& node, const char* name) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return MPlug();
    return fn.findPlug(name, true, &status);
}

MObject transformOf(const MObject& shape) {
    MStatus status;
    MFnDagNode dag(shape, &status);
    if (!status || dag.parentCount() == 0) return MObject::kNullObj;
    return dag.parent(0);
}

// The curves' transforms as nodes: grouping reparents them, after which their old paths name nothing.
std::vector<MObject> transformsOf(const MDagPathArray& curves) {
    std::vector<MObject> out;
    for (unsigned i = 0; i < curves.length(); ++i) {
        MStatus status;
        const MObject transform = curves[i].transform(&status);
        report(status, __LINE__);
        if (status) out.push_back(transform);
    }
    return out;
}

// Maya refuses to reparent or delete a locked node. createNewSet unlocks the curves' transforms
// with this before grouping and locks them afterwards.
void lockNodes(const std::vector<MObject>& nodes, bool locked) {
    for (const MObject& node : nodes) report(MFnDependencyNode(node).setLocked(locked), __LINE__);
}

// Connects setIDs[setId] of the set node to the node's set-id attribute, at once.
MStatus connectSetId(const MObject& setNode, int setId, const MObject& node) {
    const MPlug ids = plugOf(setNode, "setIDs");
    const MPlug target = plugOf(node, YmMavoClumpHelpers::YMavoClumpCurveSetAttribute);
    // Negative ids are stopped before the cast, where -1 would turn into logical index 4294967295.
    // A null target means the node has not been given the set-id attribute, so
    // addSetDynamicAttrToClumpCurve has to run before this.
    if (ids.isNull() || target.isNull() || setId < 0) return MS::kFailure;
    MDGModifier modifier;
    MStatus status = modifier.connect(ids.elementByLogicalIndex(unsigned(setId)), target);
    report(status, __LINE__);
    status = modifier.doIt();
    report(status, __LINE__);
    return status;
}

// One ramp entry: child 0 the position, child 1 the value, child 2 the host interpolation.
MStatus writeRampEntry(const MPlug& element, float position, float value, short hostInterpolation) {
    MStatus status = element.child(0).setFloat(position);
    report(status, __LINE__);
    status = element.child(1).setFloat(value);
    report(status, __LINE__);
    status = element.child(2).setShort(hostInterpolation);
    report(status, __LINE__);
    return status;
}

}  // namespace

// Collects the ids of the transforms directly below the set node's own transform, sorts them and
// returns the first position whose id differs from it. Groups with 0, 1 and 3 give 2, because
// ids[2] is 3; groups with 0, 1 and 2 give 3, the count. With no groups, or no transform above the
// set node, the answer is 0.
int YmMavoClumpHelpers::getNewValidSetId(const MObject& setNode) {
    if (setNode.isNull() || MFnDependencyNode(setNode).typeId() != kClumpCurveSetId) return -1;
    const MObject transform = transformOf(setNode);
    std::vector<int> ids;
    if (!transform.isNull()) {
        MFnDagNode dag(transform);
        for (unsigned i = 0; i < dag.childCount(); ++i) {
            const MObject child = dag.child(i);
            if (MFnDependencyNode(child).typeName() != "transform") continue;
            const MPlug id = plugOf(child, YMavoClumpCurveSetAttribute);
            // A child transform without the attribute is no set group; it holds no id.
            if (id.isNull()) {
                report(MStatus(MS::kInvalidParameter), __LINE__);
                continue;
            }
            // On a group this attribute is fed from setIDs, so what is read is the number
            // createNewSetMembership stored there, not a value kept on the group.
            ids.push_back(id.asInt());
        }
    }
    std::sort(ids.begin(), ids.end());
    for (std::size_t j = 0; j < ids.size(); ++j)
        if (ids[j] != int(j)) return int(j);
    return int(ids.size());
}

// A node that already has the attribute is left as it is, so callers may run this before a
// connection without checking. A new attribute is a hidden integer that reads 0 until connectSetId
// feeds it.
MStatus YmMavoClumpHelpers::addSetDynamicAttrToClumpCurve(const MObject& node, const MObject&) {
    if (node.isNull()) return MS::kFailure;
    MFnDependencyNode fn(node);
    if (fn.hasAttribute(YMavoClumpCurveSetAttribute)) return MS::kSuccess;
    MFnNumericAttribute numeric;
    MStatus status;
    MObject attr = numeric.create(YMavoClumpCurveSetAttribute, YMavoClumpCurveSetAttribute, MFnNumericData::kInt, 0,
                                  &status);
    report(status, __LINE__);
    numeric.setHidden(true);
    numeric.setChannelBox(false);
    MDGModifier modifier;
    status = modifier.addAttribute(node, attr);
    report(status, __LINE__);
    status = modifier.doIt();
    report(status, __LINE__);
    return status;
}

MStatus YmMavoClumpHelpers::addClumpCurveToSet(const MObject& curve, const MObject& setNode, int setId) {
    addSetDynamicAttrToClumpCurve(curve, MObject::kNullObj);
    return connectSetId(setNode, setId, curve);
}

MStatus YmMavoClumpHelpers::addClumpCurveToActiveSet(const MObject& curve, const MObject& setNode) {
    const MPlug active = plugOf(setNode, "activeIds");
    return addClumpCurveToSet(curve, setNode, active.isNull() ? -1 : active.asInt());
}

// Puts the curves' transforms under a new group below the set node's transform, by way of the
// selection and MEL, then ties the group to setIDs[setId] and locks its translate, rotate and
// scale. That tie is what later lets getNewValidSetId see the id as taken. The user's selection is
// put back at the end.
MStatus YmMavoClumpHelpers::groupForClumpSet(const MObject& setNode, const MDagPathArray& curves, int setId) {
    MSelectionList remembered;
    MGlobal::getActiveSelectionList(remembered);
    const MObject transform = transformOf(setNode);
    if (transform.isNull() || curves.length() == 0) return MS::kFailure;
    MFnDagNode parent(transform);
    MString name = parent.name() + "_clumpSet" + setId;
    MString select("select -r ");
    // The group holds the curves' transforms: a curve given by its shape is grouped by its transform.
    for (unsigned i = 0; i < curves.length(); ++i) {
        MDagPath path = curves[i];
        if (path.node().hasFn(MFn::kShape) || MFnDependencyNode(path.node()).typeName() == "nurbsCurve") path.pop();
        select += path.fullPathName() + " ";
    }
    MStatus status = mel(select);
    report(status, __LINE__);
    MString made;
    status = MGlobal::executeCommand("group -n " + name, made, false, false);
    report(status, __LINE__);
    // The host may alter the requested name to keep it unique. The name it returns is the one to
    // look up, or the search below could find another node.
    if (status) name = made;
    // MEL `parent` puts the earlier selected items under the last one, so the group comes first
    // and the set node's transform last.
    status = mel("select -r " + name + " " + parent.fullPathName() + "; parent ");
    report(status, __LINE__);
    MSelectionList byName;
    MObject group;
    if (byName.add(name) && byName.getDependNode(0, group)) {
        addSetDynamicAttrToClumpCurve(group, MObject::kNullObj);
        connectSetId(setNode, setId, group);
        for (const char* plug : {"translate", "rotate", "scale"}) {
            status = plugOf(group, plug).setLocked(true);
            report(status, __LINE__);
        }
    }
    MGlobal::setActiveSelectionList(remembered);
    return status;
}

// Gives the set its stored parameters, its id and its member connections, then makes it the active
// one. The curves must already carry the set-id attribute, which createNewSet adds first. An empty
// list means nothing to do and counts as success.
MStatus YmMavoClumpHelpers::createNewSetMembership(const MDagPathArray& curves, const MObject& setNode, int setId) {
    if (curves.length() == 0) return MS::kSuccess;
    MSelectionList remembered;
    MGlobal::getActiveSelectionList(remembered);
    report(plugOf(setNode, "useMap").setBool(false), __LINE__);
    MStatus status;
    MFnPluginData fn;
    MObject copy = fn.create(YmMavoClumpAttribute::id, &status);
    report(status, __LINE__);
    auto* value = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
    const MObject shown = plugOf(setNode, "clumpAttributeChanged").asMObject();
    // A new set starts with a copy of the parameters the set node shows at the moment; when that
    // plug holds nothing, the new value stays as it was created.
    if (value && !shown.isNull()) {
        MFnPluginData shownFn(shown);
        if (MPxData* shownData = shownFn.data()) value->copy(*shownData);
    }
    if (setId == -1) {
        std::cerr << "YmMavoClumpHelpers: not able to find valid set id! " << std::endl;
        return MS::kFailure;
    }
    report(plugOf(setNode, "clumpAttributes").elementByLogicalIndex(unsigned(setId)).setMObject(copy), __LINE__);
    // Element n of setIDs holds n itself. Members and group read their id through connections from
    // this element, so it has to hold the number.
    report(plugOf(setNode, "setIDs").elementByLogicalIndex(unsigned(setId)).setInt(setId), __LINE__);
    for (unsigned i = 0; i < curves.length(); ++i) {
        const MObject curve = curves[i].node();
        const MPlug id = plugOf(curve, YMavoClumpCurveSetAttribute);
        // An input plug takes one source at a time: a curve coming from another set has to lose
        // its old connection first, or the new one is refused.
        MPlugArray from;
        if (!id.isNull()) id.connectedTo(from, true, false);
        if (from.length() > 0) {
            MDGModifier modifier;
            report(modifier.disconnect(from[0], id), __LINE__);
            report(modifier.doIt(), __LINE__);
        }
        connectSetId(setNode, setId, curve);
    }
    if (plugOf(setNode, "useMap").asBool()) createClumpMapAttribute(setNode, setId);
    status = plugOf(setNode, "activeIds").setInt(setId);
    MGlobal::setActiveSelectionList(remembered);
    return status;
}

// The steps depend on their order: the transforms are fetched as nodes and unlocked before
// grouping moves them, the attribute is added before anything connects to it, and setIDs[setId] is
// filled before the group is tied to it. The curves' transforms end up locked even if they were
// unlocked before.
void YmMavoClumpHelpers::createNewSet(const MObject& clumpNode, const MObject& setNode, const MDagPathArray& curves,
                                      int setId, bool skipNextUpdate) {
    if (curves.length() == 0 || clumpNode.isNull() || setNode.isNull()) return;
    const std::vector<MObject> transforms = transformsOf(curves);
    lockNodes(transforms, false);
    auto* tool = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(clumpNode).userNode());
    if (skipNextUpdate && tool) tool->skipNextClumping = true;
    if (setId == -1) setId = getNewValidSetId(setNode);
    for (unsigned i = 0; i < curves.length(); ++i) addSetDynamicAttrToClumpCurve(curves[i].node(), MObject::kNullObj);
    createNewSetMembership(curves, setNode, setId);
    groupForClumpSet(setNode, curves, setId);
    lockNodes(transforms, true);
    if (!skipNextUpdate && tool) tool->updateActiveClumpColors();
}

// Leaves a ramp with real entries alone. An empty one gets a single spline entry at position 0
// with value 1, which makes the ramp a constant 1. An untouched host entry is overwritten at its
// own logical index, so that no second entry appears beside it.
MStatus YmMavoClumpHelpers::initializeRampAttribute(const MObject& node, const MObject& rampAttribute) {
    MStatus status;
    MRampAttribute ramp(node, rampAttribute, &status);
    if (!status) return status;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    // The host's one untouched default entry stands for a ramp without entries.
    const bool untouched = rampHoldsOnlyHostDefault(positions, values, interps);
    if (positions.length() != 0 && !untouched) return MS::kSuccess;
    const MPlug element = MPlug(node, rampAttribute).elementByLogicalIndex(untouched ? unsigned(indexes[0]) : 0u);
    return writeRampEntry(element, 0.0f, 1.0f, MRampAttribute::kSpline);
}

// Clears the ramp entry by entry, then writes the keys to logical indices 0, 1, 2 and so on in the
// order of the container. One old entry can survive the clearing and is dealt with once the keys
// are there.
MStatus YmMavoClumpHelpers::copyRampDataToNodeAttribute(const YMavoClumpAttrData::Ramp& keys, const MObject& node,
                                                        const MObject& rampAttribute) {
    MStatus status;
    MRampAttribute ramp(node, rampAttribute, &status);
    if (!status) return status;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    // The entries are read again after a deletion because the list has changed. A refused
    // deletion, such as that of the last entry, ends the loop, which would otherwise not finish.
    while (indexes.length() > 0) {
        MIntArray first;
        first.append(indexes[0]);
        MStatus deleted;
        ramp.deleteEntries(first, &deleted);
        if (!deleted) break;
        ramp.getEntries(indexes, positions, values, interps, &status);
    }
    ramp.getEntries(indexes, positions, values, interps, &status);
    const MPlug array(node, rampAttribute);
    if (keys.empty()) {
        // The host keeps a ramp's last entry: a ramp without keys is shown as the host's own default entry,
        // which the node reads back as a ramp without entries, so that no key of the ramp shown before stays.
        if (indexes.length() > 0)
            status = writeRampEntry(array.elementByLogicalIndex(unsigned(indexes[0])), 0.0f, 0.0f,
                                    MRampAttribute::kLinear);
        return status;
    }
    unsigned written = 0;
    for (const auto& key : keys) {
        const MPlug element = array.elementByLogicalIndex(written++);
        short host = MRampAttribute::kLinear;
        // The stored codes are not the host's numbers: stored 2 is spline, while 2 in
        // MRampAttribute is smooth. Passing the code straight through would change the ramp's
        // shape.
        switch (int(key.second.second)) {
        case 0: host = MRampAttribute::kLinear; break;
        case 1: host = MRampAttribute::kNone; break;
        case 2: host = MRampAttribute::kSpline; break;
        case 3: host = MRampAttribute::kSmooth; break;
        default: host = MRampAttribute::kLinear; break;  // an unknown code is read as linear
        }
        status = writeRampEntry(element, key.first, key.second.first, host);
    }
    // The surviving entry can go now that the ramp has others. Left at index 5 with three keys
    // written to 0, 1 and 2, it is deleted, since 5 >= 3; at index 0 it was overwritten by the
    // first key and must stay.
    if (indexes.length() > 0 && unsigned(indexes[0]) >= written) ramp.deleteEntries(indexes, &status);
    return status;
}

void YmMavoClumpHelpers::updateSetAttributeByClumpData(const MObject& setNode, YmMavoClumpAttribute* value) {
    if (!value) return;
    // The shared pointer keeps the parameters alive through the writes, even if one of them makes
    // the set node evaluate and replace its value.
    const std::shared_ptr<YMavoClumpAttrData> held = value->data();
    // Every stored field: one left out would keep the set shown before, and the next evaluation would store
    // it into this set.
    report(YmMavoClumpCurveSet::writeParameters(setNode, *held), __LINE__);
}

// Gives the set a paint map of one double per vertex, all 1.0 at first, as a dynamic attribute on
// the fur's mesh, and feeds it into clumpSetMap[setId] of the clump tool node. Set node `curves1`
// and set 2 give `curves1_map2`. An attribute of that name that is already there keeps its values
// and is only connected.
MStatus YmMavoClumpHelpers::createClumpMapAttribute(const MObject& setNode, int setId) {
    MObject clumpNode, furNode;
    MStatus status = findClumpNodeByConnectedSetNode(setNode, clumpNode);
    if (status) status = findFurByConnectedClumpNode(clumpNode, furNode);
    MDagPath meshPath;
    if (status) status = YmMavoHelpers::findMeshNodeFromFurNode(furNode, meshPath);
    if (!status || setId < 0) return status ? MStatus(MS::kFailure) : status;
    const MString name = MFnDependencyNode(setNode).name() + "_map" + setId;
    MFnDependencyNode mesh(meshPath.node());
    if (!mesh.hasAttribute(name)) {
        MFnMesh fnMesh(meshPath);
        MDoubleArray ones(unsigned(fnMesh.numVertices()), 1.0);
        MFnDoubleArrayData data;
        MFnTypedAttribute typed;
        MObject attr = typed.create(name, name, MFnData::kDoubleArray, data.create(ones), &status);
        report(status, __LINE__);
        MDGModifier add;
        report(add.addAttribute(meshPath.node(), attr), __LINE__);
        report(add.doIt(), __LINE__);
    }
    MDGModifier modifier;
    status = modifier.connect(mesh.findPlug(name, true), plugOf(clumpNode, "clumpSetMap").elementByLogicalIndex(unsigned(setId)));
    report(status, __LINE__);
    status = modifier.doIt();
    report(status, __LINE__);
    return status;
}

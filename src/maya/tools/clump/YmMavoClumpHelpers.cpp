#include "YmMavoClumpHelpers.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <cmath>

#include "YMavoMsg.h"
#include "YmMavoClumpAttribute.h"

const char* const YmMavoClumpHelpers::YMavoClumpCurveSetAttribute = "setID";
const MTypeId YmMavoClumpHelpers::kClumpToolNodeId(0x115703);
const MTypeId YmMavoClumpHelpers::kClumpCurveSetId(0x115704);
const MTypeId YmMavoClumpHelpers::kFurNodeId(0x115700);

namespace {

bool isType(const MObject& node, const MTypeId& id) {
    if (node.isNull()) return false;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    return status && fn.typeId() == id;
}

MPlug plugOf(const MObject& node, const char* name) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return MPlug();
    return fn.findPlug(name, true, &status);
}

// The plugs `plug` feeds (asSource) or is fed from.
MPlugArray connections(const MPlug& plug, bool asSource) {
    MPlugArray out;
    if (!plug.isNull()) plug.connectedTo(out, !asSource, asSource);
    return out;
}

MPlug worldSpaceZero(const MObject& curve) {
    const MPlug ws = plugOf(curve, "worldSpace");
    return ws.isNull() ? MPlug() : ws.elementByLogicalIndex(0);
}

}  // namespace

MStatus YmMavoClumpHelpers::getActiveSetGroupNode(const MObject& setNode, MObject& group) {
    if (!isType(setNode, kClumpCurveSetId)) return MS::kFailure;
    const MPlug ids = plugOf(setNode, "setIDs");
    const MPlug active = plugOf(setNode, "activeIds");
    if (ids.isNull() || active.isNull() || active.asInt() < 0) return MS::kFailure;
    const MPlugArray dst = connections(ids.elementByLogicalIndex(unsigned(active.asInt())), true);
    for (unsigned i = 0; i < dst.length(); ++i) {
        if (MFnDependencyNode(dst[i].node()).typeName() != "transform") continue;
        group = dst[i].node();
        return MS::kSuccess;
    }
    return MS::kFailure;
}

MStatus YmMavoClumpHelpers::getSetGroupNodeById(const MObject& setNode, int setId, MObject& group) {
    if (!isType(setNode, kClumpCurveSetId) || setId < 0) return MS::kFailure;
    const MPlug ids = plugOf(setNode, "setIDs");
    if (ids.isNull()) return MS::kFailure;
    const MPlugArray dst = connections(ids.elementByLogicalIndex(unsigned(setId)), true);
    for (unsigned i = 0; i < dst.length(); ++i) {
        if (MFnDependencyNode(dst[i].node()).typeName() == "nurbsCurve") continue;
        group = dst[i].node();
        return MS::kSuccess;
    }
    return MS::kFailure;
}

MStatus YmMavoClumpHelpers::getActiveCentralCurveGroupNode(const MObject& setNode, MObject& group) {
    MObject setGroup;
    if (!getActiveSetGroupNode(setNode, setGroup)) return MS::kFailure;
    MStatus status;
    MFnDagNode fn(setGroup, &status);
    if (!status) return MS::kFailure;
    for (unsigned i = 0; i < fn.childCount(); ++i) {
        const MObject child = fn.child(i);
        MDagPath path;
        if (!MDagPath::getAPathTo(child, path)) continue;
        if (path.extendToShape()) continue;
        group = child;
        return MS::kSuccess;
    }
    return MS::kFailure;
}

void YmMavoClumpHelpers::getAssociatedClumpAttribute(const MDagPath& curve, std::shared_ptr<YMavoClumpAttrData>& data) {
    MStatus status;
    const MObject shape = curve.node(&status);
    if (!status || shape.isNull()) return;
    const MPlugArray dst = connections(worldSpaceZero(shape), true);
    if (dst.length() == 0) return;
    MObject setNode;
    if (!findSetNodeByConnectedClumpNode(dst[0].node(), setNode)) return;
    const MPlug setIdPlug = plugOf(shape, YMavoClumpCurveSetAttribute);
    if (setIdPlug.isNull()) return;
    const int setId = setIdPlug.asInt(&status);
    if (!status || setId < 0) return;
    const MPlug stored = plugOf(setNode, "clumpAttributes");
    if (stored.isNull()) return;
    const MObject value = stored.elementByLogicalIndex(unsigned(setId)).asMObject(&status);
    if (!status || value.isNull()) return;
    MFnPluginData fn(value, &status);
    if (!status) return;
    auto* attribute = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
    if (attribute && attribute->data()) data = attribute->data();
}

MStatus YmMavoClumpHelpers::getClumpNodeAttributeData(const MObject& clumpNode,
                                                      std::shared_ptr<YMavoClumpAttrData>& data) {
    if (!isType(clumpNode, kClumpToolNodeId)) return MS::kFailure;
    MStatus status;
    const MObject value = plugOf(clumpNode, "attrChanged").asMObject(&status);
    if (!status || value.isNull()) return MS::kFailure;
    MFnPluginData fn(value, &status);
    auto* attribute = status ? dynamic_cast<YmMavoClumpAttribute*>(fn.data()) : nullptr;
    if (!attribute || !attribute->data()) return MS::kFailure;
    data = attribute->data();
    return MS::kSuccess;
}

MStatus YmMavoClumpHelpers::findFurByConnectedClumpNode(const MObject& clumpNode, MObject& fur) {
    if (!isType(clumpNode, kClumpToolNodeId)) return MS::kFailure;
    const MPlugArray dst = connections(plugOf(clumpNode, "clumpChanged"), true);
    for (unsigned i = 0; i < dst.length(); ++i) {
        const MObject node = dst[i].node();
        if (isType(node, kFurNodeId)) {
            fur = node;
            return MS::kSuccess;
        }
    }
    return MS::kFailure;
}

MStatus YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(const MObject& clumpNode, MObject& setNode) {
    if (!isType(clumpNode, kClumpToolNodeId)) return MS::kFailure;
    const MPlugArray src = connections(plugOf(clumpNode, "attrChanged"), false);
    if (src.length() == 0) return MS::kFailure;
    setNode = src[0].node();
    return MS::kSuccess;
}

MStatus YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(const MObject& setNode, MObject& clumpNode) {
    clumpNode = MObject::kNullObj;
    if (!isType(setNode, kClumpCurveSetId)) return MS::kFailure;
    const MPlugArray dst = connections(plugOf(setNode, "clumpAttributeChanged"), true);
    if (dst.length() == 0) return MS::kFailure;
    clumpNode = dst[0].node();
    return MS::kSuccess;
}

MStatus YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(const MObject& curve, MObject& clumpNode) {
    const MPlugArray dst = connections(worldSpaceZero(curve), true);
    if (dst.length() > 0 && isType(dst[0].node(), kClumpToolNodeId)) clumpNode = dst[0].node();
    return MS::kSuccess;
}

MStatus YmMavoClumpHelpers::findFurBySelectedClumpCurve(const MObject& curve, MObject& fur) {
    MObject clumpNode;
    findClumpNodeByCenralClumpCurve(curve, clumpNode);
    if (clumpNode.isNull()) return MS::kFailure;
    return findFurByConnectedClumpNode(clumpNode, fur);
}

MStatus YmMavoClumpHelpers::findFurBySelectedSetNode(const MObject& setNode, MObject& fur) {
    MObject clumpNode;
    if (!findClumpNodeByConnectedSetNode(setNode, clumpNode)) return MS::kFailure;
    return findFurByConnectedClumpNode(clumpNode, fur);
}

MStatus YmMavoClumpHelpers::getShapeNodeDagPath(const MObject& node, MDagPath& path) {
    return MDagPath::getAPathTo(node, path);
}

bool YmMavoClumpHelpers::isInGroomMode(const MObject& clumpNode) {
    if (!isType(clumpNode, kClumpToolNodeId)) return false;
    const MPlugArray dst = connections(plugOf(clumpNode, "clumpChanged"), true);
    if (dst.length() == 0) return false;
    const MPlug phase = plugOf(dst[0].node(), "phase");
    return !phase.isNull() && phase.asShort() == 0;
}

int YmMavoClumpHelpers::getActiveSetIdFromClumpNode(const MObject& clumpNode) {
    MObject setNode;
    if (!findSetNodeByConnectedClumpNode(clumpNode, setNode)) {
        MStatus failed(MS::kFailure);
        CHECK_MSTATUS(failed);
        return -1;
    }
    const MPlug active = plugOf(setNode, "activeIds");
    return active.isNull() ? -1 : active.asInt();
}

bool YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(const MObject& curve) {
    const MPlug setId = plugOf(curve, YMavoClumpCurveSetAttribute);
    if (setId.isNull()) return false;
    const MPlugArray src = connections(setId, false);
    if (src.length() == 0) return false;
    const MPlug active = plugOf(src[0].node(), "activeIds");
    return !active.isNull() && setId.asInt() == active.asInt();
}

void YmMavoClumpHelpers::getLogicIndicesForClumpCurves(const MDagPathArray& curves,
                                                       std::vector<unsigned long>& indices) {
    indices.resize(curves.length(), ~0ul);
    for (unsigned i = 0; i < curves.length(); ++i) {
        const MPlugArray dst = connections(worldSpaceZero(curves[i].node()), true);
        if (dst.length() > 0) indices[i] = dst[0].logicalIndex();
    }
}

void YmMavoClumpHelpers::getLogicalIndicesAndSetIdMapsForClumpCurves(
    const MDagPathArray& curves, std::map<int, std::vector<unsigned long>>& indicesBySet) {
    for (unsigned i = 0; i < curves.length(); ++i) {
        const MPlugArray dst = connections(worldSpaceZero(curves[i].node()), true);
        if (dst.length() == 0) continue;
        const MPlug setId = plugOf(curves[i].node(), YMavoClumpCurveSetAttribute);
        indicesBySet[setId.isNull() ? -1 : setId.asInt()].push_back(dst[0].logicalIndex());
    }
}

MStatus YmMavoClumpHelpers::getClumpMapFromSetId(const MObject& clumpNode, int setId, MDoubleArray& values) {
    // The map of set k is connected to element k: found by the connection, whatever the node names.
    if (!isType(clumpNode, kClumpToolNodeId) || setId < 0) return MS::kFailure;
    const MPlug maps = plugOf(clumpNode, "clumpSetMap");
    if (maps.isNull()) return MS::kFailure;
    MStatus status;
    const MPlug element = maps.elementByLogicalIndex(unsigned(setId), &status);
    if (!status || connections(element, false).length() == 0) return MS::kFailure;
    const MObject data = element.asMObject(&status);
    if (!status) return status;
    MFnDoubleArrayData array(data, &status);
    if (!status) return status;
    values = array.array();
    return MS::kSuccess;
}

MStatus YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(const MSelectionList& list,
                                                           std::vector<std::pair<MObject, MDagPathArray>>& groups) {
    MStatus status = MS::kSuccess;
    for (unsigned i = 0; i < list.length(); ++i) {
        MDagPath path;
        status = list.getDagPath(i, path);
        if (!status) continue;
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeName() != "nurbsCurve") continue;
        MObject clumpNode;
        findClumpNodeByCenralClumpCurve(path.node(), clumpNode);
        if (clumpNode.isNull()) continue;
        bool placed = false;
        for (auto& group : groups)
            if (group.first == clumpNode) {
                group.second.append(path);
                placed = true;
            }
        if (!placed) {
            MDagPathArray one;
            one.append(path);
            groups.emplace_back(clumpNode, one);
        }
    }
    if (groups.size() >= 2)
        yMavoMsg << yMavoWarn
                 << "YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes() -- selected curves are coming from different"
                 << " clump nodes! " << std::endl;
    return status;
}

MStatus YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(std::vector<std::pair<MObject, MDagPathArray>>& groups) {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    return getSelectedClumpCurvesAndNodes(list, groups);
}

bool YmMavoClumpHelpers::isCurveSelected(const MDagPath& curve) {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    for (unsigned i = 0; i < list.length(); ++i) {
        MDagPath path;
        if (!list.getDagPath(i, path)) continue;
        path.extendToShape();
        if (path == curve) return true;
    }
    return false;
}

MStatus YmMavoClumpHelpers::scaleNurbsCurve(const MDagPath& curvePath, double length) {
    MStatus status;
    MFnNurbsCurve curve(curvePath, &status);
    if (!status) return status;
    MPointArray cvs;
    status = curve.getCVs(cvs, MSpace::kObject);
    if (!status || cvs.length() == 0) return MS::kFailure;
    const double arc = curve.length(0.001);
    if (!(arc > 0) || !std::isfinite(length / arc)) return MS::kFailure;
    const double factor = length / arc;
    MPoint first = cvs[0];
    first.cartesianize();
    for (unsigned i = 1; i < cvs.length(); ++i) {
        MPoint p = cvs[i];
        p.cartesianize();
        cvs[i] = MPoint(first + (p - first) * factor);
    }
    status = curve.setCVs(cvs, MSpace::kObject);
    if (!status) return status;
    return curve.updateCurve();
}

bool YmMavoClumpHelpers::isHostDefaultEntry(float position, float value, int interp) {
    return position == 0.0f && value == 0.0f && interp == 1;  // MRampAttribute::kLinear
}

bool YmMavoClumpHelpers::rampHoldsOnlyHostDefault(const MFloatArray& positions, const MFloatArray& values,
                                                  const MIntArray& interps) {
    return positions.length() == 1 && values.length() == 1 && interps.length() == 1 &&
           isHostDefaultEntry(positions[0], values[0], interps[0]);
}

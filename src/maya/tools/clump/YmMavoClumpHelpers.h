#pragma once

// Finding and reading the clump network in the scene: the fur node, its clump tool node, the clump
// curve set node with the set groups, the clump curves and the paint maps. Nodes are recognised by
// their type ids and read by attribute name; nothing here keeps state.

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <map>
#include <memory>

#include "YMavoClumpAttrData.h"

class YmMavoClumpAttribute;
#include <utility>
#include <vector>

class YmMavoClumpHelpers {
public:
    /// The set-id attribute every clump curve and set group carries.
    static const char* const YMavoClumpCurveSetAttribute;
    static const MTypeId kClumpToolNodeId;
    static const MTypeId kClumpCurveSetId;
    static const MTypeId kFurNodeId;

    static MStatus findFurByConnectedClumpNode(const MObject& clumpNode, MObject& fur);
    static MStatus findSetNodeByConnectedClumpNode(const MObject& clumpNode, MObject& setNode);
    static MStatus findClumpNodeByConnectedSetNode(const MObject& setNode, MObject& clumpNode);
    /// Success always: a curve that feeds no clump tool node leaves `clumpNode` as it was.
    static MStatus findClumpNodeByCenralClumpCurve(const MObject& curve, MObject& clumpNode);
    static MStatus findFurBySelectedClumpCurve(const MObject& curve, MObject& fur);
    static MStatus findFurBySelectedSetNode(const MObject& setNode, MObject& fur);
    static bool isInGroomMode(const MObject& clumpNode);
    /// The DAG path of the node itself (not extended to a shape); the host's status.
    static MStatus getShapeNodeDagPath(const MObject& node, MDagPath& path);
    /// The group of the set node's active set: the first "transform" its `setIDs`[activeIds] feeds.
    static MStatus getActiveSetGroupNode(const MObject& setNode, MObject& group);
    /// The group of set `setId`: the first node other than a curve that `setIDs`[setId] feeds.
    static MStatus getSetGroupNodeById(const MObject& setNode, int setId, MObject& group);
    /// The first child of the active set's group whose path does not extend to a shape.
    static MStatus getActiveCentralCurveGroupNode(const MObject& setNode, MObject& group);
    /// The parameters held on the clump tool node's `attrChanged`, shared; failure, `data` unchanged,
    /// for another node type or when the plug holds no clump attribute value.
    static MStatus getClumpNodeAttributeData(const MObject& clumpNode, std::shared_ptr<YMavoClumpAttrData>& data);
    /// Shares the parameters the curve's set node keeps for the curve's set. They are handed out shared, not
    /// as a pointer into the set node's value: the node replaces that value when it evaluates again.
    /// `data` is left alone when the curve feeds no clump tool node, the node has no set node or the set
    /// keeps no parameters.
    static void getAssociatedClumpAttribute(const MDagPath& curve, std::shared_ptr<YMavoClumpAttrData>& data);

    /// The active set id of the clump tool node's set node; -1 without one.
    static int getActiveSetIdFromClumpNode(const MObject& clumpNode);
    static bool clumpCurveBelongsToActiveSet(const MObject& curve);
    static void getLogicIndicesForClumpCurves(const MDagPathArray& curves, std::vector<unsigned long>& indices);
    static void getLogicalIndicesAndSetIdMapsForClumpCurves(const MDagPathArray& curves,
                                                            std::map<int, std::vector<unsigned long>>& indicesBySet);

    /// The paint map of set `setId`: the double array fed into clumpSetMap[setId].
    static MStatus getClumpMapFromSetId(const MObject& clumpNode, int setId, MDoubleArray& values);

    static MStatus getSelectedClumpCurvesAndNodes(const MSelectionList& list,
                                                  std::vector<std::pair<MObject, MDagPathArray>>& groups);
    static MStatus getSelectedClumpCurvesAndNodes(std::vector<std::pair<MObject, MDagPathArray>>& groups);
    static bool isCurveSelected(const MDagPath& curve);
    /// Scales the curve about its first control vertex to `length`; refused for a curve of length 0.
    static MStatus scaleNurbsCurve(const MDagPath& curve, double length);

    /// Whether a ramp entry holds the host's untouched defaults (position 0, value 0, linear).
    static bool isHostDefaultEntry(float position, float value, int interp);
    /// Whether a ramp's entries are only the one default entry the host gives a new ramp (position 0,
    /// value 0, linear): such a ramp counts as one without entries.
    static bool rampHoldsOnlyHostDefault(const MFloatArray& positions, const MFloatArray& values,
                                         const MIntArray& interps);

    // ---- Building sets ----
    /// The lowest set id no set group of the set node holds; -1 for a node of another type.
    static int getNewValidSetId(const MObject& setNode);
    static MStatus addSetDynamicAttrToClumpCurve(const MObject& node, const MObject& other);
    static MStatus addClumpCurveToSet(const MObject& curve, const MObject& setNode, int setId);
    static MStatus addClumpCurveToActiveSet(const MObject& curve, const MObject& setNode);
    static MStatus groupForClumpSet(const MObject& setNode, const MDagPathArray& curves, int setId);
    static MStatus createNewSetMembership(const MDagPathArray& curves, const MObject& setNode, int setId);
    /// Makes a new set of the curves (-1: a new id) and the set the active one; `skipNextUpdate` keeps
    /// the clump tool node's next evaluation from re-clumping.
    static void createNewSet(const MObject& clumpNode, const MObject& setNode, const MDagPathArray& curves, int setId,
                             bool skipNextUpdate);
    static MStatus initializeRampAttribute(const MObject& node, const MObject& rampAttribute);
    static MStatus copyRampDataToNodeAttribute(const YMavoClumpAttrData::Ramp& keys, const MObject& node,
                                               const MObject& rampAttribute);
    static void updateSetAttributeByClumpData(const MObject& setNode, YmMavoClumpAttribute* value);
    static MStatus createClumpMapAttribute(const MObject& setNode, int setId);
};

#pragma once

// Finding and reading the clump network in the scene: the fur node, its clump tool node, the clump
// curve set node with the set groups, the clump curves and the paint maps. Nodes are recognised by
// their type ids and read by attribute name; nothing here keeps state.

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <map>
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
};

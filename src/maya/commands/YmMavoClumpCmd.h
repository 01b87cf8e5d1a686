#pragma once
// ymMavoClump: detects and edits the clumps of grooms. One operation per call: curves of detected
// clumps, conversion to and from the legacy per-node clump arrays, clump networks built from curves
// or pelt meshes, and the recovery of clump curves from those arrays.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <utility>
#include <vector>

#include "YmMavoClumpCmd_core.h"

class YMavoStrand;

class YmMavoClumpCmd : public MPxCommand {
public:
    YmMavoClumpCmd();
    ~YmMavoClumpCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    /// Only the removal of empty set groups is undoable; every other operation keeps no undo entry.
    bool isUndoable() const override { return m_pruneDone; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    MStatus getClumpCurvesAndNodes();

    // Detection.
    MStatus detectClumps();
    MStatus detectClumpsJoint();
    MStatus extractJointCurves();
    // Curves of detected clumps.
    MStatus buildClumpCurves();
    MStatus buildClumpGeometry();
    // Legacy clump arrays (YmMavoClumpCmd_Legacy.cpp).
    MStatus convertFromLegacyAttr();
    MStatus convertToLegacyAttr();
    MStatus recoverClumpCurves(const MString& region, MDagPathArray* paths, bool setResultNames);
    MStatus clumpFromDetection(const MString& region);
    // Clump networks from curves and pelt meshes.
    MStatus createClumpFromCurves(bool freeze, bool useRadius, float radius, bool setResultName,
                                  MDagPath* toolNodePath, MDagPath* setNodePath);
    MStatus clumpFractionOfStrands(double fraction, int cvsPerCurve, double minimumStrandLength,
                                   bool useCurveDensity, bool useCurveCount, bool freeze, bool useRadius,
                                   double radius);
    MStatus createNurbsCurvesFromStrands(const std::vector<YMavoStrand*>& strands, MStringArray& names,
                                         MObjectArray& curves);
    MStatus createClumpWithPelt(bool useRadius, double radius, bool setResultName);
    MStatus addPeltMeshToClump(int setIndex);
    MStatus addCurvesToClump(const MDagPathArray& curves, const MObject& setNode,
                             const std::vector<int>& setIds);
    // Clump curve sets.
    MObject selectedSetNode() const;
    MStatus lockClumpCurves(bool lock);
    MStatus createNewClumpCurveSet();
    MStatus switchToCurveSet(const int& setId);
    MStatus switchToCurveSet(MObject& setNode, const int& setId);
    MStatus switchToClumpSetWithSelectedCurve();
    MStatus addSelectedCurvesToClumpSet(int setIndex);
    MStatus pruneClumpSet();
    MStatus pruneClumpCurve();
    MStatus moveCurveToSet();
    // Membership, strand shapes and enabled clumps.
    MStatus runOnClumpCurveGroups(std::int32_t operation);
    MStatus resizeCurvesFromStrands(double radius, bool noScale, bool searchBindStrands, bool growOrTrim);
    MStatus setEnabledClumpsByClumpSets(int setIndex);
    MStatus clearEnabledClumps();
    MStatus recalculateClumpStrandsMembership();

    MSelectionList m_selection;
    YmMavoClumpCore::Parameters m_parameters;
    MObjectArray m_furNodes;
    MDagModifier m_dagModifier;
    MDagModifier m_pruneModifier;  // the empty set groups' deletion, done and undone with the command
    bool m_pruneDone = false;
    std::vector<std::pair<MObject, MDagPathArray>> m_clumpCurveGroups;
};

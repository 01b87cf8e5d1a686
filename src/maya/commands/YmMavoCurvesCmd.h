#pragma once
// ymMavoCurves: a share of the strands of fur nodes turned into NURBS curves, one per strand, under
// one group transform per fur node; or the clumps of fur nodes trimmed to those whose clump curve
// starts on the faces selected on their mesh.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <orvo/Yvec3.h>

#include <vector>

class YMavoStrand;

class YmMavoCurvesCmd : public MPxCommand {
public:
    YmMavoCurvesCmd();
    ~YmMavoCurvesCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A cull that trimmed nothing has nothing to give back.
    bool isUndoable() const override { return m_operation == kCull ? !m_culls.empty() : m_operation >= kByRatio; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kNone = 0, kHelp = 1, kByRatio = 2, kByDensity = 3, kByCount = 4, kCull = 5 };
    // One fur node's clump region before and after one trim, so that undo and redo give either back.
    struct Cull {
        MObject furShape;
        std::vector<std::vector<unsigned long>> clumpsBefore, clumpsAfter;
        std::vector<std::vector<Yvec3<float>>> curvesBefore, curvesAfter;
    };
    MStatus parseArguments(const MArgList& args);
    MStatus findFurNodes();
    void createCurvesFromFurPre();
    /// False, with the error written, when the chosen strands' curves at the asked CV count cannot be held.
    bool curvesFitMemory() const;
    void createCurvesFromFur();
    bool doCurveGroupsMatchCurveCount() const;
    void cullClumpCurvesUsingSelectedFaces();
    void storeClumps(const Cull& cull, bool after) const;

    MSelectionList m_selection;
    int m_operation = kNone;
    double m_curveRatio = 0.0;
    int m_curveCount = 0;
    double m_curveDensity = 0.0;
    double m_minimumStrandLength = 0.0;
    int m_numCVs = -1;
    MString m_clumpRegionName;
    std::vector<Cull> m_culls;
    MDagPathArray m_furPaths;
    MObjectArray m_furTransforms, m_furShapes;
    std::vector<int> m_groupOf;  // per fur node: its entry in m_groups, -1 when passed over
    MObjectArray m_groups;
    MObjectArray m_curveTransforms;
    std::vector<const YMavoStrand*> m_chosen;
    std::vector<int> m_curvesPerFur;
    MDagModifier m_creation;
    MDagModifier m_naming;
};

#pragma once
// ymMavoCurves: a share of the strands of fur nodes turned into NURBS curves, one per strand, under
// one group transform per fur node.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

class YMavoStrand;

class YmMavoCurvesCmd : public MPxCommand {
public:
    YmMavoCurvesCmd();
    ~YmMavoCurvesCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return m_operation >= kByRatio; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kNone = 0, kHelp = 1, kByRatio = 2, kByDensity = 3, kByCount = 4 };
    MStatus parseArguments(const MArgList& args);
    MStatus findFurNodes();
    void createCurvesFromFurPre();
    void createCurvesFromFur();
    bool doCurveGroupsMatchCurveCount() const;

    MSelectionList m_selection;
    int m_operation = kNone;
    double m_curveRatio = 0.0;
    int m_curveCount = 0;
    double m_curveDensity = 0.0;
    double m_minimumStrandLength = 0.0;
    int m_numCVs = -1;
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

#pragma once
// ymMavoDeformer: creates guide-curve deformers for fur nodes from NURBS curves, re-binds them, moves
// one to another fur node, and lists or zaps the strands of one of their clumps.
#include <maya/MApiNamespace.h>
#include <maya/MDataHandle.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoDeformerData;
class YmMavoFurNode;

class YmMavoDeformerCmd : public MPxCommand {
public:
    YmMavoDeformerCmd();
    ~YmMavoDeformerCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    /// The bind-pose file name made for a deformer shape when the user gives none: beside the current
    /// scene, after its name root, the deformer's transform and a hash unique to this call. Empty, after
    /// a message, when the scene path gives no folder or no root.
    static MString makeBindPoseFilePath(const MObject& deformerShape);

    static const MString cmdString;

private:
    enum Operation {
        kHelp = 1, kCreate = 2, kRetarget = 3, kZapByCurve = 4, kZapByStrand = 5, kClumpByCurve = 6,
        kClumpByStrand = 7, kBind = 8
    };
    MStatus parseArguments(const MArgList& args);

    void findFurNodes();
    void findGuideCurveDeformerNodes();
    void findAllGuideCurveDeformerNodes();
    void findCurveNodes();

    static bool getFurNodeAndDeformerIndex(const MObject& deformerShape, MObject& furNode, int* index);
    static YmMavoDeformerData* getDeformerData(const MObject& deformerShape, MPlug& plug, MDataHandle& handle);

    MStatus createGuideCurveDeformer();
    MStatus bindGuideCurveDeformerAtIndex(const MObject& deformerShape, const MObject& furShape, int index);
    MStatus bindGuideCurveDeformer(bool quiet);
    MStatus retargetGuideCurveDeformer();
    MStatus getClumpStrandsByCurveID(MIntArray& ids, int curveId);
    MStatus getClumpStrandsByStrandID(MIntArray& ids, int strandId);
    MStatus zap(bool byCurve);
    MStatus restoreZapped(bool withClump);

    MSelectionList m_selection;
    int m_operation = kHelp;
    MString m_name;
    MString m_clumpRegionName;
    MString m_bindPoseFileName;
    MObjectArray m_furTransforms, m_furShapes;
    MObjectArray m_curveTransforms, m_curveShapes;
    MObjectArray m_deformerTransforms, m_deformerShapes;
    int m_curveId = -1;
    int m_strandId = -1;
    MIntArray m_previousZapped;
    MIntArray m_clumpStrands;
    MObject m_created;
};

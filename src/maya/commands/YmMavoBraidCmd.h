#pragma once
// ymMavoBraid: turns each selected NURBS curve into a set-up of the older braid node: the node under a
// transform of its own, its hull mesh, three strand surfaces, three path and three profile curves, all
// wired to the node's outputs and named after the braid's transform. The node computes the geometry.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoBraidCmd : public MPxCommand {
public:
    YmMavoBraidCmd();
    ~YmMavoBraidCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A call that only showed the help changed nothing and is no undo step.
    bool isUndoable() const override { return m_operation == kBuild; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kHelp = 1, kBuild = 2 };
    MStatus parseArguments(const MArgList& args);
    void findTargetCurves();
    void createBraidNodes();
    void createBraidNodesPost();

    MSelectionList m_selection;
    int m_operation = kHelp;
    MDagPathArray m_curvePaths;
    MObjectArray m_curveTransforms, m_curveShapes;
    MObjectArray m_braidTransforms, m_braidNodes;
    MObjectArray m_hullTransforms, m_hullMeshes;
    MObjectArray m_strandTransforms, m_strandSurfaces;
    MObjectArray m_profileTransforms, m_profileCurves;
    MObjectArray m_pathTransforms, m_pathCurves;
    MDagModifier m_creation;
    MDagModifier m_naming;
};

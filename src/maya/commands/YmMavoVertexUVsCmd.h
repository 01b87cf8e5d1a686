#pragma once
// ymMavoVertexUVs: a texture coordinate at every strand vertex of fur nodes, projected from the UVs
// of the nearest of one or more meshes.
#include <maya/MApiNamespace.h>
#include <maya/MDagPathArray.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoVertexUVsCmd : public MPxCommand {
public:
    YmMavoVertexUVsCmd();
    ~YmMavoVertexUVsCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurAndMeshNodes(const MSelectionList& objects);
    MStatus createUVsAttribute();
    MStatus projectOntoSurfaces();
    MString attributeName() const;

    int m_operations = 0;
    MString m_uvSetName;
    MString m_attributeName;
    MDagPathArray m_furPaths;
    MDagPathArray m_meshPaths;
};

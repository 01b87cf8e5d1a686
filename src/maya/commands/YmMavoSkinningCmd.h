#pragma once
// ymMavoSkinning: makes a fur skinning node for one fur node from the selected NURBS curves or
// meshes, connects it and binds the strands to it; or binds existing skinning nodes again.
#include <maya/MApiNamespace.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoSkinningCmd : public MPxCommand {
public:
    YmMavoSkinningCmd();
    ~YmMavoSkinningCmd() override;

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
    void findFurNodes();
    /// The shapes of `type` among the objects, a group's children included.
    void findShapes(const char* type, const char* otherType, const char* groupMessage, MObjectArray& out);
    void findSkinningNodes();
    MStatus createNode();
    MStatus rebind();

    MSelectionList m_objects;
    int m_operation = 1;
    MString m_name;
    MString m_clumpRegionName;
    MString m_skinningMode;
    MObjectArray m_furNodes;
    MObjectArray m_curves;
    MObjectArray m_meshes;
    MObjectArray m_skinningNodeShapes;
};

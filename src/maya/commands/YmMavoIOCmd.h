#pragma once
// ymMavoIO: the render archive of one fur node written to a text file in the archive's flat
// name/value form. Built with the other commands and not registered by the plug-in.
#include <maya/MApiNamespace.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoIOCmd : public MPxCommand {
public:
    YmMavoIOCmd();
    ~YmMavoIOCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    void findFurNodes();
    MStatus exportArchiveFile();

    MSelectionList m_objects;
    MString m_archiveFilePath;
    int m_operation = 1;
    MDagPathArray m_paths;
    MObjectArray m_shapes;
    MObjectArray m_transforms;
};

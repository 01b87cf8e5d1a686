#pragma once
// ymMavoInfo: one answer per call about the selected fur nodes (strand and vertex counts, clumps,
// density, area, strand lengths) or about the build.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

class YmMavoFurNode;

class YmMavoInfoCmd : public MPxCommand {
public:
    YmMavoInfoCmd();
    ~YmMavoInfoCmd() override;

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
    MStatus calculate();

    MSelectionList m_objects;
    int m_operation = 1;
    MString m_clumpRegionName;
    std::vector<YmMavoFurNode*> m_furNodes;
};

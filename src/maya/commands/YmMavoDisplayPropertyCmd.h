#pragma once
// ymMavoDisplayProperty: the properties by which fur nodes can colour their strands in the viewport,
// the one a fur node shows, and setting it on the selected fur nodes.
#include <maya/MApiNamespace.h>
#include <maya/MDGModifier.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class YmMavoDisplayPropertyCmd : public MPxCommand {
public:
    YmMavoDisplayPropertyCmd();
    ~YmMavoDisplayPropertyCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return m_operation == kSet; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();

    static const MString cmdString;

private:
    enum Operation { kNone = 0, kQueryAll = 1, kQuery = 2, kSet = 3 };
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    MStatus queryAllDisplayProperties();
    MStatus queryDisplayProperty();
    MStatus setDisplayProperty();

    MSelectionList m_objects;
    int m_operation = kNone;
    MString m_value;
    MObjectArray m_furNodes;
    MDGModifier m_modifier;
};

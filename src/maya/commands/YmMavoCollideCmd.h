#pragma once
// ymMavoCollide: wires meshes and dynamics fields to one fur node, as intersectors the node cuts strands
// against or as volume selectors inside which it disables, enables, wets or loosens strands, and empties
// the node's stored strand cuts. The work on strands is the fur node's; this command only connects.
#include <maya/MApiNamespace.h>
#include <maya/MDGModifier.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

/// Queues in `modifier` the selector settings a mesh or field shape lacks (by long name): the operation,
/// whether it acts on every strand, and the wetness and flexibility ranges. Attributes already on the
/// node keep their values, and undoing the modifier removes only the ones queued here.
MStatus AddVolumeSelectorOperationAttributesToNode(MObject& node, MDGModifier& modifier);

class YmMavoCollideCmd : public MPxCommand {
public:
    YmMavoCollideCmd();
    ~YmMavoCollideCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A call that only showed the help changed nothing and is no undo step.
    bool isUndoable() const override { return m_operation != kHelp; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation {
        kHelp = 1,
        kAddIntersectors = 2,
        kClearIntersectors = 3,
        kClearCachedStrandCuts = 4,
        kAddVolumeSelectors = 5,
        kClearVolumeSelectors = 6
    };
    MStatus parseArguments(const MArgList& args);
    void findNodes();
    MStatus clearIntersectors();
    MStatus addIntersectors();
    MStatus clearCachedStrandCuts();
    MStatus clearVolumeSelectors();
    MStatus addVolumeSelectors();
    void run(MDGModifier& modifier, int line);

    MSelectionList m_selection;
    MObjectArray m_furNodes;
    MObjectArray m_fields;
    MObjectArray m_meshes;
    int m_operation = kHelp;
    MDGModifier m_addSelectors;
    MDGModifier m_clearSelectors;
    MDGModifier m_addIntersectors;
    MDGModifier m_clearIntersectors;
    MDGModifier m_strandCuts;
};

#pragma once
// ymMavoMerge: the first fur node among the objects takes over the grooming of the others.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <memory>
#include <vector>

#include "YMavoStrandMerge.h"

class YmMavoFurNode;

class YmMavoMergeCmd : public MPxCommand {
public:
    YmMavoMergeCmd();
    ~YmMavoMergeCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return m_undo != nullptr; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

    /// What the first merge changed of the destination, for undo: positions, colours and every
    /// per-strand value the merge writes (root flags, density, width, wetness, flexibility).
    struct UndoState;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    MStatus merge();
    /// The destination copies the source's growth settings, regrows, and blends towards it.
    MStatus emulate();

    MSelectionList m_objects;
    int m_operation = 1;
    YMavoStrandMerge::Settings m_settings;
    double m_emulationBlendWeight = 1.0;
    std::vector<YmMavoFurNode*> m_furNodes;
    std::unique_ptr<UndoState> m_undo;
};

#pragma once
// The strand-select tool's command: sets, adds to or removes from the index list of a strand-select
// node (making the node on a fur node that has none). One command is one undo step; its finalized form
// is recorded as a "set" of the whole resulting selection, so that replaying it gives the same list.
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <set>
#include <vector>

class YmMavoFurNode;
class YmMavoStrandSelectNode;

class YmMavoStrandSelectToolCommand : public MPxToolCommand {
public:
    static const MString typeName;  ///< "ymMavoStrandSelectToolCommand"
    enum class Mode { kNone, kSet, kAdd, kRemove };

    YmMavoStrandSelectToolCommand();
    ~YmMavoStrandSelectToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    /// The mode word and the strand indices of an argument list. Every argument after `-strands`/`-s`
    /// that is a whole integer is an index (the others are skipped); false for an unknown mode word,
    /// whose text goes to `badMode`.
    static bool parseArguments(const MArgList& args, Mode& mode, std::vector<int>& strands, MString& badMode);

    const std::set<int>& before() const { return m_before; }
    const std::set<int>& after() const { return m_after; }
    bool createdNode() const { return m_nodeCreated; }

private:
    MStatus stateToAttributes(const std::set<int>& strands);

    YmMavoFurNode* m_furNode = nullptr;
    YmMavoStrandSelectNode* m_selectNode = nullptr;
    MDagModifier m_modifier;
    bool m_nodeCreated = false;
    std::set<int> m_before;
    std::set<int> m_after;
};

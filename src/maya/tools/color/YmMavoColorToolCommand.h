#pragma once

// The colour tool's command: each doIt is one dab that repaints the display colours of the strands under
// a screen-space ring; the colours each touched strand had before its first change and after its last
// are recorded, so that the whole stroke is one undo step that undo and redo exchange exactly.

#include <maya/MArgList.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstdint>
#include <map>
#include <vector>

class YMavoFur;
class YmMavoFurNode;

class YmMavoColorToolCommand : public MPxToolCommand {
public:
    static const MString typeName;  ///< "ymMavoColorToolCommand"

    /// R, G, B of every vertex of one strand, root first, each a colour byte / 255.
    struct UndoRedoData {
        std::vector<float> colours;
    };
    using Record = std::map<std::uint64_t, UndoRedoData>;

    YmMavoColorToolCommand();
    ~YmMavoColorToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    int state() const { return m_state; }
    const Record& undoRecord() const { return m_undo; }
    const Record& redoRecord() const { return m_redo; }

private:
    MStatus dab();
    /// Writes a record's colours into the groom and ends the colour batch.
    void replay(const Record& record);
    /// Ends a colour batch: the strands' bounding boxes stay as they were, and the painted colours are
    /// kept rather than regenerated.
    static void endBatch(YMavoFur& fur);
    /// Switches the fur node's `isColoured` on or off.
    void setColoured(bool on);

    MArgList m_arguments;
    int m_state = 0;
    YmMavoFurNode* m_furNode = nullptr;
    // Whether the first dab switched `isColoured` on, so that undo switches it back off.
    bool m_switchedColouredOn = false;
    Record m_undo;
    Record m_redo;
};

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
class YMavoStrand;
class YmMavoFurNode;

class YmMavoColorToolCommand : public MPxToolCommand {
public:
    static const MString typeName;  ///< "ymMavoColorToolCommand"

    /// The colours of the strands a stroke touched, as the groom's bytes: for the k-th strand touched,
    /// R, G, B of each of its n vertices, root first, at 3 * n * k.
    struct Record {
        std::size_t verticesPerStrand = 0;
        std::vector<std::uint64_t> strands;
        std::vector<unsigned char> bytes;
        bool empty() const { return strands.empty(); }
    };

    YmMavoColorToolCommand();
    ~YmMavoColorToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    int state() const { return m_state; }
    /// A dab's screen search failed (said to the user): the stroke paints no more, and its context puts
    /// back what the dabs before painted instead of finalizing it.
    bool searchFailed() const { return m_searchFailed; }
    /// The strands the stroke repainted so far.
    std::size_t touchedStrands() const { return m_undo.strands.size(); }

    /// One dab's painting of the strands a screen search found, with the dab's arguments as `doIt` takes
    /// them: every vertex of each enabled strand projected to the active view's port, those under the
    /// ring repainted, the records kept. `doIt` runs the search and then this; a caller that searched
    /// already (after a first `doIt` found the fur node) calls it directly.
    MStatus paintStrands(const MArgList& dabArguments, const std::vector<YMavoStrand*>& strands);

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
    bool m_searchFailed = false;
    YmMavoFurNode* m_furNode = nullptr;
    // Whether the first dab switched `isColoured` on, so that undo switches it back off.
    bool m_switchedColouredOn = false;
    // The colours before each touched strand's first change and after its last; a strand's place in both
    // records, by strand index (-1 for a strand not touched).
    Record m_undo;
    Record m_redo;
    std::vector<std::int64_t> m_slot;
};

#pragma once

// The mix-in of tool commands whose strokes undo and redo by recorded strand poses: before a strand is
// first changed in a stroke its vertices are recorded as the undo pose, after every change as the redo
// pose, so that redo never computes the stroke again.

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "YMavoVertexBuffer.h"
#include "YmMavoStrandPoses.h"

class YMavoFur;
class YMavoStrand;
class YmMavoFurNode;

class YmMavoToolCommand {
public:
    /// Strand index -> its vertices (positions and colour-and-distance records) at recording time, one
    /// record of any length per entry (a stroke's own poses are kept flat, as `YmMavoStrandPoses`).
    using PoseMap = std::map<std::uint64_t, YMavoVertexBuffer>;

    YmMavoToolCommand() = default;
    virtual ~YmMavoToolCommand();

    /// Binds the command to the fur node and evaluates it (`settleFur`): a stroke takes the groom as the
    /// pending edits give it, so that an edit left pending just before (a script's setAttr of a clump set)
    /// lands before the stroke and not over the strands it shapes.
    void furNodeObj(MObject node);
    MObject furNodeObj() const;
    /// The fur node, or null when none is set, the object is no fur node, or the node has been deleted
    /// since (a new scene, or a delete while the stroke waits on the undo queue).
    YmMavoFurNode* furNode() const;
    /// The node's groom without forcing an evaluation, or null.
    YMavoFur* fur() const;

    /// The first pose recorded in the stroke wins.
    void storeUndoStrandPose(const std::vector<YMavoStrand*>& strands);
    /// The strands' current vertices replace the undo pose of those of them it already holds.
    void retakeUndoStrandPose(const std::vector<YMavoStrand*>& strands);
    /// The last pose recorded wins.
    void storeRedoStrandPose(const std::vector<YMavoStrand*>& strands);
    void applyUndoStrandPose();
    void applyRedoStrandPose();

    /// Evaluates the fur node, and so every clump node pending on it, before an undo or redo puts a
    /// recorded state back: what a step undone or redone before left pending lands first, not over the
    /// state put back, so that the groom after any run of undos and redos does not depend on whether
    /// the fur was evaluated between them.
    void settleFur() const;
    /// The same for the fur node that owns `groom`; nothing for a null groom or one no fur node owns.
    static void settleFur(YMavoFur* groom);

    /// Whether every positional argument is a finite number (or a truth word) but those at the positions
    /// `texts` names (ramp texts and the like); otherwise writes "<who> - argument N is not a number: <text>"
    /// and answers false, so that a command's casts never meet text, NaN or infinity. The list's length is
    /// the caller's to check first.
    static bool numbersBut(const MArgList& args, std::initializer_list<unsigned> texts, const char* who);
    /// Whether the numbers at the positions `at` (pixel coordinates a command reads as whole numbers) lie
    /// in the range of an int; otherwise writes "<who> - argument N is not a pixel position: <text>" and
    /// answers false. The positions are the caller's to have checked as numbers first.
    static bool pixelsAt(const MArgList& args, std::initializer_list<unsigned> at, const char* who);
    /// pixelsAt for commands that hand their positions on as the view's own short coordinates: the numbers
    /// must lie in the range of a short.
    static bool viewPixelsAt(const MArgList& args, std::initializer_list<unsigned> at, const char* who);

    const YmMavoStrandPoses& undoPoses() const { return m_undoPoses; }
    const YmMavoStrandPoses& redoPoses() const { return m_redoPoses; }
    /// 0 new, 1 executed, 2 finalised.
    int state() const { return m_state; }
    void state(int s) { m_state = s; }

    /// Puts the recorded positions back in one edit batch closed with the positions flag. Entries whose
    /// strand is gone are skipped; a record and a strand of different vertex counts share only the
    /// vertices both hold. Colours are recorded, and put back only `withColours`.
    static void applyStrandPose(YMavoFur& fur, const PoseMap& poses, bool withColours = false);
    static void applyStrandPose(YMavoFur& fur, const YmMavoStrandPoses& poses, bool withColours = false);

protected:
    /// Starts the undo and redo poses on the storage a finished command kept (see YmMavoKeptStorage), for
    /// a command whose steps record thousands of strands; `keepPoses`, from its destructor, gives it back.
    void takeKeptPoses();
    void keepPoses();

private:
    // Reports (once per call) that the fur node of a stroke is gone.
    YMavoFur* furForUse(const char* who) const;

    MObject m_furNodeObj = MObject::kNullObj;
    MObjectHandle m_furNodeHandle;
    // Whether a node was given: a deleted node's object may read as null.
    bool m_hasFurNode = false;
    YmMavoStrandPoses m_undoPoses;
    YmMavoStrandPoses m_redoPoses;
    int m_state = 0;
};

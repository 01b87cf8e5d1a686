#pragma once

// One bend stroke (or flood): every drag step hands it 30 arguments; it turns the pointer movement into a
// bend direction, bends the strands under the brush with one strand bender each, blends the result by the
// fall-off weight, restores segment lengths, and keeps every touched strand's pose from before the stroke
// and after its last step (positions and colour-and-distance records) for undo and redo.

#include <maya/MArgList.h>
#include <maya/MPoint.h>
#include <maya/MPxToolCommand.h>
#include <maya/MString.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "YmMavoBendStrandData.h"
#include "YmMavoBendStroke.h"
#include "YmMavoToolCommand.h"
#include "YsplineAttr.h"

class YMavoStrand;

class YmMavoBendingToolCommand : public MPxToolCommand, public YmMavoToolCommand, public YmMavoBendStroke {
public:
    static constexpr unsigned int kNumArgs = 30;
    static const char* const typeName;

    YmMavoBendingToolCommand();
    ~YmMavoBendingToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    /// One bend step between two world-space points (both ignored on a flood).
    void bendHairs(MPoint& from, MPoint& to);
    MStatus getSelectedCurvePath();
    void evaluateFallOffRampAttr();

    void storeUndoStrandPose(const std::vector<YMavoStrand*>& strands);
    void storeRedoStrandPose(const std::vector<YMavoStrand*>& strands);
    /// Puts back positions and colour-and-distance records in one edit batch.
    void applyStrandPose(const YmMavoStrandPoses& poses);

    const YmMavoStrandPoses& bendUndoPoses() const { return m_undoPoses; }
    const YmMavoStrandPoses& bendRedoPoses() const { return m_redoPoses; }
    /// The stroke's record of a strand, null before the stroke touches it.
    const YmMavoBendStrandData* bendRecord(std::uint64_t strandIndex) const {
        return strandIndex < m_recordSlots.size() && m_recordSlots[strandIndex] != 0
                   ? &m_records[m_recordSlots[strandIndex] - 1]
                   : nullptr;
    }
    /// The strands the stroke may bend, in ascending index order.
    const std::vector<std::uint64_t>& effectSet() const { return m_effectSet; }
    /// Whether a flood bends its planned strands in groups of up to four (the default) or each alone, in the
    /// same order and with the same plans (both give the same bits; for comparisons).
    void setGroupedFlood(bool grouped) { m_groupedFlood = grouped; }

private:
    MArgList m_args;
    YmMavoStrandPoses m_undoPoses;
    YmMavoStrandPoses m_redoPoses;
    double m_radius = 0.0;
    double m_fallOff = 0.0;
    // Looked up once per strand and step: the records in first-touch order, found through one slot per strand
    // index (0: none yet, else the record's place + 1), and the effect set also as one flag per strand index,
    // so a flood over every strand neither hashes nor allocates a node per strand.
    std::vector<YmMavoBendStrandData> m_records;
    std::vector<std::uint32_t> m_recordSlots;
    std::vector<std::uint64_t> m_effectSet;
    std::vector<char> m_affected;
    // The records' first-touch shapes, laid one after another in blocks kept until the command is destroyed
    // (two heap arrays per record cost the calling thread an allocation each, and a free each at the end).
    std::vector<std::pair<std::unique_ptr<unsigned char[]>, std::size_t>> m_shapeBlocks;
    unsigned char* m_shapeNext = nullptr;
    std::size_t m_shapeLeft = 0;
    /// `bytes` (a multiple of 16) of shape storage, 16-byte aligned, valid while the command lives.
    unsigned char* shapeStorage(std::size_t bytes);
    /// Hands the records, their slots, the effect set, the shape blocks and the poses, emptied, to the next
    /// command.
    void keepStorage();
    bool m_curveBend = false;
    bool m_groupedFlood = true;
    MString m_fallOffRamp;
    YsplineAttr m_fallOffSpline;
    double m_effect = 1.0;
};

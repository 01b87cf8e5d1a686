#pragma once

// One trim stroke on the undo queue. The trim context cuts the strands during the stroke; at the release it
// hands this command the shapes the cut strands had before, and undo and redo exchange them with the
// strands' current vertices (so one operation serves both).

#include <maya/MPxToolCommand.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class YMavoFur;

class YmMavoTrimToolCommand : public MPxToolCommand {
public:
    YmMavoTrimToolCommand();
    ~YmMavoTrimToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    /// Strand index -> offset of its first saved vertex in `positions`.
    void setUndoData(const std::map<std::uint64_t, std::uint64_t>& strands, const std::vector<Yvec3<float>>& positions);
    void setFur(YMavoFur* fur) { m_fur = fur; }
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& strandData() const { return m_strandData; }
    const std::vector<Yvec3<float>>& cvData() const { return m_cvData; }

private:
    MStatus exchange();

    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_strandData;
    std::vector<Yvec3<float>> m_cvData;
    YMavoFur* m_fur = nullptr;
};

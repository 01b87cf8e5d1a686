#pragma once

// One smooth stroke (or flood): every drag step hands it 11 arguments; it moves the strands under the
// brush from the positions they had when the stroke first reached them towards their smoothing targets,
// with the highest brush weight met so far, and keeps both poses of each strand for undo and redo.

#include <maya/MArgList.h>
#include <maya/MPxToolCommand.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <map>
#include <vector>

#include "YmMavoSmoothingVolume.h"
#include "YmMavoToolCommand.h"
#include "YsplineAttr.h"

class YMavoStrand;

struct YmMavoSmoothStrandData {
    float strength = 0.0f;
    std::vector<Yvec3<float>> smoothedPositions;
    std::vector<Yvec3<float>> startPositions;
};

class YmMavoSmoothToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static constexpr unsigned int kNumArgs = 11;

    YmMavoSmoothToolCommand();
    ~YmMavoSmoothToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    /// As doIt, smoothing among the strands `found` instead of those the step's screen search finds (what a
    /// benchmark times apart from the search); a flood still takes every strand.
    MStatus doItOn(const MArgList& args, const std::vector<YMavoStrand*>& found);
    MStatus redoIt() override;
    MStatus undoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    MStatus clearStrandVertexPositions();
    static void snapshotStrand(const YMavoStrand& strand, YmMavoSmoothStrandData& data);
    MStatus prepareSmoothingVolume(float voxelScale);
    /// The smoothing target of a vertex in mode 0 or 1 (the zero vector for vertex 0 and other modes).
    Yvec3<float> smoothStrandVertex(YMavoStrand& strand, const YmMavoSmoothStrandData& data,
                                    std::uint64_t vertexIndex, int mode) const;
    static void smoothStrand(YMavoStrand& strand);
    static void fixLength(YMavoStrand& strand, float length);
    static void evaluateRampAttr(const MString& ramp, YsplineAttr& spline);
    MStatus applyStrandVertexPositions(bool smoothed);

    const std::map<std::uint64_t, YmMavoSmoothStrandData>& strandData() const { return m_strandData; }
    bool volumeFailed() const { return m_volumeFailed; }
    /// A step's screen search failed (said to the user): the stroke takes no more steps, and its context
    /// puts back what the steps before did instead of finalizing it.
    bool searchFailed() const { return m_searchFailed; }

private:
    // doIt up to the step: the fur node from the selection, the grid of mode 1.
    MStatus begin(const MArgList& args);
    // One step; `found`, when given, stands for the step's screen search.
    MStatus step(const std::vector<YMavoStrand*>* found);

    MArgList m_args;
    bool m_volumeFailed = false;
    bool m_searchFailed = false;
    bool m_volumePrepared = false;
    std::map<std::uint64_t, YmMavoSmoothStrandData> m_strandData;
    YmMavoSmoothingVolume m_volume;
    std::vector<float> m_segmentLengths;
    std::vector<long> m_segmentVoxels;
};

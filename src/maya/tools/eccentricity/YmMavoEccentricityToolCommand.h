#pragma once

// One eccentricity stroke (or flood): every drag step hands it 14 arguments; it waves the chosen strands
// under the brush (re-waving a strand from its shape at the stroke's first touch whenever the brush reaches
// it with a larger weight) and keeps the poses for undo and redo.

#include <maya/MArgList.h>
#include <maya/MPoint.h>
#include <maya/MPxToolCommand.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

#include "YAlignedAllocator.h"
#include "YRandomizer.h"
#include "YmMavoToolCommand.h"
#include "YsplineAttr.h"

class YMavoStrand;
class YMavoSubdPartition;

struct YmMavoEccentricityProcessedStrand {
    // The strand's vertices at the stroke's first touch: `count` of them from `start` of the command's kept
    // start positions.
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    double appliedWeight = 0.0;
    // The last call of the command that waved the strand (0 for none).
    std::uint64_t listedInCall = 0;
};

class YmMavoEccentricityToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static constexpr unsigned int kNumArgs = 14;

    YmMavoEccentricityToolCommand();
    ~YmMavoEccentricityToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    /// Reads the six switches from the current context by queries (false when they fail).
    void updateFlags();
    static void evaluateRampAttr(const MString& text, YsplineAttr& spline);
    void paintFurEccentricity(bool flood, const MPoint& hit);
    void addWaveyEffects(const std::vector<YMavoStrand*>& strands, const std::vector<float>& weights);
    /// Pushes vertices whose segment crosses the surface back out, 0.1 beyond the nearest surface point.
    void copeWithCollisitions(YMavoStrand& strand, const YMavoSubdPartition& partition);

    /// Whether the stroke chose the strand of this index to wave.
    bool isChosen(std::uint64_t index) const { return index < m_chosen.size() && m_chosen[std::size_t(index)]; }

private:
    // A strand's index and its root's distance from the hit in the world, had in the weights' pass.
    struct StrandFacts {
        std::uint64_t index = 0;
        std::uint64_t numVertices = 0;
        float distance = 0.0f;
    };
    /// What `addWaveyEffects` does; `facts`, when given, holds each listed strand's facts (the brush's step).
    void waveStrands(const std::vector<YMavoStrand*>& strands, const std::vector<float>& weights,
                     const std::vector<StrandFacts>* facts);

    MArgList m_args;
    std::uint64_t m_calls = 0;
    double m_radius = 1.0;
    double m_fallOff = 0.0;
    MString m_opacityRampString;
    MString m_fallOffRampString;
    double m_frequencyMin = 0.0, m_frequencyMax = 0.0;
    double m_amplitudeMin = 0.0, m_amplitudeMax = 0.0;
    double m_effects = 100.0;
    double m_offsetMin = 0.0, m_offsetMax = 0.0;
    bool m_randomizeFrequency = false, m_randomizeAmplitude = false, m_randomizeOffset = false;
    YsplineAttr m_opacityRamp;
    YsplineAttr m_fallOffRamp;
    YRandomizer m_waveRandomizer{0};
    YRandomizer m_mirrorRandomizer{0};
    // By strand index, so that a regrowth while the tool is active leaves nothing dangling: whether the stroke
    // chose the strand, and the slot of its record (record + 1, 0 for none). Records stay where they are as
    // more are added; a step looks each of its strands up in both, so neither is a tree.
    std::vector<std::uint8_t> m_chosen;
    std::size_t m_chosenCount = 0;
    std::vector<std::uint32_t> m_processedSlots;
    std::vector<YmMavoEccentricityProcessedStrand> m_processed;
    // Every record's start positions, back to back in the order the records were made (one block for the
    // stroke, not one per strand); growing it leaves the new positions unset until a record's vertices are
    // copied in.
    std::vector<Yvec3<float>, YDefaultInitAllocator<Yvec3<float>>> m_startPositions;
    bool m_wavyMode = false, m_mirror = false;
    float m_hitPoint[3] = {0.0f, 0.0f, 0.0f};
    double m_randomValue = 0.0;
    bool m_handlePenetration = true;
    bool m_flood = false;
};

/*
 * Declares the decision tables that steer the fur node's update and the object that holds one of
 * each for a node. The caller sets the node's flags, calls run() on the table of the stage at hand
 * and compares the answer with the constants of YmMavoFurNodeDecision. Each constructor takes its
 * flags as bool references, so run() needs no arguments.
 */
#pragma once
// The decision tables of the fur node's staged update. Each reads flags of the node by reference and
// answers the number of the action its stage takes; all five share one numbering.
#include "YLogicSieve.h"

#include <cstdint>

class YmMavoFurNode;

namespace YmMavoFurNodeDecision {
// The numbers are distinct across all the tables, so an answer such as kIgnore means the same
// whichever table gave it. None of them is 0.
constexpr std::int32_t kBuildSubd = 1;
constexpr std::int32_t kDeform = 2;
constexpr std::int32_t kGroomIsLocked = 3;
constexpr std::int32_t kGrow = 4;
constexpr std::int32_t kIgnore = 5;
constexpr std::int32_t kImpossiblePhaseError = 6;
constexpr std::int32_t kLoadGroomFile = 7;
constexpr std::int32_t kReadUpdateFile = 8;
constexpr std::int32_t kReadCurveFile = 9;
constexpr std::int32_t kReadBakeFile = 10;
constexpr std::int32_t kNoFileError = 11;
constexpr std::int32_t kNoGroomFileError = 12;
constexpr std::int32_t kTransformStrands = 13;
}  // namespace YmMavoFurNodeDecision

class GroomLoadLogicSieve : public YLogicSieve {
public:
    GroomLoadLogicSieve(bool& groomIsFresh, bool& phaseIsGroom, bool& phaseIsPlay, bool& phaseIsRecord,
                        bool& groomFilePathIsValid, bool& surfaceHasChanged, bool& strandScaleHasChanged,
                        bool& transformStrands, bool& hasDeformerNodes, bool& snapshotIsSet);
    std::int32_t run() const override;
};

class SubdBuildLogicSieve : public YLogicSieve {
public:
    SubdBuildLogicSieve(bool& groomIsFresh, bool& groomIsJustLoaded, bool& phaseIsGroom, bool& phaseIsPlay,
                        bool& phaseIsRecord, bool& surfaceHasChanged, bool& strandScaleHasChanged);
    std::int32_t run() const override;
};

class GrowLogicSieve : public YLogicSieve {
public:
    // Takes no play or record flag: growth can happen in the groom phase alone.
    GrowLogicSieve(bool& groomIsFresh, bool& groomIsJustLoaded, bool& phaseIsGroom, bool& growthIsEnabled,
                   bool& masterDensityChanged, bool& groomDensityScaleChanged, bool& growthSeedChanged);
    std::int32_t run() const override;
};

class PlayLogicSieve : public YLogicSieve {
public:
    PlayLogicSieve(bool& phaseIsGroom, bool& phaseIsPlay, bool& phaseIsRecord, bool& updateFilePathIsValid,
                   bool& curveFilePathIsValid, bool& bakeFilePathIsValid, bool& surfaceHasChanged,
                   bool& strandScaleHasChanged, bool& transformStrands);
    std::int32_t run() const override;
};

class DeformLogicSieve : public YLogicSieve {
public:
    DeformLogicSieve(bool& phaseIsGroom, bool& phaseIsPlay, bool& phaseIsRecord, bool& transformStrands,
                     bool& haveDeformerNodes);
    std::int32_t run() const override;
};

// The five tables of one node, bound to its flags.
class YmMavoFurNodeSieves {
public:
    // explicit keeps a node from being turned into a set of tables by an implicit conversion. The
    // node must outlive the object, whose tables refer to its flags.
    explicit YmMavoFurNodeSieves(YmMavoFurNode& node);
    GroomLoadLogicSieve mGroomLoadSieve;
    SubdBuildLogicSieve mSubdBuildSieve;
    GrowLogicSieve mGrowSieve;
    PlayLogicSieve mPlaySieve;
    DeformLogicSieve mDeformSieve;
};

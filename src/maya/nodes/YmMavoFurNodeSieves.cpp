/*
 * Picks one action number for each stage of the fur node's update from the node's boolean flags. A
 * constructor registers its flags and the possible answers under readable labels and then calls
 * compile(); run() later reads the flags by position and tests its rules from top to bottom, the
 * first that fits giving the answer. The order of the rules is therefore part of the logic. Four
 * of the tables answer an error unless exactly one of the groom, play and record flags is set,
 * while the growth table looks at the groom flag alone.
 */
#include "YmMavoFurNodeSieves.h"

#include "YmMavoFurNode.h"

using namespace YmMavoFurNodeDecision;

namespace {
// Adding the flags as 0 or 1 rejects both bad cases at once: no phase gives 0, groom and play
// together give 2, and only a sum of 1 passes.
bool singlePhase(bool groom, bool play, bool record) { return int(groom) + int(play) + int(record) == 1; }
}  // namespace

GroomLoadLogicSieve::GroomLoadLogicSieve(bool& groomIsFresh, bool& phaseIsGroom, bool& phaseIsPlay,
                                         bool& phaseIsRecord, bool& groomFilePathIsValid,
                                         bool& surfaceHasChanged, bool& strandScaleHasChanged,
                                         bool& transformStrands, bool& hasDeformerNodes, bool& snapshotIsSet)
    : YLogicSieve("load groom logic") {
    // The positions that run() reads follow this order, "groom is fresh" being 0 and "snapshot is
    // set" 9, so an input added in the middle shifts the numbers run() has to use.
    addInput("groom is fresh", groomIsFresh);
    addInput("phase is groom", phaseIsGroom);
    addInput("phase is play", phaseIsPlay);
    addInput("phase is record", phaseIsRecord);
    addInput("groom file path is valid", groomFilePathIsValid);
    addInput("surface has changed", surfaceHasChanged);
    addInput("strand scale has changed", strandScaleHasChanged);
    addInput("transform strands", transformStrands);
    addInput("has deformer nodes", hasDeformerNodes);
    addInput("snapshot is set", snapshotIsSet);
    addOutput("load groom file", kLoadGroomFile);
    addOutput("ignore", kIgnore);
    addOutput("impossible phase error", kImpossiblePhaseError);
    addOutput("no groom file error", kNoGroomFileError);
    compile();
}

std::int32_t GroomLoadLogicSieve::run() const {
    const bool fresh = input(std::size_t(0)), groom = input(1), play = input(2), record = input(3);
    const bool pathValid = input(4), surfaceChanged = input(5), scaleChanged = input(6);
    const bool transform = input(7), deformers = input(8), snapshot = input(9);
    if (!singlePhase(groom, play, record)) return kImpossiblePhaseError;
    // A node in the groom phase may start without a file, so a missing path is no error here;
    // GrowLogicSieve can then grow the strands instead.
    if (fresh && groom) return pathValid ? kLoadGroomFile : kIgnore;
    // Play and record need an existing groom, hence the error. Both fresh rules stand before the
    // snapshot rule, so a fresh node loads even when a snapshot is set.
    if (fresh) return pathValid ? kLoadGroomFile : kNoGroomFileError;
    // From here on the groom is already in place, and in the groom phase it is not read again,
    // even when the surface has changed.
    if (groom) return kIgnore;
    if (snapshot) return kIgnore;
    // Played strands that are neither transformed nor deformed come from a strand file (see
    // PlayLogicSieve), so a changed surface calls for no reload.
    if (play && !transform && !deformers) return kIgnore;
    // Deformers alone are enough for a reload: record with deformer nodes, an unchanged surface
    // and a valid path gives kLoadGroomFile on each run.
    if (surfaceChanged || scaleChanged || deformers) return pathValid ? kLoadGroomFile : kNoGroomFileError;
    return kIgnore;
}

SubdBuildLogicSieve::SubdBuildLogicSieve(bool& groomIsFresh, bool& groomIsJustLoaded, bool& phaseIsGroom,
                                         bool& phaseIsPlay, bool& phaseIsRecord, bool& surfaceHasChanged,
                                         bool& strandScaleHasChanged)
    : YLogicSieve("subd build logic") {
    addInput("groom is fresh", groomIsFresh);
    addInput("groom is just loaded", groomIsJustLoaded);
    addInput("phase is groom", phaseIsGroom);
    addInput("phase is play", phaseIsPlay);
    addInput("phase is record", phaseIsRecord);
    addInput("surface has changed", surfaceHasChanged);
    addInput("strand scale has changed", strandScaleHasChanged);
    addOutput("build subd", kBuildSubd);
    addOutput("ignore", kIgnore);
    addOutput("impossible phase error", kImpossiblePhaseError);
    addOutput("groom is locked", kGroomIsLocked);
    compile();
}

std::int32_t SubdBuildLogicSieve::run() const {
    const bool fresh = input(std::size_t(0)), justLoaded = input(1), groom = input(2), play = input(3);
    const bool record = input(4), surfaceChanged = input(5), scaleChanged = input(6);
    if (!singlePhase(groom, play, record)) return kImpossiblePhaseError;
    // Tested before the lock below, so a groom that is new or has just been read gets its surface
    // in the groom phase too, even if the surface flags are set.
    if (fresh || justLoaded) return kBuildSubd;
    if (!surfaceChanged && !scaleChanged) return kIgnore;
    // The surface may not change under a groom being edited.
    if (groom) return kGroomIsLocked;
    return kBuildSubd;
}

GrowLogicSieve::GrowLogicSieve(bool& groomIsFresh, bool& groomIsJustLoaded, bool& phaseIsGroom,
                               bool& growthIsEnabled, bool& masterDensityChanged, bool& groomDensityScaleChanged,
                               bool& growthSeedChanged)
    : YLogicSieve("grow logic") {
    addInput("groom is fresh", groomIsFresh);
    addInput("groom is just loaded", groomIsJustLoaded);
    addInput("phase is groom", phaseIsGroom);
    addInput("growth is enabled", growthIsEnabled);
    addInput("master density changed", masterDensityChanged);
    addInput("groomDensity scale changed", groomDensityScaleChanged);
    addInput("growth seed changed", growthSeedChanged);
    addOutput("grow", kGrow);
    addOutput("ignore", kIgnore);
    compile();
}

std::int32_t GrowLogicSieve::run() const {
    const bool fresh = input(std::size_t(0)), justLoaded = input(1), groom = input(2), enabled = input(3);
    const bool densityChanged = input(4), scaleChanged = input(5), seedChanged = input(6);
    // A groom just read from its file keeps its strands: justLoaded blocks growth even if the
    // density or seed changed as well. A fresh groom grows without any change, which covers a
    // groom phase started without a file.
    if (groom && enabled && !justLoaded && (fresh || densityChanged || scaleChanged || seedChanged)) return kGrow;
    return kIgnore;
}

PlayLogicSieve::PlayLogicSieve(bool& phaseIsGroom, bool& phaseIsPlay, bool& phaseIsRecord,
                               bool& updateFilePathIsValid, bool& curveFilePathIsValid, bool& bakeFilePathIsValid,
                               bool& surfaceHasChanged, bool& strandScaleHasChanged, bool& transformStrands)
    : YLogicSieve("play logic") {
    addInput("phase is groom", phaseIsGroom);
    addInput("phase is play", phaseIsPlay);
    addInput("phase is record", phaseIsRecord);
    addInput("strands Update file path is valid", updateFilePathIsValid);
    addInput("strands Maruvel YCF file path is valid", curveFilePathIsValid);
    addInput("strands Bake file path is valid", bakeFilePathIsValid);
    addInput("surface has changed", surfaceHasChanged);
    addInput("strand scale has changed", strandScaleHasChanged);
    addInput("transform strands", transformStrands);
    addOutput("read strands Update file", kReadUpdateFile);
    addOutput("read strands Maruvel YCF File", kReadCurveFile);
    addOutput("read strands Bake File", kReadBakeFile);
    addOutput("transform strands", kTransformStrands);
    addOutput("ignore", kIgnore);
    addOutput("impossible phase error", kImpossiblePhaseError);
    addOutput("no file error", kNoFileError);
    compile();
}

std::int32_t PlayLogicSieve::run() const {
    const bool groom = input(std::size_t(0)), play = input(1), record = input(2);
    const bool updatePath = input(3), curvePath = input(4), bakePath = input(5);
    // Read for completeness: every input is looked at on every call, though no answer depends on these.
    (void)input(6);
    (void)input(7);
    const bool transform = input(8);
    if (!singlePhase(groom, play, record)) return kImpossiblePhaseError;
    if (groom) return kIgnore;
    // Recording works on transformed strands whatever "transform strands" says; in play the flag
    // decides, and it wins over the strand files.
    if (record) return kTransformStrands;
    if (transform) return kTransformStrands;
    // The first valid path wins: with both an update path and a bake path the update file is read.
    if (updatePath) return kReadUpdateFile;
    if (curvePath) return kReadCurveFile;
    if (bakePath) return kReadBakeFile;
    return kNoFileError;
}

DeformLogicSieve::DeformLogicSieve(bool& phaseIsGroom, bool& phaseIsPlay, bool& phaseIsRecord,
                                   bool& transformStrands, bool& haveDeformerNodes)
    : YLogicSieve("deform logic") {
    addInput("phase is groom", phaseIsGroom);
    addInput("phase is play", phaseIsPlay);
    addInput("phase is record", phaseIsRecord);
    addInput("transform strands", transformStrands);
    addInput("have deformer nodes", haveDeformerNodes);
    addOutput("deform", kDeform);
    addOutput("ignore", kIgnore);
    addOutput("impossible phase error", kImpossiblePhaseError);
    compile();
}

std::int32_t DeformLogicSieve::run() const {
    const bool groom = input(std::size_t(0)), play = input(1), record = input(2);
    const bool transform = input(3), deformers = input(4);
    // Tested before the phases: without deformer nodes the answer is kIgnore even when the phase
    // flags contradict each other.
    if (!deformers) return kIgnore;
    if (!singlePhase(groom, play, record)) return kImpossiblePhaseError;
    if (groom) return kIgnore;
    if (record) return kDeform;
    // In play only transformed strands are deformed; those that PlayLogicSieve has read from a
    // file stay as they were read.
    return transform ? kDeform : kIgnore;
}

// Binds the tables to the members of n itself, so a flag changed later is seen by the next run().
// The arguments are all bool&, so two swapped ones would still compile: their order must match the
// constructors above.
YmMavoFurNodeSieves::YmMavoFurNodeSieves(YmMavoFurNode& n)
    : mGroomLoadSieve(n.mGroomIsFresh, n.mPhaseIsGroom, n.mPhaseIsPlay, n.mPhaseIsRecord, n.mGroomFilePathIsValid,
                      n.mSurfaceHasChanged, n.mStrandScaleHasChanged, n.mTransformStrands, n.mHasDeformerNodes,
                      n.mSnapshotIsSet),
      mSubdBuildSieve(n.mGroomIsFresh, n.mGroomIsJustLoaded, n.mPhaseIsGroom, n.mPhaseIsPlay, n.mPhaseIsRecord,
                      n.mSurfaceHasChanged, n.mStrandScaleHasChanged),
      mGrowSieve(n.mGroomIsFresh, n.mGroomIsJustLoaded, n.mPhaseIsGroom, n.mGrowthIsEnabled,
                 n.mMasterDensityChanged, n.mGroomDensityScaleChanged, n.mGrowthSeedChanged),
      mPlaySieve(n.mPhaseIsGroom, n.mPhaseIsPlay, n.mPhaseIsRecord, n.mUpdateFilePathIsValid,
                 n.mCurveFilePathIsValid, n.mBakeFilePathIsValid, n.mSurfaceHasChanged, n.mStrandScaleHasChanged,
                 n.mTransformStrands),
      mDeformSieve(n.mPhaseIsGroom, n.mPhaseIsPlay, n.mPhaseIsRecord, n.mTransformStrands, n.mHasDeformerNodes) {}

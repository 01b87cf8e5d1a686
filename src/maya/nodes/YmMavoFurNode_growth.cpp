// The groom-load, growth, playback, experimental and recording stages of the staged update.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <omp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "YMavoFurGrowth.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeSieves.h"

namespace {

using FractionAttribute = YMavoStrandAttributes::Attribute<YFraction1>;

// A per-strand fraction (one byte each) as floats in 0..1, strand by strand.
std::vector<float> saveFractions(const YMavoFur& fur, const FractionAttribute* attribute) {
    std::vector<float> values;
    if (!attribute) return values;
    const std::size_t count = std::min<std::size_t>(fur.numStrands(), attribute->numStrands());
    values.reserve(count);
    for (std::size_t s = 0; s < count; ++s) values.push_back(attribute->value(s).value / 255.0f);
    return values;
}

void restoreFractions(FractionAttribute* attribute, const std::vector<float>& values) {
    if (!attribute || attribute->numStrands() < values.size()) return;
    for (std::size_t s = 0; s < values.size(); ++s) attribute->value(s) = YFraction1::fromFloat(values[s]);
}

}  // namespace

std::string YmMavoFurNode::stageMessagePrefix() const {
    return "YmMavoFurNode::compute(ca_update) - [" + std::string(name().asChar()) + "] - [" +
           YMavoHelpers::timeString() + "] - ";
}

void YmMavoFurNode::settleWrapData() {
    if (mPhaseIsGroom || !mTransformStrands || !mWrapStrandsInMemory) {
        mFur.clearStrandsWrapData();
        mWrapDataIsCaptured = false;
    } else if (!mWrapDataIsCaptured) {
        mFur.captureStrandsWrapData(true);
        mWrapDataIsCaptured = true;
    }
}

MStatus YmMavoFurNode::compute_update_groomLoad(MDataBlock& block) {
    traceStage("compute_update_groomLoad");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Groom Load.." << std::endl;
    std::int32_t decision = mSieves->mGroomLoadSieve.run();
    if (mGroomIsReturning && mGroomFilePathIsValid && decision == YmMavoFurNodeDecision::kIgnore) {
        // Back in the groom phase the groom is the one groomed, whatever poses playback went through:
        // it comes from its file, as when a scene opens in the groom phase. The snapshot kept for
        // playback stands for the same file and is taken again from it.
        yMavoMsg << yMavoDebug << prefix << "Groom Load.. back to grooming, the groom comes from its file"
                 << std::endl;
        mSnapshotIsSet = false;
        decision = YmMavoFurNodeDecision::kLoadGroomFile;
    }
    switch (decision) {
        case YmMavoFurNodeDecision::kLoadGroomFile: {
            yMavoMsg << yMavoDebug << prefix << "Groom Load.. loading" << std::endl;
            std::vector<float> wetness, flexibility;
            if (mFur.numStrands() > 0) {
                wetness = saveFractions(mFur, mFur.attributes().wetnessAttr());
                flexibility = saveFractions(mFur, mFur.attributes().flexibilityAttr());
            }
            const Phase phase = static_cast<Phase>(block.inputValue(ia_phase).asShort());
            const MString path = block.inputValue(ia_groomFilePath).asString();
            const short displayProperty = block.inputValue(ia_displayProperty).asShort();
            readGroomFile(phase, path);
            // The strand-to-paint-vertex map belonged to the strands before the load.
            mPaintStrandVertices.clear();
            // Values painted before the load survive it only when the strands are still the same ones.
            const std::size_t count = mFur.numStrands();
            if (count != 0 && wetness.size() == count && flexibility.size() == count) {
                restoreFractions(mFur.attributes().wetnessAttr(), wetness);
                restoreFractions(mFur.attributes().flexibilityAttr(), flexibility);
            }
            if (displayProperty == 0) updateStrandColours(block);
            break;
        }
        case YmMavoFurNodeDecision::kIgnore:
            yMavoMsg << yMavoDebug << prefix << "Groom Load.. ignoring" << std::endl;
            break;
        case YmMavoFurNodeDecision::kNoGroomFileError:
            yMavoMsg << yMavoError << prefix
                     << "Groom Load.. there is no groom file to load. Did you first save your scene in groom "
                        "phase?"
                     << std::endl;
            break;
        case YmMavoFurNodeDecision::kImpossiblePhaseError:
            yMavoMsg << yMavoError << "YmMavoFurNode::compute(ca_update) - [" << name().asChar() << "] - "
                     << "Groom Load.. can't determine what phase you are in." << std::endl;
            break;
        default:
            break;
    }
    settleWrapData();
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_update_grow(MDataBlock& block) {
    traceStage("compute_update_grow");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Grow.." << std::endl;
    if (mKeptGroomTakenBack) {
        // The strands taken back are those growth gave at this density before.
        yMavoMsg << yMavoDebug << prefix << "Grow.. the groom kept at this density is taken back"
                 << std::endl;
        return MStatus::kSuccess;
    }
    switch (mSieves->mGrowSieve.run()) {
        case YmMavoFurNodeDecision::kGrow: {
            yMavoMsg << yMavoDebug << prefix << "Grow.. growing" << std::endl;
            const double jitter = block.inputValue(ia_growthJitter).asDouble();
            const int neighbours = block.inputValue(ia_growthNumNeighbors).asInt();
            const bool preserveLength = block.inputValue(ia_growthPreserveLength).asBool();
            mFur.density() = static_cast<float>(mGroomDensity);
            mFur.growthIsEnabled() = mGrowthIsEnabled;
            mFur.growthSeed(static_cast<long>(mGrowthSeed));
            mFur.growthJitter() = static_cast<float>(jitter);
            mFur.growthNumNeighbors() = static_cast<std::size_t>(std::max(neighbours, 0));
            mFur.growthPreserveLength() = preserveLength;
            // More strands than the process can hold are not grown: the node keeps the strands it has
            // (an undo of the density then finds them as they were). A count past the strand indices is
            // left to growth, which refuses it with its own error.
            std::size_t target = 0;
            std::string why;
            if (mFur.growthIsEnabled() && YMavoFurGrowth::targetCount(mFur, mFur.density(), target, why) &&
                target > mFur.numStrands() && !evaluationFits(mFur.numVerticesPerStrand(), target, 0, why)) {
                yMavoMsg << yMavoWarn << "YmMavoFurNode [" << name().asChar() << "]: masterDensity "
                         << mMasterDensity << " (a density of " << mFur.density() << "): " << why
                         << " No strands grown; the node keeps its " << mFur.numStrands() << "." << std::endl;
                break;
            }
            mFur.grow(nullptr);
            // Values painted on paint meshes reach the new strands.
            repaintNewStrands();
            compute_updateFromPaintMeshes(MPlug(thisMObject(), ca_updateFromPaintMeshes), block);
            break;
        }
        case YmMavoFurNodeDecision::kIgnore:
            yMavoMsg << yMavoDebug << prefix << "Grow.. ignoring" << std::endl;
            break;
        default:
            break;
    }
    return MStatus::kSuccess;
}

bool YmMavoFurNode::deformerIsConnected() const {
    const MPlug deformers(thisMObject(), ia_deformers);
    const unsigned int connected = deformers.numConnectedElements();
    for (unsigned int i = 0; i < connected; ++i)
        if (deformers.connectionByPhysicalIndex(i).isDestination()) return true;
    return false;
}

MStatus YmMavoFurNode::compute_update_play(MDataBlock& block) {
    traceStage("compute_update_play");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Play.." << std::endl;
    const Phase phase = static_cast<Phase>(block.inputValue(ia_phase).asShort());
    const std::int32_t answer = mSieves->mPlaySieve.run();
    if (answer == YmMavoFurNodeDecision::kIgnore) {
        yMavoMsg << yMavoDebug << prefix << "Play.. ignoring" << std::endl;
        mStrandsAreValid = true;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoDebug << prefix
             << "Play.. transforming transformable strands according to their reroot mode." << std::endl;
    const bool keep = block.inputValue(ia_storeGroomPositionsInMemory).asBool();
    if (deformerIsConnected()) {
        // Pulling the deformers evaluates their nodes (a guide-curve deformer reads each of its curves):
        // host work on this thread that shares nothing with the re-rooting, which runs on the other
        // threads meanwhile. A connected element is there once pulled, so the deformers' copy of the
        // positions is taken as the pull would have it taken.
        // On one thread, or inside a parallel region, there are no other threads: the strands are
        // re-rooted first, as without a deformer.
        const float scale = mShapeResizingScale;
        const bool fromSnapshot = mSnapshotIsSet;
        const int threads = omp_get_max_threads();
        mReroot.start(
            [this, scale, keep, fromSnapshot, threads] {
                omp_set_num_threads(threads);
                mFur.rerootStrands(scale, keep, fromSnapshot, true);
            },
            threads > 1 && !omp_in_parallel());
        // What the pull throws leaves only once the re-rooting has ended: the callers' guards (the
        // update's re-entry flag, which the re-rooting reads) come undone on the way out.
        struct SettleOnUnwind {
            YmMavoFurNode& node;
            ~SettleOnUnwind() { node.settleReroot(); }
        } settleOnUnwind{*this};
        block.inputArrayValue(ia_deformers);
        mReroot.wait();
    } else {
        MArrayDataHandle deformers = block.inputArrayValue(ia_deformers);
        mFur.rerootStrands(mShapeResizingScale, keep, mSnapshotIsSet, deformers.elementCount() > 0);
    }
    mStrandsAreValid = true;
    switch (answer) {
        case YmMavoFurNodeDecision::kReadUpdateFile: {
            yMavoMsg << yMavoDebug << prefix << "Play.. reading update file" << std::endl;
            const MString path = block.inputValue(ia_strandsUpdateFilePath).asString();
            mStrandsAreValid = readUpdateFile(phase, path) == MStatus::kSuccess;
            break;
        }
        case YmMavoFurNodeDecision::kNoFileError:
            yMavoMsg << yMavoError << prefix
                     << "Play.. want to read strands from a Mavo Update file ... but none were given."
                     << std::endl;
            mStrandsAreValid = false;
            break;
        case YmMavoFurNodeDecision::kImpossiblePhaseError:
            yMavoMsg << yMavoError << prefix << "Play.. can't determine what phase you're in" << std::endl;
            mStrandsAreValid = false;
            break;
        default:
            break;
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_update_postExperimental(MDataBlock&) {
    traceStage("compute_update_postExperimental");
    yMavoMsg << yMavoDebug << stageMessagePrefix() << "Experimental.." << std::endl;
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_update_record(MDataBlock& block) {
    traceStage("compute_update_record");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Record.." << std::endl;
    const double fraction = block.inputValue(ia_fractionOfStrands).asDouble();
    if (mUpdateFilePathIsValid) {
        yMavoMsg << yMavoDebug << prefix << "Record.. recording update file" << std::endl;
        const MString path = block.inputValue(ia_strandsUpdateFilePath).asString();
        const short level = block.inputValue(ia_strandsUpdateFileCompressionLevel).asShort();
        writeUpdateFile(kPhaseRecord, path, static_cast<float>(fraction), level);
    } else {
        yMavoMsg << yMavoError << prefix
                 << "Record.. no Mavo Update file name or Bake file name was provided, to record into."
                 << std::endl;
    }
    return MStatus::kSuccess;
}

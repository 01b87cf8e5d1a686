// The volume-selection and intersector stages: selectors enable or disable strand roots or set wetness
// and flexibility from the share of each strand inside them; intersectors cut strands where they first
// cross a mesh, live or from a cache of cuts kept on the node.
#include "YmMavoFurNode.h"

#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnIntArrayData.h>

#include <cmath>

namespace {

// The value between low and high at the share x, stored as a byte of 1/255 steps.
YFraction1 fractionAtShare(float x, float low, float high) { return YFraction1::fromFloat(x * high + (1.0f - x) * low); }

// Null data and data that is not an integer array both come back as an empty vector, so callers
// need no separate error path. The result is a copy that can be edited freely and written back
// with `setIntArrayValue`.
std::vector<int> intArrayValue(MDataBlock& block, const MObject& attribute) {
    std::vector<int> out;
    const MObject data = block.inputValue(attribute).data();
    if (data.isNull()) return out;
    MStatus status;
    MFnIntArrayData fn(data, &status);
    if (!status) return out;
    const MIntArray values = fn.array();
    out.reserve(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) out.push_back(values[i]);
    return out;
}

// An empty vector is published as an empty array. On a failure the error is reported and the
// function returns before the output is set or marked clean.
void setIntArrayValue(MDataBlock& block, const MObject& attribute, const std::vector<int>& values) {
    MIntArray array;
    for (int v : values) array.append(v);
    MFnIntArrayData fn;
    MStatus status;
    const MObject data = fn.create(array, &status);
    if (!status) return status.pAPIerror("src/maya/nodes/YmMavoFurNode_volumes", __LINE__);
    MDataHandle out = block.outputValue(attribute, &status);
    if (!status) return status.pAPIerror("src/maya/nodes/YmMavoFurNode_volumes", __LINE__);
    out.set(data);
    out.setClean();
}

}  // namespace

// Gathers one vertex selection with its settings per selector, turns each selection into a share
// per strand, and applies the selector's operation strand by strand.
MStatus YmMavoFurNode::compute_update_volumeSelection(MDataBlock& block) {
    traceStage("compute_update_volumeSelection");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Volume Selection.." << std::endl;
    // The strand vertices the fields work on are brought up to date before their forces are read.
    block.inputValue(oa_volumeSelectorDataToFields);
    // `outputArrayValue` gives access to the arrays without evaluating what is connected, so an
    // idle stage costs only two counts.
    if (block.outputArrayValue(ia_volumeSelectorMeshes).elementCount() == 0 &&
        block.outputArrayValue(ia_volumeSelectorForceFromFields).elementCount() == 0) {
        yMavoMsg << yMavoDebug << prefix << "Volume Selection.. ignoring" << std::endl;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoDebug << prefix << "Volume Selection.. applying" << std::endl;

    // `selections[k]` belongs to `settings[k]`; whatever is appended to one list must be appended
    // to the other in the same order.
    std::vector<VertexSelection> selections, fieldSelections;
    std::vector<VolumeSelectionSettings> settings, fieldSettings;
    collectStrandsFromVolumeSelectorMeshes(block, selections, settings);
    collectStrandsFromVolumeSelectorFieldsForces(block, fieldSelections, fieldSettings);
    // Mesh selectors come first and field selectors after them. Where two selectors write the same
    // property of a strand, the later one wins, so this order is part of the result.
    selections.insert(selections.end(), fieldSelections.begin(), fieldSelections.end());
    settings.insert(settings.end(), fieldSettings.begin(), fieldSettings.end());

    const std::size_t s = mFur.numStrands();
    // Each selected vertex adds one equal part: with 5 vertices per strand, 3 vertices inside give
    // a share of 0.6.
    const float weight = 1.0f / static_cast<float>(mFur.numVerticesPerStrand());
    auto* wetness = mFur.attributes().wetnessAttr();
    auto* flexibility = mFur.attributes().flexibilityAttr();
    std::vector<float> coverage(s);
    for (std::size_t k = 0; k < selections.size(); ++k) {
        const VolumeSelectionSettings& set = settings[k];
        const int op = set.operation;
        // Only operations 1 and 2 touch the strands themselves and need the update bracket; 3 and
        // 4 write attribute values.
        if (op == 1 || op == 2) mFur.startUpdatingStrands();
        // The buffer is shared by the selectors, so the previous one's shares have to be wiped
        // first.
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        for (const auto& triple : selections[k])
            if (std::get<1>(triple) < s) coverage[std::get<1>(triple)] += weight;
        for (std::size_t i = 0; i < s; ++i) {
            float x = coverage[i];
            // Rounding, or a vertex listed twice, can push the sum above 1; the negated test also
            // turns a NaN into 1. A selector that is not global skips strands it does not touch,
            // while a global one goes on to apply its operation to them with a share of 0.
            if (!(x <= 1.0f)) x = 1.0f;
            else if (!set.isGlobal && x <= 0.0f) continue;
            switch (op) {
            case 1:
                // One vertex inside is enough to disable the root. A root is enabled here only by
                // a global selector, for strands wholly outside; operation 2 is the mirror image.
                mFur.strand(i)->isRootEnabled(x <= 0.0f);
                break;
            case 2:
                mFur.strand(i)->isRootEnabled(x > 0.0f);
                break;
            case 3:
                // With a share of 0.6, a minimum of 0.2 and a maximum of 0.8 the result is 0.6 *
                // 0.8 + 0.4 * 0.2 = 0.56. The attribute may be absent or cover fewer strands than
                // the groom, hence both tests.
                if (wetness && i < wetness->numStrands()) wetness->value(i) = fractionAtShare(x, set.wetnessMin, set.wetnessMax);
                break;
            case 4:
                if (flexibility && i < flexibility->numStrands())
                    flexibility->value(i) = fractionAtShare(x, set.flexibilityMin, set.flexibilityMax);
                break;
            default:
                break;
            }
        }
        if (op == 1 || op == 2) mFur.stopUpdatingStrands(0x1);
    }
    return MStatus::kSuccess;
}

// Mode 0 cuts live and empties the cache, 1 cuts live and records the lowest cuts in the cache, 2
// uses the cache alone, and 3 cuts live on top of a cache it leaves unchanged.
MStatus YmMavoFurNode::compute_update_intersectors(MDataBlock& block) {
    traceStage("compute_update_intersectors");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Intersectors.." << std::endl;
    const unsigned int numMeshes = block.outputArrayValue(ia_intersectorMeshes).elementCount();
    const bool doCut = block.inputValue(ia_intersectorDoCut).asBool();
    const int mode = block.inputValue(ia_intersectorCacheMode).asShort();
    const float minLength = static_cast<float>(block.inputValue(ia_intersectorMinStrandLength).asDouble());
    const float maxLength = static_cast<float>(block.inputValue(ia_intersectorMaxStrandLength).asDouble());
    const short rerootState = block.inputValue(ia_intersectorStrandsWithRerootState).asShort();
    const short deformState = block.inputValue(ia_intersectorStrandsWithDeformState).asShort();
    const std::vector<int> excludedList = intArrayValue(block, ia_intersectorExcludedStrands);
    const std::set<int> excluded(excludedList.begin(), excludedList.end());
    // Mode 2 needs no mesh, since its cuts come from the cache. Leaving here writes neither output
    // array, so the cache is kept while cutting is switched off.
    if (!doCut || (mode != 2 && numMeshes == 0)) {
        yMavoMsg << yMavoDebug << prefix << "Intersectors.. ignoring" << std::endl;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoDebug << prefix << "Intersectors.. applying" << std::endl;

    // The cache lives in the node's own output between evaluations: it is read here, edited by the
    // chosen mode and written back at the end.
    std::vector<int> cache = intArrayValue(block, oa_intersectorCachedStrandCuts);
    std::vector<int> live = intArrayValue(block, oa_intersectorLiveStrandCuts);
    const std::size_t s = mFur.numStrands();
    mFur.startUpdatingStrands();

    // Both length limits are inclusive. Deform state 0 keeps only strands with the flag, 1 only
    // those without it, and other values keep both. The loops below ask this before they cut the
    // strand, so the length tested is the one from before its live cut.
    auto eligible = [&](std::size_t i) {
        const YMavoStrand* strand = mFur.strand(i);
        const float length = strand->length();
        if (length < minLength || length > maxLength) return false;
        // Every strand counts as rerooting.
        if (rerootState == 1) return false;
        const bool deforms = (strand->flags() & 0x10) != 0;
        if (deformState == 0 && !deforms) return false;
        if (deformState == 1 && deforms) return false;
        return excluded.count(static_cast<int>(i)) == 0;
    };
    // A function rather than a value, so that mode 2 never evaluates the meshes. The map holds at
    // most one cut per strand.
    auto collected = [&]() {
        std::map<unsigned long, unsigned long> cuts;
        collectStrandsFromIntersectorMeshes(block, cuts);
        return cuts;
    };
    auto cutAt = [&](std::size_t strand, std::size_t k) { mFur.strand(strand)->cut(k); };
    // A negative entry means no cut. The loop stops at the shorter of cache and groom, and it does
    // not ask `eligible`: cached cuts apply whatever the filters say now.
    auto reapplyCache = [&]() {
        for (std::size_t i = 0; i < std::min(cache.size(), s); ++i)
            if (cache[i] >= 0) cutAt(i, static_cast<std::size_t>(cache[i]));
    };

    switch (mode) {
    case 0:
        live.assign(s, -1);
        cache.clear();
        for (const auto& [strand, k] : collected()) {
            if (strand >= s || !eligible(strand)) continue;
            cutAt(strand, k);
            live[strand] = static_cast<int>(k);
        }
        break;
    case 1:
        live.assign(s, -1);
        // Entries are indexed by strand, so a cache of another length no longer matches the groom
        // and is started afresh.
        if (cache.size() != s) cache.assign(s, -1);
        for (const auto& [strand, k] : collected()) {
            if (strand >= s || !eligible(strand)) continue;
            // Only a lower cut replaces a cached one. With 5 cached, a crossing at 3 is cut and
            // stored, while one at 7 is passed over and leaves `live` at -1.
            if (cache[strand] == -1 || static_cast<long>(k) < cache[strand]) {
                cutAt(strand, k);
                cache[strand] = static_cast<int>(k);
                live[strand] = static_cast<int>(k);
            }
        }
        // Brings back cuts found in earlier evaluations, also on strands that no mesh crosses at
        // present.
        reapplyCache();
        break;
    case 2:
        live.clear();
        reapplyCache();
        break;
    case 3:
        live.assign(s, -1);
        for (const auto& [strand, k] : collected()) {
            if (strand >= s || !eligible(strand)) continue;
            // The size test must come first: this mode does not resize the cache, which may be
            // shorter than the groom. A strand beyond its end counts as having no cached cut.
            if (strand >= cache.size() || cache[strand] == -1 || static_cast<long>(k) < cache[strand]) {
                cutAt(strand, k);
                live[strand] = static_cast<int>(k);
            }
        }
        reapplyCache();
        break;
    default:
        break;
    }
    // Closes the bracket opened before the switch; every mode, the default included, passes
    // through here and then writes both arrays.
    mFur.stopUpdatingStrands(0x2);
    setIntArrayValue(block, oa_intersectorCachedStrandCuts, cache);
    setIntArrayValue(block, oa_intersectorLiveStrandCuts, live);
    return MStatus::kSuccess;
}

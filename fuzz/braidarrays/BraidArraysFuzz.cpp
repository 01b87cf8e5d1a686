// Feeds braid curve, fiber property and seed arrays of any lengths, counts and element types to
// the braid procedural's readers on a node of its type. Whatever the arrays hold, the reader must stay in bounds and either
// refuse the node (no braids) or give every braid exactly the curve sizes its counts announce.
#include <ai.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzBytes.h"
#include "TrelixBraidArrays.h"
#include "arnoldsim/ArnoldSim.h"

namespace {

struct Reader : fuzzbytes::Bytes {
    using Bytes::Bytes;
    int value() { return static_cast<int>(static_cast<std::int8_t>(byte())); }
};

AtNode* node() {
    static AtNode* n = [] {
        std::string error;
        if (!arnoldsim::loadPlugin(TRELIX_ARNOLD_PROCEDURAL_PATH, error)) std::abort();
        return AiNode(AiUniverse(), AtString("TrelixArnoldProcedural"), AtString("fuzz"));
    }();
    return n;
}

/// An array of up to 63 elements and 1 to 3 keys, mostly of the type the parameter wants.
AtArray* Array(Reader& in, std::uint8_t type) {
    const std::uint8_t shape = in.byte();
    const std::uint32_t elements = shape & 63u;
    const std::uint8_t keys = static_cast<std::uint8_t>(1 + (shape >> 6) % 3);
    const std::uint8_t kinds[4] = {type, type, type, static_cast<std::uint8_t>(type == AI_TYPE_INT ? AI_TYPE_FLOAT : AI_TYPE_INT)};
    const std::uint8_t t = kinds[in.byte() & 3u];
    AtArray* a = AiArrayAllocate(elements, keys, t);
    for (std::uint32_t i = 0; i < elements * keys; ++i) {
        if (t == AI_TYPE_INT) AiArraySetInt(a, i, in.value());
        if (t == AI_TYPE_FLOAT) AiArraySetFlt(a, i, 0.25f * in.value());
        if (t == AI_TYPE_MATRIX) AiArraySetMtx(a, i, AiM4Identity());
    }
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    arnoldsim::clearMessages();
    AtNode* n = node();
    const std::size_t B = in.byte() % 5;
    const char* ints[4] = {"_cv_counts", "_knot_counts", "_normal_counts", "_radius_counts"};
    const char* floats[6] = {"_cvs", "_knots", "_normal_values", "_normal_params", "_radius_values", "_radius_params"};
    for (const char* prefix : {"mainCurve", "refCurve"}) {
        for (const char* s : ints) AiNodeSetArray(n, (std::string(prefix) + s).c_str(), Array(in, AI_TYPE_INT));
        for (const char* s : floats) AiNodeSetArray(n, (std::string(prefix) + s).c_str(), Array(in, AI_TYPE_FLOAT));
    }
    AiNodeSetArray(n, "worldXforms", Array(in, AI_TYPE_MATRIX));
    AiNodeSetArray(n, "num_fibers", Array(in, AI_TYPE_INT));
    AiNodeSetArray(n, "fiber_width", Array(in, AI_TYPE_FLOAT));
    // The other fiber properties and the random seeds come last, so that shorter inputs leave them
    // empty: an empty seed array is how nodes written without seeds arrive.
    for (const char* p : {"fly_away_loop_probability", "fly_away_loop_variance", "fly_away_tip_probability",
                          "fly_away_tip_variance", "fly_away_tip_length", "fly_away_tip_clustering",
                          "fly_away_tip_cluster_skip_ratio", "fly_away_tip_num_clusters", "fiber_twisting",
                          "fiber_tip_scale", "fiber_tip_scale_offset", "fiber_tip_retraction",
                          "fiber_tip_retraction_range", "fiber_tip_cap_extent", "fiber_tip_cap_shape"})
        AiNodeSetArray(n, p, Array(in, AI_TYPE_FLOAT));
    AiNodeSetArray(n, "random_seed", Array(in, AI_TYPE_INT));
    BraidSetAndMotionSamples braids;
    braids.braids.setNumBraids(B);
    for (const char* prefix : {"mainCurve", "refCurve"}) {
        const bool main = std::strcmp(prefix, "mainCurve") == 0;
        if (!deserialize_braid_curvedata(n, braids, prefix)) {
            if (braids.braids.getNumBraids() != 0 || !braids.motionSamples.empty()) std::abort();
            return 0;
        }
        const AtArray* counts[4];
        for (int c = 0; c < 4; ++c) counts[c] = AiNodeGetArray(n, (std::string(prefix) + ints[c]).c_str());
        for (std::size_t b = 0; b < braids.braids.getNumBraids(); ++b) {
            const auto* d = braids.braids.getBraid(b);
            if (!d) std::abort();
            const orvo::trelix::CurveData& c = main ? d->curve : d->refCurve;
            const auto at = [&](int k) { return static_cast<std::size_t>(AiArrayGetInt(counts[k], static_cast<std::uint32_t>(b))); };
            if (c.cvs.size() != at(0) || c.knots.size() != at(1) || c.normalParams.size() != at(2) ||
                c.normalValues.size() != 3 * at(2) || c.radiusValues.size() != at(3) || c.radiusParams.size() != at(3))
                std::abort();
        }
    }
    if (!deserialize_braid_properties(n, braids.braids)) {
        if (braids.braids.getNumBraids() != 0) std::abort();
        return 0;
    }
    // Every braid has the seed its entry gives, or seed 0 when the seeds do not cover the braids.
    const AtArray* seeds = AiNodeGetArray(n, "random_seed");
    const std::size_t count = braids.braids.getNumBraids();
    const bool fits = seeds && AiArrayGetType(seeds) == AI_TYPE_INT && AiArrayGetNumElements(seeds) >= count;
    for (std::size_t b = 0; b < count; ++b) {
        const auto* d = braids.braids.getBraid(b);
        const int want = fits ? AiArrayGetInt(seeds, static_cast<std::uint32_t>(b)) : 0;
        if (!d || d->curveProperties.RandomSeed != want) std::abort();
    }
    return 0;
}

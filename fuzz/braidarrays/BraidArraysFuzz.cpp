// Feeds braid curve, fiber property, seed and shaping-property arrays of any lengths, counts and
// element types to a node of the braid procedural's type. The procedural's readers must stay in
// bounds and either refuse the node (no braids) or give every braid exactly the curve sizes its
// counts announce, and the seed and shaping property its arrays give (or the default).
// Then the node is rendered: the Arnold layer's render runs the procedural's Init, NumNodes,
// GetNode and Cleanup over the same arrays, as the renderer does, and the one curves node it emits
// must be consistent (points as many as the counts add up to, at most 255 keys, one radius or one
// per point inside the curves' end points, no array left mapped).
#include <ai.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzBytes.h"
#include "TrelixBraidArrays.h"
#include "core/BraidSettings.h"
#include "arnoldsim/ArnoldSim.h"

namespace {

struct Reader : fuzzbytes::Bytes {
    using Bytes::Bytes;
    int value() { return static_cast<int>(static_cast<std::int8_t>(byte())); }
};

// A broken promise names its line before the abort that reports the input.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

bool loaded() {
    static const bool ok = [] {
        arnoldsim::echoMessages(std::getenv("MAVO_FUZZ_MESSAGES") != nullptr);
        std::string error;
        return arnoldsim::loadPlugin(TRELIX_ARNOLD_PROCEDURAL_PATH, error);
    }();
    return ok;
}

// The procedural's whole path over the node's arrays, in the node's own universe.
void render(AtUniverse* universe) {
    const long mapsBefore = arnoldsim::openArrayMaps();
    const std::vector<arnoldsim::Expansion> e = arnoldsim::render(universe, 1);
    check(e.size() == 1 && e[0].initResult == 1 && e[0].numNodes == 1 && e[0].nodes.size() == 1);
    const AtNode* curves = e[0].nodes[0];
    check(curves != nullptr && AiNodeIs(curves, AtString("curves")) && std::string(AiNodeGetName(curves)) == "fuzz/curves");
    const AtArray* points = AiNodeGetArray(curves, AtString("points"));
    if (points != nullptr && AiArrayGetNumElements(points) > 0) {
        check(AiArrayGetType(points) == AI_TYPE_VECTOR && AiArrayGetNumKeys(points) >= 1 && AiArrayGetNumKeys(points) <= 255);
        const AtArray* counts = AiNodeGetArray(curves, AtString("num_points"));
        check(counts != nullptr && AiArrayGetType(counts) == AI_TYPE_UINT);
        const std::uint32_t curvesCount = AiArrayGetNumElements(counts);
        std::uint64_t total = 0;
        const auto* n = static_cast<const std::uint32_t*>(AiArrayMapConst(counts));
        for (std::uint32_t i = 0; i < curvesCount; ++i) total += n[i];
        AiArrayUnmapConst(counts);
        check(total == AiArrayGetNumElements(points));
        const AtArray* radius = AiNodeGetArray(curves, AtString("radius"));
        check(radius != nullptr && AiArrayGetType(radius) == AI_TYPE_FLOAT);
        const std::uint32_t r = AiArrayGetNumElements(radius);
        check(r == 1 || r == total - 2ull * curvesCount);
    }
    check(arnoldsim::openArrayMaps() == mapsBefore);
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

// After the readers: renders the same node, then drops its universe.
// Renders what was read and ends the universe; gives back whether the arrays were taken.
bool readersDone(AtUniverse* universe, bool taken) {
    render(universe);
    AiUniverseDestroy(universe);
    return taken;
}

// The row of the named setting in a table of the settings rule.
template <std::size_t N>
const orvo::trelix::BraidSettingRow& settingRow(const orvo::trelix::BraidSettingRow (&rows)[N], const char* name) {
    for (const auto& row : rows)
        if (std::strcmp(row.name, name) == 0) return row;
    std::abort();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (!loaded()) std::abort();
    Reader in{data, size};
    arnoldsim::clearMessages();
    AtUniverse* universe = AiUniverse();
    AtNode* n = AiNode(universe, AtString("TrelixArnoldProcedural"), AtString("fuzz"));
    check(n != nullptr);
    const std::size_t B = in.byte() % 5;
    AiNodeSetInt(n, "num_braids", static_cast<int>(B));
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
    // Two of the shaping properties, one of each element type, last again: shorter inputs leave
    // them empty, as nodes written before they travelled arrive.
    AiNodeSetArray(n, "layout_num_strands", Array(in, AI_TYPE_INT));
    AiNodeSetArray(n, "curve_tapering", Array(in, AI_TYPE_FLOAT));
    BraidSetAndMotionSamples braids;
    braids.braids.setNumBraids(B);
    for (const char* prefix : {"mainCurve", "refCurve"}) {
        const bool main = std::strcmp(prefix, "mainCurve") == 0;
        if (!deserialize_braid_curvedata(n, braids, prefix)) {
            if (braids.braids.getNumBraids() != 0 || !braids.motionSamples.empty()) std::abort();
            return readersDone(universe, false);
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
        return readersDone(universe, false);
    }
    // Every braid has the seed its entry gives, or seed 0 when the seeds do not cover the braids.
    const AtArray* seeds = AiNodeGetArray(n, "random_seed");
    const std::size_t count = braids.braids.getNumBraids();
    const bool fits = seeds && AiArrayGetType(seeds) == AI_TYPE_INT && AiArrayGetNumElements(seeds) >= count;
    for (std::size_t b = 0; b < count; ++b) {
        const auto* d = braids.braids.getBraid(b);
        // The settings rule holds the seed in its limits, as it holds every setting a reader hands on.
        const int want = static_cast<int>(orvo::trelix::AdmittedBraidSetting(
            settingRow(orvo::trelix::kBraidPropertyRows, "RandomSeed"),
            fits ? AiArrayGetInt(seeds, static_cast<std::uint32_t>(b)) : 0));
        if (!d || d->curveProperties.RandomSeed != want) std::abort();
    }
    // Every braid has the shaping property its entry gives, or the library's default when the array
    // does not cover the braids; a float that is the default's own float keeps the default.
    const orvo::trelix::InputBraidData defaults;
    const AtArray* strands = AiNodeGetArray(n, "layout_num_strands");
    const AtArray* tapering = AiNodeGetArray(n, "curve_tapering");
    const auto covers = [&](const AtArray* a, std::uint8_t type) {
        return a && AiArrayGetType(a) == type && AiArrayGetNumElements(a) >= count &&
               AiArrayGetNumElements(a) > 0;
    };
    for (std::size_t b = 0; b < count; ++b) {
        const auto* d = braids.braids.getBraid(b);
        const std::uint32_t i = static_cast<std::uint32_t>(b);
        const int wantStrands = static_cast<int>(orvo::trelix::AdmittedBraidSetting(
            settingRow(orvo::trelix::kBraidLayoutRows, "NumStrands"),
            covers(strands, AI_TYPE_INT) ? AiArrayGetInt(strands, i) : defaults.layoutParameters.NumStrands));
        const double byDefault = defaults.curveProperties.Tapering;
        const float carried = covers(tapering, AI_TYPE_FLOAT) ? AiArrayGetFlt(tapering, i) : float(byDefault);
        const double wantTapering = orvo::trelix::AdmittedBraidSetting(
            settingRow(orvo::trelix::kBraidPropertyRows, "Tapering"),
            carried == float(byDefault) ? byDefault : double(carried));
        check(d && d->layoutParameters.NumStrands == wantStrands &&
              d->curveProperties.Tapering == wantTapering);
    }
    return readersDone(universe, true);
}

}  // namespace

MAVO_FUZZ_READER(readsIn)

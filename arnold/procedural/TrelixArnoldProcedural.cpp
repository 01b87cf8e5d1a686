// The braid procedural's entry points: the braids arrive as plain arrays on the node, are read back
// into a braid set in Init, and their fibers become one curves node.
#include <ai.h>

#include <cstring>
#include <exception>
#include <new>

#include "TrelixBraidArrays.h"

AI_PROCEDURAL_NODE_EXPORT_METHODS(TrelixArnoldProceduralMtd);

namespace {

// Declares the ten arrays of one curve, for example mainCurve_cv_counts from the prefix mainCurve.
// The suffixes must be spelled as in kSuffixes of TrelixBraidArrays.cpp, because the reader looks
// the arrays up by name.
void CurveParameters(AtList* params, const char* prefix) {
    const std::string p(prefix);
    // ints[i] belongs to suffixes[i]: the four count arrays are INT, the six value arrays FLOAT.
    // deserialize_braid_curvedata refuses an array of another type.
    const bool ints[10] = {true, true, false, false, true, true, false, false, false, false};
    const char* const suffixes[10] = {"_cv_counts",     "_knot_counts",   "_cvs",          "_knots",
                                      "_normal_counts", "_radius_counts", "_normal_values", "_normal_params",
                                      "_radius_values", "_radius_params"};
    for (int i = 0; i < 10; ++i)
        AiParameterArray((p + suffixes[i]).c_str(), AiArrayAllocate(0, 1, ints[i] ? AI_TYPE_INT : AI_TYPE_FLOAT));
}

}  // namespace

// The defaults are zero braids and arrays without elements, so a node on which nothing was set
// reads as an empty set and raises no warning.
node_parameters {
    (void)nentry;
    AiParameterArray("worldXforms", AiArrayAllocate(0, 1, AI_TYPE_MATRIX));
    AiParameterInt("num_braids", 0);
    AiParameterArray("num_fibers", AiArrayAllocate(0, 1, AI_TYPE_INT));
    for (const char* name :
         {"fly_away_loop_probability", "fly_away_loop_variance", "fly_away_tip_probability", "fly_away_tip_variance",
          "fly_away_tip_length", "fly_away_tip_clustering", "fly_away_tip_cluster_skip_ratio",
          "fly_away_tip_num_clusters", "fiber_twisting", "fiber_width", "fiber_tip_scale", "fiber_tip_scale_offset",
          "fiber_tip_retraction", "fiber_tip_retraction_range", "fiber_tip_cap_extent", "fiber_tip_cap_shape"})
        AiParameterArray(name, AiArrayAllocate(0, 1, AI_TYPE_FLOAT));
    CurveParameters(params, "mainCurve");
    CurveParameters(params, "refCurve");
    // Declared last, after the parameters every exported node has carried.
    AiParameterArray("random_seed", AiArrayAllocate(0, 1, AI_TYPE_INT));
    for (const auto& [name, type] : braid_shape_parameters())
        AiParameterArray(name, AiArrayAllocate(0, 1, type));
}

procedural_init {
    // Nothing may escape into the renderer: a failure leaves the node without braids.
    try {
        // Handed to user_ptr before any reading, so an exception further down leaves an object
        // that procedural_cleanup deletes.
        auto* data = new BraidSetAndMotionSamples();
        *user_ptr = data;
        const int count = AiNodeGetInt(node, AtString("num_braids"));
        // A negative count becomes 0 here; cast directly, -1 would ask for 18446744073709551615
        // braids. The set must have its size before the readers run, as they take the number of
        // braids from it.
        data->braids.setNumBraids(count > 0 ? static_cast<std::uint64_t>(count) : 0);
        // A failed curve read has already emptied the set, and the && then skips the remaining
        // reads.
        if (deserialize_braid_curvedata(node, *data, "mainCurve") && deserialize_braid_curvedata(node, *data, "refCurve"))
            deserialize_braid_properties(node, data->braids);
        // Motion samples exist just when the control points had several keys. The reader leaves
        // in->curve at the last key, so a braid without a usable reference curve gets that last
        // pose as its reference, and it stays the same while createFibers swaps in->curve from key
        // to key.
        if (!data->motionSamples.empty()) {
            data->braids.lockTopology = true;
            for (std::size_t b = 0; b < data->braids.getNumBraids(); ++b) {
                orvo::trelix::InputBraidData* in = data->braids.editBraidData(b);
                if (in && !in->refCurve.isUsable()) in->refCurve = in->curve;
            }
        }
        AiMsgInfo("[TrelixArnoldProcedural] %s", "initalized BraidSet");
    } catch (const std::exception& e) {
        AiMsgError("[TrelixArnoldProcedural] %s", e.what());
    }
    return 1;
}

procedural_cleanup {
    (void)node;
    delete static_cast<BraidSetAndMotionSamples*>(user_ptr);
    AiMsgInfo("[TrelixArnoldProcedural] %s", "Cleaned up BraidSet");
    return 1;
}

procedural_num_nodes {
    (void)node;
    (void)user_ptr;
    return 1;
}

// Without braid data, or when createFibers throws, the curves node is still returned, possibly
// without points.
procedural_get_node {
    auto* data = static_cast<BraidSetAndMotionSamples*>(user_ptr);
    if (i != 0) return nullptr;
    const std::string name = std::string(AiNodeGetName(node) ? AiNodeGetName(node) : "") + "/curves";
    AtNode* curves = AiNode(AiNodeGetUniverse(node), AtString("curves"), AtString(name.c_str()), node);
    if (curves == nullptr) return nullptr;
    AiNodeSetFlt(curves, AtString("motion_start"), AiNodeGetFlt(node, AtString("motion_start")));
    AiNodeSetFlt(curves, AtString("motion_end"), AiNodeGetFlt(node, AtString("motion_end")));
    try {
        if (data) createFibers(curves, *data);
    } catch (const std::exception& e) {
        AiMsgError("[TrelixArnoldProcedural] %s", e.what());
    }
    return curves;
}

node_loader {
    if (i > 0) return false;
    node->methods = TrelixArnoldProceduralMtd;
    node->output_type = AI_TYPE_NONE;
    node->name = "TrelixArnoldProcedural";
    node->node_type = AI_NODE_SHAPE_PROCEDURAL;
    std::strcpy(node->version, AI_VERSION);
    return true;
}

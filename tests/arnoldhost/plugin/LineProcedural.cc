// A procedural plug-in written against ai.h alone: it emits one linear curve per procedural node,
// named after its parent, with as many CVs as its "count" parameter and one points key per
// motion key it is asked for.
#include <ai.h>

#include <cstring>
#include <string>
#include <vector>

AI_PROCEDURAL_NODE_EXPORT_METHODS(LineProceduralMtd);

namespace {
struct Line {
    int count = 0;
    int keys = 1;
};
}  // namespace

node_parameters {
    (void)nentry;
    AiParameterInt("count", 4);
    AiParameterInt("keys", 1);
}

procedural_init {
    auto* line = new Line();
    line->count = AiNodeGetInt(node, "count");
    line->keys = AiNodeGetInt(node, "keys");
    *user_ptr = line;
    return line->count > 0 ? 1 : 0;
}

procedural_cleanup {
    (void)node;
    delete static_cast<Line*>(user_ptr);
    return 1;
}

procedural_num_nodes {
    (void)node;
    (void)user_ptr;
    return 1;
}

procedural_get_node {
    if (i != 0) return nullptr;
    const Line* line = static_cast<const Line*>(user_ptr);
    std::string name = std::string(AiNodeGetName(node)) + "/curves";
    AtNode* curves = AiNode(AiNodeGetUniverse(node), AtString("curves"), AtString(name.c_str()), node);
    AtArray* points = AiArrayAllocate(static_cast<uint32_t>(line->count), static_cast<uint8_t>(line->keys), AI_TYPE_VECTOR);
    for (int k = 0; k < line->keys; ++k) {
        std::vector<AtVector> p;
        for (int c = 0; c < line->count; ++c) p.emplace_back(float(c), float(k), 0.0f);
        AiArraySetKey(points, static_cast<uint8_t>(k), p.data());
    }
    const unsigned n = static_cast<unsigned>(line->count);
    AiNodeSetArray(curves, "points", points);
    AiNodeSetArray(curves, "num_points", AiArrayConvert(1, 1, AI_TYPE_UINT, &n));
    AiNodeSetStr(curves, "basis", "linear");
    AiNodeSetFlt(curves, "motion_end", AiNodeGetFlt(node, "motion_end"));
    return curves;
}

node_loader {
    if (i > 0) return false;
    node->methods = LineProceduralMtd;
    node->output_type = AI_TYPE_NONE;
    node->name = "LineProcedural";
    node->node_type = AI_NODE_SHAPE_PROCEDURAL;
    std::strcpy(node->version, AI_VERSION);
    return true;
}

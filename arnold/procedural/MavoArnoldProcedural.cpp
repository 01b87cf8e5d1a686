// The groom procedural's entry points: one string parameter `args` holding the archive string,
// and one curves node per procedural node.
#include <ai.h>

#include <cstring>
#include <new>

#include "MavoArnold.h"

// Declares the procedural_* functions below and the method table built from them, which
// node_loader hands to the renderer.
AI_PROCEDURAL_NODE_EXPORT_METHODS(MavoArnoldProceduralMtd);

node_parameters {
    (void)nentry;
    AiParameterStr("args", "");
}

procedural_init {
    // Nothing may escape into the renderer: a failure leaves the node without a groom.
    try {
        // Stored in user_ptr before construct runs, so that procedural_cleanup can still find and
        // delete the object when construct throws.
        auto* object = new MavoArnold(AiNodeGetUniverse(node), AiNodeGetName(node) ? AiNodeGetName(node) : "");
        *user_ptr = object;
        const AtString args = AiNodeGetStr(node, AtString("args"));
        object->construct(args.c_str() ? args.c_str() : "", "");
    } catch (const std::exception& e) {
        AiMsgError("MavoArnoldProcedural: %s", e.what());
    }
    return 1;
}

procedural_cleanup {
    (void)node;
    delete static_cast<MavoArnold*>(user_ptr);
    return 1;
}

procedural_num_nodes {
    (void)node;
    (void)user_ptr;
    return 1;
}

// The renderer asks for nodes 0 up to the count from procedural_num_nodes, here just 0. The curves
// node gets the procedural as its parent and takes over its motion range, so that the points keys
// spread over the same time. If drawing throws, the node is still returned with what was set until
// then.
procedural_get_node {
    auto* object = static_cast<MavoArnold*>(user_ptr);
    if (i != 0 || object == nullptr) return nullptr;
    const std::string name = object->nodeName() + "/curves";
    AtNode* curves = AiNode(object->universe(), AtString("curves"), AtString(name.c_str()), node);
    if (curves == nullptr) return nullptr;
    AiNodeSetFlt(curves, AtString("motion_start"), AiNodeGetFlt(node, AtString("motion_start")));
    AiNodeSetFlt(curves, AtString("motion_end"), AiNodeGetFlt(node, AtString("motion_end")));
    try {
        object->drawStep1_strands(1000000.0f, curves);
    } catch (const std::exception& e) {
        AiMsgError("MavoArnoldProcedural: %s", e.what());
    }
    return curves;
}

// The renderer calls this with i = 0, 1 and so on until it returns false, so the library offers
// one node type.
node_loader {
    if (i > 0) return false;
    MavoArnold::routeMessagesToRenderer();
    node->methods = MavoArnoldProceduralMtd;
    node->output_type = AI_TYPE_NONE;
    node->name = "MavoArnoldProcedural";
    node->node_type = AI_NODE_SHAPE_PROCEDURAL;
    std::strcpy(node->version, AI_VERSION);
    return true;
}

#pragma once
#include "ai_api.h"
#include "ai_node_entry.h"
#include "ai_nodes.h"
#include "ai_version.h"

struct AtNode;
class AtUniverse;
struct AtParamValueMap;

typedef int (*AtProcInit)(AtNode* node, void** user_ptr);
typedef int (*AtProcCleanup)(const AtNode* node, void* user_ptr);
typedef int (*AtProcNumNodes)(const AtNode* node, void* user_ptr);
typedef AtNode* (*AtProcGetNode)(const AtNode* node, void* user_ptr, int i);

enum AtProcViewportMode { AI_PROC_BOXES = 0, AI_PROC_POINTS, AI_PROC_POLYGONS };

typedef int (*AtProcViewport)(const AtNode* node, AtUniverse* universe, AtProcViewportMode mode,
                              const AtParamValueMap* params);

/// The methods of a procedural node type.
struct AtProceduralNodeMethods {
    AtProcInit Init;
    AtProcCleanup Cleanup;
    AtProcNumNodes NumNodes;
    AtProcGetNode GetNode;
    AtProcViewport ProceduralViewport;
};

#define procedural_init static int ProceduralInit(AtNode* node, void** user_ptr)
#define procedural_cleanup static int ProceduralCleanup(const AtNode* node, void* user_ptr)
#define procedural_num_nodes static int ProceduralNumNodes(const AtNode* node, void* user_ptr)
#define procedural_get_node static AtNode* ProceduralGetNode(const AtNode* node, void* user_ptr, int i)

#define AI_PROCEDURAL_NODE_EXPORT_METHODS(tag)                                                      \
    AI_INSTANCE_COMMON_SHAPE_METHODS                                                                \
    procedural_init;                                                                                \
    procedural_cleanup;                                                                             \
    procedural_num_nodes;                                                                           \
    procedural_get_node;                                                                            \
    static AtProceduralNodeMethods ai_proc_mtds = {ProceduralInit, ProceduralCleanup, ProceduralNumNodes, \
                                                   ProceduralGetNode, nullptr};                     \
    static AtNodeMethods ai_node_mtds = {&ai_common_mtds, &ai_proc_mtds};                           \
    const AtNodeMethods* tag = &ai_node_mtds;

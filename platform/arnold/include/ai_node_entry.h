#pragma once
#include "ai_params.h"
#include "ai_string.h"

class AtRenderSession;
struct AtNode;
struct AtList;

#define AI_NODE_UNDEFINED     0x0000
#define AI_NODE_OPTIONS       0x0001
#define AI_NODE_CAMERA        0x0002
#define AI_NODE_LIGHT         0x0004
#define AI_NODE_SHAPE         0x0008
#define AI_NODE_SHADER        0x0010
#define AI_NODE_OVERRIDE      0x0020
#define AI_NODE_DRIVER        0x0040
#define AI_NODE_FILTER        0x0080
#define AI_NODE_COLOR_MANAGER 0x0800
#define AI_NODE_OPERATOR      0x1000
#define AI_NODE_IMAGER        0x2000
#define AI_NODE_RENDER_OUTPUT 0x4000
#define AI_NODE_ALL           0xFFFF

#define AI_NODE_SHAPE_PROCEDURAL 0x0100
#define AI_NODE_SHAPE_VOLUME     0x0200
#define AI_NODE_SHAPE_IMPLICIT   0x0400

/// A node type: built in, or declared by a plug-in's NodeLoader.
struct AtNodeEntry;

/// Methods common to all nodes.
struct AtCommonMethods {
    bool (*PluginInitialize)(void**);
    void (*PluginCleanup)(void*);
    void (*Parameters)(AtList*, AtNodeEntry*);
    void (*Initialize)(AtRenderSession*, AtNode*);
    void (*Update)(AtRenderSession*, AtNode*);
    void (*Finish)(AtNode*);
};

/// Node methods: the common ones and those of the node's kind (procedural, shader, ...).
struct AtNodeMethods {
    const AtCommonMethods* cmethods;
    const void* dmethods;
};

AI_API AI_PURE const AtNodeEntry* AiNodeEntryLookUp(const AtString name);
AI_API AI_PURE const char* AiNodeEntryGetName(const AtNodeEntry* nentry);
AI_API AI_PURE int AiNodeEntryGetType(const AtNodeEntry* nentry);
AI_API AI_PURE int AiNodeEntryGetNumParams(const AtNodeEntry* nentry);

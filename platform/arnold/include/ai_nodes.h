#pragma once
#include "ai_api.h"
#include "ai_node_entry.h"
#include "ai_params.h"
#include "ai_string.h"

class AtUniverse;
struct AtList;
struct AtNodeLib;

/// One node of a universe.
struct AtNode;

#define node_parameters static void Parameters(AtList* params, AtNodeEntry* nentry)
#define node_loader AI_EXPORT_LIB bool NodeLoader(int i, AtNodeLib* node)

// Shapes declare parameters only; initialise, update and finish are left empty.
#define AI_INSTANCE_COMMON_SHAPE_METHODS                                                            \
    node_parameters;                                                                                \
    static AtCommonMethods ai_common_mtds = {nullptr, nullptr, Parameters, nullptr, nullptr, nullptr};

AI_API AtNode* AiNode(AtUniverse* universe, const AtString nentry_name, const AtString name = AtString(),
                      const AtNode* parent = nullptr);
AI_API AI_PURE AtNode* AiNodeLookUpByName(const AtUniverse* universe, const AtString name,
                                          const AtNode* parent = nullptr);
AI_API AI_PURE bool AiNodeIs(const AtNode* node, AtString str);
AI_API AI_PURE const AtNodeEntry* AiNodeGetNodeEntry(const AtNode* node);
AI_API AI_PURE const char* AiNodeGetName(const AtNode* node);
AI_API AI_PURE AtUniverse* AiNodeGetUniverse(const AtNode* node);
AI_API AI_PURE AtNode* AiNodeGetParent(const AtNode* node);

AI_API void AiNodeSetByte(AtNode* node, const AtString param, uint8_t val);
AI_API void AiNodeSetInt(AtNode* node, const AtString param, int val);
AI_API void AiNodeSetUInt(AtNode* node, const AtString param, unsigned int val);
AI_API void AiNodeSetBool(AtNode* node, const AtString param, bool val);
AI_API void AiNodeSetFlt(AtNode* node, const AtString param, float val);
AI_API void AiNodeSetPtr(AtNode* node, const AtString param, void* val);
AI_API void AiNodeSetArray(AtNode* node, const AtString param, AtArray* val);
AI_API void AiNodeSetMatrix(AtNode* node, const AtString param, AtMatrix val);
AI_API void AiNodeSetStr(AtNode* node, const AtString param, const AtString str);
AI_API void AiNodeSetRGB(AtNode* node, const AtString param, float r, float g, float b);
AI_API void AiNodeSetVec(AtNode* node, const AtString param, float x, float y, float z);

AI_API AI_PURE uint8_t AiNodeGetByte(const AtNode* node, const AtString param);
AI_API AI_PURE int AiNodeGetInt(const AtNode* node, const AtString param);
AI_API AI_PURE unsigned int AiNodeGetUInt(const AtNode* node, const AtString param);
AI_API AI_PURE bool AiNodeGetBool(const AtNode* node, const AtString param);
AI_API AI_PURE float AiNodeGetFlt(const AtNode* node, const AtString param);
AI_API AI_PURE void* AiNodeGetPtr(const AtNode* node, const AtString param);
AI_API AI_PURE AtArray* AiNodeGetArray(const AtNode* node, const AtString param);
AI_API AI_PURE AtMatrix AiNodeGetMatrix(const AtNode* node, const AtString param);
AI_API AI_PURE AtString AiNodeGetStr(const AtNode* node, const AtString param);
AI_API AI_PURE AtRGB AiNodeGetRGB(const AtNode* node, const AtString param);
AI_API AI_PURE AtVector AiNodeGetVec(const AtNode* node, const AtString param);

// The same accessors by plain parameter names.
inline void AiNodeSetInt(AtNode* node, const char* param, int val) { AiNodeSetInt(node, AtString(param), val); }
inline void AiNodeSetUInt(AtNode* node, const char* param, unsigned int val) { AiNodeSetUInt(node, AtString(param), val); }
inline void AiNodeSetBool(AtNode* node, const char* param, bool val) { AiNodeSetBool(node, AtString(param), val); }
inline void AiNodeSetFlt(AtNode* node, const char* param, float val) { AiNodeSetFlt(node, AtString(param), val); }
inline void AiNodeSetPtr(AtNode* node, const char* param, void* val) { AiNodeSetPtr(node, AtString(param), val); }
inline void AiNodeSetArray(AtNode* node, const char* param, AtArray* val) { AiNodeSetArray(node, AtString(param), val); }
inline void AiNodeSetMatrix(AtNode* node, const char* param, AtMatrix val) { AiNodeSetMatrix(node, AtString(param), val); }
inline void AiNodeSetStr(AtNode* node, const AtString param, const char* str) { AiNodeSetStr(node, param, AtString(str)); }
inline void AiNodeSetStr(AtNode* node, const char* param, const char* str) { AiNodeSetStr(node, AtString(param), AtString(str)); }
inline void AiNodeSetRGB(AtNode* node, const char* param, float r, float g, float b) { AiNodeSetRGB(node, AtString(param), r, g, b); }
inline int AiNodeGetInt(const AtNode* node, const char* param) { return AiNodeGetInt(node, AtString(param)); }
inline unsigned int AiNodeGetUInt(const AtNode* node, const char* param) { return AiNodeGetUInt(node, AtString(param)); }
inline bool AiNodeGetBool(const AtNode* node, const char* param) { return AiNodeGetBool(node, AtString(param)); }
inline float AiNodeGetFlt(const AtNode* node, const char* param) { return AiNodeGetFlt(node, AtString(param)); }
inline void* AiNodeGetPtr(const AtNode* node, const char* param) { return AiNodeGetPtr(node, AtString(param)); }
inline AtArray* AiNodeGetArray(const AtNode* node, const char* param) { return AiNodeGetArray(node, AtString(param)); }
inline AtMatrix AiNodeGetMatrix(const AtNode* node, const char* param) { return AiNodeGetMatrix(node, AtString(param)); }
inline AtString AiNodeGetStr(const AtNode* node, const char* param) { return AiNodeGetStr(node, AtString(param)); }
inline AtRGB AiNodeGetRGB(const AtNode* node, const char* param) { return AiNodeGetRGB(node, AtString(param)); }

#pragma once
#include <stdint.h>
#include "ai_api.h"
#include "ai_color.h"
#include "ai_matrix.h"
#include "ai_string.h"
#include "ai_vector.h"

/// A typed array with one or more motion keys of the same element count.
class AtArray;

AI_API AtArray* AiArrayAllocate(uint32_t nelements, uint8_t nkeys, uint8_t type);
AI_API void AiArrayDestroy(AtArray* array);
AI_API AtArray* AiArrayConvert(uint32_t nelements, uint8_t nkeys, uint8_t type, const void* data);
AI_API void AiArrayResize(AtArray* array, uint32_t nelements, uint8_t nkeys);
AI_API AtArray* AiArrayCopy(const AtArray* array);
AI_API bool AiArraySetKey(AtArray* array, uint8_t key, const void* data);
AI_API void* AiArrayMap(AtArray* array);
AI_API const void* AiArrayMapConst(const AtArray* array);
AI_API void* AiArrayMapKey(AtArray* array, uint8_t key);
AI_API const void* AiArrayMapKeyConst(const AtArray* array, uint8_t key);
AI_API void AiArrayUnmap(AtArray* array);
AI_API void AiArrayUnmapConst(const AtArray* array);
AI_API AI_PURE uint32_t AiArrayGetNumElements(const AtArray* array);
AI_API AI_PURE uint8_t AiArrayGetNumKeys(const AtArray* array);
AI_API AI_PURE uint8_t AiArrayGetType(const AtArray* array);
AI_API AI_PURE size_t AiArrayGetDataSize(const AtArray* array);
AI_API AI_PURE size_t AiArrayGetKeySize(const AtArray* array);

// Element accessors: index i runs over every key, key k at elements k x nelements on. The macros
// pass the caller's file and line for the messages of a bad index or element type.
AI_API bool AiArraySetIntFunc(AtArray* a, uint32_t i, int val, const char* file, int line);
AI_API bool AiArraySetUIntFunc(AtArray* a, uint32_t i, uint32_t val, const char* file, int line);
AI_API bool AiArraySetFltFunc(AtArray* a, uint32_t i, float val, const char* file, int line);
AI_API bool AiArraySetVecFunc(AtArray* a, uint32_t i, AtVector val, const char* file, int line);
AI_API bool AiArraySetMtxFunc(AtArray* a, uint32_t i, AtMatrix val, const char* file, int line);
AI_API int AiArrayGetIntFunc(const AtArray* a, uint32_t i, const char* file, int line);
AI_API float AiArrayGetFltFunc(const AtArray* a, uint32_t i, const char* file, int line);
AI_API AtMatrix AiArrayGetMtxFunc(const AtArray* a, uint32_t i, const char* file, int line);

#define AiArraySetInt(a, i, val) AiArraySetIntFunc(a, i, val, __AI_FILE__, __AI_LINE__)
#define AiArraySetUInt(a, i, val) AiArraySetUIntFunc(a, i, val, __AI_FILE__, __AI_LINE__)
#define AiArraySetFlt(a, i, val) AiArraySetFltFunc(a, i, val, __AI_FILE__, __AI_LINE__)
#define AiArraySetVec(a, i, val) AiArraySetVecFunc(a, i, val, __AI_FILE__, __AI_LINE__)
#define AiArraySetMtx(a, i, val) AiArraySetMtxFunc(a, i, val, __AI_FILE__, __AI_LINE__)
#define AiArrayGetInt(a, i) AiArrayGetIntFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetFlt(a, i) AiArrayGetFltFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetMtx(a, i) AiArrayGetMtxFunc(a, i, __AI_FILE__, __AI_LINE__)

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

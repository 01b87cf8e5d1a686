#pragma once
#include "ai_api.h"

// Log messages of the renderer, printf-style.
AI_API void AiMsgInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
AI_API void AiMsgDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
AI_API void AiMsgWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
AI_API void AiMsgError(const char* format, ...) __attribute__((format(printf, 1, 2)));

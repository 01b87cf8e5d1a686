#pragma once
#include <stdint.h>
#include "ai_api.h"
#include "ai_version.h"

/// What a plug-in's NodeLoader answers for one node type.
struct AtNodeLib {
    int node_type;
    uint8_t output_type;
    const char* name;
    const void* methods;
    char version[AI_MAXSIZE_VERSION];
};

/// Loads the plug-in libraries named by a search path of files or folders (':'-separated); each
/// folder contributes the .so files it holds.
AI_API void AiLoadPlugins(const char* directory);

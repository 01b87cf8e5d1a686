#pragma once
#include "ai_api.h"

/// A scene: the nodes made in it, owned by it.
class AtUniverse;

AI_API AtUniverse* AiUniverse();
AI_API void AiUniverseDestroy(AtUniverse* universe);

#pragma once
// The description of a registered translator that MtoA hands a node initialiser.
#include "platform/Platform.h"

class DLLEXPORT CAbTranslator {
public:
    CAbTranslator() = default;
};

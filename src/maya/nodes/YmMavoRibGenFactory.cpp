#include "YmMavoRibGenFactory.h"

namespace {
// Set on the main thread while the plug-in loads, read when the node type is initialised.
YmMavoRibGenFactory s_factory = nullptr;
}  // namespace

void ymMavoSetRibGenFactory(YmMavoRibGenFactory factory) { s_factory = factory; }

YmMavoRibGenFactory ymMavoRibGenFactory() { return s_factory; }

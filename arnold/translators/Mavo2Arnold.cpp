// The MtoA extension's entry points: the fur node's translator, once the main plug-in is loaded.
#include "Mavo2ArnoldTranslator.h"

#include <extension/Extension.h>

extern "C" {

DLLEXPORT void initializeExtension(CExtension& extension) {
    extension.Requires("ymMavo");
    extension.RegisterTranslator("ymMavoFurNode", "", Mavo2ArnoldTranslator::creator);
}

DLLEXPORT void deinitializeExtension(CExtension&) {}
}

// The MtoA extension's entry points: the fur node's and the braid core node's translators, once
// the main plug-in is loaded.
#include "Mavo2ArnoldTranslator.h"
#include "Trelix2ArnoldTranslator.h"

#include <extension/Extension.h>

extern "C" {

DLLEXPORT void initializeExtension(CExtension& extension) {
    extension.Requires("ymMavo");
    extension.RegisterTranslator("ymMavoFurNode", "", Mavo2ArnoldTranslator::creator);
    extension.RegisterTranslator("ymBraidCore", "", Trelix2ArnoldTranslator::creator);
}

DLLEXPORT void deinitializeExtension(CExtension&) {}
}

#include "utils/MavoBakeLibrary.h"

#include <dlfcn.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoBakeLibrary {

std::string RegisterEntrySymbol() {
    // Itanium mangling of the entry's declaration; only the name of USD's versioned namespace
    // differs between builds, and every later mention of it is a substitution.
#define MAVO_STRINGIZE_(x) #x
#define MAVO_STRINGIZE(x) MAVO_STRINGIZE_(x)
    const std::string ns = MAVO_STRINGIZE(PXR_INTERNAL_NS);
#undef MAVO_STRINGIZE
#undef MAVO_STRINGIZE_
    return "_ZN4orvo29YUsdGeomRegisterBakeFunctionsERKN" + std::to_string(ns.size()) + ns +
           "6TfTypeERKPFbRKNS0_7UsdPrimERKSt6vectorINS0_11UsdTimeCodeESaIS8_EERKNS0_12VtDictionaryERNS0_9TfWeakPtr"
           "INS0_8UsdStageEEERS7_INS0_7SdfPathESaISK_EEERKPFS7_INS0_12UsdAttributeESaISS_EES6_ERKPFSD_vE";
}

bool Register(const TfType& primType, BakeFn bake, ContributingAttrsFn contributingAttrs, DefaultArgsFn defaultArgs,
              const char* library) {
    void* handle = dlopen(library, RTLD_LAZY);
    if (!handle) return false;
    using Entry = void (*)(const TfType&, const BakeFn&, const ContributingAttrsFn&, const DefaultArgsFn&);
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, RegisterEntrySymbol().c_str()));
    if (!entry) {
        dlclose(handle);
        return false;
    }
    entry(primType, bake, contributingAttrs, defaultArgs);
    // Kept open: closing would unload the registry that now holds the callbacks.
    return true;
}

}  // namespace MavoBakeLibrary

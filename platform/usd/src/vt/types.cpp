/*
 * Registers the value types listed below with TfType and, for all but the last two, their VtArray
 * forms, when TfType runs its registry functions.
 */
#include "pxr/base/vt/types.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/base/vt/value.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {
// The comma fold defines the types one by one, left to right; an empty pack does nothing.
template <class... T>
void DefineAll() {
    (TfType::Define<T>(), ...);
}
template <class... T>
void DefineWithArrays() {
    DefineAll<T...>();
    DefineAll<VtArray<T>...>();
}
}  // namespace

// The value types a VtValue commonly holds are known to TfType under USD's names.
TF_REGISTRY_FUNCTION(TfType) {
    DefineWithArrays<bool, char, unsigned char, short, unsigned short, int, unsigned int, int64_t, uint64_t, GfHalf,
                     float, double, std::string, TfToken>();
    DefineWithArrays<GfVec2d, GfVec2f, GfVec2h, GfVec2i, GfVec3d, GfVec3f, GfVec3h, GfVec3i, GfVec4d, GfVec4f,
                     GfVec4h, GfVec4i>();
    DefineWithArrays<GfMatrix2d, GfMatrix2f, GfMatrix3d, GfMatrix3f, GfMatrix4d, GfMatrix4f, GfQuatd, GfQuatf,
                     GfQuath>();
    DefineWithArrays<GfRange1d, GfRange1f, GfRange2d, GfRange2f, GfRange3d, GfRange3f, GfInterval>();
    // These two are defined on their own, without VtArray forms.
    DefineAll<VtDictionary, VtValue>();
}

PXR_NAMESPACE_CLOSE_SCOPE

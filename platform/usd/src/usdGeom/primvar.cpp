// Primvars: interpolation and element size as attribute metadata, indices in a sibling
// "<name>:indices" attribute, and flattening of indexed values.
#include "pxr/usd/usdGeom/primvar.h"

#include "pxr/base/gf/matrix2d.h"
#include "pxr/base/gf/matrix3d.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usdGeom/tokens.h"

#include <algorithm>
#include <tuple>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// A function-local static is built on first use, so it is ready even when called while other
// globals are being initialised.
const std::string &primvarsPrefix() {
    static const std::string prefix = "primvars:";
    return prefix;
}

const std::string &indicesSuffix() {
    static const std::string suffix = ":indices";
    return suffix;
}

// For example, primvars:st becomes primvars:st:indices. The full attribute name must be passed,
// prefix included.
TfToken indicesNameOf(const TfToken &name) { return TfToken(name.GetString() + indicesSuffix()); }

// One gathering of authored[indices[i] * n + k] for every index; false (errString set, value
// untouched) when an index falls outside the authored elements.
template <class T>
bool flattenArray(VtValue *value, const VtArray<T> &authored, const VtIntArray &indices, int elementSize,
                  std::string *errString) {
    // The element size is a divisor below, so it must be at least 1. The two ComputeFlattened
    // overloads pass 1 or the result of GetElementSize, which is never less.
    const size_t n = static_cast<size_t>(elementSize);
    // Integer division leaves out an incomplete last element: 7 values of element size 3 count as
    // 2 elements, so index 2 is invalid.
    const size_t elements = authored.size() / n;
    // Gathers the positions of the bad indices, not their values, and checks them all before
    // anything is copied, so a failure leaves the caller's value as it was.
    std::vector<size_t> bad;
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= elements)
            bad.push_back(i);
    if (!bad.empty()) {
        if (errString) {
            std::vector<std::string> where;
            // At most 8 positions are listed, followed by "..." when there are more; the count in
            // the message is still the full one.
            for (size_t i = 0; i < bad.size() && i < 8; ++i)
                where.push_back(TfStringPrintf("%zu", bad[i]));
            *errString = TfStringPrintf("Found %zu invalid indices (at positions %s%s) into an authored array of "
                                        "%zu elements of size %d",
                                        bad.size(), TfStringJoin(where, ", ").c_str(), bad.size() > 8 ? ", ..." : "",
                                        elements, elementSize);
        }
        return false;
    }
    // With 6 authored values, element size 2 and indices 2, 0, the output has 4 values: those at 4
    // and 5, then those at 0 and 1. Empty indices give an empty array and success.
    VtArray<T> out(indices.size() * n);
    for (size_t i = 0; i < indices.size(); ++i)
        std::copy_n(authored.cdata() + static_cast<size_t>(indices[i]) * n, n, out.data() + i * n);
    *value = VtValue(std::move(out));
    return true;
}

using FlattenTypes =
    std::tuple<bool, unsigned char, int, unsigned int, int64_t, uint64_t, GfHalf, float, double, std::string, TfToken,
               SdfAssetPath, GfVec2i, GfVec3i, GfVec4i, GfVec2h, GfVec3h, GfVec4h, GfVec2f, GfVec3f, GfVec4f, GfVec2d,
               GfVec3d, GfVec4d, GfQuath, GfQuatf, GfQuatd, GfMatrix2d, GfMatrix3d, GfMatrix4d>;

// Tries the types of FlattenTypes one after another, by recursion at compile time, until one
// matches the array held. `known` must start false and turns true on a match, so the caller can
// tell an unsupported type from bad indices. A new element type only has to be added to the tuple.
template <size_t I = 0>
bool flattenAny(VtValue *value, const VtValue &attrVal, const VtIntArray &indices, int elementSize,
                std::string *errString, bool *known) {
    if constexpr (I == std::tuple_size_v<FlattenTypes>) {
        return false;
    } else {
        using T = std::tuple_element_t<I, FlattenTypes>;
        if (attrVal.IsHolding<VtArray<T>>()) {
            *known = true;
            return flattenArray(value, attrVal.UncheckedGet<VtArray<T>>(), indices, elementSize, errString);
        }
        return flattenAny<I + 1>(value, attrVal, indices, elementSize, errString, known);
    }
}

// Both lists must be sorted in ascending order, as set_union requires. A time in both is kept
// once: 1, 2 and 2, 3 give 1, 2, 3.
void uniteSorted(std::vector<double> *times, const std::vector<double> &more) {
    std::vector<double> out;
    std::set_union(times->begin(), times->end(), more.begin(), more.end(), std::back_inserter(out));
    times->swap(out);
}

}  // namespace

UsdGeomPrimvar::UsdGeomPrimvar(const UsdAttribute &attr) : _attr(attr) {
    // A wrong name only raises the error: the attribute is kept, and IsDefined answers false for
    // it. An invalid attribute is accepted silently.
    if (attr && !IsValidPrimvarName(attr.GetName()))
        TF_CODING_ERROR("Attribute '%s' is not a primvar", attr.GetPath().GetText());
}

bool UsdGeomPrimvar::IsValidPrimvarName(const TfToken &name) {
    const std::string &s = name.GetString();
    // The bare prefix is not a name, and the indices suffix is reserved for the sibling attribute:
    // primvars:st passes, primvars: and primvars:st:indices do not.
    return s.size() > primvarsPrefix().size() && TfStringStartsWith(s, primvarsPrefix()) &&
           !TfStringEndsWith(s, indicesSuffix());
}

bool UsdGeomPrimvar::IsPrimvar(const UsdAttribute &attr) { return attr && IsValidPrimvarName(attr.GetName()); }

TfToken UsdGeomPrimvar::StripPrimvarsName(const TfToken &name) {
    const std::string &s = name.GetString();
    return TfStringStartsWith(s, primvarsPrefix()) ? TfToken(s.substr(primvarsPrefix().size())) : name;
}

bool UsdGeomPrimvar::IsValidInterpolation(const TfToken &interpolation) {
    return interpolation == UsdGeomTokens->constant || interpolation == UsdGeomTokens->uniform ||
           interpolation == UsdGeomTokens->varying || interpolation == UsdGeomTokens->vertex ||
           interpolation == UsdGeomTokens->faceVarying;
}

bool UsdGeomPrimvar::IsDefined() const { return IsPrimvar(_attr); }

TfToken UsdGeomPrimvar::GetInterpolation() const {
    TfToken interpolation;
    // An interpolation that is missing or not one of the five valid tokens reads as constant;
    // HasAuthoredInterpolation tells an authored one apart.
    return _attr.GetMetadata(UsdGeomTokens->interpolation, &interpolation) && IsValidInterpolation(interpolation)
               ? interpolation
               : UsdGeomTokens->constant;
}

bool UsdGeomPrimvar::SetInterpolation(const TfToken &interpolation) {
    if (!IsValidInterpolation(interpolation)) {
        TF_CODING_ERROR("Attempted to set invalid primvar interpolation '%s' on <%s>", interpolation.GetText(),
                        _attr.GetPath().GetText());
        return false;
    }
    return _attr.SetMetadata(UsdGeomTokens->interpolation, interpolation);
}

bool UsdGeomPrimvar::HasAuthoredInterpolation() const { return _attr.HasAuthoredMetadata(UsdGeomTokens->interpolation); }

int UsdGeomPrimvar::GetElementSize() const {
    int size = 1;
    // A stored size below 1 reads as 1, which keeps the division in flattenArray valid whatever a
    // layer holds.
    return _attr.GetMetadata(UsdGeomTokens->elementSize, &size) && size >= 1 ? size : 1;
}

bool UsdGeomPrimvar::SetElementSize(int eltSize) {
    if (eltSize < 1) {
        TF_CODING_ERROR("Attempted to set invalid element size %d on <%s>", eltSize, _attr.GetPath().GetText());
        return false;
    }
    return _attr.SetMetadata(UsdGeomTokens->elementSize, eltSize);
}

bool UsdGeomPrimvar::HasAuthoredElementSize() const { return _attr.HasAuthoredMetadata(UsdGeomTokens->elementSize); }

void UsdGeomPrimvar::GetDeclarationInfo(TfToken *name, SdfValueTypeName *typeName, TfToken *interpolation,
                                        int *elementSize) const {
    // Each output is optional; a null pointer skips it.
    if (name)
        *name = GetPrimvarName();
    if (typeName)
        *typeName = GetTypeName();
    if (interpolation)
        *interpolation = GetInterpolation();
    if (elementSize)
        *elementSize = GetElementSize();
}

bool UsdGeomPrimvar::HasValue() const { return _attr.HasValue(); }
bool UsdGeomPrimvar::HasAuthoredValue() const { return _attr.HasAuthoredValue(); }

TfToken UsdGeomPrimvar::GetPrimvarName() const { return StripPrimvarsName(_attr.GetName()); }

bool UsdGeomPrimvar::NameContainsNamespaces() const {
    // Looks at the name after the prefix, so the colon of primvars: does not count: primvars:st
    // gives false, primvars:skel:weights true.
    return GetPrimvarName().GetString().find(':') != std::string::npos;
}

TfToken UsdGeomPrimvar::GetBaseName() const {
    const std::string &s = _attr.GetName().GetString();
    // Splits at the last colon, so primvars:skel:weights has the base name weights, and
    // GetNamespace gives primvars:skel, with the prefix still in it.
    const size_t colon = s.rfind(':');
    return colon == std::string::npos ? _attr.GetName() : TfToken(s.substr(colon + 1));
}

TfToken UsdGeomPrimvar::GetNamespace() const {
    const std::string &s = _attr.GetName().GetString();
    const size_t colon = s.rfind(':');
    return colon == std::string::npos ? TfToken() : TfToken(s.substr(0, colon));
}

SdfValueTypeName UsdGeomPrimvar::GetTypeName() const { return _attr.GetTypeName(); }

bool UsdGeomPrimvar::GetTimeSamples(std::vector<double> *times) const {
    if (!times || !_attr.GetTimeSamples(times))
        return false;
    std::vector<double> more;
    // The flattened value can change whenever the values or the indices do, so the times of both
    // are united. Missing indices are no failure: the times of the values stand alone.
    if (const UsdAttribute indices = GetIndicesAttr(); indices && indices.GetTimeSamples(&more))
        uniteSorted(times, more);
    return true;
}

bool UsdGeomPrimvar::GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const {
    if (!times || !_attr.GetTimeSamplesInInterval(interval, times))
        return false;
    std::vector<double> more;
    if (const UsdAttribute indices = GetIndicesAttr(); indices && indices.GetTimeSamplesInInterval(interval, &more))
        uniteSorted(times, more);
    return true;
}

bool UsdGeomPrimvar::ValueMightBeTimeVarying() const {
    if (_attr.ValueMightBeTimeVarying())
        return true;
    const UsdAttribute indices = GetIndicesAttr();
    return indices && indices.ValueMightBeTimeVarying();
}

UsdAttribute UsdGeomPrimvar::GetIndicesAttr() const {
    if (!_attr)
        return UsdAttribute();
    // The indices are found by name on the same prim, so the result may be an invalid attribute;
    // callers test it before use.
    return _attr.GetPrim().GetAttribute(indicesNameOf(_attr.GetName()));
}

UsdAttribute UsdGeomPrimvar::CreateIndicesAttr() const {
    // Refuses names that are not primvars, so an indices attribute cannot get indices of its own.
    if (!IsDefined())
        return UsdAttribute();
    return _attr.GetPrim().CreateAttribute(indicesNameOf(_attr.GetName()), SdfValueTypeNames->IntArray,
                                           /* custom = */ false);
}

bool UsdGeomPrimvar::SetIndices(const VtIntArray &indices, UsdTimeCode time) const {
    const UsdAttribute attr = CreateIndicesAttr();
    return attr && attr.Set(indices, time);
}

bool UsdGeomPrimvar::GetIndices(VtIntArray *indices, UsdTimeCode time) const {
    const UsdAttribute attr = GetIndicesAttr();
    return attr && attr.Get(indices, time);
}

bool UsdGeomPrimvar::IsIndexed() const {
    const UsdAttribute attr = GetIndicesAttr();
    // The attribute's existence is not enough: without an authored value the primvar counts as not
    // indexed.
    return attr && attr.HasAuthoredValue();
}

bool UsdGeomPrimvar::SetUnauthoredValuesIndex(int unauthoredValuesIndex) const {
    return _attr.SetMetadata(UsdGeomTokens->unauthoredValuesIndex, unauthoredValuesIndex);
}

int UsdGeomPrimvar::GetUnauthoredValuesIndex() const {
    int index = -1;
    // The result is -1 when no index is stored.
    return _attr.GetMetadata(UsdGeomTokens->unauthoredValuesIndex, &index) ? index : -1;
}

bool UsdGeomPrimvar::_Flatten(VtValue *value, const VtValue &attrVal, const VtIntArray &indices, int elementSize,
                              std::string *errString) {
    if (!value)
        return false;
    bool known = false;
    const bool ok = flattenAny(value, attrVal, indices, elementSize, errString, &known);
    // When the type was known, flattenArray has already described the bad indices, and its message
    // must not be overwritten.
    if (!known && errString)
        *errString = TfStringPrintf("Cannot flatten a value of type '%s'", attrVal.GetTypeName().c_str());
    return ok;
}

bool UsdGeomPrimvar::ComputeFlattened(VtValue *value, const VtValue &attrVal, const VtIntArray &indices,
                                      std::string *errString) {
    return _Flatten(value, attrVal, indices, 1, errString);
}

bool UsdGeomPrimvar::ComputeFlattened(VtValue *value, UsdTimeCode time) const {
    VtValue authored;
    if (!value || !_attr.Get(&authored, time))
        return false;
    VtIntArray indices;
    // Without indices at this time the value is passed on unchanged, whatever its type, so scalars
    // and types outside FlattenTypes work here and fail only when indexed.
    if (!GetIndices(&indices, time)) {
        *value = authored;
        return true;
    }
    std::string err;
    // Indices count whole elements, so the element size must be passed on; the static overload,
    // which has no attribute to ask, takes it as 1.
    if (!_Flatten(value, authored, indices, GetElementSize(), &err)) {
        TF_WARN("For primvar <%s>: %s", _attr.GetPath().GetText(), err.c_str());
        return false;
    }
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE

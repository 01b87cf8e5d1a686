#include "pxr/usd/usd/attribute.h"

#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/primDefinition.h"
#include "pxr/usd/usd/stage.h"

#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/layerUtils.h"
#include <algorithm>
#include <unistd.h>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The layer whose opinion decides the attribute's value: the strongest with time samples or a
// default (samples first within a layer); for the Default time only defaults count.
SdfLayerHandle winningLayer(const UsdStage &stage, const SdfPath &path, bool numericTime, bool *hasSamples) {
    for (const SdfLayerHandle &layer : Usd_Layers(stage)) {
        if (numericTime && layer->GetNumTimeSamplesForPath(path) > 0) {
            *hasSamples = true;
            return layer;
        }
        if (layer->HasField(path, SdfFieldKeys->Default)) {
            *hasSamples = false;
            return layer;
        }
    }
    *hasSamples = false;
    return SdfLayerHandle();
}

// The fallback the prim's schemas define for the attribute.
bool definedFallback(const UsdStage &stage, const SdfPath &path, VtValue *value) {
    return Usd_GetPrimDefinition(stage, path.GetPrimPath())
        .GetAttributeDefinition(path.GetNameToken())
        .GetFallbackValue(value);
}

}  // namespace

SdfValueTypeName UsdAttribute::GetTypeName() const {
    TfToken t;
    if (!GetMetadata(SdfFieldKeys->TypeName, &t))
        return SdfValueTypeName();
    return SdfSchema::GetInstance().FindType(t);
}

SdfVariability UsdAttribute::GetVariability() const {
    SdfVariability v = SdfVariabilityVarying;
    GetMetadata(SdfFieldKeys->Variability, &v);
    return v;
}

bool UsdAttribute::GetTimeSamples(std::vector<double> *times) const {
    return GetTimeSamplesInInterval(GfInterval::GetFullInterval(), times);
}

bool UsdAttribute::GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const {
    if (!IsValid() || !times) {
        TF_CODING_ERROR("GetTimeSamples on invalid attribute <%s>", _path.GetText());
        return false;
    }
    times->clear();
    bool hasSamples = false;
    const SdfLayerHandle layer = winningLayer(*_Stage(), _path, true, &hasSamples);
    if (hasSamples)
        for (double t : layer->ListTimeSamplesForPath(_path))
            if (interval.Contains(t))
                times->push_back(t);
    return true;
}

size_t UsdAttribute::GetNumTimeSamples() const {
    std::vector<double> times;
    GetTimeSamples(&times);
    return times.size();
}

bool UsdAttribute::GetBracketingTimeSamples(double desiredTime, double *lower, double *upper,
                                            bool *hasTimeSamples) const {
    if (!IsValid())
        return false;
    bool hasSamples = false;
    const SdfLayerHandle layer = winningLayer(*_Stage(), _path, true, &hasSamples);
    *hasTimeSamples = hasSamples;
    if (!hasSamples)
        return true;
    return layer->GetBracketingTimeSamplesForPath(_path, desiredTime, lower, upper);
}

bool UsdAttribute::HasAuthoredValue() const {
    if (!IsValid())
        return false;
    bool hasSamples = false;
    return bool(winningLayer(*_Stage(), _path, true, &hasSamples));
}

bool UsdAttribute::HasValue() const {
    if (HasAuthoredValue())
        return true;
    VtValue fallback;
    return IsValid() && definedFallback(*_Stage(), _path, &fallback);
}

bool UsdAttribute::HasFallbackValue() const {
    VtValue fallback;
    return IsValid() && definedFallback(*_Stage(), _path, &fallback);
}

bool UsdAttribute::ValueMightBeTimeVarying() const { return GetNumTimeSamples() > 1; }

namespace {

// An asset path read from a layer comes back with its resolved path as the default resolver gives
// it: anchored at the layer that holds the opinion, and empty when no file is there.
void resolveAssetPath(const SdfLayerHandle &layer, VtValue *value) {
    if (!value->IsHolding<SdfAssetPath>())
        return;
    const SdfAssetPath &p = value->UncheckedGet<SdfAssetPath>();
    if (p.GetAssetPath().empty())
        return;
    const std::string anchored = SdfComputeAssetPathRelativeToLayer(layer, p.GetAssetPath());
    *value = SdfAssetPath(p.GetAssetPath(), ::access(anchored.c_str(), F_OK) == 0 ? anchored : std::string());
}

} // namespace

bool UsdAttribute::Get(VtValue *value, UsdTimeCode time) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Get on invalid attribute <%s>", _path.GetText());
        return false;
    }
    bool hasSamples = false;
    const SdfLayerHandle layer = winningLayer(*_Stage(), _path, time.IsNumeric(), &hasSamples);
    if (!layer)
        return definedFallback(*_Stage(), _path, value);
    if (!hasSamples) {
        *value = layer->GetField(_path, SdfFieldKeys->Default);
        resolveAssetPath(layer, value);
        return !value->IsEmpty();
    }
    double lo = 0, hi = 0;
    if (!layer->GetBracketingTimeSamplesForPath(_path, time.GetValue(), &lo, &hi))
        return false;
    VtValue vlo, vhi;
    layer->QueryTimeSample(_path, lo, &vlo);
    if (lo == hi || _Stage()->GetInterpolationType() == UsdInterpolationTypeHeld || vlo.IsHolding<SdfAssetPath>()) {
        *value = vlo;
        resolveAssetPath(layer, value);
        return true;
    }
    layer->QueryTimeSample(_path, hi, &vhi);
    *value = Usd_Interpolate(UsdInterpolationTypeLinear, (time.GetValue() - lo) / (hi - lo), vlo, vhi);
    return true;
}

bool UsdAttribute::Set(const VtValue &value, UsdTimeCode time) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Set on invalid attribute <%s>", _path.GetText());
        return false;
    }
    const SdfValueTypeName type = GetTypeName();
    if (!type || value.GetType() != type.GetType()) {
        TF_CODING_ERROR("Type mismatch for <%s>: expected '%s', got '%s'", _path.GetText(), type.GetAsToken().GetText(),
                        value.GetType().GetTypeName().c_str());
        return false;
    }
    if (time.IsNumeric() && GetVariability() == SdfVariabilityUniform) {
        TF_CODING_ERROR("Cannot set a time sample on uniform attribute <%s>", _path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    if (layer->GetSpecType(_path) != SdfSpecTypeAttribute &&
        !SdfJustCreatePrimAttributeInLayer(layer, _path, type, GetVariability(), IsCustom()))
        return false;
    if (time.IsDefault())
        layer->SetField(_path, SdfFieldKeys->Default, value);
    else
        layer->SetTimeSample(_path, time.GetValue(), value);
    return true;
}

bool UsdAttribute::ClearDefault() const { return ClearAtTime(UsdTimeCode::Default()); }

bool UsdAttribute::ClearAtTime(UsdTimeCode time) const {
    if (!IsValid())
        return false;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    if (layer->GetSpecType(_path) != SdfSpecTypeAttribute)
        return true;
    if (time.IsDefault())
        layer->EraseField(_path, SdfFieldKeys->Default);
    else
        layer->EraseTimeSample(_path, time.GetValue());
    return true;
}

bool UsdAttribute::Clear() const {
    if (!IsValid())
        return false;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    if (layer->GetSpecType(_path) == SdfSpecTypeAttribute) {
        layer->EraseField(_path, SdfFieldKeys->Default);
        layer->EraseField(_path, SdfFieldKeys->TimeSamples);
    }
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE

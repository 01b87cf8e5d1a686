// Custom data of prims and properties: customData dictionaries composed over the layer stack.
#include "pxr/usd/usd/object.h"

#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/stage.h"

// Composes and edits the customData dictionary of a prim or property. Reads merge the dictionaries
// of the stage's layers, strongest first, and the by-key getter and the Has tests are built on
// that merged result. Edits go to the edit target's layer alone and start from that layer's own
// dictionary, so what is read back may still contain entries from other layers. Setting passes
// through SetMetadata and its checks, while clearing a single key writes to the layer directly.
PXR_NAMESPACE_OPEN_SCOPE

VtDictionary UsdObject::GetCustomData() const {
    VtDictionary composed;
    if (!IsValid())
        return composed;
    // Layers come strongest first; each weaker one only fills in what is still missing.
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), _path)) {
        // A layer without the field yields an empty value, which the type test skips. With {a: 1}
        // in a stronger layer and {a: 2, b: 3} in a weaker one, the result is {a: 1, b: 3}; nested
        // dictionaries merge the same way.
        const VtValue v = op.layer->GetField(op.path, SdfFieldKeys->CustomData);
        if (v.IsHolding<VtDictionary>())
            VtDictionaryOverRecursive(&composed, v.UncheckedGet<VtDictionary>());
    }
    return composed;
}

VtValue UsdObject::GetCustomDataByKey(const TfToken &keyPath) const {
    const VtDictionary data = GetCustomData();
    // The pointer refers into the local dictionary, so the value is copied out before that
    // dictionary goes away. A colon in the key steps into a nested dictionary.
    const VtValue *v = data.GetValueAtPath(keyPath.GetString());
    return v ? *v : VtValue();
}

// Replaces the whole dictionary in the edit target. Keys that other layers hold still appear in
// GetCustomData unless this dictionary has them too and is stronger.
void UsdObject::SetCustomData(const VtDictionary &customData) const {
    SetMetadata(SdfFieldKeys->CustomData, VtValue(customData));
}

void UsdObject::SetCustomDataByKey(const TfToken &keyPath, const VtValue &value) const {
    if (!IsValid() || keyPath.IsEmpty()) {
        TF_CODING_ERROR("Cannot set custom data '%s' on <%s>", keyPath.GetText(), _path.GetText());
        return;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    // Starts from the edit target's own dictionary and not the composed one; otherwise setting one
    // key would copy the other layers' entries into this layer.
    VtDictionary data =
        layer->GetFieldAs<VtDictionary>(_Stage()->GetEditTarget().MapToSpecPath(_path), SdfFieldKeys->CustomData);
    data.SetValueAtPath(keyPath.GetString(), value);
    SetMetadata(SdfFieldKeys->CustomData, VtValue(data));
}

void UsdObject::ClearCustomData() const { ClearMetadata(SdfFieldKeys->CustomData); }

void UsdObject::ClearCustomDataByKey(const TfToken &keyPath) const {
    if (!IsValid())
        return;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    const VtValue v = layer->GetField(spec, SdfFieldKeys->CustomData);
    if (!v.IsHolding<VtDictionary>())
        return;
    VtDictionary data = v.UncheckedGet<VtDictionary>();
    data.EraseValueAtPath(keyPath.GetString());
    // Erasing the last entry removes the field itself, so no empty dictionary stays authored.
    if (data.empty())
        layer->EraseField(spec, SdfFieldKeys->CustomData);
    else
        layer->SetField(spec, SdfFieldKeys->CustomData, VtValue(data));
}

bool UsdObject::HasCustomData() const { return !GetCustomData().empty(); }

bool UsdObject::HasCustomDataKey(const TfToken &keyPath) const { return !GetCustomDataByKey(keyPath).IsEmpty(); }

bool UsdObject::HasAuthoredCustomData() const { return HasCustomData(); }

bool UsdObject::HasAuthoredCustomDataKey(const TfToken &keyPath) const { return HasCustomDataKey(keyPath); }

PXR_NAMESPACE_CLOSE_SCOPE

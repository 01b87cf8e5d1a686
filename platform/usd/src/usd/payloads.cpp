// Payload list edits at the edit target, placed like relationship targets.
#include "pxr/usd/usd/payloads.h"

#include "listEdits.h"
#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/stage.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Reads the edit target's payload list op, lets edit change it and writes it back, creating an
// over for the prim in the edit target when it has no spec there.
template <class Edit>
bool editPayloads(const UsdPrim &prim, const char *verb, Edit edit) {
    // The pseudo-root is refused along with invalid prims, so an edit needs a real prim to author
    // on.
    if (!prim.IsValid() || prim.IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot %s payloads of invalid prim <%s>", verb, prim.GetPath().GetText());
        return false;
    }
    const SdfLayerHandle layer = prim.GetStage()->GetEditTarget().GetLayer();
    // The spec path can differ from the prim's stage path, because the edit target may map one
    // namespace to another. Field reads and writes below must use the mapped path.
    const SdfPath spec = prim.GetStage()->GetEditTarget().MapToSpecPath(prim.GetPath());
    // This comes before the field access because a field can only be set on an existing spec.
    if (!layer || !SdfJustCreatePrimInLayer(layer, spec))
        return false;
    const VtValue v = layer->GetField(spec, SdfFieldKeys->Payload);
    // A prim with no payload field starts from an empty list op. The op is a copy, so nothing edit
    // does reaches the layer before SetField.
    SdfPayloadListOp op = v.IsHolding<SdfPayloadListOp>() ? v.UncheckedGet<SdfPayloadListOp>() : SdfPayloadListOp();
    edit(op);
    layer->SetField(spec, SdfFieldKeys->Payload, VtValue(op));
    return true;
}

}  // namespace

// The other overloads end up here, so these two checks cover them as well.
bool UsdPayloads::AddPayload(const SdfPayload &payload, UsdListPosition position) {
    // Either part may be empty by itself: no asset path means an internal payload, and no prim
    // path means the default prim of the asset. Only a payload with neither is refused.
    if (payload.GetAssetPath().empty() && payload.GetPrimPath().IsEmpty()) {
        TF_CODING_ERROR("Cannot add an empty payload to <%s>", _prim.GetPath().GetText());
        return false;
    }
    // </World/Geo> passes, while the relative path <Geo> and the property path </World.size> are
    // refused.
    if (!payload.GetPrimPath().IsEmpty() && !payload.GetPrimPath().IsAbsoluteRootOrPrimPath()) {
        TF_CODING_ERROR("A payload must name a prim, not <%s>", payload.GetPrimPath().GetText());
        return false;
    }
    return editPayloads(_prim, "add", [&](SdfPayloadListOp &op) { Usd_InsertListItem(&op, payload, position); });
}

bool UsdPayloads::AddPayload(const std::string &identifier, const SdfPath &primPath,
                             const SdfLayerOffset &layerOffset, UsdListPosition position) {
    return AddPayload(SdfPayload(identifier, primPath, layerOffset), position);
}

bool UsdPayloads::AddPayload(const std::string &identifier, const SdfLayerOffset &layerOffset,
                             UsdListPosition position) {
    return AddPayload(SdfPayload(identifier, SdfPath(), layerOffset), position);
}

bool UsdPayloads::AddInternalPayload(const SdfPath &primPath, const SdfLayerOffset &layerOffset,
                                     UsdListPosition position) {
    return AddPayload(SdfPayload(std::string(), primPath, layerOffset), position);
}

// An over may be created even if the edit target had nothing to remove, since editPayloads makes
// the spec before it edits.
bool UsdPayloads::RemovePayload(const SdfPayload &ref) {
    return editPayloads(_prim, "remove", [&](SdfPayloadListOp &op) { Usd_RemoveListItem(&op, ref); });
}

// Erasing the field lets payloads from weaker layers show through again, whereas SetPayloads with
// an empty vector authors an explicit empty list that hides them. No spec is created, and having
// nothing to erase counts as success.
bool UsdPayloads::ClearPayloads() {
    if (!_prim.IsValid()) {
        TF_CODING_ERROR("Cannot clear payloads of an invalid prim");
        return false;
    }
    const SdfLayerHandle layer = _prim.GetStage()->GetEditTarget().GetLayer();
    const SdfPath spec = _prim.GetStage()->GetEditTarget().MapToSpecPath(_prim.GetPath());
    if (layer && layer->HasField(spec, SdfFieldKeys->Payload))
        layer->EraseField(spec, SdfFieldKeys->Payload);
    return true;
}

// Every item is checked before the edit begins, so one empty payload leaves the layer untouched.
bool UsdPayloads::SetPayloads(const SdfPayloadVector &items) {
    for (const SdfPayload &p : items)
        if (p.GetAssetPath().empty() && p.GetPrimPath().IsEmpty()) {
            TF_CODING_ERROR("Cannot set an empty payload on <%s>", _prim.GetPath().GetText());
            return false;
        }
    return editPayloads(_prim, "set", [&](SdfPayloadListOp &op) { op = SdfPayloadListOp::CreateExplicit(items); });
}

UsdPayloads UsdPrim::GetPayloads() const { return UsdPayloads(*this); }

// An explicit empty list also counts as authored, because HasKeys is true for an explicit list op.
bool UsdPrim::HasAuthoredPayloads() const {
    if (!IsValid())
        return false;
    for (const SdfLayerHandle &layer : Usd_Layers(*_Stage())) {
        const VtValue v = layer->GetField(GetPath(), SdfFieldKeys->Payload);
        if (v.IsHolding<SdfPayloadListOp>() && v.UncheckedGet<SdfPayloadListOp>().HasKeys())
            return true;
    }
    return false;
}

void UsdPrim::Load(UsdLoadPolicy policy) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Load of an invalid prim");
        return;
    }
    _Stage()->Load(GetPath(), policy);
}

void UsdPrim::Unload() const {
    if (!IsValid()) {
        TF_CODING_ERROR("Unload of an invalid prim");
        return;
    }
    _Stage()->Unload(GetPath());
}

// Walks from the prim towards the root, and the nearest one with an authored payload decides
// through the stage's load rules. With no payload on the way the prim counts as loaded; an invalid
// or inactive prim never does.
bool UsdPrim::IsLoaded() const {
    if (!IsValid() || !IsActive())
        return false;
    for (UsdPrim p = *this; p && !p.IsPseudoRoot(); p = p.GetParent())
        if (p.HasAuthoredPayloads()) {
            // The mutex is recursive, so a thread that already holds it can still ask.
            std::lock_guard<std::recursive_mutex> lock(_Stage()->_payloadMutex);
            return _Stage()->_IsLoadedByRules(p.GetPath());
        }
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE

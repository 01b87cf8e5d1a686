/*
 * Reads and writes attribute values, time samples and connections over the layers of a stage.
 * Value reads pick a single opinion through Usd_ValueOpinion and use the schema fallback when
 * nothing is authored, whereas connections combine the list ops of all opinions. Writes go only to
 * the stage's edit target, at the path it maps the attribute to, creating the spec there if
 * needed. Times are converted on the way: a layer's samples reach stage time through its offset,
 * and stage times reach the layer through the inverse.
 */
#include "pxr/usd/usd/attribute.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "listEdits.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/attributeSpec.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/primDefinition.h"
#include "pxr/usd/usd/stage.h"
#include "usdInternal.h"

PXR_NAMESPACE_OPEN_SCOPE

Usd_Opinion Usd_ValueOpinion(const UsdStage& stage, const SdfPath& path, bool numericTime, bool* hasSamples) {
    // Opinions come strongest first and the first layer holding a value wins outright; samples are
    // never merged across layers. Within a layer, samples beat the default for a numeric time. A
    // stronger default hides weaker samples: with a default of 5 above a layer with samples at 1
    // and 2, a query at time 1 selects the default and reports no samples.
    for (const Usd_Opinion &op : Usd_Opinions(stage, path)) {
        if (numericTime && op.layer->GetNumTimeSamplesForPath(op.path) > 0) {
            *hasSamples = true;
            return op;
        }
        if (op.layer->HasField(op.path, SdfFieldKeys->Default)) {
            *hasSamples = false;
            return op;
        }
    }
    *hasSamples = false;
    // An opinion without a layer means nothing is authored, which callers test through op.layer.
    return Usd_Opinion();
}

namespace {

// The fallback the prim's schemas define for the attribute.
bool definedFallback(const UsdStage &stage, const SdfPath &path, VtValue *value) {
    return Usd_GetPrimDefinition(stage, path.GetPrimPath())
        .GetAttributeDefinition(path.GetNameToken())
        .GetFallbackValue(value);
}

}  // namespace

// Gives an empty type name when none is authored or defined; Set refuses to write in that case.
SdfValueTypeName UsdAttribute::GetTypeName() const {
    TfToken t;
    if (!GetMetadata(SdfFieldKeys->TypeName, &t))
        return SdfValueTypeName();
    return SdfSchema::GetInstance().FindType(t);
}

SdfVariability UsdAttribute::GetVariability() const {
    // Stays varying if the metadata is not found, as the call's result is not checked.
    SdfVariability v = SdfVariabilityVarying;
    GetMetadata(SdfFieldKeys->Variability, &v);
    return v;
}

bool UsdAttribute::GetTimeSamples(std::vector<double> *times) const {
    return GetTimeSamplesInInterval(GfInterval::GetFullInterval(), times);
}

// The interval is in stage time, so samples are tested after mapping. False means an invalid
// attribute or a null list; an attribute without samples succeeds with an empty list.
bool UsdAttribute::GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const {
    if (!IsValid() || !times) {
        TF_CODING_ERROR("GetTimeSamples on invalid attribute <%s>", _path.GetText());
        return false;
    }
    times->clear();
    bool hasSamples = false;
    const Usd_Opinion op = Usd_ValueOpinion(*_Stage(), _path, true, &hasSamples);
    if (!hasSamples) return true;
    // The layer's times, each taken to the stage's through the layer's offset. A mapping of scale
    // 0 or not finite (a time-code rate of 0 or infinite) takes no sample to a time, as in 21.08.
    const SdfLayerOffset toStage = Usd_OpinionOffset(*_Stage(), op);
    if (!toStage.IsValid()) return true;
    // Scale applies before offset: with scale 2 and offset 10, a layer sample at 3 is reported at
    // 16.
    for (double t : op.layer->ListTimeSamplesForPath(op.path))
        if (interval.Contains(toStage * t)) times->push_back(toStage * t);
    // A negative scale reverses the order, for example 1 and 2 becoming -1 and -2, and callers
    // that merge lists need them ascending.
    std::sort(times->begin(), times->end());
    return true;
}

// An invalid attribute reports the coding error and counts as 0.
size_t UsdAttribute::GetNumTimeSamples() const {
    std::vector<double> times;
    GetTimeSamples(&times);
    return times.size();
}

// Without samples, lower and upper are left as they were, so check hasTimeSamples before using
// them.
bool UsdAttribute::GetBracketingTimeSamples(double desiredTime, double *lower, double *upper,
                                            bool *hasTimeSamples) const {
    if (!IsValid())
        return false;
    bool hasSamples = false;
    const Usd_Opinion op = Usd_ValueOpinion(*_Stage(), _path, true, &hasSamples);
    *hasTimeSamples = hasSamples;
    // Without samples the answer is whether a value is authored at all (a default), as in 21.08.
    if (!hasSamples)
        return bool(op.layer);
    const SdfLayerOffset toStage = Usd_OpinionOffset(*_Stage(), op);
    // The search runs in layer time and the answers are mapped back. With scale 2 and offset 10,
    // stage time 15 is layer time 2.5; brackets 2 and 3 come back as 14 and 16.
    if (!op.layer->GetBracketingTimeSamplesForPath(op.path, toStage.GetInverse() * desiredTime, lower, upper))
        return false;
    *lower = toStage * *lower;
    *upper = toStage * *upper;
    // With a negative scale the layer's lower sample is the later one on the stage.
    if (*upper < *lower) std::swap(*lower, *upper);
    return true;
}

bool UsdAttribute::HasAuthoredValue() const {
    if (!IsValid())
        return false;
    bool hasSamples = false;
    // Asking as for a numeric time makes either samples or a default count as authored.
    return bool(Usd_ValueOpinion(*_Stage(), _path, true, &hasSamples).layer);
}

bool UsdAttribute::HasValue() const {
    if (HasAuthoredValue())
        return true;
    VtValue fallback;
    // HasAuthoredValue is also false for an invalid attribute, so validity is tested before the
    // stage is used.
    return IsValid() && definedFallback(*_Stage(), _path, &fallback);
}

bool UsdAttribute::HasFallbackValue() const {
    VtValue fallback;
    return IsValid() && definedFallback(*_Stage(), _path, &fallback);
}

// Judged by the number of samples, not their values: one sample holds at every time, while two
// equal samples still count as varying.
bool UsdAttribute::ValueMightBeTimeVarying() const { return GetNumTimeSamples() > 1; }

namespace {

// An asset path read from a layer comes back with its resolved path as the default resolver gives
// it: anchored at the layer that holds the opinion, and empty when no file is there.
void resolveAssetPath(const SdfLayerHandle &layer, VtValue *value) {
    if (!value->IsHolding<SdfAssetPath>())
        return;
    // This refers into *value, so the replacement is built in full before the assignment
    // overwrites it.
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
    // At the default time the search ignores samples, so a layer holding only samples is passed
    // over for a weaker default or the fallback.
    const Usd_Opinion op = Usd_ValueOpinion(*_Stage(), _path, time.IsNumeric(), &hasSamples);
    if (!op.layer)
        return definedFallback(*_Stage(), _path, value);
    if (!hasSamples) {
        *value = op.layer->GetField(op.path, SdfFieldKeys->Default);
        resolveAssetPath(op.layer, value);
        return !value->IsEmpty();
    }
    // The stage's time in the layer's, through the inverse of the layer's offset.
    const double layerTime = Usd_OpinionOffset(*_Stage(), op).GetInverse() * time.GetValue();
    double lo = 0, hi = 0;
    if (!op.layer->GetBracketingTimeSamplesForPath(op.path, layerTime, &lo, &hi)) return false;
    VtValue vlo, vhi;
    op.layer->QueryTimeSample(op.path, lo, &vlo);
    // The lower sample is taken as it stands on an exact hit, under held interpolation, or for
    // asset paths, which cannot be blended. Handling lo == hi here also keeps the division below
    // from dividing by zero.
    if (lo == hi || _Stage()->GetInterpolationType() == UsdInterpolationTypeHeld || vlo.IsHolding<SdfAssetPath>()) {
        *value = vlo;
        resolveAssetPath(op.layer, value);
        return true;
    }
    // The fraction is computed in layer time, the same scale as lo and hi: with samples at 2 and 6
    // and a layer time of 3 it is 0.25.
    op.layer->QueryTimeSample(op.path, hi, &vhi);
    *value = Usd_Interpolate(UsdInterpolationTypeLinear, (layerTime - lo) / (hi - lo), vlo, vhi);
    return true;
}

// Validity, type, variability and instance proxies are all checked before the layer is touched, so
// a call refused by them authors nothing.
bool UsdAttribute::Set(const VtValue &value, UsdTimeCode time) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Set on invalid attribute <%s>", _path.GetText());
        return false;
    }
    const SdfValueTypeName type = GetTypeName();
    // The held type must match exactly and nothing is converted: a double is refused for a float
    // attribute.
    if (!type || value.GetType() != type.GetType()) {
        TF_CODING_ERROR("Type mismatch for <%s>: expected '%s', got '%s'", _path.GetText(), type.GetAsToken().GetText(),
                        value.GetType().GetTypeName().c_str());
        return false;
    }
    // A uniform attribute has one value for all time, so only its default can be written.
    if (time.IsNumeric() && GetVariability() == SdfVariabilityUniform) {
        TF_CODING_ERROR("Cannot set a time sample on uniform attribute <%s>", _path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    if (Usd_RefusesInstanceProxyEdit(*_Stage(), _path.GetPrimPath(), "create property spec")) {
        TF_RUNTIME_ERROR("Cannot set attribute value.  Failed to create attribute spec <%s> in layer @%s@",
                         _path.GetText(), layer->GetIdentifier().c_str());
        return false;
    }
    // The attribute may exist only in other layers or in the schema; the new spec takes its
    // composed type, variability and custom flag so that it agrees with them.
    if (layer->GetSpecType(spec) != SdfSpecTypeAttribute &&
        !SdfJustCreatePrimAttributeInLayer(layer, spec, type, GetVariability(), IsCustom()))
        return false;
    // A time goes to the layer through the inverse of the edit target's time offset, so that it
    // composes back at the stage time it was written at.
    if (time.IsDefault())
        layer->SetField(spec, SdfFieldKeys->Default, value);
    else
        layer->SetTimeSample(
            spec, _Stage()->GetEditTarget().GetMapFunction().GetTimeOffset().GetInverse() * time.GetValue(),
            value);
    return true;
}

bool UsdAttribute::ClearDefault() const { return ClearAtTime(UsdTimeCode::Default()); }

bool UsdAttribute::ClearAtTime(UsdTimeCode time) const {
    if (!IsValid() || Usd_RefusesInstanceProxyEdit(*_Stage(), _path.GetPrimPath(), "clear attribute value"))
        return false;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    // With no spec in the edit target there is nothing to clear, which counts as success; clearing
    // never creates one.
    if (layer->GetSpecType(spec) != SdfSpecTypeAttribute)
        return true;
    // Uses the same time mapping as Set, so clearing at a stage time addresses the sample Set
    // wrote for it.
    if (time.IsDefault())
        layer->EraseField(spec, SdfFieldKeys->Default);
    else
        layer->EraseTimeSample(
            spec, _Stage()->GetEditTarget().GetMapFunction().GetTimeOffset().GetInverse() * time.GetValue());
    return true;
}

// Removes the default and all samples from the edit target only. Weaker layers or the fallback may
// then supply the value, and connections stay.
bool UsdAttribute::Clear() const {
    if (!IsValid() || Usd_RefusesInstanceProxyEdit(*_Stage(), _path.GetPrimPath(), "clear attribute value"))
        return false;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    if (layer->GetSpecType(spec) == SdfSpecTypeAttribute) {
        layer->EraseField(spec, SdfFieldKeys->Default);
        layer->EraseField(spec, SdfFieldKeys->TimeSamples);
    }
    return true;
}

// Reads the edit target's connection list op, lets edit change it and writes it back, creating the
// attribute's spec in the edit target when the attribute lives only in weaker layers.
template <class Edit>
static bool editConnections(const UsdAttribute &attr, UsdStage *stage, const char *verb, Edit edit) {
    if (!attr.IsValid()) {
        TF_CODING_ERROR("Cannot %s connections of invalid attribute <%s>", verb, attr.GetPath().GetText());
        return false;
    }
    const SdfLayerHandle layer = stage->GetEditTarget().GetLayer();
    const SdfPath path = stage->GetEditTarget().MapToSpecPath(attr.GetPath());
    // The type and variability come from the composed attribute, so this works without a spec in
    // the edit target.
    if (layer->GetSpecType(path) != SdfSpecTypeAttribute &&
        !SdfJustCreatePrimAttributeInLayer(layer, path, attr.GetTypeName(), attr.GetVariability(), attr.IsCustom()))
        return false;
    // GetField gives a value to copy from, so the edited op has to be written back whole. A
    // missing field starts as an empty op, which leaves weaker connections in effect.
    const VtValue v = layer->GetField(path, SdfFieldKeys->ConnectionPaths);
    SdfPathListOp op = v.IsHolding<SdfPathListOp>() ? v.UncheckedGet<SdfPathListOp>() : SdfPathListOp();
    edit(op);
    layer->SetField(path, SdfFieldKeys->ConnectionPaths, VtValue(op));
    return true;
}

bool UsdAttribute::AddConnection(const SdfPath &source, UsdListPosition position) const {
    if (source.IsEmpty()) {
        TF_CODING_ERROR("Cannot add an empty connection to <%s>", _path.GetText());
        return false;
    }
    // Relative sources are anchored at the owning prim, not at the attribute: on /A.x, the source
    // ../B.y becomes /B.y. RemoveConnection anchors the same way, so both spellings address one
    // entry.
    const SdfPath abs = source.MakeAbsolutePath(_path.GetPrimPath());
    return editConnections(*this, _Stage(), "add", [&](SdfPathListOp &op) { Usd_InsertListItem(&op, abs, position); });
}

bool UsdAttribute::RemoveConnection(const SdfPath &source) const {
    const SdfPath abs = source.MakeAbsolutePath(_path.GetPrimPath());
    return editConnections(*this, _Stage(), "remove", [&](SdfPathListOp &op) { Usd_RemoveListItem(&op, abs); });
}

// Every source is checked before the edit starts, so one empty path leaves the layer unchanged.
bool UsdAttribute::SetConnections(const SdfPathVector &sources) const {
    SdfPathVector abs;
    for (const SdfPath &s : sources) {
        if (s.IsEmpty()) {
            TF_CODING_ERROR("Cannot set an empty connection on <%s>", _path.GetText());
            return false;
        }
        abs.push_back(s.MakeAbsolutePath(_path.GetPrimPath()));
    }
    // An explicit op replaces whatever weaker layers list. An empty vector therefore authors "no
    // connections", unlike ClearConnections, which drops the opinion and lets weaker ones show
    // again.
    return editConnections(*this, _Stage(), "set", [&](SdfPathListOp &op) { op = SdfPathListOp::CreateExplicit(abs); });
}

bool UsdAttribute::ClearConnections() const {
    if (!IsValid()) {
        TF_CODING_ERROR("Cannot clear connections of invalid attribute <%s>", _path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    if (layer->GetSpecType(spec) == SdfSpecTypeAttribute)
        layer->EraseField(spec, SdfFieldKeys->ConnectionPaths);
    return true;
}

bool UsdAttribute::HasAuthoredConnections() const {
    if (!IsValid())
        return false;
    // Tests for the field, not its content, so an explicitly empty list counts as authored.
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), _path))
        if (op.layer->HasField(op.path, SdfFieldKeys->ConnectionPaths))
            return true;
    return false;
}

bool UsdAttribute::GetConnections(SdfPathVector *sources) const {
    if (!sources)
        return false;
    sources->clear();
    if (!IsValid()) {
        TF_CODING_ERROR("GetConnections on invalid attribute <%s>", _path.GetText());
        return false;
    }
    bool authored = false;
    const std::vector<Usd_Opinion> ops = Usd_Opinions(*_Stage(), _path);
    // Goes from weakest to strongest so that each op edits the result of those below it. If a weak
    // layer lists a and b, and a stronger one deletes a and appends c, the result is b, c.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const VtValue v = it->layer->GetField(it->path, SdfFieldKeys->ConnectionPaths);
        if (v.IsHolding<SdfPathListOp>()) {
            // A payload's paths are its own namespace's: mapped before stronger opinions edit them.
            if (it->payloadPrim.IsEmpty()) {
                v.UncheckedGet<SdfPathListOp>().ApplyOperations(sources);
            } else {
                SdfPathVector mine;
                v.UncheckedGet<SdfPathListOp>().ApplyOperations(&mine);
                for (const SdfPath &p : mine)
                    sources->push_back(it->MapToStage(p));
            }
            // Set even if the list ends up empty, so callers can tell emptied connections from
            // none authored.
            authored = true;
        }
    }
    for (SdfPath &s : *sources)
        s = s.MakeAbsolutePath(_path.GetPrimPath());
    return authored;
}

PXR_NAMESPACE_CLOSE_SCOPE

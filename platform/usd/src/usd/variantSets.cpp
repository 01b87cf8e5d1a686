/*
 * Reads and edits the variant sets of a prim. Edits first call editSpec, which finds or makes the
 * prim's spec in the stage's edit target, and then change fields of that one layer. Queries walk
 * the stage's layers, strongest first, at the prim's own path, so a selection written to a weaker
 * layer can be hidden by a stronger one. Nothing is cached here: each query reads the layers
 * again.
 */
#include "pxr/usd/usd/variantSets.h"

#include "listEdits.h"
#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/stage.h"

#include <algorithm>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The edit target's spec for the prim (created as an over when missing), in its layer; an empty
// path when the prim or the layer cannot take it.
SdfPath editSpec(const UsdPrim &prim, const char *verb) {
    // The pseudo-root is refused as well as an invalid prim. The verb completes the message, as in
    // "Cannot add a variant on invalid prim".
    if (!prim.IsValid() || prim.IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot %s on invalid prim <%s>", verb, prim.GetPath().GetText());
        return SdfPath();
    }
    const UsdEditTarget &target = prim.GetStage()->GetEditTarget();
    // The edit target may map the prim into a variant, for example /Ball to /Ball{size=big}, so
    // callers must write at the returned path and not at the prim's.
    const SdfPath spec = target.MapToSpecPath(prim.GetPath());
    return SdfJustCreatePrimInLayer(target.GetLayer(), spec) ? spec : SdfPath();
}

// An invalid prim gives an empty stack, so loops over it find nothing and never touch the stage.
SdfLayerHandleVector stackOf(const UsdPrim &prim) {
    return prim.IsValid() ? Usd_Layers(*prim.GetStage()) : SdfLayerHandleVector();
}

// Adds the set's spec under the spec and its name to the spec's variant set names.
bool addSet(const SdfLayerHandle &layer, const SdfPath &spec, const std::string &set, UsdListPosition position) {
    // A selection with an empty variant name is the path of the set itself: for the set color on
    // /Ball it is /Ball{color=}, while the variant red is /Ball{color=red}.
    const SdfPath setPath = spec.AppendVariantSelection(set, std::string());
    if (layer->GetSpecType(setPath) != SdfSpecTypeVariantSet) {
        if (!Sdf_CreateEmptySpec(layer, setPath, SdfSpecTypeVariantSet))
            return false;
        // The name joins the spec's children only when the set is new, so a repeated call does not
        // list it twice.
        TfTokenVector sets = layer->GetFieldAs<TfTokenVector>(spec, SdfChildrenKeys->VariantSetChildren);
        sets.push_back(TfToken(set));
        layer->SetField(spec, SdfChildrenKeys->VariantSetChildren, VtValue(sets));
    }
    // The names list op is updated for an existing set too, so a repeated call still passes on the
    // position asked for.
    SdfStringListOp names = layer->GetFieldAs<SdfStringListOp>(spec, SdfFieldKeys->VariantSetNames);
    Usd_InsertListItem(&names, set, position);
    layer->SetField(spec, SdfFieldKeys->VariantSetNames, VtValue(names));
    return true;
}

}  // namespace

bool UsdVariantSet::AddVariant(const std::string &variantName, UsdListPosition position) {
    const SdfPath spec = editSpec(_prim, "add a variant");
    if (spec.IsEmpty())
        return false;
    const SdfLayerHandle layer = _prim.GetStage()->GetEditTarget().GetLayer();
    const SdfPath variant = spec.AppendVariantSelection(_variantSetName, variantName);
    if (!SdfPath::IsValidIdentifier(_variantSetName) || variantName.empty() || variant.IsEmpty()) {
        TF_CODING_ERROR("Cannot add variant '%s' to variant set '%s' of <%s>", variantName.c_str(),
                        _variantSetName.c_str(), _prim.GetPath().GetText());
        return false;
    }
    // The set goes first because the variant's spec lives under it; if that fails, the variant is
    // not attempted.
    return addSet(layer, spec, _variantSetName, position) && SdfJustCreatePrimInLayer(layer, variant);
}

std::vector<std::string> UsdVariantSet::GetVariantNames() const {
    // Merges the names of the whole stack, sorted and without duplicates: red and blue in one
    // layer and red in another give blue, red. The authored order is lost.
    std::set<std::string> names;
    for (const SdfLayerHandle &layer : stackOf(_prim)) {
        const SdfPath setPath = _prim.GetPath().AppendVariantSelection(_variantSetName, std::string());
        for (const TfToken &v : layer->GetFieldAs<TfTokenVector>(setPath, SdfChildrenKeys->VariantChildren))
            names.insert(v.GetString());
    }
    return std::vector<std::string>(names.begin(), names.end());
}

bool UsdVariantSet::HasAuthoredVariant(const std::string &variantName) const {
    const std::vector<std::string> names = GetVariantNames();
    return std::find(names.begin(), names.end(), variantName) != names.end();
}

std::string UsdVariantSet::GetVariantSelection() const {
    return Usd_ComposedVariantSelection(stackOf(_prim), _prim.GetPath(), _variantSetName);
}

bool UsdVariantSet::HasAuthoredVariantSelection(std::string *value) const {
    for (const SdfLayerHandle &layer : stackOf(_prim)) {
        const SdfVariantSelectionMap m =
            layer->GetFieldAs<SdfVariantSelectionMap>(_prim.GetPath(), SdfFieldKeys->VariantSelection);
        const auto found = m.find(_variantSetName);
        // The first layer with an entry for the set decides, even when its selection is an empty
        // string: the result is then true with an empty value.
        if (found == m.end())
            continue;
        if (value)
            *value = found->second;
        return true;
    }
    return false;
}

bool UsdVariantSet::SetVariantSelection(const std::string &variantName) {
    const SdfPath spec = editSpec(_prim, "select a variant");
    if (spec.IsEmpty())
        return false;
    const SdfLayerHandle layer = _prim.GetStage()->GetEditTarget().GetLayer();
    SdfVariantSelectionMap m = layer->GetFieldAs<SdfVariantSelectionMap>(spec, SdfFieldKeys->VariantSelection);
    if (variantName.empty())
        m.erase(_variantSetName);
    else
        m[_variantSetName] = variantName;
    // Removing the last selection sets an empty value, which erases the field instead of leaving
    // an empty map in the layer.
    layer->SetField(spec, SdfFieldKeys->VariantSelection, m.empty() ? VtValue() : VtValue(m));
    return true;
}

bool UsdVariantSet::ClearVariantSelection() { return SetVariantSelection(std::string()); }

UsdEditTarget UsdVariantSet::GetVariantEditTarget(const SdfLayerHandle &layer) const {
    const std::string selection = GetVariantSelection();
    if (!_prim.IsValid() || selection.empty())
        return UsdEditTarget();
    // A null layer stands for the layer of the stage's current edit target.
    const SdfLayerHandle in = layer ? layer : _prim.GetStage()->GetEditTarget().GetLayer();
    return UsdEditTarget::ForLocalDirectVariant(in, _prim.GetPath().AppendVariantSelection(_variantSetName, selection));
}

UsdVariantSet UsdVariantSets::AddVariantSet(const std::string &variantSetName, UsdListPosition position) {
    const SdfPath spec = editSpec(_prim, "add a variant set");
    // Failure comes back as a set on an invalid prim, so later edits through it are refused by
    // editSpec.
    if (spec.IsEmpty())
        return UsdVariantSet(UsdPrim(), variantSetName);
    if (!SdfPath::IsValidIdentifier(variantSetName)) {
        TF_CODING_ERROR("'%s' is not a valid variant set name", variantSetName.c_str());
        return UsdVariantSet(UsdPrim(), variantSetName);
    }
    if (!addSet(_prim.GetStage()->GetEditTarget().GetLayer(), spec, variantSetName, position))
        return UsdVariantSet(UsdPrim(), variantSetName);
    return UsdVariantSet(_prim, variantSetName);
}

bool UsdVariantSets::GetNames(std::vector<std::string> *names) const {
    if (!names || !_prim.IsValid())
        return false;
    *names = Usd_ComposedVariantSets(stackOf(_prim), _prim.GetPath());
    return true;
}

std::vector<std::string> UsdVariantSets::GetNames() const {
    std::vector<std::string> names;
    GetNames(&names);
    return names;
}

UsdVariantSet UsdVariantSets::GetVariantSet(const std::string &variantSetName) const {
    return UsdVariantSet(_prim, variantSetName);
}

bool UsdVariantSets::HasVariantSet(const std::string &variantSetName) const {
    const std::vector<std::string> names = GetNames();
    return std::find(names.begin(), names.end(), variantSetName) != names.end();
}

std::string UsdVariantSets::GetVariantSelection(const std::string &variantSetName) const {
    return GetVariantSet(variantSetName).GetVariantSelection();
}

bool UsdVariantSets::SetSelection(const std::string &variantSetName, const std::string &variantName) {
    UsdVariantSet set = GetVariantSet(variantSetName);
    return set.SetVariantSelection(variantName);
}

SdfVariantSelectionMap UsdVariantSets::GetAllVariantSelections() const {
    SdfVariantSelectionMap out;
    const SdfLayerHandleVector stack = stackOf(_prim);
    // Goes from the weakest layer to the strongest, so that stronger selections overwrite weaker
    // ones: color=red below color=blue ends as blue, while a set selected only in the weaker layer
    // is kept.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        for (const auto &kv :
             (*it)->GetFieldAs<SdfVariantSelectionMap>(_prim.GetPath(), SdfFieldKeys->VariantSelection))
            out[kv.first] = kv.second;
    return out;
}

UsdVariantSets UsdPrim::GetVariantSets() const { return UsdVariantSets(*this); }
UsdVariantSet UsdPrim::GetVariantSet(const std::string &variantSetName) const {
    return UsdVariantSet(*this, variantSetName);
}
bool UsdPrim::HasVariantSets() const { return !GetVariantSets().GetNames().empty(); }

PXR_NAMESPACE_CLOSE_SCOPE

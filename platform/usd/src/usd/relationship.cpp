/*
 * Authors relationship targets in the stage's edit target and composes them from the opinions of
 * all contributing layers. Edits share one read, change and write-back step on the target list op,
 * which first makes sure a relationship spec exists there. Reading goes the other way, applying
 * each layer's list op from weakest to strongest. Relative targets are anchored at the owning prim
 * on both paths, and forwarding builds on the composed result by following targets that are
 * themselves relationships.
 */
#include "pxr/usd/usd/relationship.h"

#include "listEdits.h"
#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/stage.h"

#include <algorithm>

PXR_NAMESPACE_OPEN_SCOPE

// Reads the edit target's list op, lets edit change it and writes it back, creating the
// relationship spec in the edit target when the relationship lives only in weaker layers.
template <class Edit>
static bool editTargets(const UsdRelationship &rel, UsdStage *stage, const char *verb, Edit edit) {
    if (!rel.IsValid()) {
        TF_CODING_ERROR("Cannot %s targets of invalid relationship <%s>", verb, rel.GetPath().GetText());
        return false;
    }
    // Checked before anything is authored, so a refused edit on an instance proxy leaves no spec
    // behind.
    if (Usd_RefusesInstanceProxyEdit(*stage, rel.GetPath().GetPrimPath(), "create property spec"))
        return false;
    const SdfLayerHandle layer = stage->GetEditTarget().GetLayer();
    const SdfPath spec = stage->GetEditTarget().MapToSpecPath(rel.GetPath());
    // Uniform is the starting value; a composed opinion replaces it, so a spec created here agrees
    // with the declaration in weaker layers.
    SdfVariability variability = SdfVariabilityUniform;
    rel.GetMetadata(SdfFieldKeys->Variability, &variability);
    if (!Sdf_JustCreatePrimRelationshipInLayer(layer, spec, variability, rel.IsCustom()))
        return false;
    const VtValue v = layer->GetField(spec, SdfFieldKeys->TargetPaths);
    SdfPathListOp op = v.IsHolding<SdfPathListOp>() ? v.UncheckedGet<SdfPathListOp>() : SdfPathListOp();
    edit(op);
    layer->SetField(spec, SdfFieldKeys->TargetPaths, VtValue(op));
    return true;
}

bool UsdRelationship::AddTarget(const SdfPath &target, UsdListPosition position) const {
    if (target.IsEmpty()) {
        TF_CODING_ERROR("Cannot add an empty target to <%s>", _path.GetText());
        return false;
    }
    // Stored absolute: on a relationship of </World>, the target <Geo> becomes </World/Geo>.
    const SdfPath abs = target.MakeAbsolutePath(_primPath);
    return editTargets(*this, _Stage(), "add", [&](SdfPathListOp &op) { Usd_InsertListItem(&op, abs, position); });
}

bool UsdRelationship::RemoveTarget(const SdfPath &target) const {
    // Anchored in the same way as in AddTarget, so a relative path finds the absolute one that was
    // stored.
    const SdfPath abs = target.MakeAbsolutePath(_primPath);
    return editTargets(*this, _Stage(), "remove", [&](SdfPathListOp &op) { Usd_RemoveListItem(&op, abs); });
}

// All targets are checked and anchored before the edit, so one empty path changes nothing. An
// empty vector is valid and authors an explicit empty list, which hides targets from weaker
// layers.
bool UsdRelationship::SetTargets(const SdfPathVector &targets) const {
    SdfPathVector abs;
    for (const SdfPath &t : targets) {
        if (t.IsEmpty()) {
            TF_CODING_ERROR("Cannot set an empty target on <%s>", _path.GetText());
            return false;
        }
        abs.push_back(t.MakeAbsolutePath(_primPath));
    }
    return editTargets(*this, _Stage(), "set", [&](SdfPathListOp &op) { op = SdfPathListOp::CreateExplicit(abs); });
}

// Removes only what the edit target holds, so weaker layers' targets show through afterwards. With
// removeSpec the whole relationship spec goes, other metadata included.
bool UsdRelationship::ClearTargets(bool removeSpec) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Cannot clear targets of invalid relationship <%s>", _path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    // Without a relationship spec here there is nothing to clear, which counts as success.
    if (layer->GetSpecType(spec) != SdfSpecTypeRelationship)
        return true;
    if (removeSpec)
        return Sdf_RemoveSpecAndDescendants(layer, spec);
    layer->EraseField(spec, SdfFieldKeys->TargetPaths);
    return true;
}

// The output is cleared before validity is checked, so a failed call leaves it empty and not
// stale.
bool UsdRelationship::GetTargets(SdfPathVector *targets) const {
    if (!targets)
        return false;
    targets->clear();
    if (!IsValid()) {
        TF_CODING_ERROR("GetTargets on invalid relationship <%s>", _path.GetText());
        return false;
    }
    const std::vector<Usd_Opinion> ops = Usd_Opinions(*_Stage(), _path);
    // Opinions come strongest first, hence the reverse walk: a stronger list op must act on the
    // result of the weaker ones.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const VtValue v = it->layer->GetField(it->path, SdfFieldKeys->TargetPaths);
        if (!v.IsHolding<SdfPathListOp>())
            continue;
        if (it->payloadPrim.IsEmpty()) {
            v.UncheckedGet<SdfPathListOp>().ApplyOperations(targets);
        } else {
            // A payload's targets are paths of its own namespace: mapped under the prim.
            SdfPathVector mine;
            v.UncheckedGet<SdfPathListOp>().ApplyOperations(&mine);
            for (const SdfPath &p : mine)
                targets->push_back(it->MapToStage(p));
        }
    }
    for (SdfPath &t : *targets)
        t = t.MakeAbsolutePath(_primPath);
    return true;
}

namespace {

// Follows relationships depth first. The visited set ends cycles, and the unique set keeps the
// first occurrence of each final target. If one relationship targets </B.r> and </X>, and </B.r>
// targets </X> and </Y>, the output is </X>, </Y>.
void forward(const UsdStage &stage, const UsdRelationship &rel, SdfPathSet *visited, SdfPathSet *unique,
             SdfPathVector *out) {
    if (!visited->insert(rel.GetPath()).second)
        return;
    SdfPathVector direct;
    rel.GetTargets(&direct);
    for (const SdfPath &t : direct) {
        if (t.IsPrimPropertyPath()) {
            const UsdRelationship next = stage.GetRelationshipAtPath(t);
            if (next) {
                // A followed relationship is replaced by its own targets and never appears itself;
                // one without targets adds nothing. Attributes and missing properties fall through
                // and are kept as targets.
                forward(stage, next, visited, unique, out);
                continue;
            }
        }
        if (unique->insert(t).second)
            out->push_back(t);
    }
}

}  // namespace

bool UsdRelationship::GetForwardedTargets(SdfPathVector *targets) const {
    if (!targets)
        return false;
    targets->clear();
    if (!IsValid()) {
        TF_CODING_ERROR("GetForwardedTargets on invalid relationship <%s>", _path.GetText());
        return false;
    }
    SdfPathSet visited, unique;
    forward(*_Stage(), *this, &visited, &unique, targets);
    return true;
}

// Tests for the field, not for composed targets, so an explicit empty list also counts.
bool UsdRelationship::HasAuthoredTargets() const {
    if (!IsValid())
        return false;
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), _path))
        if (op.layer->HasField(op.path, SdfFieldKeys->TargetPaths))
            return true;
    return false;
}

PXR_NAMESPACE_CLOSE_SCOPE

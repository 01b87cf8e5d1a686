// Copying specs between layers (or within one): fields through a value policy, children through
// a children policy, paths inside values moved from the source root to the destination root.
#include "pxr/usd/sdf/copyUtils.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"

#include "pxr/base/tf/diagnostic.h"

#include <algorithm>
#include <set>

// Replaces the spec at a destination path with a copy of the one at a source path, then does the
// same for its children. SdfCopySpec checks the layers, the kinds of spec and the destination's
// parent, enters the new name in the parent's children list and hands over to Copier. Copier asks
// two callbacks what to do with fields and child lists; the defaults accept what they are offered
// and move paths that point inside the source root. The destination's old fields must be read
// before its spec is made anew, because refused fields are written back from that record. A false
// result can leave part of the copy written.
PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Children fields hold the names of specs, not plain values. Copy leaves them out of its field
// loop, since a list written there would name children whose specs have not been copied.
bool isChildrenField(const TfToken &field) {
    return field == SdfChildrenKeys->PrimChildren || field == SdfChildrenKeys->PropertyChildren ||
           field == SdfChildrenKeys->RelationshipTargetChildren || field == SdfChildrenKeys->ConnectionChildren ||
           field == SdfChildrenKeys->VariantChildren || field == SdfChildrenKeys->VariantSetChildren;
}

// With roots /A and /B, /A/x.size becomes /B/x.size, while /C and /AB stay as they are because
// prefixes match whole path elements. Relative paths are kept too: they still resolve from
// wherever their spec ends up.
SdfPath movePath(const SdfPath &p, const SdfPath &srcRoot, const SdfPath &dstRoot) {
    return p.IsAbsolutePath() && p.HasPrefix(srcRoot) ? p.ReplacePrefix(srcRoot, dstRoot) : p;
}

// The value with every path under srcRoot moved under dstRoot (paths, path vectors, path list ops).
VtValue movePaths(const VtValue &v, const SdfPath &srcRoot, const SdfPath &dstRoot) {
    // The vector is taken by value, so it can be edited in place without touching the value it
    // came from.
    auto moveAll = [&](std::vector<SdfPath> items) {
        for (SdfPath &p : items)
            p = movePath(p, srcRoot, dstRoot);
        return items;
    };
    if (v.IsHolding<SdfPath>())
        return VtValue(movePath(v.UncheckedGet<SdfPath>(), srcRoot, dstRoot));
    if (v.IsHolding<SdfPathVector>())
        return VtValue(moveAll(v.UncheckedGet<SdfPathVector>()));
    if (v.IsHolding<SdfPathListOp>()) {
        SdfPathListOp op = v.UncheckedGet<SdfPathListOp>();
        // The two modes must be handled apart: setting one of the composing lists on an explicit
        // op, even to an empty list, would switch its mode and drop the explicit items.
        if (op.IsExplicit()) {
            op.SetExplicitItems(moveAll(op.GetExplicitItems()));
        } else {
            for (SdfListOpType t : {SdfListOpTypeAdded, SdfListOpTypeDeleted, SdfListOpTypeOrdered,
                                    SdfListOpTypePrepended, SdfListOpTypeAppended})
                op.SetItems(moveAll(op.GetItems(t)), t);
        }
        return VtValue(op);
    }
    // Other types come back as they were, which SdfShouldCopyValue sees as equal and so sets no
    // override.
    return v;
}

// The child spec path for a name of a children field: a variant set's path carries an empty
// selection, and its variants are that path's siblings.
SdfPath childPath(const SdfPath &parent, const TfToken &field, const TfToken &name) {
    if (field == SdfChildrenKeys->PrimChildren)
        return parent.AppendChild(name);
    if (field == SdfChildrenKeys->VariantSetChildren)
        return parent.AppendVariantSelection(name.GetString(), std::string());
    // For the set path /P{look=} and the name red, the parent path is /P and the result
    // /P{look=red}. Appending to the set path itself would nest one selection inside the other.
    if (field == SdfChildrenKeys->VariantChildren)
        return parent.GetParentPath().AppendVariantSelection(parent.GetVariantSelection().first, name.GetString());
    return parent.AppendProperty(name);
}

// A variant holds a prim's opinions but neither its specifier nor its type.
bool variantRefuses(SdfSpecType type, const TfToken &field) {
    // The type passed in is the destination's kind, so a prim copied onto a variant loses both
    // fields before the policy is asked.
    return type == SdfSpecTypeVariant && (field == SdfFieldKeys->Specifier || field == SdfFieldKeys->TypeName);
}

// Carries the two layers and the two policies through the recursion. The policies are held by
// reference, so a Copier must not outlive the functions it was built from; SdfCopySpec keeps it on
// the stack for one call.
struct Copier {
    SdfLayerHandle src, dst;
    const SdfShouldCopyValueFn &value;
    const SdfShouldCopyChildrenFn &children;

    // Fields are settled first, then the four child lists, and a child spec goes through this same
    // method. The first failure ends the whole recursion with false and undoes nothing.
    bool Copy(const SdfPath &srcPath, const SdfPath &dstPath) {
        const SdfSpecType srcType = src->GetSpecType(srcPath);
        // A prim copied onto a variant (or a variant onto a prim) takes the destination's kind.
        const bool primLike = srcType == SdfSpecTypePrim || srcType == SdfSpecTypeVariant;
        // The source kind has to be tested first: a variant set's path /P{look=} is also a variant
        // selection path, yet its spec must stay a variant set.
        const SdfSpecType type =
            primLike ? (dstPath.IsPrimVariantSelectionPath() ? SdfSpecTypeVariant : SdfSpecTypePrim) : srcType;
        // Fields the destination held before are offered to the policy too, so that it can
        // erase them (a replaced spec keeps nothing the policy does not keep).
        std::vector<TfToken> dstFields = dst->ListFields(dstPath);
        const std::vector<TfToken> srcFields = src->ListFields(srcPath);
        // Source fields come first, then those found only at the destination, so a field held by
        // both is offered to the policy once.
        std::vector<TfToken> fields = srcFields;
        for (const TfToken &f : dstFields)
            if (std::find(fields.begin(), fields.end(), f) == fields.end())
                fields.push_back(f);
        // The values are saved here because the spec is created afresh below, and a refused field
        // or child list is restored from this record.
        std::vector<std::pair<TfToken, VtValue>> oldDst;
        for (const TfToken &f : dstFields)
            oldDst.emplace_back(f, dst->GetField(dstPath, f));
        if (!Sdf_CreateEmptySpec(dst, dstPath, type))
            return false;
        for (const TfToken &f : fields) {
            if (isChildrenField(f) || variantRefuses(type, f))
                continue;
            const bool inSrc = std::find(srcFields.begin(), srcFields.end(), f) != srcFields.end();
            const auto old = std::find_if(oldDst.begin(), oldDst.end(), [&](const auto &kv) { return kv.first == f; });
            boost::optional<VtValue> override;
            // A refusal restores the old value and ignores any override. An acceptance takes the
            // override if one was set, otherwise the source's value.
            if (!value(type, f, src, srcPath, inSrc, dst, dstPath, old != oldDst.end(), &override)) {
                if (old != oldDst.end())
                    dst->SetField(dstPath, f, old->second);  // not copied: the destination keeps its own
                continue;
            }
            // A field found only at the destination, accepted without an override, ends up empty
            // here and is not written, which is how the policy erases it. An override holding an
            // empty value has the same effect.
            const VtValue v = override ? *override : (inSrc ? src->GetField(srcPath, f) : VtValue());
            if (!v.IsEmpty())
                dst->SetField(dstPath, f, v);
        }
        for (const TfToken &f : {SdfChildrenKeys->PropertyChildren, SdfChildrenKeys->PrimChildren,
                                 SdfChildrenKeys->VariantSetChildren, SdfChildrenKeys->VariantChildren}) {
            const bool inSrc = src->HasField(srcPath, f);
            const auto old = std::find_if(oldDst.begin(), oldDst.end(), [&](const auto &kv) { return kv.first == f; });
            // Empty both when the destination had no such list and when the field held another
            // type, so the loops below need no further test.
            const TfTokenVector oldNames =
                old != oldDst.end() && old->second.IsHolding<TfTokenVector>() ? old->second.UncheckedGet<TfTokenVector>()
                                                                              : TfTokenVector();
            boost::optional<VtValue> srcChildren, dstChildren;
            if (!children(f, src, srcPath, inSrc, dst, dstPath, old != oldDst.end(), &srcChildren, &dstChildren)) {
                // Restoring the names is enough on a refusal, since the child specs below this
                // path have not been touched.
                if (!oldNames.empty())
                    dst->SetField(dstPath, f, VtValue(oldNames));
                continue;
            }
            const VtValue sv = srcChildren ? *srcChildren : src->GetField(srcPath, f);
            // Without a separate destination list, children keep their source names. A policy can
            // rename them by setting both lists, which are then paired by position.
            const VtValue dv = dstChildren ? *dstChildren : sv;
            const TfTokenVector from = sv.IsHolding<TfTokenVector>() ? sv.UncheckedGet<TfTokenVector>() : TfTokenVector();
            const TfTokenVector to = dv.IsHolding<TfTokenVector>() ? dv.UncheckedGet<TfTokenVector>() : TfTokenVector();
            // Checked before children of this field are removed or written, since the pairing
            // below indexes both lists with one counter.
            if (from.size() != to.size()) {
                TF_CODING_ERROR("Children of <%s> and <%s> differ in number", srcPath.GetText(), dstPath.GetText());
                return false;
            }
            // Children the destination had and no longer gets go, with everything below them.
            for (const TfToken &n : oldNames)
                if (std::find(to.begin(), to.end(), n) == to.end())
                    Sdf_RemoveSpecAndDescendants(dst, childPath(dstPath, f, n));
            if (!to.empty())
                dst->SetField(dstPath, f, VtValue(to));
            // If the source list is A, B and the destination list A, C, then A is copied to A and
            // B to C; an old child D has been removed above.
            for (size_t i = 0; i < from.size(); ++i) {
                const SdfPath s = childPath(srcPath, f, from[i]);
                // A name in the list, perhaps one supplied by the policy, need not have a spec
                // behind it.
                if (src->GetSpecType(s) == SdfSpecTypeUnknown) {
                    TF_CODING_ERROR("No spec at <%s> to copy", s.GetText());
                    return false;
                }
                if (!Copy(s, childPath(dstPath, f, to[i])))
                    return false;
            }
        }
        return true;
    }
};

// A prim's parent is a prim or a variant; a property's is the prim or variant it lies in.
bool parentExists(const SdfLayerHandle &layer, const SdfPath &path) {
    // For /A/B this gives /A, and for the property /A{v=x}.size it gives /A{v=x}. A top-level
    // prim's parent is the absolute root, which is accepted without looking at its type.
    const SdfPath parent = path.IsPrimPath() ? path.GetParentPath() : path.GetPrimOrPrimVariantSelectionPath();
    const SdfSpecType type = layer->GetSpecType(parent);
    return parent.IsAbsoluteRootPath() || type == SdfSpecTypePrim || type == SdfSpecTypeVariant;
}

}  // namespace

// Default value policy: accepts the field and sets an override only when moving paths changed the
// value. Copying /A to /B turns a target /A/x into /B/x; otherwise Copier reads the field itself.
// Fields missing from the source are accepted without an override, so the destination loses them.
bool SdfShouldCopyValue(const SdfPath &srcRootPath, const SdfPath &dstRootPath, SdfSpecType, const TfToken &field,
                        const SdfLayerHandle &srcLayer, const SdfPath &srcPath, bool fieldInSrc, const SdfLayerHandle &,
                        const SdfPath &, bool, boost::optional<VtValue> *valueToCopy) {
    if (fieldInSrc && valueToCopy) {
        const VtValue v = srcLayer->GetField(srcPath, field);
        const VtValue moved = movePaths(v, srcRootPath, dstRootPath);
        if (!(moved == v))
            *valueToCopy = moved;
    }
    return true;
}

// Default children policy: with neither list set, the destination takes the source's names in the
// source's order, and its other children are removed.
bool SdfShouldCopyChildren(const SdfPath &, const SdfPath &, const TfToken &, const SdfLayerHandle &, const SdfPath &,
                           bool, const SdfLayerHandle &, const SdfPath &, bool, boost::optional<VtValue> *,
                           boost::optional<VtValue> *) {
    return true;
}

bool SdfCopySpec(const SdfLayerHandle &srcLayer, const SdfPath &srcPath, const SdfLayerHandle &dstLayer,
                 const SdfPath &dstPath) {
    using namespace std::placeholders;
    // The two root paths are bound once and stay fixed through the recursion, while the nine
    // placeholders receive the paths and fields of the spec being copied.
    return SdfCopySpec(srcLayer, srcPath, dstLayer, dstPath,
                       std::bind(SdfShouldCopyValue, srcPath, dstPath, _1, _2, _3, _4, _5, _6, _7, _8, _9),
                       std::bind(SdfShouldCopyChildren, srcPath, dstPath, _1, _2, _3, _4, _5, _6, _7, _8, _9));
}

bool SdfCopySpec(const SdfLayerHandle &srcLayer, const SdfPath &srcPath, const SdfLayerHandle &dstLayer,
                 const SdfPath &dstPath, const SdfShouldCopyValueFn &shouldCopyValueFn,
                 const SdfShouldCopyChildrenFn &shouldCopyChildrenFn) {
    if (!srcLayer || !dstLayer) {
        TF_CODING_ERROR("SdfCopySpec needs a source and a destination layer");
        return false;
    }
    const SdfSpecType type = srcLayer->GetSpecType(srcPath);
    // The pseudo-root copies onto the pseudo-root: its fields (layer metadata) by the value policy
    // and its children by the children policy; it has no parent to join.
    if (type == SdfSpecTypePseudoRoot && dstPath.IsAbsoluteRootPath()) {
        Copier copier{srcLayer, dstLayer, shouldCopyValueFn, shouldCopyChildrenFn};
        return copier.Copy(srcPath, dstPath);
    }
    const bool primLike = type == SdfSpecTypePrim || type == SdfSpecTypeVariant;
    // This also stops a pseudo-root aimed at a path other than the root, and variant sets, which
    // are copied only as children of a prim or variant.
    if (!primLike && type != SdfSpecTypeAttribute && type != SdfSpecTypeRelationship) {
        TF_CODING_ERROR("Cannot copy <%s>: no prim, variant or property spec there in @%s@", srcPath.GetText(),
                        srcLayer->GetIdentifier().c_str());
        return false;
    }
    // A variant joins its set, which the destination must hold already.
    if (primLike && dstPath.IsPrimVariantSelectionPath()) {
        // For /P{look=red} this is /P{look=}. An empty variant name is refused below because such
        // a path names the set, not a variant.
        const SdfPath setPath =
            dstPath.GetParentPath().AppendVariantSelection(dstPath.GetVariantSelection().first, std::string());
        if (dstPath.GetVariantSelection().second.empty() || dstLayer->GetSpecType(setPath) != SdfSpecTypeVariantSet) {
            TF_CODING_ERROR("Cannot copy to <%s>: no variant set spec for it in @%s@", dstPath.GetText(),
                            dstLayer->GetIdentifier().c_str());
            return false;
        }
    }
    const bool kindsFit = primLike ? dstPath.IsPrimOrPrimVariantSelectionPath() : dstPath.IsPrimPropertyPath();
    if (!dstPath.IsAbsolutePath() || dstPath.IsAbsoluteRootPath() || !kindsFit) {
        TF_CODING_ERROR("Cannot copy <%s> to <%s>: the paths name different kinds of spec", srcPath.GetText(),
                        dstPath.GetText());
        return false;
    }
    if (!parentExists(dstLayer, dstPath)) {
        TF_CODING_ERROR("Cannot copy to <%s>: its parent has no spec in @%s@", dstPath.GetText(),
                        dstLayer->GetIdentifier().c_str());
        return false;
    }
    // Copying a spec into itself or below itself would read what it writes: go through a copy.
    if (srcLayer == dstLayer && (dstPath.HasPrefix(srcPath) || srcPath.HasPrefix(dstPath))) {
        // The scratch layer makes the two layers differ, so the nested call does not come back
        // here. The reference must stay alive until that call returns, since layer handles do not
        // own their layer. Custom policies see the scratch layer as their source.
        SdfLayerRefPtr scratch = SdfLayer::CreateAnonymous("copy");
        scratch->TransferContent(srcLayer);
        return SdfCopySpec(SdfLayerHandle(scratch), srcPath, dstLayer, dstPath, shouldCopyValueFn,
                           shouldCopyChildrenFn);
    }
    // The destination becomes one of its parent's children.
    const bool toVariant = dstPath.IsPrimVariantSelectionPath();
    const SdfPath parent =
        toVariant ? dstPath.GetParentPath().AppendVariantSelection(dstPath.GetVariantSelection().first, std::string())
                  : primLike ? dstPath.GetParentPath() : dstPath.GetPrimOrPrimVariantSelectionPath();
    const TfToken key = toVariant  ? SdfChildrenKeys->VariantChildren
                        : primLike ? SdfChildrenKeys->PrimChildren
                                   : SdfChildrenKeys->PropertyChildren;
    const TfToken name = toVariant ? TfToken(dstPath.GetVariantSelection().second) : dstPath.GetNameToken();
    TfTokenVector names = dstLayer->GetFieldAs<TfTokenVector>(parent, key);
    // A name already listed keeps its place among its siblings; a new one goes last.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        // The spec is made before the list that names it is set, so the parent does not list a
        // child without a spec.
        if (!dstLayer->HasSpec(dstPath))
            Sdf_CreateEmptySpec(dstLayer, dstPath, toVariant ? SdfSpecTypeVariant : primLike ? SdfSpecTypePrim : type);
        dstLayer->SetField(parent, key, VtValue(names));
    }
    Copier copier{srcLayer, dstLayer, shouldCopyValueFn, shouldCopyChildrenFn};
    return copier.Copy(srcPath, dstPath);
}

PXR_NAMESPACE_CLOSE_SCOPE

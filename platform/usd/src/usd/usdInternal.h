#ifndef PXR_USD_USD_INTERNAL_H
#define PXR_USD_USD_INTERNAL_H

// Helpers shared by the stage, prim and attribute sources.

#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/attributeSpec.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/usd/interpolation.h"

#include <algorithm>
#include <functional>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class UsdStage;

/// The value at fraction alpha between two samples (lo for held or types that do not blend).
VtValue Usd_Interpolate(UsdInterpolationType type, double alpha, const VtValue &lo, const VtValue &hi);

/// The stage's layers, strongest first.
std::vector<SdfLayerHandle> Usd_Layers(const UsdStage &stage);

/// The time mapping from a layer of the stage's stack to the stage's time (identity for any other
/// layer, a payload's among them: its opinions carry their own).
SdfLayerOffset Usd_LayerOffset(const UsdStage &stage, const SdfLayerHandle &layer);

class UsdPrimDefinition;

/// The built-in properties of the prim at primPath: its concrete type's, then its applied
/// schemas'.
const UsdPrimDefinition &Usd_GetPrimDefinition(const UsdStage &stage, const SdfPath &primPath);

/// Where an opinion about a stage path comes from: a layer and the path in it. Opinions from a
/// loaded payload carry the payload's prim and its target prim in the payload layer, so that
/// paths read there (targets, connections) map back into the stage's namespace, and the payload's
/// time mapping to the stage (one layer may come in by payloads of different offsets).
struct Usd_Opinion {
    SdfLayerHandle layer;
    SdfPath path;
    SdfPath payloadPrim;
    SdfPath payloadTarget;
    SdfLayerOffset payloadToStage;

    /// A path read in this opinion's layer, in the stage's namespace.
    SdfPath MapToStage(const SdfPath &p) const {
        // A path read inside a variant names the stage's prims without the variant's selection.
        const SdfPath abs = p.MakeAbsolutePath(path.GetPrimPath()).StripAllVariantSelections();
        return payloadPrim.IsEmpty() ? abs : abs.ReplacePrefix(payloadTarget, payloadPrim);
    }
};

/// The time mapping from the opinion's layer to the stage: the payload's for a payload's opinion,
/// else its layer's place in the stack.
SdfLayerOffset Usd_OpinionOffset(const UsdStage &stage, const Usd_Opinion &op);

/// The opinions about path, strongest first: the stage's layers at the path, then inside the
/// selected variants of its prim and ancestors, then the loaded payloads of the nearest prim at or
/// above it that has any.
std::vector<Usd_Opinion> Usd_Opinions(const UsdStage &stage, const SdfPath &path);

/// Visits the prim at primPath (absolute) and then each of its ancestors up to its root prim, with
/// the opinions Usd_Opinions gives for each, until visit answers false; false then, else true.
bool Usd_ForEachLevel(const UsdStage &stage, const SdfPath &primPath,
                      const std::function<bool(const SdfPath &, const std::vector<Usd_Opinion> &)> &visit);

/// The variant set names a layer stack (strongest first) composes for a prim, and its strongest
/// selection in one set (empty when none).
std::vector<std::string> Usd_ComposedVariantSets(const std::vector<SdfLayerHandle> &stack, const SdfPath &primPath);
std::string Usd_ComposedVariantSelection(const std::vector<SdfLayerHandle> &stack, const SdfPath &primPath,
                                         const std::string &set);

/// Whether an edit at primPath (a prim at or below an instance, which the stage shows as instance
/// proxies) is refused, as USD refuses authoring to an instance proxy: then the coding error says
/// "Cannot <what> at path <primPath>; authoring to an instance proxy is not allowed." and true.
bool Usd_RefusesInstanceProxyEdit(const UsdStage &stage, const SdfPath &primPath, const char *what);

/// The opinion that decides an attribute's value: the strongest with time samples or a default
/// (samples first within a layer); for the Default time (numericTime false) only defaults count.
/// An opinion without a layer when none is authored.
Usd_Opinion Usd_ValueOpinion(const UsdStage& stage, const SdfPath& path, bool numericTime, bool* hasSamples);

/// A value with its asset paths anchored to the layer that authored it.
VtValue Usd_AnchorAssetPaths(const VtValue& v, const SdfLayerHandle& layer);
/// A field's stronger opinion over a weaker one as a flattened layer writes it: list ops applied,
/// children names merged, dictionaries composed, an over leaving a weaker specifier, else the
/// stronger value.
VtValue Usd_ComposeField(const TfToken& field, const VtValue& strong, const VtValue& weak);

/// Whether a prim exists at path: some layer holds a prim spec there and its parent exists.
bool Usd_PrimExists(const UsdStage &stage, const SdfPath &path);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

#ifndef PXR_USD_USD_STAGE_H
#define PXR_USD_USD_STAGE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/refBase.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/usd/api.h"

#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/editTarget.h"
#include "pxr/usd/usd/interpolation.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/primRange.h"
#include "pxr/usd/usd/relationship.h"

#include <string>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

struct Usd_Opinion;

/// A scene: a session layer over a root layer with their sublayers, composed prim by prim.
/// References, inherits and specializes are not composed here; see HOST_BEHAVIOURS.md for the
/// payloads and variants that are.
class UsdStage : public TfRefBase, public TfWeakBase {
public:
    enum InitialLoadSet { LoadAll, LoadNone };

    USD_API ~UsdStage() override;

    /// Loads the payloads of the prim at path (and, by default, of every prim below it) and
    /// returns the prim; sends ObjectsChanged with the path resynced.
    USD_API UsdPrim Load(const SdfPath &path = SdfPath::AbsoluteRootPath(),
                         UsdLoadPolicy policy = UsdLoadWithDescendants);
    /// Unloads the payloads of the prim at path and of every prim below it.
    USD_API void Unload(const SdfPath &path = SdfPath::AbsoluteRootPath());
    USD_API void LoadAndUnload(const SdfPathSet &loadSet, const SdfPathSet &unloadSet,
                               UsdLoadPolicy policy = UsdLoadWithDescendants);
    /// The prims with payloads that are loaded.
    USD_API SdfPathSet GetLoadSet();
    /// The prims at or below rootPath that have payloads, loaded or not.
    USD_API SdfPathSet FindLoadable(const SdfPath &rootPath = SdfPath::AbsoluteRootPath());

    USD_API static UsdStageRefPtr CreateNew(const std::string &identifier, InitialLoadSet load = LoadAll);
    USD_API static UsdStageRefPtr CreateInMemory(InitialLoadSet load = LoadAll);
    USD_API static UsdStageRefPtr CreateInMemory(const std::string &identifier, InitialLoadSet load = LoadAll);
    USD_API static UsdStageRefPtr Open(const std::string &filePath, InitialLoadSet load = LoadAll);
    USD_API static UsdStageRefPtr Open(const SdfLayerHandle &rootLayer, InitialLoadSet load = LoadAll);
    USD_API static UsdStageRefPtr Open(const SdfLayerHandle &rootLayer, const SdfLayerHandle &sessionLayer,
                                       InitialLoadSet load = LoadAll);

    USD_API SdfLayerHandle GetRootLayer() const;
    USD_API SdfLayerHandle GetSessionLayer() const;
    /// Strongest first: the session layer and its sublayers, then the root layer and its
    /// sublayers, each layer before its own sublayers in their order.
    USD_API SdfLayerHandleVector GetLayerStack(bool includeSessionLayers = true) const;
    USD_API bool HasLocalLayer(const SdfLayerHandle &layer) const;

    USD_API const UsdEditTarget &GetEditTarget() const;
    /// Only a layer of the stage's layer stack can take edits.
    USD_API void SetEditTarget(const UsdEditTarget &editTarget);
    /// An edit target for a layer of the stack, with the layer's time mapping to the stage (its
    /// sublayer offsets composed from the root); the identity for a layer outside the stack.
    USD_API UsdEditTarget GetEditTargetForLocalLayer(const SdfLayerHandle &layer);

    USD_API void Save();

    /// The composed stage as one anonymous layer: every active prim with its composed fields and
    /// properties, sublayers, variants and payloads flattened in, time samples at the stage's
    /// times, and the root layer's metadata (with a line naming the root layer added to its
    /// documentation when addSourceFileComment). Null, with a runtime error, for a stage that
    /// holds composition this layer does not compose (see HOST_BEHAVIOURS.md).
    USD_API SdfLayerRefPtr Flatten(bool addSourceFileComment = true) const;
    /// Writes Flatten()'s layer to filename; false when the stage cannot be flattened or written.
    USD_API bool Export(const std::string& filename, bool addSourceFileComment = true,
                        const SdfLayer::FileFormatArguments& args = SdfLayer::FileFormatArguments()) const;
    /// Flatten()'s layer as usda text; false when the stage cannot be flattened.
    USD_API bool ExportToString(std::string* result, bool addSourceFileComment = true) const;

    USD_API UsdPrim GetPseudoRoot() const;
    USD_API UsdPrim GetDefaultPrim() const;
    USD_API void SetDefaultPrim(const UsdPrim &prim);
    USD_API UsdPrim GetPrimAtPath(const SdfPath &path) const;
    USD_API UsdAttribute GetAttributeAtPath(const SdfPath &path) const;
    USD_API UsdRelationship GetRelationshipAtPath(const SdfPath &path) const;

    /// Defines the prim (and typeless defined ancestors where none are defined) in the edit target.
    USD_API UsdPrim DefinePrim(const SdfPath &path, const TfToken &typeName = TfToken());
    USD_API UsdPrim OverridePrim(const SdfPath &path);
    USD_API UsdPrim CreateClassPrim(const SdfPath &rootPrimPath);
    /// Removes the prim spec at path, with everything below it, from the edit target only; the
    /// prim stays on the stage while other layers hold specs for it. False when the edit target
    /// holds no prim spec there.
    USD_API bool RemovePrim(const SdfPath &path);

    USD_API UsdPrimRange Traverse();

    /// The prototypes the stage's instances share (root prims "/__Prototype_N").
    USD_API std::vector<UsdPrim> GetPrototypes() const;

    USD_API void SetInterpolationType(UsdInterpolationType interpolationType);
    USD_API UsdInterpolationType GetInterpolationType() const;

private:
    UsdStage(const SdfLayerRefPtr &rootLayer, const SdfLayerRefPtr &sessionLayer);
    static UsdStageRefPtr _Make(const SdfLayerRefPtr &root, const SdfLayerRefPtr &session, InitialLoadSet load);
    UsdPrim _DefineOrOverride(const SdfPath &path, SdfSpecifier specifier, const TfToken &typeName);
    UsdPrim _AuthorPrim(const SdfPath &path, SdfSpecifier specifier, const TfToken &typeName);
    // Turns an edit of one of the stage's layers into ObjectsChanged and StageContentsChanged.
    void _HandleLayerChange(const SdfLayer &layer, const SdfPath &path, const TfToken &field, int kind);

    SdfLayerRefPtr _rootLayer;
    SdfLayerRefPtr _sessionLayer;
    // The layer stack, composed on first use and again after a sublayer list in it changes; held
    // here so that sublayers opened for it stay open. _sessionLayers counts the session layer's
    // tree at its front.
    const SdfLayerRefPtrVector &_ComposedLayers() const;
    mutable SdfLayerRefPtrVector _layers;
    // Each layer's time mapping to the stage's time, parallel to _layers.
    mutable SdfLayerOffsetVector _layerOffsets;
    friend SdfLayerOffset Usd_LayerOffset(const UsdStage &stage, const SdfLayerHandle &layer);
    mutable size_t _sessionLayers = 0;
    mutable bool _layersComposed = false;
    mutable bool _composingLayers = false;
    UsdEditTarget _editTarget;
    UsdInterpolationType _interpolation = UsdInterpolationTypeLinear;
    size_t _layerChangeCallback = 0;

    // Payloads: the load rules (a path loads or unloads its payload and those below it; the
    // nearest rule at or above a prim decides) and the layers opened for loaded payloads.
    friend std::vector<Usd_Opinion> Usd_Opinions(const UsdStage &stage, const SdfPath &path);
    friend bool Usd_ForEachLevel(const UsdStage &stage, const SdfPath &primPath,
                                 const std::function<bool(const SdfPath &, const std::vector<Usd_Opinion> &)> &visit);
    friend class UsdPrim;
    friend bool Usd_RefusesInstanceProxyEdit(const UsdStage &stage, const SdfPath &primPath, const char *what);
    // A loaded payload: its layer, its prim there, and its time mapping to the stage (the
    // payload's offset composed under that of the layer that authored it).
    struct _PayloadSource {
        SdfLayerRefPtr layer;
        SdfPath target;
        SdfLayerOffset toStage;
    };
    const std::vector<_PayloadSource> &_PayloadSources(const SdfPath &primPath) const;
    bool _IsLoadedByRules(const SdfPath &primPath) const;
    void _SendResync(const SdfPath &path);
    // Hashed: a rule and a cached entry are looked up for every ancestor of a prim, and edits
    // drop the cache, so a deep namespace must not pay for ordered comparisons of long paths.
    std::unordered_map<SdfPath, bool, SdfPath::Hash> _loadRules;
    mutable std::recursive_mutex _payloadMutex;
    mutable std::unordered_map<SdfPath, std::vector<_PayloadSource>, SdfPath::Hash> _payloadCache;
    // What the dynamic file formats of a prim's payloads read, to tell which field edits change
    // their arguments (the layer is then opened again under the new ones and the prim resynced).
    struct _DynamicDependency {
        SdfFileFormatConstPtr format;
        std::map<TfToken, VtValue> fields;
        VtValue data;
    };
    mutable std::unordered_map<SdfPath, std::vector<_DynamicDependency>, SdfPath::Hash> _dynamicDeps;

    // Native instancing: instances that compose the same payload sources share one prototype,
    // numbered in the order a depth-first walk of the namespace meets their first instance.
    // Gathered on first use and dropped with the payload cache.
    struct _Prototype {
        SdfPath path;
        std::vector<_PayloadSource> sources;
        std::vector<SdfPath> instances;
    };
    const std::vector<_Prototype> &_Prototypes() const;
    const _Prototype *_PrototypeOfPath(const SdfPath &path) const;
    const _Prototype *_PrototypeOfInstance(const SdfPath &instancePath) const;
    void _GatherInstances(const UsdPrim &prim, std::vector<_Prototype> *out) const;
    bool _ComposedInstanceable(const SdfPath &primPath, const std::vector<_PayloadSource> &sources) const;
    bool _IsInstancePath(const SdfPath &primPath) const;
    mutable bool _prototypesGathered = false;
    mutable std::vector<_Prototype> _prototypes;

    // A prim's index: the selected variants of the prim and of its ancestors that compose
    // opinions about it, as (prim, prim's variant selection path), the nearest prim first and
    // each prim's sets in their order. Composed once per prim and dropped with the payload cache
    // on any edit of the stage's layers.
    using _VariantArcs = std::vector<std::pair<SdfPath, SdfPath>>;
    _VariantArcs _PrimVariantArcs(const SdfPath &primPath) const;
    mutable std::unordered_map<SdfPath, _VariantArcs, SdfPath::Hash> _primIndexCache;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

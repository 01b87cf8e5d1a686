#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usd/notice.h"
#include "pxr/usd/sdf/detail/layerEdits.h"

#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/schema.h"

PXR_NAMESPACE_OPEN_SCOPE

std::vector<SdfLayerHandle> Usd_Layers(const UsdStage &stage) { return stage.GetLayerStack(true); }

bool Usd_PrimExists(const UsdStage &stage, const SdfPath &path) {
    if (path == SdfPath::AbsoluteRootPath())
        return true;
    if (!path.IsAbsolutePath() || !path.IsPrimPath())
        return false;
    bool found = false;
    for (const SdfLayerHandle &layer : Usd_Layers(stage))
        found |= layer->GetSpecType(path) == SdfSpecTypePrim;
    return found && Usd_PrimExists(stage, path.GetParentPath());
}

// --- edit target ---

UsdEditTarget::UsdEditTarget() = default;
UsdEditTarget::UsdEditTarget(const SdfLayerHandle &layer, SdfLayerOffset offset) : _layer(layer), _offset(offset) {}
bool UsdEditTarget::operator==(const UsdEditTarget &other) const {
    return _layer == other._layer && _offset == other._offset;
}

// --- prim range ---

namespace {

bool passesDefaultPredicate(const UsdPrim &p) { return p.IsActive() && p.IsDefined() && !p.IsAbstract(); }

void gather(const UsdPrim &prim, std::vector<UsdPrim> *out) {
    for (const TfToken &name : prim.GetAllChildrenNames()) {
        const UsdPrim child = prim.GetChild(name);
        if (!child || !passesDefaultPredicate(child))
            continue;
        out->push_back(child);
        gather(child, out);
    }
}

}  // namespace

UsdPrimRange::UsdPrimRange(const UsdPrim &start) {
    auto prims = std::make_shared<std::vector<UsdPrim>>();
    if (start) {
        prims->push_back(start);
        gather(start, prims.get());
    }
    _prims = prims;
}

// --- stage ---

UsdStage::UsdStage(const SdfLayerRefPtr &rootLayer, const SdfLayerRefPtr &sessionLayer)
    : _rootLayer(rootLayer), _sessionLayer(sessionLayer), _editTarget(SdfLayerHandle(rootLayer)) {
    _layerChangeCallback = Sdf_AddLayerChangeCallback(
        [this](const SdfLayer &layer, const SdfPath &path, const TfToken &field, Sdf_LayerChangeKind kind) {
            _HandleLayerChange(layer, path, field, static_cast<int>(kind));
        });
}

UsdStage::~UsdStage() { Sdf_RemoveLayerChangeCallback(_layerChangeCallback); }

namespace {

// Prim fields whose change alters what the prim composes or is: the prim is resynced.
bool resyncsPrim(const TfToken &field) {
    static const TfToken fields[] = {SdfFieldKeys->Specifier,      SdfFieldKeys->TypeName,
                                     SdfFieldKeys->Active,         SdfFieldKeys->Payload,
                                     SdfFieldKeys->Instanceable,   TfToken("references"),
                                     TfToken("inherits"),          TfToken("specializes"),
                                     TfToken("variantSelection"),  TfToken("variantSetNames"),
                                     TfToken("apiSchemas"),        SdfChildrenKeys->PrimChildren};
    return std::find(std::begin(fields), std::end(fields), field) != std::end(fields);
}

}  // namespace

void UsdStage::_HandleLayerChange(const SdfLayer &layer, const SdfPath &path, const TfToken &field, int kindValue) {
    bool ours = false;
    for (const SdfLayerHandle &l : GetLayerStack(true))
        ours = ours || get_pointer(l) == &layer;
    if (!ours)
        return;
    const auto kind = static_cast<Sdf_LayerChangeKind>(kindValue);
    std::map<SdfPath, TfTokenVector> resynced, info;
    // Children lists change with the specs they name; the spec's own change says it.
    if (field == SdfChildrenKeys->PropertyChildren || field == SdfChildrenKeys->PrimChildren)
        return;
    bool resync = kind != Sdf_LayerChangeKind::FieldChanged;
    if (!resync && path.IsAbsoluteRootPath())
        resync = field == SdfFieldKeys->SubLayers;
    else if (!resync && path.IsPrimPath())
        resync = resyncsPrim(field);
    std::map<SdfPath, TfTokenVector> &target = resync ? resynced : info;
    TfTokenVector &fields = target[path];
    if (!field.IsEmpty())
        fields.push_back(field);
    const UsdStageWeakPtr self(this);
    UsdNotice::ObjectsChanged(self, &resynced, &info).Send(self);
    UsdNotice::StageContentsChanged(self).Send(self);
}

UsdStageRefPtr UsdStage::_Make(const SdfLayerRefPtr &root, const SdfLayerRefPtr &session) {
    if (!root)
        return UsdStageRefPtr();
    return TfCreateRefPtr(new UsdStage(root, session ? session : SdfLayer::CreateAnonymous("session.usda")));
}

UsdStageRefPtr UsdStage::CreateNew(const std::string &identifier, InitialLoadSet) {
    return _Make(SdfLayer::CreateNew(identifier), SdfLayerRefPtr());
}

UsdStageRefPtr UsdStage::CreateInMemory(InitialLoadSet load) { return CreateInMemory("tmp.usda", load); }

UsdStageRefPtr UsdStage::CreateInMemory(const std::string &identifier, InitialLoadSet) {
    return _Make(SdfLayer::CreateAnonymous(identifier), SdfLayerRefPtr());
}

UsdStageRefPtr UsdStage::Open(const std::string &filePath, InitialLoadSet) {
    SdfLayerRefPtr root = SdfLayer::FindOrOpen(filePath);
    if (!root) {
        TF_RUNTIME_ERROR("Failed to open layer @%s@", filePath.c_str());
        return UsdStageRefPtr();
    }
    return _Make(root, SdfLayerRefPtr());
}

UsdStageRefPtr UsdStage::Open(const SdfLayerHandle &rootLayer, InitialLoadSet load) {
    return Open(rootLayer, SdfLayerHandle(), load);
}

UsdStageRefPtr UsdStage::Open(const SdfLayerHandle &rootLayer, const SdfLayerHandle &sessionLayer, InitialLoadSet) {
    if (!rootLayer) {
        TF_CODING_ERROR("Invalid root layer");
        return UsdStageRefPtr();
    }
    return _Make(SdfLayerRefPtr(get_pointer(rootLayer)),
                 sessionLayer ? SdfLayerRefPtr(get_pointer(sessionLayer)) : SdfLayerRefPtr());
}

SdfLayerHandle UsdStage::GetRootLayer() const { return _rootLayer; }
SdfLayerHandle UsdStage::GetSessionLayer() const { return _sessionLayer; }

SdfLayerHandleVector UsdStage::GetLayerStack(bool includeSessionLayers) const {
    SdfLayerHandleVector layers;
    if (includeSessionLayers)
        layers.emplace_back(_sessionLayer);
    layers.emplace_back(_rootLayer);
    return layers;
}

bool UsdStage::HasLocalLayer(const SdfLayerHandle &layer) const {
    return layer && (layer == SdfLayerHandle(_rootLayer) || layer == SdfLayerHandle(_sessionLayer));
}

const UsdEditTarget &UsdStage::GetEditTarget() const { return _editTarget; }

void UsdStage::SetEditTarget(const UsdEditTarget &editTarget) {
    if (!editTarget.IsValid()) {
        TF_CODING_ERROR("Attempt to set an invalid UsdEditTarget as current");
        return;
    }
    if (!HasLocalLayer(editTarget.GetLayer())) {
        TF_CODING_ERROR("Layer @%s@ is not in the local LayerStack rooted at @%s@",
                        editTarget.GetLayer()->GetIdentifier().c_str(), _rootLayer->GetIdentifier().c_str());
        return;
    }
    _editTarget = editTarget;
}

void UsdStage::Save() {
    // The session layer holds transient edits and is never saved, as in USD.
    if (!_rootLayer->IsAnonymous())
        _rootLayer->Save();
}

UsdPrim UsdStage::GetPseudoRoot() const {
    return UsdPrim(const_cast<UsdStage *>(this), SdfPath::AbsoluteRootPath());
}

UsdPrim UsdStage::GetDefaultPrim() const {
    const TfToken name = _rootLayer->GetDefaultPrim();
    if (name.IsEmpty() || !SdfPath::IsValidIdentifier(name.GetString()))
        return UsdPrim();
    return GetPrimAtPath(SdfPath::AbsoluteRootPath().AppendChild(name));
}

void UsdStage::SetDefaultPrim(const UsdPrim &prim) {
    if (!prim || prim.GetPath().GetParentPath() != SdfPath::AbsoluteRootPath()) {
        TF_CODING_ERROR("The default prim must be a valid root prim");
        return;
    }
    _rootLayer->SetDefaultPrim(prim.GetName());
}

UsdPrim UsdStage::GetPrimAtPath(const SdfPath &path) const {
    if (!Usd_PrimExists(*this, path))
        return UsdPrim();
    return UsdPrim(const_cast<UsdStage *>(this), path);
}

UsdAttribute UsdStage::GetAttributeAtPath(const SdfPath &path) const {
    if (!path.IsPrimPropertyPath())
        return UsdAttribute();
    const UsdPrim prim = GetPrimAtPath(path.GetPrimPath());
    return prim ? prim.GetAttribute(path.GetNameToken()) : UsdAttribute();
}

UsdRelationship UsdStage::GetRelationshipAtPath(const SdfPath &path) const {
    if (!path.IsPrimPropertyPath())
        return UsdRelationship();
    const UsdPrim prim = GetPrimAtPath(path.GetPrimPath());
    return prim ? prim.GetRelationship(path.GetNameToken()) : UsdRelationship();
}

bool UsdStage::RemovePrim(const SdfPath &path) {
    if (!path.IsAbsolutePath() || !path.IsPrimPath() || path.IsAbsoluteRootPath()) {
        TF_CODING_ERROR("Path must be an absolute path to a prim: <%s>", path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _editTarget.GetLayer();
    if (!layer || layer->GetSpecType(path) != SdfSpecTypePrim)
        return false;
    return Sdf_RemoveSpecAndDescendants(layer, path);
}

UsdPrim UsdStage::_DefineOrOverride(const SdfPath &path, SdfSpecifier specifier, const TfToken &typeName) {
    if (!path.IsAbsolutePath() || !path.IsPrimPath() || path == SdfPath::AbsoluteRootPath()) {
        TF_CODING_ERROR("Path must be an absolute path to a prim: <%s>", path.GetText());
        return UsdPrim();
    }
    const SdfLayerHandle layer = _editTarget.GetLayer();
    if (!SdfJustCreatePrimInLayer(layer, path))
        return UsdPrim();
    if (specifier != SdfSpecifierOver) {
        // Ancestors that nothing defines become typeless defs so the new prim is reachable by
        // traversal; classes only exist at the root.
        for (const SdfPath &p : path.GetParentPath().GetPrefixes()) {
            const UsdPrim ancestor = GetPrimAtPath(p);
            if (ancestor && !ancestor.IsDefined())
                layer->SetField(p, SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
        }
        layer->SetField(path, SdfFieldKeys->Specifier, VtValue(specifier));
        if (!typeName.IsEmpty())
            layer->SetField(path, SdfFieldKeys->TypeName, VtValue(typeName));
    }
    return GetPrimAtPath(path);
}

UsdPrim UsdStage::DefinePrim(const SdfPath &path, const TfToken &typeName) {
    return _DefineOrOverride(path, SdfSpecifierDef, typeName);
}

UsdPrim UsdStage::OverridePrim(const SdfPath &path) {
    const UsdPrim existing = GetPrimAtPath(path);
    if (existing)
        return existing;
    return _DefineOrOverride(path, SdfSpecifierOver, TfToken());
}

UsdPrim UsdStage::CreateClassPrim(const SdfPath &rootPrimPath) {
    if (rootPrimPath.GetParentPath() != SdfPath::AbsoluteRootPath()) {
        TF_CODING_ERROR("Classes must be root prims.  <%s> is not a root prim path", rootPrimPath.GetText());
        return UsdPrim();
    }
    return _DefineOrOverride(rootPrimPath, SdfSpecifierClass, TfToken());
}

UsdPrimRange UsdStage::Traverse() {
    UsdPrimRange range;
    auto prims = std::make_shared<std::vector<UsdPrim>>();
    gather(GetPseudoRoot(), prims.get());
    range._prims = prims;
    return range;
}

void UsdStage::SetInterpolationType(UsdInterpolationType interpolationType) { _interpolation = interpolationType; }
UsdInterpolationType UsdStage::GetInterpolationType() const { return _interpolation; }

PXR_NAMESPACE_CLOSE_SCOPE

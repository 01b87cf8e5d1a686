#ifndef PXR_USD_SDF_DETAIL_LAYER_EDITS_H
#define PXR_USD_SDF_DETAIL_LAYER_EDITS_H

// Spec edits the Usd library makes on layers without going through spec handles. Internal: not
// part of the public Sdf API.

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/layer.h"

#include <functional>

PXR_NAMESPACE_OPEN_SCOPE

/// Creates a relationship spec (and its prim, as over, if missing); an existing relationship is
/// kept as it is. False, with a coding error, when the path is not an absolute prim property path
/// or another kind of property is there.
SDF_API bool Sdf_JustCreatePrimRelationshipInLayer(const SdfLayerHandle &layer, const SdfPath &relPath,
                                                   SdfVariability variability, bool isCustom);

/// Removes the prim or property spec at path with every spec below it, and its name from its
/// parent's children; false when the layer holds no such spec.
SDF_API bool Sdf_RemoveSpecAndDescendants(const SdfLayerHandle &layer, const SdfPath &path);

/// Makes the spec at path of the given type, empty (any spec there is emptied first, its
/// descendants left alone); the caller keeps the parent's children fields right.
SDF_API bool Sdf_CreateEmptySpec(const SdfLayerHandle &layer, const SdfPath &path, SdfSpecType type);

/// Whether a plug-in's SdfMetadata declares the field (the fields dynamic file formats may read).
SDF_API bool Sdf_IsPluginMetadataField(const TfToken &key);

/// What changed in a layer, as the Usd library learns it to tell stages (USD's change lists).
enum class Sdf_LayerChangeKind {
    FieldChanged,   ///< a field of the spec at path (set or erased)
    SpecAdded,      ///< a spec at path was made
    SpecRemoved,    ///< the spec at path went, with its descendants
    ContentReplaced ///< the whole content (import, transfer, clear)
};
using Sdf_LayerChangeCallback =
    std::function<void(const SdfLayer &layer, const SdfPath &path, const TfToken &field, Sdf_LayerChangeKind kind)>;
/// Called after every change of any layer, on the changing thread; the id removes it.
SDF_API size_t Sdf_AddLayerChangeCallback(Sdf_LayerChangeCallback callback);
SDF_API void Sdf_RemoveLayerChangeCallback(size_t id);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

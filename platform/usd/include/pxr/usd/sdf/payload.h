/*
 * Keeps the three parts of a payload arc as plain values behind getters and setters, and adds
 * equality, ordering, hashing and stream output for them. The setters store each part
 * independently, with no check that the parts fit together.
 */
#ifndef PXR_USD_SDF_PAYLOAD_H
#define PXR_USD_SDF_PAYLOAD_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/layerOffset.h"
#include "pxr/usd/sdf/path.h"

#include <iosfwd>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A payload arc: a layer (or none, for an internal payload), a prim in it, and a time offset.
class SdfPayload {
public:
    // Every argument has a default and the constructor is not explicit, so a lone std::string
    // converts implicitly to a payload with the default prim path and offset.
    SDF_API SdfPayload(const std::string &assetPath = std::string(), const SdfPath &primPath = SdfPath(),
                       const SdfLayerOffset &layerOffset = SdfLayerOffset());

    const std::string &GetAssetPath() const { return _assetPath; }
    void SetAssetPath(const std::string &assetPath) { _assetPath = assetPath; }
    const SdfPath &GetPrimPath() const { return _primPath; }
    void SetPrimPath(const SdfPath &primPath) { _primPath = primPath; }
    const SdfLayerOffset &GetLayerOffset() const { return _layerOffset; }
    void SetLayerOffset(const SdfLayerOffset &layerOffset) { _layerOffset = layerOffset; }

    SDF_API bool operator==(const SdfPayload &rhs) const;
    bool operator!=(const SdfPayload &rhs) const { return !(*this == rhs); }
    /// By asset path, then prim path, then offset.
    SDF_API bool operator<(const SdfPayload &rhs) const;

private:
    std::string _assetPath;
    SdfPath _primPath;
    SdfLayerOffset _layerOffset;
};

typedef std::vector<SdfPayload> SdfPayloadVector;

// Hashed containers need this to agree with operator==: payloads that compare equal must hash
// alike.
SDF_API size_t hash_value(const SdfPayload &p);
SDF_API std::ostream &operator<<(std::ostream &, const SdfPayload &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

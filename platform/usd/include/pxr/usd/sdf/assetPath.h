/*
 * Holds an asset reference as a pair of strings, authored and resolved, that can be compared,
 * ordered, hashed and printed as one value.
 */
#ifndef PXR_USD_SDF_ASSET_PATH_H
#define PXR_USD_SDF_ASSET_PATH_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"

#include <iosfwd>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// An asset reference as authored, with the path it resolved to (empty until resolved).
class SdfAssetPath {
public:
    SDF_API SdfAssetPath();
    // Explicit, so a plain string does not silently convert to an asset path.
    SDF_API explicit SdfAssetPath(const std::string &path);
    SDF_API SdfAssetPath(const std::string &path, const std::string &resolvedPath);

    // The reference points into this object; copy the string if it must outlive it.
    const std::string &GetAssetPath() const & { return _assetPath; }
    const std::string &GetResolvedPath() const & { return _resolvedPath; }

    // Both strings count: ("a.usda", "") and ("a.usda", "/x/a.usda") are unequal.
    bool operator==(const SdfAssetPath &rhs) const {
        return _assetPath == rhs._assetPath && _resolvedPath == rhs._resolvedPath;
    }
    bool operator!=(const SdfAssetPath &rhs) const { return !(*this == rhs); }
    SDF_API bool operator<(const SdfAssetPath &rhs) const;
    SDF_API size_t GetHash() const;

private:
    std::string _assetPath, _resolvedPath;
};

// Free function that boost::hash finds by argument-dependent lookup.
inline size_t hash_value(const SdfAssetPath &ap) { return ap.GetHash(); }
/// Prints as "@path@".
SDF_API std::ostream &operator<<(std::ostream &out, const SdfAssetPath &ap);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

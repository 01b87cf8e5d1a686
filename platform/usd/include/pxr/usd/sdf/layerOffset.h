#ifndef PXR_USD_SDF_LAYER_OFFSET_H
#define PXR_USD_SDF_LAYER_OFFSET_H

#include <iosfwd>
#include <vector>

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A time mapping applied through a composition arc: t' = t * scale + offset.
class SdfLayerOffset {
public:
    SDF_API explicit SdfLayerOffset(double offset = 0.0, double scale = 1.0);

    double GetOffset() const { return _offset; }
    double GetScale() const { return _scale; }
    void SetOffset(double newOffset) { _offset = newOffset; }
    void SetScale(double newScale) { _scale = newScale; }

    SDF_API bool IsIdentity() const;
    /// Whether offset and scale are finite and the scale is not zero.
    SDF_API bool IsValid() const;
    SDF_API SdfLayerOffset GetInverse() const;
    SDF_API double operator*(double rhs) const;
    /// The offset applying rhs first, then this one.
    SDF_API SdfLayerOffset operator*(const SdfLayerOffset &rhs) const;
    SDF_API size_t GetHash() const;

    SDF_API bool operator==(const SdfLayerOffset &rhs) const;
    bool operator!=(const SdfLayerOffset &rhs) const { return !(*this == rhs); }
    SDF_API bool operator<(const SdfLayerOffset &rhs) const;

private:
    double _offset, _scale;
};

typedef std::vector<SdfLayerOffset> SdfLayerOffsetVector;

inline size_t hash_value(const SdfLayerOffset &o) { return o.GetHash(); }
SDF_API std::ostream &operator<<(std::ostream &out, const SdfLayerOffset &layerOffset);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

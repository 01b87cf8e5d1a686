/*
 * Implements a linear time mapping, time * scale + offset, and a payload value that pairs one with
 * an asset path and a prim path. Payload equality, ordering and printing hand the mapping part to
 * its own operators, so changing those also changes how payloads compare and print.
 */
#include "pxr/usd/sdf/payload.h"
#include "pxr/base/tf/hash.h"
#include "pxr/base/tf/stringUtils.h"

#include <cmath>
#include <ostream>
#include <limits>
#include <tuple>

PXR_NAMESPACE_OPEN_SCOPE

SdfLayerOffset::SdfLayerOffset(double offset, double scale) : _offset(offset), _scale(scale) {}

bool SdfLayerOffset::IsIdentity() const { return _offset == 0.0 && _scale == 1.0; }
// A zero scale is refused because it sends every time to the same result and can't be inverted.
bool SdfLayerOffset::IsValid() const { return std::isfinite(_offset) && std::isfinite(_scale) && _scale != 0.0; }

SdfLayerOffset SdfLayerOffset::GetInverse() const {
    if (IsIdentity())
        return *this;
    const double s = _scale != 0.0 ? 1.0 / _scale : std::numeric_limits<double>::infinity();
    // Offset 10 and scale 2 invert to offset -5 and scale 0.5, so 3 maps to 16 and back to 3. A
    // zero scale yields an infinite one, which IsValid rejects.
    return SdfLayerOffset(-_offset * s, s);
}

double SdfLayerOffset::operator*(double rhs) const { return rhs * _scale + _offset; }

SdfLayerOffset SdfLayerOffset::operator*(const SdfLayerOffset &rhs) const {
    // The right side applies first: (10, 2) * (3, 4) is (16, 8), which takes 1 to 24, just as 1
    // goes to 7 and then 7 to 24.
    return SdfLayerOffset(_scale * rhs._offset + _offset, _scale * rhs._scale);
}

size_t SdfLayerOffset::GetHash() const { return TfHash::Combine(_offset, _scale); }

bool SdfLayerOffset::operator==(const SdfLayerOffset &rhs) const {
    return _offset == rhs._offset && _scale == rhs._scale;
}
bool SdfLayerOffset::operator<(const SdfLayerOffset &rhs) const {
    // Scale outranks offset, the reverse of the constructor's argument order.
    return std::tie(_scale, _offset) < std::tie(rhs._scale, rhs._offset);
}

std::ostream &operator<<(std::ostream &out, const SdfLayerOffset &o) {
    return out << "SdfLayerOffset(" << TfStringify(o.GetOffset()) << ", " << TfStringify(o.GetScale()) << ")";
}

SdfPayload::SdfPayload(const std::string &assetPath, const SdfPath &primPath, const SdfLayerOffset &layerOffset)
    : _assetPath(assetPath), _primPath(primPath), _layerOffset(layerOffset) {}

bool SdfPayload::operator==(const SdfPayload &rhs) const {
    return _assetPath == rhs._assetPath && _primPath == rhs._primPath && _layerOffset == rhs._layerOffset;
}

bool SdfPayload::operator<(const SdfPayload &rhs) const {
    if (_assetPath != rhs._assetPath)
        return _assetPath < rhs._assetPath;
    if (_primPath != rhs._primPath)
        return _primPath < rhs._primPath;
    return _layerOffset < rhs._layerOffset;
}

size_t hash_value(const SdfPayload &p) { return TfHash::Combine(p.GetAssetPath(), p.GetPrimPath(), p.GetLayerOffset()); }

std::ostream &operator<<(std::ostream &out, const SdfPayload &p) {
    return out << "SdfPayload(" << p.GetAssetPath() << ", " << p.GetPrimPath() << ", " << p.GetLayerOffset() << ")";
}

PXR_NAMESPACE_CLOSE_SCOPE

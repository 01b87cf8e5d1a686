#ifndef PXR_USD_USD_PAYLOADS_H
#define PXR_USD_USD_PAYLOADS_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/layerOffset.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/payload.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/prim.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// List edits of a prim's payloads at the stage's edit target. This layer stores and writes
/// payloads; it does not compose them (loading payloads is a later tier).
class UsdPayloads {
public:
    USD_API bool AddPayload(const SdfPayload &payload, UsdListPosition position = UsdListPositionBackOfPrependList);
    USD_API bool AddPayload(const std::string &identifier, const SdfPath &primPath,
                            const SdfLayerOffset &layerOffset = SdfLayerOffset(),
                            UsdListPosition position = UsdListPositionBackOfPrependList);
    USD_API bool AddPayload(const std::string &identifier, const SdfLayerOffset &layerOffset = SdfLayerOffset(),
                            UsdListPosition position = UsdListPositionBackOfPrependList);
    USD_API bool AddInternalPayload(const SdfPath &primPath, const SdfLayerOffset &layerOffset = SdfLayerOffset(),
                                    UsdListPosition position = UsdListPositionBackOfPrependList);
    /// Takes the payload out of the added lists and into the deleted ones (out of an explicit list).
    USD_API bool RemovePayload(const SdfPayload &ref);
    /// Removes the edit target's payload opinion altogether.
    USD_API bool ClearPayloads();
    /// Makes the edit target's payloads exactly these, an explicit list.
    USD_API bool SetPayloads(const SdfPayloadVector &items);

    const UsdPrim &GetPrim() const { return _prim; }
    UsdPrim GetPrim() { return _prim; }
    explicit operator bool() { return static_cast<bool>(_prim); }

private:
    friend class UsdPrim;
    explicit UsdPayloads(const UsdPrim &prim) : _prim(prim) {}
    UsdPrim _prim;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

#ifndef PXR_USD_SDF_SPEC_H
#define PXR_USD_SDF_SPEC_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class SdfLayer;
typedef TfWeakPtr<SdfLayer> SdfLayerHandle;

/// A spec of a layer: the layer and the path it lives at. A spec whose layer is gone or no
/// longer holds anything at the path is dormant.
class SdfSpec {
public:
    SDF_API SdfSpec();
    SDF_API virtual ~SdfSpec();
    SDF_API SdfSpec(const SdfSpec &other);
    SDF_API SdfSpec &operator=(const SdfSpec &other);

    SDF_API SdfLayerHandle GetLayer() const;
    SDF_API SdfPath GetPath() const;
    SDF_API SdfSpecType GetSpecType() const;
    SDF_API bool IsDormant() const;

    SDF_API std::vector<TfToken> ListFields() const;
    SDF_API bool HasField(const TfToken &name) const;
    SDF_API VtValue GetField(const TfToken &name) const;

    SDF_API bool operator==(const SdfSpec &rhs) const;
    bool operator!=(const SdfSpec &rhs) const { return !(*this == rhs); }

private:
    friend class SdfLayer;
    SdfSpec(const SdfLayerHandle &layer, const SdfPath &path);
    struct _Data;
    std::shared_ptr<_Data> _data;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

#ifndef PXR_USD_SDF_COPY_UTILS_H
#define PXR_USD_SDF_COPY_UTILS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"

#include <functional>
#include <boost/optional.hpp>

PXR_NAMESPACE_OPEN_SCOPE

SDF_DECLARE_HANDLES(SdfLayer);

/// Copies the spec at srcPath in srcLayer, with everything below it, to dstPath in dstLayer.
/// Paths inside the copied values that lie under srcPath are moved under dstPath. The spec at
/// dstPath is replaced; its parent must exist in dstLayer (a prim's parent prim, a property's
/// prim). False, with a coding error, when the paths do not fit each other or a spec is missing.
SDF_API bool SdfCopySpec(const SdfLayerHandle &srcLayer, const SdfPath &srcPath, const SdfLayerHandle &dstLayer,
                         const SdfPath &dstPath);

/// Whether (and what) to copy of one field; *valueToCopy set to a value copies that value instead
/// of the source's. A field not in the source that is copied is erased from the destination.
using SdfShouldCopyValueFn = std::function<bool(
    SdfSpecType specType, const TfToken &field, const SdfLayerHandle &srcLayer, const SdfPath &srcPath,
    bool fieldInSrc, const SdfLayerHandle &dstLayer, const SdfPath &dstPath, bool fieldInDst,
    boost::optional<VtValue> *valueToCopy)>;

/// Whether to copy a children field and its children; *srcChildren and *dstChildren, when set,
/// name the children copied from and the names they get (token vectors of equal length).
using SdfShouldCopyChildrenFn = std::function<bool(
    const TfToken &childrenField, const SdfLayerHandle &srcLayer, const SdfPath &srcPath, bool fieldInSrc,
    const SdfLayerHandle &dstLayer, const SdfPath &dstPath, bool fieldInDst, boost::optional<VtValue> *srcChildren,
    boost::optional<VtValue> *dstChildren)>;

/// The value policy of the simple SdfCopySpec: every field, with paths under srcRootPath moved
/// under dstRootPath.
SDF_API bool SdfShouldCopyValue(const SdfPath &srcRootPath, const SdfPath &dstRootPath, SdfSpecType specType,
                                const TfToken &field, const SdfLayerHandle &srcLayer, const SdfPath &srcPath,
                                bool fieldInSrc, const SdfLayerHandle &dstLayer, const SdfPath &dstPath,
                                bool fieldInDst, boost::optional<VtValue> *valueToCopy);

/// The children policy of the simple SdfCopySpec: every child under its own name.
SDF_API bool SdfShouldCopyChildren(const SdfPath &srcRootPath, const SdfPath &dstRootPath,
                                   const TfToken &childrenField, const SdfLayerHandle &srcLayer,
                                   const SdfPath &srcPath, bool fieldInSrc, const SdfLayerHandle &dstLayer,
                                   const SdfPath &dstPath, bool fieldInDst, boost::optional<VtValue> *srcChildren,
                                   boost::optional<VtValue> *dstChildren);

/// SdfCopySpec with the given policies.
SDF_API bool SdfCopySpec(const SdfLayerHandle &srcLayer, const SdfPath &srcPath, const SdfLayerHandle &dstLayer,
                         const SdfPath &dstPath, const SdfShouldCopyValueFn &shouldCopyValueFn,
                         const SdfShouldCopyChildrenFn &shouldCopyChildrenFn);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

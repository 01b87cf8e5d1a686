#ifndef PXR_USD_USD_COMMON_H
#define PXR_USD_USD_COMMON_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"
#include "pxr/usd/usd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DECLARE_WEAK_AND_REF_PTRS(UsdStage);
typedef UsdStagePtr UsdStageWeakPtr;

/// What kind of schema a schema class is: from the "schemaKind" of its plugInfo.json entry.
enum class UsdSchemaKind {
    Invalid,
    AbstractBase,
    AbstractTyped,
    ConcreteTyped,
    NonAppliedAPI,
    SingleApplyAPI,
    MultipleApplyAPI
};

/// Where AddTarget (and similar list edits) put a new item in the edit target's list op; an
/// explicit list takes it at its front or back.
/// Whether loading a prim loads the payloads below it too.
enum UsdLoadPolicy { UsdLoadWithDescendants, UsdLoadWithoutDescendants };

enum UsdListPosition {
    UsdListPositionFrontOfPrependList,
    UsdListPositionBackOfPrependList,
    UsdListPositionFrontOfAppendList,
    UsdListPositionBackOfAppendList,
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif

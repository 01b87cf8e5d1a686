#ifndef USDSHADE_TOKENS_H
#define USDSHADE_TOKENS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/usdShade/api.h"

PXR_NAMESPACE_OPEN_SCOPE

// Names and values of the usdShade schemas, with USD 21.08's texts. The universal render
// context, source type and the all-purpose binding are the empty token.
#define USDSHADE_TOKENS                                                                           \
    ((allPurpose, ""))(bindMaterialAs)(displacement)(fallbackStrength)(full)(id)                  \
    ((infoId, "info:id"))((infoImplementationSource, "info:implementationSource"))                \
    ((inputs, "inputs:"))(interfaceOnly)((materialBind, "materialBind"))                          \
    ((materialBinding, "material:binding"))((outputs, "outputs:"))                                \
    ((outputsDisplacement, "outputs:displacement"))((outputsSurface, "outputs:surface"))          \
    ((outputsVolume, "outputs:volume"))(preview)(sdrMetadata)(sourceAsset)(sourceCode)            \
    (strongerThanDescendants)(surface)((universalRenderContext, ""))((universalSourceType, ""))   \
    (volume)(weakerThanDescendants)

TF_DECLARE_PUBLIC_TOKENS(UsdShadeTokens, USDSHADE_API, USDSHADE_TOKENS);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

/*
 * Declares four public sets of interned tokens for Hydra, each built from one list macro, so
 * adding a name to a list adds a member to its set.
 */
#ifndef PXR_IMAGING_HD_TOKENS_H
#define PXR_IMAGING_HD_TOKENS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/imaging/hd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

#define HD_TOKENS                                                                                 \
    (bezier)(bSpline)(cubic)(displayColor)(displayOpacity)(extent)(leftHanded)(linear)(nonperiodic)        \
    (normals)(periodic)(points)(rightHanded)(segmented)(transform)(velocities)(widths)

#define HD_PRIMTYPE_TOKENS                                                                        \
    (mesh)(basisCurves)(points)(volume)(camera)(drawTarget)(material)(coordSys)(extComputation)   \
    (renderBuffer)

#define HD_INSTANCER_TOKENS (instanceTransform)(rotate)(scale)(translate)

#define HD_PRIMVAR_ROLE_TOKENS ((none, ""))(color)(vector)(normal)(point)(textureCoordinate)

TF_DECLARE_PUBLIC_TOKENS(HdTokens, HD_API, HD_TOKENS);
/* A set has its own struct, which is why points can stand both here and in HdTokens. TfToken
   compares by text, so the two are equal tokens. */
TF_DECLARE_PUBLIC_TOKENS(HdPrimTypeTokens, HD_API, HD_PRIMTYPE_TOKENS);
TF_DECLARE_PUBLIC_TOKENS(HdInstancerTokens, HD_API, HD_INSTANCER_TOKENS);
TF_DECLARE_PUBLIC_TOKENS(HdPrimvarRoleTokens, HD_API, HD_PRIMVAR_ROLE_TOKENS);

PXR_NAMESPACE_CLOSE_SCOPE

#endif

#ifndef MAVOUSD_MAVOGROOMPOSE_H
#define MAVOUSD_MAVOGROOMPOSE_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/curves.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <vector>

#include "commands/MavoCurveConvert.h"

class YMavoSubd;

/// The width, taper and per-strand width scales one model gives all strands.
struct TipScaleFit {
    float width = 0.01f;
    float tipScaleOffset = 0.0f;
    float tipScale = 1.0f;
};

/// The local-to-world matrix a transform stack (root-most entry first) composes at `time`,
/// stopping at an entry that resets the stack; the identity when an entry cannot be computed.
PXR_NS::GfMatrix4d ComposeXformStack(const std::vector<PXR_NS::UsdGeomXformable::XformQuery>& stack,
                                     PXR_NS::UsdTimeCode time);

/// The prim's local-to-world matrix at the earliest time code; the identity when a transform on
/// the way cannot be computed.
PXR_NS::GfMatrix4d GetWorldXform(const PXR_NS::UsdPrim& prim);

/// Whether the curves' points (and vertex or varying widths) hold the values their vertex counts
/// need; a groom is never built from arrays that fall short.
bool CurveDataFits(const PXR_NS::UsdGeomCurves& curves, const PXR_NS::VtArray<int>& counts,
                   const ConverterTable& table);

/// Writes the groom pose's strand vertices, flags and roots on the surface; false, writing
/// nothing, when the curves' counts or points do not read or fall short.
bool ConvertBaseGroomAttrs(jentra::MavoUsdFurNode& furNode, const YMavoSubd& surface,
                           const PXR_NS::GfMatrix4d& meshWorld, const PXR_NS::UsdGeomCurves& curves,
                           const ConverterTable& table);

/// Writes strands:width, strands:tipScale, strands:tipScaleOffset and the per-strand width scales;
/// false, writing nothing, when the counts do not read, the widths interpolation is none of
/// constant, uniform, varying and vertex, or the widths fall short.
bool ConvertWidthsAttr(jentra::MavoUsdFurNode& furNode, const PXR_NS::UsdGeomCurves& curves,
                       const ConverterTable& table);

/// Fits one root-to-tip taper to all strands' widths (M per strand): `scales` gets one value per
/// strand, the strand's base width over the widest.
TipScaleFit InferTipScaleParametersFromWidths(PXR_NS::VtArray<float>& scales, const PXR_NS::VtArray<float>& widths,
                                              unsigned long M);

#endif

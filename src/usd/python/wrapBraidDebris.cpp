#include "schemaBinding.h"

#include "schema/BraidDebris.h"

#include "pxr/usd/usd/typed.h"

PXR_NAMESPACE_USING_DIRECTIVE

using jentra::trelix::usd::BraidDebris;

void wrapBraidDebris() {
    auto cls = mavoUsdPython::DefineSchemaClass<BraidDebris, UsdTyped>("BraidDebris");
    mavoUsdPython::AddTypedStatics<BraidDebris>(cls);
    cls.MAVOUSD_PY_ATTR(BraidDebris, DebrisDensity, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisTiltAngle, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisSpinAngle, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisMaxDepth, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisScaleMin, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisScaleMax, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisScaleDistrBalance, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisScaleDistrBias, Double)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisRandomSeed, Int)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisFrontUpVectors, Token)
        .MAVOUSD_PY_ATTR(BraidDebris, DebrisFrontUpFlip, Token)
        .MAVOUSD_PY_ATTR(BraidDebris, BraidCurvesPath, String)
        .MAVOUSD_PY_REL(BraidDebris, Prototypes)
        .MAVOUSD_PY_REPR(BraidDebris, "TrelixUsd.BraidDebris(%s)");
}
